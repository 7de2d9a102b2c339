// Layout: sizes in printer dots for every Box of the parsed tree.
#pragma once
#include <cstdint>
#include "frontend/box.h"
#include "frontend/inputtext.h"

// The largest coordinate a token can carry; a chart that needs more is refused.
constexpr int32_t largest_chart_dots = 32767;

// Every character, blank and tab included, is this many x dots wide at full scale.
constexpr int32_t char_advance_dots = 10;

struct LayoutState {
    const InputText* text = &input;  // the text the tree's positions refer to
    bool too_large = false;          // some size passed largest_chart_dots and would have wrapped
};

extern LayoutState layout;
void reset(LayoutState& s);

uint16_t widest_piece(int32_t start, int32_t end);
uint16_t count_lines(int32_t start, int32_t end, uint16_t width);
uint16_t text_height_of(int32_t start, int32_t end, uint16_t width);
uint16_t stretch_of_list(Box* first);
uint16_t stretch_of_box(Box* b);
uint16_t natural_width_of_list(Box* first);
uint16_t natural_width_of_box(Box* b);
void set_list_width(Box* first, uint16_t width);
uint16_t length_of_list(Box* first);
uint16_t length_of_box(Box* b);
void stretch_list(Box* first, uint16_t extra, uint16_t units);
void stretch_box(Box* b, uint16_t per_unit, uint16_t& remainder);

// One wrapped line of a text, as count_lines and mytextbox both cut it.
struct TextLine {
    int32_t start = 0;       // first character of the line
    int32_t drawn_end = 0;   // end of the part that is drawn (exclusive)
    int32_t next = 0;        // where the next line starts
    bool counts = false;     // count_lines counts it (an empty run at the very end is drawn only)
    bool last = false;       // the text ends with this line
    bool too_narrow = false; // not even the first character fits
};

// Cuts the line that starts at start, for a width of width x dots.
TextLine next_text_line(int32_t start, int32_t end, int32_t width);
