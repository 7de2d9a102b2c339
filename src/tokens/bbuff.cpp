// The bit-buffer rasteriser: one pass over the token file draws every element
// that meets bbuffrect into a one-bit buffer of rows, one after another in
// one block, copying the window to the graphics screen after each drawn element so the
// chart can be watched while it is built.
#include "tokens/bbuff.h"
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include "frontend/inputtext.h"
#include "platform/pc/printer.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "state/appstate.h"
#include "state/messages.h"
#include "state/options.h"
#include "tokens/fonts.h"
#include "tokens/ratios.h"

RendererState bb;

namespace {

// The bit of pixel column c mod 8; bit 7 is the leftmost pixel of a byte.
constexpr uint8_t bit_mask[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

constexpr uint8_t solid_pattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The two buffer shapes: normal and sideways printing.
struct BufferShape {
    int16_t rows;
    int16_t rowbytes;
};
constexpr BufferShape normal_shape = {792, 252};
constexpr BufferShape sideways_shape = {856, 233};
constexpr double buffer_scale = 1.0;

// The window checks use the colour window on both adapters.
constexpr int32_t check_window_width = colour_view_width;
constexpr int32_t check_window_rows = colour_view_height;

// Bytes of one screen row copied from the buffer, and the rows each memory holds.
constexpr int32_t cga_copy_bytes = 79;
constexpr int32_t mono_card_copy_bytes = 89;
// The colour table holds i x 40 for every row i and is read at the even row
// of each pair, which gives (i div 2) x 80 for both rows of the pair.
constexpr uint16_t cga_offset_step = cga_row_bytes / cga_banks;
constexpr uint16_t mono_card_offset_step = mono_card_row_bytes;

// The progress line under the chart window.
constexpr int16_t progress_text_x = 48;
constexpr int16_t progress_number_x = 288;
constexpr int16_t status_line_1 = 7;   // baseline below the window
constexpr const char* progress_text = "\x0f  Chart being constructed ...    %% complete.    \x0f";

constexpr double lowest_ratio = 0.9;

// Records read from the token file at once by a render pass (7 KB).
constexpr size_t records_per_read = 512;

int32_t row_pixels() { return int32_t(bb.bb_rowbytes) * 8; }

// The row of the buffer, or null where there is none (outside the buffer or
// no buffer at all): nothing is ever written beside a row.
uint8_t* row_at(int32_t r) {
    if (r < 0 || r >= bb.bb_rows || r >= bb_row_slots) return nullptr;
    return bb.rows[r];
}

// The row of the buffer for drawing into, or null where there is none; the
// row is counted among those the next pass must clear.
uint8_t* inked_row(int32_t r) {
    uint8_t* row = row_at(r);
    if (!row) return nullptr;
    if (r < bb.inked_top) bb.inked_top = int16_t(r);
    if (r > bb.inked_bottom) bb.inked_bottom = int16_t(r);
    return row;
}

// Rows r0 to r1 counted among those the next pass must clear, for a loop
// that draws into each of them.
void mark_inked(int32_t r0, int32_t r1) {
    r0 = std::max<int32_t>(r0, 0);
    r1 = std::min<int32_t>(r1, bb.bb_rows - 1);
    if (r1 < r0) return;
    if (r0 < bb.inked_top) bb.inked_top = int16_t(r0);
    if (r1 > bb.inked_bottom) bb.inked_bottom = int16_t(r1);
}

// Truncating toward zero as the 16-bit original did on every conversion.
int16_t advanced(int16_t position, double advance) {
    return int16_t(int32_t(double(position) + advance));
}

void build_screen_tables(RendererState& r) {
    for (uint16_t i = 0; i < cga_height; ++i) r.cga_row_offset[i] = uint16_t(i * cga_offset_step);
    for (uint16_t i = 0; i < mono_card_rows_per_bank; ++i)
        r.mono_card_row_offset[i] = uint16_t(i * mono_card_offset_step);
}

// A run of text refers to the loaded input text; a character beyond it
// (which a chart built from that text never has) is taken as a blank.
uint8_t text_char(int32_t at) {
    if (at < 0 || size_t(at) >= input.buffer.size()) return ' ';
    return input.buffer[size_t(at)];
}

// Pixels x0 to x1 of one row with pattern byte p: partial bytes at the ends
// are ORed, the whole bytes between are stored.
void fill_span(uint8_t* row, int32_t x0, int32_t x1, uint8_t p) {
    int32_t b0 = x0 >> 3, b1 = x1 >> 3;
    uint8_t first = uint8_t(0xFF >> (x0 & 7));
    uint8_t last = uint8_t(0xFF << (7 - (x1 & 7)));
    if (b0 == b1) {
        row[b0] |= uint8_t(p & first & last);
        return;
    }
    int32_t from = b0, to = b1;
    if (x0 & 7) {
        row[b0] |= uint8_t(p & first);
        from = b0 + 1;
    }
    if ((x1 + 1) & 7) {
        row[b1] |= uint8_t(p & last);
        to = b1 - 1;
    }
    if (to >= from) std::memset(row + from, p, size_t(to - from + 1));
}

// A horizontal line is filled a byte at a time, the bulk of any chart.
void horizontal_line(int16_t h) {
    const Rect& a = bb.bbuffrect;
    int32_t y0 = std::max<int32_t>(pen.v, a.top);
    int32_t r0 = y0 - a.top;
    int32_t r1 = std::min<int32_t>(pen.v + pen.height - 1, a.bottom) - a.top;
    int32_t x0 = std::max<int32_t>(std::min(h, pen.h) - a.left, 0);
    int32_t x1 = std::min<int32_t>(std::max(h, pen.h) + pen.width - 1, a.right) - a.left;
    r1 = std::min<int32_t>(r1, bb.bb_rows - 1);
    x1 = std::min<int32_t>(x1, row_pixels() - 1);
    if (x1 < x0) return;
    int32_t pattern_row = y0;
    mark_inked(r0, r1);
    for (int32_t r = r0; r <= r1; ++r, ++pattern_row) {
        uint8_t* row = row_at(r);
        if (row) fill_span(row, x0, x1, pen.pattern[pattern_row & 7]);
    }
}

// Pixels x0 to x1 of one row ORed with pattern byte p, as stamps set them.
void or_span(uint8_t* row, int32_t x0, int32_t x1, uint8_t p) {
    int32_t b0 = x0 >> 3, b1 = x1 >> 3;
    uint8_t first = uint8_t(0xFF >> (x0 & 7));
    uint8_t last = uint8_t(0xFF << (7 - (x1 & 7)));
    if (b0 == b1) {
        row[b0] |= uint8_t(p & first & last);
        return;
    }
    row[b0] |= uint8_t(p & first);
    for (int32_t b = b0 + 1; b < b1; ++b) row[b] |= p;
    row[b1] |= uint8_t(p & last);
}

// A pattern byte anchored to chart columns, regrouped by buffer byte: the
// buffer's column 0 is chart column a.left.
uint8_t pattern_for_buffer(uint8_t p, int32_t left) {
    int n = int(left & 7);
    return n ? uint8_t((p << n) | (p >> (8 - n))) : p;
}

// Whether every footprint of a vertical line from the pen to row v keeps its
// chart coordinates inside 16 bits; the stamps wrap where they do not.
bool vertical_footprints_fit(int16_t v) {
    int32_t bottom = int32_t(std::max(v, pen.v)) + pen.height - 1;
    int32_t right = int32_t(pen.h) + pen.width - 1;
    return bottom <= INT16_MAX && right <= INT16_MAX;
}

// A vertical line, box sides and loop bars most of all: its stamps, tall-pen
// steps included, cover the rectangle of the pen's columns from the upper end
// to the lower end plus the pen height, so that rectangle is filled row by
// row. Its rows are ORed, as stamps set pixels, never stored: a patterned
// side keeps the hatch it crosses.
void vertical_line(int16_t v) {
    if (pen.width < 1 || pen.height < 1) return;   // an empty footprint inks nothing
    const Rect& a = bb.bbuffrect;
    int32_t y0 = std::max<int32_t>(std::min(v, pen.v), a.top);
    int32_t y1 = std::min<int32_t>(int32_t(std::max(v, pen.v)) + pen.height - 1, a.bottom);
    int32_t x0 = std::max<int32_t>(pen.h, a.left) - a.left;
    int32_t x1 = std::min<int32_t>(int32_t(pen.h) + pen.width - 1, a.right) - a.left;
    x1 = std::min<int32_t>(x1, row_pixels() - 1);
    if (x1 < x0 || y1 < y0) return;
    uint8_t pattern[8];
    for (int i = 0; i < 8; ++i) pattern[i] = pattern_for_buffer(pen.pattern[i], a.left);
    const int32_t r0 = y0 - a.top;
    const int32_t r1 = std::min<int32_t>(y1 - a.top, std::min<int32_t>(bb.bb_rows, bb_row_slots) - 1);
    const int32_t b0 = x0 >> 3;
    mark_inked(r0, r1);
    if (b0 == x1 >> 3) {
        // A pen that stays within one byte column: a byte a row.
        const uint8_t within = uint8_t((0xFF >> (x0 & 7)) & (0xFF << (7 - (x1 & 7))));
        for (uint8_t& p : pattern) p &= within;
        for (int32_t r = r0; r <= r1; ++r)
            if (uint8_t* row = bb.rows[r]) row[b0] |= pattern[(r + a.top) & 7];
        return;
    }
    for (int32_t r = r0; r <= r1; ++r)
        if (uint8_t* row = bb.rows[r]) or_span(row, x0, x1, pattern[(r + a.top) & 7]);
}

// Whether the pen's footprint at (x, y) meets the buffer's rectangle. Most
// of the footprints of a long line lie outside it; where neither the
// footprint nor the rectangle wraps past 16 bits, the spans meet when each
// starts before the other ends.
bool footprint_meets(int16_t x, int16_t y) {
    const Rect& a = bb.bbuffrect;
    int32_t right = int32_t(x) + pen.width - 1, bottom = int32_t(y) + pen.height - 1;
    if (pen.width >= 1 && pen.height >= 1 && right <= INT16_MAX && bottom <= INT16_MAX && a.left <= a.right &&
        a.top <= a.bottom)
        return x <= a.right && right >= a.left && y <= a.bottom && bottom >= a.top;
    Rect footprint{y, x, int16_t(bottom), int16_t(right)};
    return rects_meet(footprint, a);
}

// A footprint that wraps nowhere: its whole rows are spans of the pattern
// clipped to the buffer, the sides of a hollow one single pixels.
void stamp_within(int16_t x, int16_t y, int16_t hollow) {
    const Rect& a = bb.bbuffrect;
    const int32_t last_column = pen.width - 1, last_row = pen.height - 1;
    const int32_t c0 = std::max<int32_t>(x, a.left) - a.left;
    const int32_t c1 = std::min<int32_t>({int32_t(x) + last_column, a.right, a.left + row_pixels() - 1}) - a.left;
    const int32_t i0 = std::max<int32_t>(a.top - y, 0), i1 = std::min<int32_t>(last_row, a.bottom - y);
    for (int32_t i = i0; i <= i1; ++i) {
        const int32_t py = y + i;
        const uint8_t p = pen.pattern[py & 7];
        if (!hollow || i == 0 || i == last_row) {
            if (c0 > c1) continue;
            if (uint8_t* row = inked_row(py - a.top)) or_span(row, c0, c1, pattern_for_buffer(p, a.left));
            continue;
        }
        const int32_t step = std::max<int32_t>(last_column, 1);
        for (int32_t j = 0; j <= last_column; j += step) {
            const int32_t px = x + j;
            if (p & bit_mask[px & 7]) bb_setpixel(int16_t(px), int16_t(py));
        }
    }
}

// The pen's footprint at (x, y), or only its outline when hollow.
void stamp(int16_t x, int16_t y, int16_t hollow) {
    if (!footprint_meets(x, y)) return;
    const Rect& a = bb.bbuffrect;
    if (pen.width >= 1 && pen.height >= 1 && int32_t(x) + pen.width - 1 <= INT16_MAX &&
        int32_t(y) + pen.height - 1 <= INT16_MAX && a.left <= a.right && a.top <= a.bottom)
        return stamp_within(x, y, hollow);
    int32_t last_column = pen.width - 1, last_row = pen.height - 1;
    for (int32_t i = 0; i <= last_row; ++i) {
        int16_t py = int16_t(y + i);
        // The pattern is anchored to chart coordinates, not to the footprint.
        uint8_t p = pen.pattern[py & 7];
        bool whole_row = !hollow || i == 0 || i == last_row;
        int32_t step = whole_row ? 1 : std::max<int32_t>(last_column, 1);
        for (int32_t j = 0; j <= last_column; j += step) {
            int16_t px = int16_t(x + j);
            if (p & bit_mask[px & 7]) bb_setpixel(px, py);
        }
    }
}

// A stepped line walks its longer axis a dot a step and its shorter one a
// dot whenever the error term reaches its threshold e. Between steps the
// term stays in [e - major, e), so after k steps the shorter axis has moved
// floor((acc + k x minor - e) / major) + 1 dots: the walk can be carried
// past the footprints that miss the buffer, which are most of a long line's
// on any one page, to the very place and term that stepping would reach.
struct Walk {
    int32_t major = 0;   // dots along the longer axis
    int32_t minor = 0;   // along the shorter one
    int32_t e = 0;
    int32_t acc = 0;
};

constexpr int64_t never = INT64_MAX;

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

// Steps before a place moving by step comes into [lo, hi]: 0 inside,
// never once it has passed it.
int64_t steps_before(int32_t at, int32_t step, int32_t lo, int32_t hi) {
    if (step > 0) return at > hi ? never : at < lo ? int64_t(lo) - at : 0;
    return at < lo ? never : at > hi ? int64_t(at) - hi : 0;
}

// The footprint corners whose footprint meets the buffer's rectangle, for a
// line none of whose footprints wraps past 16 bits; false for any other.
struct Reach {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};

bool footprints_reach(int16_t h, int16_t v, Reach& reach) {
    const Rect& a = bb.bbuffrect;
    if (pen.width < 1 || pen.height < 1 || a.left > a.right || a.top > a.bottom) return false;
    if (int32_t(std::max(h, pen.h)) + pen.width - 1 > INT16_MAX ||
        int32_t(std::max(v, pen.v)) + pen.height - 1 > INT16_MAX)
        return false;
    reach = {a.left - pen.width + 1, a.right, a.top - pen.height + 1, a.bottom};
    return true;
}

// How many steps from here on surely stamp nothing: while either axis has
// yet to come into reach, and all of them once either has passed it.
int64_t steps_missing(const Walk& w, int32_t along, int32_t along_step, int32_t along_lo, int32_t along_hi,
                      int32_t across, int32_t across_step, int32_t across_lo, int32_t across_hi) {
    const int64_t ahead = steps_before(along, along_step, along_lo, along_hi);
    const int64_t short_by = steps_before(across, across_step, across_lo, across_hi);
    if (ahead == never || short_by == never) return never;
    if (short_by == 0) return ahead;
    if (w.minor == 0) return never;   // the shorter axis never moves
    // The steps i after which the shorter axis has moved at most short_by - 1 dots.
    const int64_t q = (short_by - 1) * int64_t(w.major) + w.e - w.acc;
    return std::max(ahead, (q + w.minor - 1) / w.minor);
}

void walk_ahead(Walk& w, int16_t& along, int32_t along_step, int16_t& across, int32_t across_step, int64_t k) {
    const int64_t moved = floor_div(w.acc + k * w.minor - w.e, w.major) + 1;
    along = int16_t(along + along_step * k);
    across = int16_t(across + across_step * moved);
    w.acc = int32_t(w.acc + k * w.minor - moved * w.major);
}

// The footprints at every corner from x0 to x1 on row y. A footprint at
// most two dots high is whole rows only, and its pixels are ORed in, so
// the footprints of a run along a row ink together the span from the first
// one's left to the last one's right, row by row.
void stamp_run(int16_t x0, int16_t x1, int16_t y, int16_t hollow) {
    const Rect& a = bb.bbuffrect;
    const int32_t lo = std::min(x0, x1), hi = std::max(x0, x1);
    const bool whole_rows = pen.width >= 1 && pen.height >= 1 && pen.height <= 2;
    if (!whole_rows || hi + pen.width - 1 > INT16_MAX || y + pen.height - 1 > INT16_MAX || a.left > a.right ||
        a.top > a.bottom) {
        for (int32_t x = lo; x <= hi; ++x) stamp(int16_t(x), y, hollow);
        return;
    }
    const int32_t c0 = std::max<int32_t>(lo, a.left) - a.left;
    const int32_t c1 = std::min<int32_t>({hi + pen.width - 1, a.right, a.left + row_pixels() - 1}) - a.left;
    if (c0 > c1) return;
    const int32_t i0 = std::max<int32_t>(a.top - y, 0), i1 = std::min<int32_t>(pen.height - 1, a.bottom - y);
    for (int32_t i = i0; i <= i1; ++i) {
        const int32_t py = y + i;
        if (uint8_t* row = inked_row(py - a.top)) or_span(row, c0, c1, pattern_for_buffer(pen.pattern[py & 7], a.left));
    }
}

// Any other line steps a pixel at a time along its longer axis.
void stepped_line(int16_t h, int16_t v) {
    int32_t dx = h - pen.h, dy = v - pen.v;
    int16_t sx = dx > 0 ? 1 : -1;
    int16_t sy = dy > 0 ? 1 : -1;
    int32_t ax = dx < 0 ? -dx : dx;
    int32_t ay = dy < 0 ? -dy : dy;
    // A wide stepped line overlaps its own footprints; their outlines suffice.
    int16_t hollow = ax > 6 ? 1 : 0;
    Reach r;
    if (ax > ay) {
        Walk w{ax, ay, ax / 2, 0};
        const bool skipping = ax >= 2 && footprints_reach(h, v, r);
        // The footprints along one row are stamped together when the row ends.
        bool in_run = false;
        int16_t run_from = 0, run_to = 0;
        while (pen.h != h) {
            if (skipping) {
                int64_t k = steps_missing(w, pen.h, sx, r.left, r.right, pen.v, sy, r.top, r.bottom);
                if (k > 0) {
                    if (in_run) stamp_run(run_from, run_to, pen.v, hollow);
                    in_run = false;
                    walk_ahead(w, pen.h, sx, pen.v, sy, std::min<int64_t>(k, std::abs(h - pen.h)));
                    continue;
                }
            }
            if (!in_run) run_from = pen.h;
            in_run = true;
            run_to = pen.h;
            pen.h = int16_t(pen.h + sx);
            w.acc += ay;
            if (w.acc >= w.e) {
                w.acc -= ax;
                stamp_run(run_from, run_to, pen.v, hollow);
                in_run = false;
                pen.v = int16_t(pen.v + sy);
            }
        }
        if (in_run) stamp_run(run_from, run_to, pen.v, hollow);
    } else {
        if (ax == 0 && pen.height > 1) {
            // A tall pen covers a vertical line in steps of its own height.
            for (int32_t n = ay / pen.height; n > 0; --n) {
                stamp(pen.h, pen.v, 0);
                pen.v = int16_t(pen.v + sy * pen.height);
            }
        }
        Walk w{ay, ax, ay / 2, 0};
        const bool skipping = ay >= 2 && footprints_reach(h, v, r);
        while (pen.v != v) {
            if (skipping) {
                int64_t k = steps_missing(w, pen.v, sy, r.top, r.bottom, pen.h, sx, r.left, r.right);
                if (k > 0) {
                    walk_ahead(w, pen.v, sy, pen.h, sx, std::min<int64_t>(k, std::abs(v - pen.v)));
                    continue;
                }
            }
            stamp(pen.h, pen.v, hollow);
            pen.v = int16_t(pen.v + sy);
            w.acc += ax;
            // A vertical line never moves sideways, not even its one-dot step.
            if (ax != 0 && w.acc >= w.e) {
                w.acc -= ay;
                pen.h = int16_t(pen.h + sx);
            }
        }
    }
    stamp(pen.h, pen.v, 0);
}

// Both the pass and the text check keep the window inside the buffer.
bool xoff_in_range(int32_t xoff) { return xoff >= 0 && xoff <= row_pixels() - check_window_width; }
bool yoff_in_range(int32_t yoff) { return yoff >= 0 && yoff <= bb.bb_rows - check_window_rows; }

void report_window_then_end(const char* what, int32_t value) {
    printer_printf("vid_x %d bbuffrect.a.left %d\n", bb.vid_x, bb.bbuffrect.left);
    printer_printf("vid_y %d bbuffrect.a.top %d \n", bb.vid_y, bb.bbuffrect.top);
    fatal_box("tokens: ", what, value);
}

double ratio_in_use() {
    int16_t i = red.cur_red_index;
    // An index beyond the table is as much out of range as a ratio below 0.9.
    if (i < 0 || i >= int16_t(std::size(red.reduction_ratio)))
        fatal_box("reduction_ratio[cur_red_index] out of range", "in TOKENS fillbbuff()", i);
    double ratio = red.reduction_ratio[i];
    if (ratio < lowest_ratio)
        fatal_box("reduction_ratio[cur_red_index] out of range", "in TOKENS fillbbuff()", int32_t(ratio * 1000));
    return ratio;
}

void show_progress(int32_t position, int32_t length) {
    if (length <= 0) return;
    // The product in 64 bits: the same number wherever 32 bits held it.
    int32_t percent = int32_t(int64_t(position) * 100 / length);
    // Writing the number it already shows would change nothing on the screen.
    if (percent == bb.shown_percent) return;
    bb.shown_percent = percent;
    char text[16];
    std::snprintf(text, sizeof text, "%3ld ", long(percent));
    gfx_goto(progress_number_x, int16_t(app.view_height + status_line_1));
    gfx_puts(text);
}

void copy_pattern(uint8_t (&to)[8], const Token& t) {
    std::memcpy(to, t.bytes + token_at::pattern, sizeof to);
}

// The rectangle a drawing record inks with the pen as it stands; false for
// the records that only set the pen.
bool ink_box(const Token& t, Rect& box) {
    switch (token_kind(t)) {
    case kind_lineto: {
        int16_t h = token_word(t, token_at::h), v = token_word(t, token_at::v);
        box = Rect{std::min(pen.v, v), std::min(pen.h, h), std::max(pen.v, int16_t(v + pen.height)),
                   std::max(pen.h, int16_t(h + pen.width))};
        return true;
    }
    case kind_drawtext: {
        int32_t w = text_width(token_word(t, token_at::count));
        box = Rect{int16_t(pen.v - font.ascent), pen.h, int16_t(pen.v + font.cell_height - font.ascent),
                   int16_t(pen.h + w)};
        return true;
    }
    case kind_framerect:
        box = Rect{token_word(t, token_at::top), token_word(t, token_at::left), token_word(t, token_at::bottom),
                   token_word(t, token_at::right)};
        return true;
    default:
        return false;
    }
}

bool is_known_kind(const Token& t) { return token_kind(t) >= kind_moveto && token_kind(t) <= kind_penstate; }

// The part of the buffer a drawn element may have changed, in buffer rows
// and pixel columns, bounds inclusive; whole when it cannot be told.
struct Touched {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    bool whole = false;
};

// The footprints of a pen moved in straight lines between the corners of a
// rectangle of chart points. Past 16 bits a footprint wraps, and so does the
// part it inks.
Touched pen_path(int32_t h0, int32_t v0, int32_t h1, int32_t v1) {
    const int32_t w = std::max<int32_t>(pen.width, 1), ht = std::max<int32_t>(pen.height, 1);
    Touched t{std::min(v0, v1), std::min(h0, h1), std::max(v0, v1) + ht - 1, std::max(h0, h1) + w - 1, false};
    t.whole = t.top < INT16_MIN || t.left < INT16_MIN || t.bottom > INT16_MAX || t.right > INT16_MAX;
    t.top -= bb.bbuffrect.top;
    t.bottom -= bb.bbuffrect.top;
    t.left -= bb.bbuffrect.left;
    t.right -= bb.bbuffrect.left;
    return t;
}

Touched line_touch(int16_t h, int16_t v) { return pen_path(pen.h, pen.v, h, v); }

Touched frame_touch(const Rect& r) {
    int16_t right = int16_t(r.right - pen.width), bottom = int16_t(r.bottom - pen.height);
    return pen_path(r.left, r.top, right, bottom);
}

// A run of text inks the glyph rows about its baseline, anywhere along them.
Touched text_touch() {
    int32_t baseline = int16_t(pen.v - bb.bbuffrect.top);
    int32_t top = baseline - font.ascent;
    return Touched{top, 0, top + std::min<int32_t>(font.cell_height, 8) - 1, row_pixels() - 1, false};
}

// The window is shown in part only where the status lines lie below it, as
// on either adapter's own screen layout: what the pass writes there never
// reaches into the window, which then holds the buffer as the last copy left it.
bool window_stands_alone() {
    if (bb.xoff < 0 || bb.yoff < 0) return false;
    return on_monochrome_adapter() ? app.view_height == mono_view_height : app.view_height == colour_view_height;
}

void show_touched(const Touched& t);

void render_lineto(const Token& t) {
    int16_t h = token_word(t, token_at::h), v = token_word(t, token_at::v);
    Rect box;
    ink_box(t, box);
    if (rects_meet(box, bb.bbuffrect)) {
        const Touched touched = line_touch(h, v);
        bb_lineto(h, v);
        show_touched(touched);
    }
    pen.h = h;
    pen.v = v;
}

void render_drawtext(const Token& t) {
    int16_t count = token_word(t, token_at::count);
    Rect box;
    ink_box(t, box);
    if (!rects_meet(box, bb.bbuffrect)) {
        pen.h = int16_t(pen.h + text_width(count));
        return;
    }
    if (!xoff_in_range(bb.xoff) || !yoff_in_range(bb.yoff))
        fatal_box("tokens: case drawtext", "vid_x or vid_y out of range", 0);
    const Touched touched = text_touch();
    bb_drawtext(token_text_ref(t), token_word(t, token_at::start), count);
    show_touched(touched);
}

void render_token(const Token& t) {
    switch (token_kind(t)) {
    case kind_moveto:
        pen.h = token_word(t, token_at::h);
        pen.v = token_word(t, token_at::v);
        break;
    case kind_lineto:
        render_lineto(t);
        break;
    case kind_drawtext:
        render_drawtext(t);
        break;
    case kind_framerect: {
        Rect r;
        ink_box(t, r);
        if (rects_meet(r, bb.bbuffrect)) {
            const Touched touched = frame_touch(r);
            bb_framerect(r);
            show_touched(touched);
        }
        break;
    }
    case kind_penpat:
        copy_pattern(pen.pattern, t);
        break;
    case kind_pensize:
        pen.width = token_word(t, token_at::width);
        pen.height = token_word(t, token_at::height);
        break;
    case kind_penstate:
        copy_pattern(pen.pattern, t);
        pen.width = token_word(t, token_at::width);
        pen.height = token_word(t, token_at::height);
        break;
    default:
        printer_puts(bad_token_note);
        break;
    }
}

bool same_pen(const Pen& a, const Pen& b) {
    return a.h == b.h && a.v == b.v && a.width == b.width && a.height == b.height &&
           std::memcmp(a.pattern, b.pattern, sizeof a.pattern) == 0;
}

// Only at full size does the pen leave a text at the same place whether the
// text was drawn or passed over (a character's advance is then a whole
// number of dots), so only there can a pass skip records and still draw
// every other one from the pen the file leaves it.
bool index_can_serve() { return red.cur_red_index == 0; }

bool index_fits(const TokenIndex& index, const DosFile& tokens, int32_t length) {
    return index.valid && index.stream == &tokens && index.records_written == token_writes.records &&
           index.length == length && same_pen(index.pen_at_start, pen);
}

void start_index(TokenIndex& index, const DosFile& tokens, int32_t length) {
    index.valid = false;
    index.stream = &tokens;
    index.records_written = token_writes.records;
    index.length = length;
    index.pen_at_start = pen;
    index.records_end = 0;
    index.records.clear();
    index.bands.clear();
    index.wide.clear();
    index.passes_served = 0;
}

// Chart rows span 16 bits; a band of the index holds 128 of them.
constexpr int32_t index_band_shift = 7;
constexpr int32_t index_bands = 1 << (16 - index_band_shift);
constexpr int32_t most_bands_per_record = 32;

int32_t index_band_of(int32_t row) { return (row - INT16_MIN) >> index_band_shift; }

// A box meets a rectangle's rows only where the rows between its top and
// bottom edge, taken either way round, meet them.
void file_by_rows(TokenIndex& index) {
    index.bands.assign(size_t(index_bands), {});
    for (size_t i = 0; i < index.records.size(); ++i) {
        const IndexedRecord& r = index.records[i];
        int32_t b0 = index_band_of(std::min(r.box.top, r.box.bottom));
        int32_t b1 = index_band_of(std::max(r.box.top, r.box.bottom));
        if (r.always || b1 - b0 >= most_bands_per_record) {
            index.wide.push_back(int32_t(i));
            continue;
        }
        for (int32_t b = b0; b <= b1; ++b) index.bands[size_t(b)].push_back(int32_t(i));
    }
}

// The records that may meet the rectangle, in file order: marked in a set
// of one bit per record, then read from it in order.
const std::vector<int32_t>& records_meeting_rows(TokenIndex& index, const Rect& a) {
    std::vector<int32_t>& out = index.visiting;
    out.clear();
    if (a.top > a.bottom) {
        // A rectangle upside down meets what its edges meet: take every record.
        for (size_t i = 0; i < index.records.size(); ++i) out.push_back(int32_t(i));
        return out;
    }
    std::vector<uint64_t>& marked = index.marked;
    marked.assign((index.records.size() + 63) / 64, 0);
    auto mark = [&](const std::vector<int32_t>& records) {
        for (int32_t i : records) marked[size_t(i) >> 6] |= uint64_t(1) << (i & 63);
    };
    mark(index.wide);
    for (int32_t b = index_band_of(a.top); b <= index_band_of(a.bottom); ++b) mark(index.bands[size_t(b)]);
    for (size_t w = 0; w < marked.size(); ++w)
        for (uint64_t bits = marked[w]; bits; bits &= bits - 1)
            out.push_back(int32_t(w * 64 + size_t(std::countr_zero(bits))));
    return out;
}

void learn_record(TokenIndex& index, const Token& t, int32_t end) {
    Rect box;
    if (ink_box(t, box)) index.records.push_back(IndexedRecord{t, pen, box, end, false});
    else if (!is_known_kind(t)) index.records.push_back(IndexedRecord{t, pen, box, end, true});
}

// The whole file, a block of records at a time. The progress shown after a
// record is its end's place in the file; a fragment shorter than a record
// at the end is not drawn. At full size the pass learns the file's index.
void read_and_render(DosFile& tokens, int32_t length) {
    static_assert(sizeof(Token) == token_bytes, "records lie back to back in a block");
    TokenIndex& index = bb.index;
    const bool learning = index_can_serve();
    if (learning) start_index(index, tokens, length);
    Token block[records_per_read];
    int32_t position = 0;
    for (;;) {
        size_t records = dos_read(tokens, block, sizeof block) / token_bytes;
        for (size_t i = 0; i < records; ++i) {
            position += int32_t(token_bytes);
            show_progress(position, length);
            if (learning) learn_record(index, block[i], position);
            render_token(block[i]);
        }
        if (records < records_per_read) break;
    }
    if (!learning) return;
    index.pen_at_end = pen;
    index.records_end = position;
    file_by_rows(index);
    index.valid = true;
}

// The same pass from the index: each record that meets the buffer is drawn
// from the pen the records before it leave, and the pen ends where the file
// leaves it.
void render_from_index(TokenIndex& index, int32_t length) {
    ++index.passes_served;
    for (int32_t i : records_meeting_rows(index, bb.bbuffrect)) {
        const IndexedRecord& r = index.records[size_t(i)];
        if (!r.always && !rects_meet(r.box, bb.bbuffrect)) continue;
        pen = r.pen_before;
        show_progress(r.end, length);
        render_token(r.token);
    }
    pen = index.pen_at_end;
    show_progress(index.records_end, length);
}

// The window copy, run after every drawn element: a fixed-size copy per
// screen row into the row's place in graphics memory. Where the buffer ends
// before the window does, the screen shows paper.
template <int32_t bytes, typename RowAddress>
void copy_window(int16_t xoff, int16_t yoff, int32_t memory_rows, RowAddress screen_row) {
    int32_t screen_rows = std::min<int32_t>(app.view_height, memory_rows);
    int32_t column = xoff / 8;
    int32_t available = std::clamp<int32_t>(bb.bb_rowbytes - column, 0, bytes);
    for (int32_t i = 0; i < screen_rows; ++i) {
        uint8_t* dest = screen_row(i);
        const uint8_t* src = column >= 0 ? row_at(yoff + i) : nullptr;
        if (src && available == bytes) {
            std::memcpy(dest, src + column, size_t(bytes));
            continue;
        }
        int32_t copied = src ? available : 0;
        if (copied) std::memcpy(dest, src + column, size_t(copied));
        std::memset(dest + copied, 0, size_t(bytes - copied));
    }
}

// The part of the window an element touched, copied as the whole window
// copy would copy it; the rest of the window already shows what it would.
template <int32_t bytes, typename RowAddress>
void copy_window_part(const Touched& t, int32_t memory_rows, RowAddress screen_row) {
    int32_t screen_rows = std::min<int32_t>(app.view_height, memory_rows);
    int32_t column = bb.xoff / 8;
    int32_t available = std::clamp<int32_t>(bb.bb_rowbytes - column, 0, bytes);
    int32_t first = std::max<int32_t>(t.top - bb.yoff, 0);
    int32_t last = std::min<int32_t>(t.bottom - bb.yoff, screen_rows - 1);
    // Arithmetic shifts: a column left of the buffer falls in byte -1 or below.
    int32_t c0 = std::max<int32_t>(t.left >> 3, column);
    int32_t c1 = std::min<int32_t>(t.right >> 3, column + available - 1);
    if (first > last || c0 > c1) return;
    const size_t n = size_t(c1 - c0 + 1);
    for (int32_t i = first; i <= last; ++i) {
        const uint8_t* src = row_at(bb.yoff + i);
        if (!src) continue;
        uint8_t* dest = screen_row(i) + (c0 - column);
        // A vertical line, the most frequent, touches one byte a row.
        if (n == 1) *dest = src[c0];
        else std::memcpy(dest, src + c0, n);
    }
}

uint8_t* mono_card_screen_row(int32_t i) {
    const int bank = mono_card_bank_of(i);
    return mono_card_at(bb.mono_card_segment[bank], bb.mono_card_row_offset[i / mono_card_banks]);
}

uint8_t* cga_screen_row(int32_t i) { return cga_at(cga_bank_segment(cga_bank_of(i)), bb.cga_row_offset[i & ~1]); }

void show_touched(const Touched& t) {
    if (t.whole || !window_stands_alone()) {
        bb2screen(bb.xoff, bb.yoff);
        return;
    }
    if (on_monochrome_adapter())
        copy_window_part<mono_card_copy_bytes>(t, mono_card_height, mono_card_screen_row);
    else
        copy_window_part<cga_copy_bytes>(t, cga_height, cga_screen_row);
    mark_dirty();
}

bool spans_meet(int32_t a1, int32_t a2, int32_t b1, int32_t b2) {
    return (a1 <= b1 && b1 <= a2) || (a1 <= b2 && b2 <= a2) || (b1 <= a1 && a1 <= b2) || (b1 <= a2 && a2 <= b2);
}

}  // namespace

void reset(RendererState& r) {
    r = RendererState{};
    build_screen_tables(r);
}

void init_renderer() {
    font.char_advance = full_size_advance;
    load_font(1.0);
    std::memcpy(pen.pattern, solid_pattern, sizeof pen.pattern);
    use_line_pen_size();
    build_screen_tables(bb);
    free_bbuff();
}

int16_t alloc_bbuff() {
    free_bbuff();
    BufferShape shape = options.print_sideways ? sideways_shape : normal_shape;
    bb.bb_rows = int16_t(int32_t(shape.rows * buffer_scale));
    bb.bb_rowbytes = int16_t(int32_t(shape.rowbytes * buffer_scale));
    int32_t rows = std::min<int32_t>(bb.bb_rows, bb_row_slots);
    bb.row_block = blank_memory(size_t(rows) * size_t(bb.bb_rowbytes));
    if (!bb.row_block) {
        out_of_memory_report();
        return 0;
    }
    for (int32_t r = 0; r < rows; ++r) bb.rows[r] = bb.row_block.get() + size_t(r) * size_t(bb.bb_rowbytes);
    return 1;
}

void free_bbuff() {
    for (auto& row : bb.rows) row = nullptr;
    bb.row_block.reset();
    bb.inked_top = bb_row_slots;
    bb.inked_bottom = -1;
}

namespace {
void clear_rows(int32_t from, int32_t to) {
    for (int32_t r = from; r <= to; ++r)
        if (uint8_t* row = row_at(r)) std::memset(row, 0, size_t(bb.bb_rowbytes));
    bb.inked_top = bb_row_slots;
    bb.inked_bottom = -1;
}
}  // namespace

void clear_bbuff() { clear_rows(0, bb.bb_rows - 1); }

void fillbbuff() {
    DosFile* tokens = app.token_stream.get();
    int32_t length = tokens ? dos_length(*tokens) : 0;
    double ratio = ratio_in_use();
    font.char_advance = double(full_size_advance) / ratio;
    load_font(ratio);
    pen.width = scaled_pen_size(options.line_width, ratio);
    pen.height = scaled_pen_size(geometry.y_line, ratio);

    bb.xoff = int16_t(bb.vid_x - bb.bbuffrect.left);
    bb.yoff = int16_t(bb.vid_y - bb.bbuffrect.top);
    if (!xoff_in_range(bb.xoff)) report_window_then_end("xoff out of range", bb.xoff);
    if (!yoff_in_range(bb.yoff)) report_window_then_end("yoff out of range", bb.yoff);

    clear_rows(bb.inked_top, bb.inked_bottom);
    bb2screen(bb.xoff, bb.yoff);
    gfx_goto(progress_text_x, int16_t(app.view_height + status_line_1));
    gfx_puts(progress_text);
    bb.shown_percent = -1;
    if (tokens && index_can_serve() && index_fits(bb.index, *tokens, length))
        render_from_index(bb.index, length);
    else if (tokens && dos_seek(*tokens, 0))
        read_and_render(*tokens, length);
    font.char_advance = full_size_advance;
    load_font(1.0);
}

void bb2screen(int16_t xoff, int16_t yoff) {
    if (on_monochrome_adapter())
        copy_window<mono_card_copy_bytes>(xoff, yoff, mono_card_height, mono_card_screen_row);
    else
        copy_window<cga_copy_bytes>(xoff, yoff, cga_height, cga_screen_row);
    mark_dirty();
}

void bb_xorpixel(int16_t c, int16_t r) {
    if (c < 0 || r < 0 || c >= row_pixels()) return;
    if (uint8_t* row = inked_row(r)) row[c >> 3] ^= bit_mask[c & 7];
}

void bb_setpixel(int16_t x, int16_t y) {
    const Rect& a = bb.bbuffrect;
    if (x < a.left || x > a.right || y < a.top || y > a.bottom) return;
    int32_t c = x - a.left;
    if (c >= row_pixels()) return;
    if (uint8_t* row = inked_row(y - a.top)) row[c >> 3] |= bit_mask[c & 7];
}

void bb_stamp(int16_t x, int16_t y, int16_t hollow) { stamp(x, y, hollow); }

void bb_lineto(int16_t h, int16_t v) {
    if (v == pen.v)
        horizontal_line(h);
    else if (h == pen.h && vertical_footprints_fit(v))
        vertical_line(v);
    else
        stepped_line(h, v);
    pen.h = h;
    pen.v = v;
}

void bb_framerect(const Rect& r) {
    int16_t h = pen.h, v = pen.v;
    int16_t right = int16_t(r.right - pen.width), bottom = int16_t(r.bottom - pen.height);
    pen.h = r.left;
    pen.v = r.top;
    bb_lineto(right, r.top);
    bb_lineto(right, bottom);
    bb_lineto(r.left, bottom);
    bb_lineto(r.left, r.top);
    pen.h = h;
    pen.v = v;
}

void bb_drawtext(int32_t text_ref, int16_t start, int16_t count) {
    const Rect& a = bb.bbuffrect;
    double advance = font.char_advance;
    int32_t at = text_ref + start;
    bb.bb_y = int16_t(pen.v - a.top);
    // Characters left of the buffer are passed over without drawing.
    while (count > 0 && pen.h < a.left) {
        pen.h = advanced(pen.h, advance);
        --count;
        ++at;
    }
    bb.bb_x = int16_t(pen.h - a.left);
    if (bb.bb_x < 0) {
        bb.bb_x = 0;
        return;
    }
    if (bb.bb_x >= row_pixels()) fatal_box("tokens: bb_drawtext", "1st bb_x out of range", bb.bb_x);
    while (count > 0 && pen.h < a.right) {
        uint8_t ch = text_char(at++);
        --count;
        if (bb.bb_x < 0 || bb.bb_x >= row_pixels())
            fatal_box("tokens: bb_drawtext", "loop bb_x out of range", bb.bb_x);
        if (ch == '\t' || ch == '\n') ch = ' ';
        bb_drawchar(ch);
        bb.bb_x = advanced(bb.bb_x, advance);
        pen.h = advanced(pen.h, advance);
    }
    for (; count > 0; --count) pen.h = advanced(pen.h, advance);
}

void bb_drawchar(uint8_t ch) {
    int32_t k = bb.bb_x >> 3;
    if (k < 0 || k > bb.bb_rowbytes - 2) return;
    int shift = 8 - (bb.bb_x & 7);
    const uint8_t* glyph = font.glyphs + size_t(ch) * font_glyph_rows;
    int32_t rows = std::min<int32_t>(font.cell_height, 8);
    for (int32_t g = 0; g < rows; ++g) {
        int32_t r = bb.bb_y - font.ascent + g;
        if (r < 0) continue;
        if (r >= bb.bb_rows) break;
        uint8_t* row = inked_row(r);
        if (!row) continue;
        uint16_t bits = uint16_t(glyph[g] << shift);
        row[k] |= uint8_t(bits >> 8);
        row[k + 1] |= uint8_t(bits & 0xFF);
    }
}

bool rects_meet(const Rect& a, const Rect& b) {
    return spans_meet(a.left, a.right, b.left, b.right) && spans_meet(a.top, a.bottom, b.top, b.bottom);
}
