// Rewrites the loaded design in the normal layout, in place.
#pragma once
#include <cstdint>
#include "frontend/inputtext.h"

struct PrettifyState {
    int16_t indent_depth = 0;
};
extern PrettifyState pretty;
void reset(PrettifyState& s);

void prettify_text(InputText& text);

// Edit primitives on the text: 0 on success, -1 on refusal.
int16_t set_edit_range(InputText& t, int32_t start, int32_t end);
int16_t delete_edit_range(InputText& t);
int16_t insert_at_edit(InputText& t, const char* chars, int32_t n);
