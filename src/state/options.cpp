// The page and chart options and the line geometry derived from the line width.
#include "state/options.h"
#include <algorithm>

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

constexpr int32_t smallest_x_pad = 4;
constexpr int32_t smallest_y_pad = 2;

// A line running down the chart is L dots across; the same thickness running
// across it is L in vertical dots, rounded half up and never thinner than one.
int32_t vertical_thickness(int32_t l) { return std::max<int32_t>((l * 72 + 60) / 120, 1); }

}  // namespace

int16_t* option_field(int index) {
    if (index < 0 || index >= option_count) return nullptr;
    return &(options.*option_members[index]);
}

int sideways_column() { return options.print_sideways != 0 ? 1 : 0; }

int16_t option_dots_per_inch(int option) { return dots_per_inch[option][sideways_column()]; }

PaperSize largest_paper() {
    return {int16_t(136 * option_dots_per_inch(paper_width_option) / 10 - 8),
            int16_t(11 * option_dots_per_inch(paper_length_option))};
}

ChartExtent chart_extent() {
    return {int32_t(options.chart_width) + options.left_margin + options.line_width,
            int32_t(options.chart_length) + options.top_margin + int32_t(geometry.y_line)};
}

// A line width read from a defaults file is not range-checked: it is taken
// as the 16-bit unsigned number it is, so a negative one is very wide.
WideGeometry wide_geometry() {
    const int32_t l = uint16_t(options.line_width);
    WideGeometry g;
    g.x_pad = std::max(l / 2, smallest_x_pad);
    g.x_inset = 2 * g.x_pad + l;
    g.x_bar = 2 * l + 6;
    g.min_box_width = 2 * l + 8;
    if (options.print_sideways != 0) {
        // Printed turned, dots down the chart are as large as dots across.
        g.y_line = l;
        g.y_pad = g.x_pad;
    } else {
        g.y_line = vertical_thickness(l);
        g.y_pad = std::max(g.y_line / 2, smallest_y_pad);
    }
    g.y_inset = 2 * g.y_pad + g.y_line;
    g.y_bar = 2 * g.y_line + 6;
    g.x_branch = 4 * g.x_pad + l + g.y_line;
    g.y_branch = 4 * g.y_pad + g.y_line + l;
    return g;
}

int32_t widest_geometry_part() {
    const WideGeometry g = wide_geometry();
    return std::max({g.x_pad, g.x_inset, g.x_bar, g.min_box_width, g.y_line, g.y_pad, g.y_inset, g.y_bar,
                     g.x_branch, g.y_branch});
}

// The sums wrap in their 16 bits as they always did.
void derive_geometry() {
    const WideGeometry w = wide_geometry();
    geometry.x_pad = uint16_t(w.x_pad);
    geometry.x_inset = uint16_t(w.x_inset);
    geometry.x_bar = uint16_t(w.x_bar);
    geometry.min_box_width = uint16_t(w.min_box_width);
    geometry.y_line = uint16_t(w.y_line);
    geometry.y_pad = uint16_t(w.y_pad);
    geometry.y_inset = uint16_t(w.y_inset);
    geometry.y_bar = uint16_t(w.y_bar);
    geometry.x_branch = uint16_t(w.x_branch);
    geometry.y_branch = uint16_t(w.y_branch);
}
