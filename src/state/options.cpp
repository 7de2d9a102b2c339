// The page and chart options and the line geometry derived from the line width.
#include "state/options.h"

Options options;
Geometry geometry;

void reset(Options& o) { o = Options{}; }
void reset(Geometry& g) { g = Geometry{}; }

const char* const option_names[option_count] = {
    "paper width", "paper length", "left margin",   "top margin",      "chart width",
    "chart length", "line width",  "print sideways", "print file name",
};

namespace {

// The nine fields in menu order; the options menu and the defaults file both
// walk this table, so the screen order and the file order cannot drift apart.
constexpr int16_t Options::*option_members[option_count] = {
    &Options::paper_width,  &Options::paper_length, &Options::left_margin,
    &Options::top_margin,   &Options::chart_width,  &Options::chart_length,
    &Options::line_width,   &Options::print_sideways, &Options::print_file_name,
};

constexpr uint16_t smallest_x_pad = 4;
constexpr uint16_t smallest_y_pad = 2;

uint16_t larger(uint16_t a, uint16_t b) { return a > b ? a : b; }

// A line running down the chart is L dots across; the same thickness running
// across it is L in vertical dots, rounded half up and never thinner than one.
uint16_t vertical_thickness(uint16_t l) {
    uint32_t v = (uint32_t(l) * 72u + 60u) / 120u;
    return larger(uint16_t(v), 1);
}

}  // namespace

int16_t* option_field(int index) {
    if (index < 0 || index >= option_count) return nullptr;
    return &(options.*option_members[index]);
}

// All in 16 bits as the layout expects; a line width read from a defaults
// file is not range-checked, so the sums wrap as they always did.
void derive_geometry() {
    const uint16_t l = uint16_t(options.line_width);
    const bool sideways = options.print_sideways != 0;
    Geometry& g = geometry;

    g.x_pad = larger(uint16_t(l / 2), smallest_x_pad);
    g.x_inset = uint16_t(2 * g.x_pad + l);
    g.x_bar = uint16_t(2 * l + 6);
    g.min_box_width = uint16_t(2 * l + 8);

    if (sideways) {
        // Printed turned, dots down the chart are as large as dots across.
        g.y_line = l;
        g.y_pad = g.x_pad;
        g.y_inset = g.x_inset;
        g.y_bar = g.x_bar;
    } else {
        g.y_line = vertical_thickness(l);
        g.y_pad = larger(uint16_t(g.y_line / 2), smallest_y_pad);
        g.y_inset = uint16_t(2 * g.y_pad + g.y_line);
        g.y_bar = uint16_t(2 * g.y_line + 6);
    }
    g.x_branch = uint16_t(4 * g.x_pad + l + g.y_line);
    g.y_branch = uint16_t(4 * g.y_pad + g.y_line + l);
}
