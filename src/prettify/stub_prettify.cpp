// Placeholder bodies until the prettifier is built.
#include "prettify/prettify.h"
PrettifyState pretty;
void reset(PrettifyState& s) { s = PrettifyState{}; }
void prettify_text(InputText&) {}
int16_t set_edit_range(InputText&, int32_t, int32_t) { return -1; }
int16_t delete_edit_range(InputText&) { return -1; }
int16_t insert_at_edit(InputText&, const char*, int32_t) { return -1; }
