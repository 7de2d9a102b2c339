// Emission: one walk down the laid-out tree that writes every line and every
// wrapped text line of the chart as tokens, in drawing order.
#include "construct/emit.h"
#include <algorithm>
#include <iterator>
#include "construct/layout.h"
#include "state/messages.h"
#include "state/options.h"
#include "tokens/fonts.h"

namespace {

// Offset that mytextbox adds to the top of its rectangle to reach the first baseline; later
// baselines follow at line_pitch.
constexpr int32_t text_ascent = 7;         // baseline below the top of a text line


// Coordinates are formed in 32 bits; the driver has refused every chart
// whose coordinates would not fit a token's 16 bits.
int16_t dot(int32_t v) { return int16_t(v); }

// Leaves the drawing position at the second point, so a following line_to continues the same
// outline without another move.
void line_from(int32_t h0, int32_t v0, int32_t h1, int32_t v1) {
    tok_moveto(dot(h0), dot(v0));
    tok_lineto(dot(h1), dot(v1));
}

void line_to(int32_t h, int32_t v) { tok_lineto(dot(h), dot(v)); }

// Widened to 32 bits so that sums built on it are formed before dot() narrows them.
int32_t line_w() { return options.line_width; }

// Top of a text of height t centred in the band of length l below its top line at y0.
int32_t band_text_top(int32_t y0, int32_t l, int32_t t) {
    // The top line's own thickness is taken off before halving. With y_line 2, l 30 and t 12 the
    // text starts at y0 + 10, leaving 8 dots above it and 8 below.
    int32_t y_line = geometry.y_line;
    return y0 + y_line + (l - y_line - t) / 2;
}

void main_text(const Box* b, int32_t top, int32_t left, int32_t bottom, int32_t right, bool centred) {
    text_in_rect(b->text_start, b->text_end, dot(top), dot(left), dot(bottom), dot(right), centred);
}

// The patterned frame starts inside the left line and below the top line, so it does not paint
// over them. The saved pen is put back before the text, because the lines of later boxes must not
// inherit the pattern or the bar size. The text keeps clear of the bars by x_bar on each side,
// room that layout added to the box's width.
void emit_barred(const Box* b, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    const Geometry& g = geometry;
    PenState saved;
    get_pen_state(saved);
    tok_penpat(b->kind == box_call ? call_pattern : goto_pattern);
    tok_pensize(int16_t(g.x_bar), int16_t(g.y_bar));
    Rect band;
    set_rect(band, dot(left + line_w()), dot(top + g.y_line), dot(right), dot(bottom));
    tok_framerect(band);
    tok_penstate(saved);
    int32_t ty = band_text_top(top, b->box_length, b->text_height);
    main_text(b, ty, left + line_w() + g.x_bar, bottom, right - g.x_bar, true);
}

// Columns are laid from left to right by adding up the arm widths. Layout gives the last arm
// whatever surplus remains, which brings the final divider onto the right edge of the box.
void emit_case(const Box* b, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    const Geometry& g = geometry;
    int32_t sy = top + b->text_band_length;
    int32_t hy = top + b->head_length;
    main_text(b, band_text_top(top, b->text_band_length, b->text_height), left + line_w(), sy, right, true);
    int32_t x = left;
    for (const CaseArm* a = b->arms.get(); a; a = a->next.get()) {
        int32_t xr = x + a->width;
        line_from(xr, sy, xr, bottom);
        // Labels are aligned at their bottoms: each one ends y_pad above hy, however many lines
        // its neighbours have.
        text_in_rect(a->text_start, a->text_end, dot(hy - g.y_pad - a->text_height), dot(x + line_w()), dot(hy),
                     dot(xr), true);
        emit_list(a->body.get(), dot(hy), dot(x), dot(bottom), dot(xr));
        x = xr;
    }
}

// The token file is a full-size drawing, so the pen a patterned band
// restores is the normal one, whatever a reduced render pass left in the
// shared pen.
void use_normal_pen() {
    std::fill(std::begin(pen.pattern), std::end(pen.pattern), uint8_t(0xFF));
    use_line_pen_size();
}

}  // namespace

// A title is recognised as the first box alone. It is written above the frame and then skipped, so
// the frame and the remaining boxes start below it.
void emit_chart(Box* first, int16_t top, int16_t left, int16_t bottom, int16_t right) {
    use_normal_pen();
    int32_t t = top;
    if (first && first->kind == box_title) {
        text_in_rect(first->text_start, first->text_end, top, dot(left + line_w()), bottom, right, true);
        t += first->box_length;
        first = first->next.get();
    }
    // Left, bottom and right sides in one stroke. The top side comes from emit_list, which draws a
    // line at its top even when the list is empty.
    line_from(left, t, left, bottom);
    line_to(right, bottom);
    line_to(right, t);
    emit_list(first, dot(t), left, bottom, right);
}

// The boxes stack from top without gaps; the last one ends where layout put
// it, which is bottom for every laid-out sequence.
void emit_list(Box* first, int16_t top, int16_t left, [[maybe_unused]] int16_t bottom, int16_t right) {
    // An empty column still needs its upper edge, since its parent leaves that line to the list.
    if (!first) {
        line_from(left, top, right, top);
        return;
    }
    int32_t t = top;
    // box_length must already include the stretching. Each box draws its own top line, which also
    // serves as the bottom line of the box before it.
    for (Box* b = first; b; b = b->next.get()) {
        emit_box(b, dot(t), left, dot(t + b->box_length), right);
        t += b->box_length;
    }
}

void emit_box(Box* b, int16_t top, int16_t left, int16_t bottom, int16_t right) {
    // Ends at the top right corner, and the if case starts its slanted lines from there; nothing
    // that moves the drawing position may come between.
    line_from(left, top, right, top);
    int32_t l_text = left + line_w();
    switch (b->kind) {
    case box_simple:
        main_text(b, band_text_top(top, b->box_length, b->text_height), l_text, bottom, right, true);
        return;
    case box_call:
    case box_goto:
        emit_barred(b, top, left, bottom, right);
        return;
    // The body hangs at the right below the head, leaving a strip at its left that joins the head.
    // The head's lower edge is drawn by the body's first box.
    case box_for: {
        int32_t hy = top + b->head_length;
        int32_t bx = right - b->body_width;
        line_from(bx, hy, bx, bottom);
        main_text(b, band_text_top(top, b->head_length, b->text_height), l_text, hy, right, false);
        emit_list(b->body.get(), dot(hy), dot(bx), bottom, right);
        return;
    }
    // Mirror of the for box: head_length here measures the band at the bottom, and the body begins
    // at the box's own top.
    case box_repeat: {
        int32_t fy = bottom - b->head_length;
        int32_t bx = right - b->body_width;
        line_from(bx, top, bx, fy);
        line_to(right, fy);
        main_text(b, band_text_top(fy, b->head_length, b->text_height), l_text, bottom, right, false);
        emit_list(b->body.get(), top, dot(bx), dot(fy), right);
        return;
    }
    // The line along fy closes the body from below, because a list draws no line under its last
    // box.
    case box_block: {
        int32_t hy = top + b->head_length;
        int32_t fy = bottom - b->foot_length;
        int32_t bx = right - b->body_width;
        line_from(bx, hy, bx, fy);
        line_to(right, fy);
        main_text(b, band_text_top(top, b->head_length, b->text_height), l_text, hy, right, false);
        text_in_rect(b->foot_start, b->foot_end, dot(band_text_top(fy, b->foot_length, b->foot_height)),
                     dot(l_text), bottom, right, false);
        emit_list(b->body.get(), dot(hy), dot(bx), dot(fy), right);
        return;
    }
    case box_if: {
        int32_t hy = top + b->head_length;
        int32_t sx = left + b->else_width;
        // Continues from the top right corner down to the point where the columns meet, then up to
        // the top left, forming a V.
        line_to(sx, hy);
        line_to(left, top);
        line_from(sx, hy, sx, bottom);
        emit_if_texts(b, top, left, right);
        emit_list(b->else_body.get(), dot(hy), left, bottom, dot(sx));
        emit_list(b->then_body.get(), dot(hy), dot(sx), bottom, right);
        return;
    }
    case box_case:
        emit_case(b, top, left, bottom, right);
        return;
    case box_title:
        return;  // its text is the chart's heading, which emit_chart writes
    }
}

// Places the three texts around the V: the condition in the upper half of the head between the
// slanted lines, the else and then texts in the lower half at the outer edges. Heights of the two
// branch texts are measured again here with the same width formula as branch_height, since the box
// keeps just the condition's height.
void emit_if_texts(Box* b, int16_t top, int16_t left, int16_t right) {
    const Geometry& g = geometry;
    int32_t lw = line_w();
    int32_t y_line = g.y_line;
    int32_t h = b->head_length;
    int32_t hy = top + h;
    int32_t mid = hy - (h - y_line - lw) / 2;

    int32_t e = text_height_of(b->else_start, b->else_end, uint16_t((b->else_width - g.x_branch) / 2));
    int32_t else_half = (int32_t(b->else_width) - lw - y_line) / 2;
    text_in_rect(b->else_start, b->else_end, dot(mid + (hy - mid - e) / 2), dot(left + lw), dot(hy),
                 dot(left + lw + else_half), true);

    int32_t t = text_height_of(b->then_start, b->then_end, uint16_t((b->then_width - g.x_branch) / 2));
    int32_t then_half = (int32_t(b->then_width) - lw - y_line) / 2;
    text_in_rect(b->then_start, b->then_end, dot(mid + (hy - mid - t) / 2), dot(right - then_half), dot(hy), right,
                 true);

    int32_t half = (int32_t(b->box_width) - lw - y_line) / 2;
    // Keeps the division below defined for a box of zero width.
    int32_t width = b->box_width ? b->box_width : 1;
    // Halfway down, the V is half as wide as the box and shifted towards its point. With box width
    // 400, else_width 100 and both line sizes 2, half is 198 and x is left + 2 + 1 + 49.
    int32_t x = left + lw + y_line / 2 + int32_t(b->else_width) * half / width;
    int32_t ty = top + y_line + ((h - y_line - lw) / 2 - b->text_height) / 2;
    text_in_rect(b->text_start, b->text_end, dot(ty), dot(x), dot(hy), dot(x + half), true);
}

void text_in_rect(int32_t start, int32_t end, int16_t top, int16_t left, int16_t bottom, int16_t right,
                  bool centred) {
    Rect r;
    set_rect(r, dot(left + geometry.x_pad), top, dot(right - geometry.x_pad), bottom);
    // A reversed range counts as empty text.
    int32_t count = end > start ? end - start : 0;
    mytextbox(start, int16_t(count), r, centred);
}

// Breaks lines with next_text_line, as count_lines does, so the drawn lines agree with the
// measured height when the widths agree. The bottom of the rectangle is not consulted. Empty text
// still writes one move and one text token of length 0.
void mytextbox(int32_t text_ref, int16_t count, const Rect& r, bool centred) {
    int32_t width = int32_t(r.right) - r.left;
    int32_t end = text_ref + (count > 0 ? count : 0);
    int32_t y = r.top + text_ascent;
    for (int32_t pos = text_ref;;) {
        TextLine line = next_text_line(pos, end, width);
        if (line.too_narrow) fatal_box("character wider than box", "in mytextbox", width);
        int32_t n = line.drawn_end - line.start;
        int32_t x = r.left;
        // A 60-dot line in a 100-dot rectangle starts 20 dots in.
        if (centred) x += (width - n * char_advance_dots) / 2;
        tok_moveto(dot(x), dot(y));
        tok_drawtext(line.start, 0, int16_t(n));
        y += line_pitch;
        if (line.last) return;
        pos = line.next;
    }
}
