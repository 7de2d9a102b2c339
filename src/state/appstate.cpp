// The program-wide state.
#include "state/appstate.h"

AppState app;

void reset(AppState& s) { s = AppState{}; }
