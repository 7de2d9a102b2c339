// The finished token file as shapes: the ink areas the pen covers and the
// runs of text, in chart dots, for drawing as vector graphics. The areas are
// the ones the bit-buffer rasteriser fills at full size: a line is the area
// its rectangular pen sweeps, a frame its four lines; a dot (column c, row r)
// is the square from (c, r) to (c + 1, r + 1).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Corners are kept in quarter dots: a sloped line's edges run between dots.
struct DotPoint {
    double x = 0;
    double y = 0;
};

// A convex area of ink, its corners in one turning sense (the one of a
// rectangle from its top-left corner to the right, down, left and back),
// inked where the pen's pattern has ink.
struct InkArea {
    std::array<uint8_t, 8> pattern = {};   // byte (y mod 8), bit 7 the column x mod 8 = 0
    uint8_t corner_count = 0;
    std::array<DotPoint, 6> corners = {};
    DotPoint from = {};                    // the line the pen's centre took, for a thin drawing of it
    DotPoint to = {};
};

// A frame drawn with a patterned pen, inside the box from (left, top) to
// (right, bottom): a call's or a goto's.
enum class FrameKind : uint8_t { call, jump };
struct PatternFrame {
    FrameKind kind = FrameKind::call;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t pen_width = 0;
    int32_t pen_height = 0;
};

// One drawtext record: its characters in the cells from (h, v - 7), ten
// dots across and eight down each, the baseline on row v.
struct TextRun {
    int32_t h = 0;
    int32_t v = 0;
    std::string text = {};                 // code page 437; a tab or line feed is a blank
    std::u32string letters = {};           // the same as the file's characters, one a cell: a
                                           // character the code page lacks as itself, not its square
};

struct ChartDrawing {
    int32_t width = 0;                     // the chart's extent in dots
    int32_t height = 0;
    std::vector<InkArea> areas = {};
    std::vector<TextRun> texts = {};
    std::vector<PatternFrame> frames = {};
    std::string title = {};                // the design's title in UTF-8, blanks for line breaks; empty: none
};

using Pattern8 = std::array<uint8_t, 8>;
constexpr Pattern8 solid_ink = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The text cell: as the chart font has it at full size.
constexpr int32_t text_cell_width = 10;
constexpr int32_t text_cell_height = 8;
constexpr int32_t text_cell_ascent = 7;

// The chart as a textbook draws it: every solid line the thin line its
// pen's centre took, no patterns; a call's frame as a bar inside each side
// of its box, a goto's as the exit notch cut into its box's left side.
using Polyline = std::vector<DotPoint>;
std::vector<Polyline> document_lines(const ChartDrawing& drawing);
constexpr double document_line_points = 0.6;   // the lines' width in a document, in points

// Reads the whole token file (app.token_stream, full size) into drawing,
// with the chart extents of the options. A record of no known kind is
// reported as the renderer reports it and passed over.
void trace_chart(ChartDrawing& drawing);

// A sloped line of a pen of width x height from footprint corner (x0, y0)
// to (x1, y1): the area the pen sweeps, as the stepped line's dots cover it.
// The stepped line puts a footprint at every dot of its longer axis, so
// along that axis a footprint reaches from the centre of its first dot to
// the centre of its last (a quarter dot more each way, so that the ends
// never fall on a dot's centre), and across it the whole pen.
InkArea swept_area(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height,
                   const std::array<uint8_t, 8>& pattern);
