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

constexpr const char* prettified_too_long = "prettified text too long, file not updated";
// A prettified text that cannot be kept (past the count, or a file too large
// to load again): on the printer in batch mode, else an alert; the run fails
// and the file is not written.
void report_prettified_too_long();

constexpr const char* input_changed_meanwhile = "input file changed while prettify was in process, file not updated";
// The design file was no longer the one loaded when the prettified text
// was to be written back: said as report_prettified_too_long says its
// reason; the file is left as it was.
void report_input_changed_meanwhile();

// Edit primitives on the text: 1 on success, 0 on refusal (a range out of
// order, nothing to delete, no room); the caller says what a refusal means.
[[nodiscard]] int16_t set_edit_range(InputText& t, int32_t start, int32_t end);
[[nodiscard]] int16_t delete_edit_range(InputText& t);
[[nodiscard]] int16_t insert_at_edit(InputText& t, const char* chars, int32_t n);
