// The page and chart options, kept in printer dots, and the line geometry
// derived from the line width.
#pragma once
#include <cstdint>

// The built-in chart size of the monochrome adapter, for its larger window.
constexpr int16_t mono_chart_width = 703, mono_chart_length = 323;

struct Options {
    int16_t paper_width = 1016;      // dots across the paper
    int16_t paper_length = 792;      // dots along the paper
    int16_t left_margin = 0;         // dots across the chart
    int16_t top_margin = 0;          // dots down the chart
    int16_t chart_width = 629;       // 703 on the monochrome adapter
    int16_t chart_length = 182;      // 323 on the monochrome adapter
    int16_t line_width = 2;          // 1..16
    int16_t print_sideways = 0;
    int16_t print_file_name = 0;
};

// Derived from line_width and print_sideways by derive_geometry.
struct Geometry {
    uint16_t x_pad = 4;
    uint16_t x_inset = 10;
    uint16_t x_bar = 10;
    uint16_t min_box_width = 12;
    uint16_t y_line = 1;
    uint16_t y_pad = 2;
    uint16_t y_inset = 5;
    uint16_t y_bar = 8;
    uint16_t x_branch = 19;
    uint16_t y_branch = 11;
};

extern Options options;
extern Geometry geometry;
void reset(Options& o);
void reset(Geometry& g);

// The nine options in menu and file order; 0 to 5 are lengths in inches.
enum OptionIndex : int16_t {
    paper_width_option = 0,
    paper_length_option = 1,
    left_margin_option = 2,
    top_margin_option = 3,
    chart_width_option = 4,
    chart_length_option = 5,
    line_width_option = 6,
    sideways_option = 7,
    file_name_option = 8,
};
constexpr int option_count = 9;
constexpr int16_t last_inch_option = chart_length_option;

// The nine fields in menu and file order.
int16_t* option_field(int index);

// Menu texts of the nine options.
extern const char* const option_names[option_count];

// dots_per_inch[option][sideways_column()] for the six lengths.
constexpr int16_t dots_per_inch[last_inch_option + 1][2] = {
    {120, 60},  // paper width
    {72, 72},   // paper length
    {120, 72},  // left margin
    {72, 60},   // top margin
    {120, 72},  // chart width
    {72, 60},   // chart length
};

// The column of dots_per_inch for the current orientation: a defaults file
// may hold any number in print_sideways, and everything but 0 is sideways.
int sideways_column();
// Dots per inch of one of the options 0..5 in the current orientation.
int16_t option_dots_per_inch(int option);

// The largest paper the printer takes in the current orientation: 13.6
// inches less 8 dots across, 11 inches along.
struct PaperSize {
    int16_t width = 0;
    int16_t length = 0;
};
PaperSize largest_paper();

// The full-size chart's extent in dots from the page's corner: the margin,
// the chart size and the thickness of the far line.
struct ChartExtent {
    int32_t width = 0;
    int32_t height = 0;
};
ChartExtent chart_extent();

// The line geometry of the options' line width and orientation in 32 bits.
// Geometry keeps the low 16 bits of each part, as the layout works in 16; a
// chart where a part is beyond a token's reach is refused before it is laid out.
struct WideGeometry {
    int32_t x_pad = 0;
    int32_t x_inset = 0;
    int32_t x_bar = 0;
    int32_t min_box_width = 0;
    int32_t y_line = 0;
    int32_t y_pad = 0;
    int32_t y_inset = 0;
    int32_t y_bar = 0;
    int32_t x_branch = 0;
    int32_t y_branch = 0;
};
WideGeometry wide_geometry();
// The largest part of wide_geometry().
int32_t widest_geometry_part();

// Stores the 16-bit geometry of the options in geometry.
void derive_geometry();

// The defaults file "qx.dfl": results 1 on success, 0 on failure.
[[nodiscard]] int16_t read_defaults();
[[nodiscard]] int16_t write_defaults();

// What the reads of the defaults file found. A file that is there but cannot
// be read (short, unreadable, a directory, another user's link) is reported
// once a run.
enum class DefaultsRead : uint8_t { read, missing, unreadable };
struct DefaultsFileState {
    DefaultsRead last_read = DefaultsRead::missing;
    bool trouble_reported = false;
};
extern DefaultsFileState defaults_state;
void reset(DefaultsFileState& d);
// Says so, the first time in a run that the last read found a file it could
// not read: on the printer stream in batch mode, in an alert otherwise.
void report_defaults_trouble_once();
