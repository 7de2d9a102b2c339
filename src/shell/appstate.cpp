// The program-wide state.
#include "shell/appstate.h"

AppState app;

void reset(AppState& s) { s = AppState{}; }
