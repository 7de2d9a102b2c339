// Layout: the five walks that size every Box of the tree. Sizes are 16-bit
// unsigned as the records keep them; every sum and product is formed in 32
// bits first, so a size that would pass what a token can carry is noticed
// (layout.too_large) instead of wrapping into a wrong chart.
#include "construct/layout.h"
#include <algorithm>
#include "state/options.h"
#include "tokens/fonts.h"

// State shared by the walks and by emission. lay_out_design resets it, sets the text and then runs
// the walks in order: stretch units, natural widths, final widths, lengths, stretching. Each walk
// reads fields that earlier ones stored in the boxes. The text pointer must stay valid until
// emit_chart is done, because mytextbox breaks its lines through next_text_line.
LayoutState layout;

// Must come before the text is set, since it replaces the pointer along with the too_large flag.
void reset(LayoutState& s) { s = LayoutState{}; }

namespace {

// A newline is not a blank here; the scanners test for it separately. A tab is as wide as one
// character.
bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }

// Stores a size in its 16-bit field, noting when it does not fit.
uint16_t size16(int32_t value) {
    // The flag is sticky and the walk goes on with the narrowed value: -1 is stored as 65535.
    // Callers therefore have to look at the flag before they use any size.
    if (value < 0 || value > largest_chart_dots) layout.too_large = true;
    return uint16_t(value);
}

// Holds because each character advances by the same number of dots.
int32_t run_width(int32_t from, int32_t to) { return char_advance_dots * (to - from); }

// Serves both as the least width of a box and as the width of the strip beside a nested body.
uint16_t min_box() { return geometry.min_box_width; }

// The next pointer is read after f has run, so f must not unlink or free the element it is given.
template <typename T, typename F>
void for_each_in(T* first, F f) {
    for (T* p = first; p; p = p->next.get()) f(*p);
}

// The character at a text position; 0 outside the loaded text.
uint8_t layout_char(int32_t pos) {
    // The 0 returned outside the text is neither blank nor newline, so the scanners treat it as
    // part of a word.
    const InputText* t = layout.text;
    if (!t || pos < 0 || size_t(pos) >= t->buffer.size()) return 0;
    return t->buffer[size_t(pos)];
}

}  // namespace

// Finds the widest run that line breaking should not have to split. Blanks at the start of a line
// belong to its first word: in "  ab cde" the pieces are "  ab" and "cde", and the result is four
// advances. Without them, next_text_line could break between the indent and the word and leave an
// empty line. Empty text gives 0.
uint16_t widest_piece(int32_t start, int32_t end) {
    enum { line_start, leading_blanks, in_word, after_word } state = line_start;
    int32_t piece = start;
    int32_t widest = 0;
    auto measure = [&](int32_t w) { widest = std::max(widest, w); };
    for (int32_t i = start; i < end; ++i) {
        uint8_t c = layout_char(i);
        if (c == '\n') {
            if (state == in_word) measure(run_width(piece, i));
            // A line of blanks needs room for one character, or next_text_line would report the
            // width as too narrow.
            if (state == leading_blanks) measure(char_advance_dots);
            state = line_start;
            piece = i + 1;
        } else if (is_blank(c)) {
            if (state == in_word) {
                measure(run_width(piece, i));
                state = after_word;
            } else if (state == line_start) {
                state = leading_blanks;
            }
        } else {
            // The piece restarts after a word but not after leading blanks, which keeps the indent
            // in the measure.
            if (state == after_word) piece = i;
            state = in_word;
        }
    }
    // The last line may end without a newline, so both checks are made once more.
    if (state == in_word) measure(run_width(piece, end));
    if (state == leading_blanks) measure(char_advance_dots);
    return size16(widest);
}

// Takes as many characters as fit and breaks at the last blank. "ab cd" with room for four
// characters overflows at the d, where brk is 2 and word_start is 3: "ab" is drawn and the next
// line starts at the c. Measuring and drawing both use this function, so a change here affects
// both alike.
TextLine next_text_line(int32_t start, int32_t end, int32_t width) {
    enum { none, blank, word } state = none;
    int32_t brk = start;        // first blank after the line's last word
    int32_t word_start = start; // the word that began after the last blank
    int32_t i = start;
    bool overflow = false;
    for (; i < end; ++i) {
        uint8_t c = layout_char(i);
        if (c == '\n') break;
        bool b = is_blank(c);
        // Both marks are updated before the width test, so that a blank which itself overflows
        // already ends the word before it. In "abc def" with room for three, brk is 3 when the
        // scan stops.
        if (b && state == word) brk = i;
        if (!b && state == blank) word_start = i;
        if (char_advance_dots * (i - start + 1) > width) {
            overflow = true;
            break;
        }
        state = b ? blank : word;
    }

    TextLine line;
    line.start = start;
    if (!overflow) {
        // Trailing blanks are not drawn, and a line of blanks draws nothing because brk is still
        // at the start.
        line.drawn_end = state == word ? i : brk;
        line.last = i >= end;
        // An empty line counts when a newline ended it, but not at the end of the text. "ab" plus
        // a newline is therefore one line, and empty text is none.
        line.counts = i > start || !line.last;
        line.next = line.last ? end : i + 1;
        return line;
    }

    line.counts = true;
    // Not even the first character fitted; mytextbox reports this as fatal.
    line.too_narrow = i == start;
    // The blanks at the break are swallowed, along with a newline directly after them, which would
    // otherwise produce an extra empty line. If nothing but blanks remained, this is the last
    // line.
    if (is_blank(layout_char(i))) {
        line.drawn_end = brk;
        int32_t j = i;
        while (j < end && is_blank(layout_char(j))) ++j;
        line.last = j >= end;
        line.next = j < end && layout_char(j) == '\n' ? j + 1 : j;
        return line;
    }
    // A word that began after a blank moves whole to the next line.
    if (word_start > brk) {
        line.drawn_end = brk;
        line.next = word_start;
    } else if (i > start) {
        // A single word longer than the line is cut where the room ends.
        line.drawn_end = i;
        line.next = i;
    } else {
        line.drawn_end = i;
        // Steps over the character although it is not drawn, so that count_lines, which does not
        // look at too_narrow, still reaches the end.
        line.next = i + 1;
    }
    return line;
}

uint16_t count_lines(int32_t start, int32_t end, uint16_t width) {
    int32_t lines = 0;
    for (int32_t pos = start;;) {
        TextLine line = next_text_line(pos, end, width);
        if (line.counts) ++lines;
        if (line.last) break;
        pos = line.next;
    }
    // Saturates instead of wrapping, since a wrapped count could be small enough for size16 to
    // accept.
    return uint16_t(std::min<int32_t>(lines, UINT16_MAX));
}

// The line count is multiplied in 32 bits and passed through size16, so an overlong text marks the
// chart as too large. Empty text has height 0.
uint16_t text_height_of(int32_t start, int32_t end, uint16_t width) {
    return size16(int32_t(count_lines(start, end, width)) * line_pitch);
}

// ---- step 1: stretch units ----

uint16_t stretch_of_list(Box* first) {
    int32_t units = 0;
    for_each_in(first, [&](Box& b) { units += stretch_of_box(&b); });
    // At least 1 even for an empty list, because these units are later used as divisors and as the
    // weight of a column.
    return uint16_t(std::clamp<int32_t>(units, 1, UINT16_MAX));
}

// Units say how many parts of the spare length a box takes: one for each text band plus those of
// its body. A for box around two simple boxes has 3, a block around the same two has 4. Columns
// side by side stretch together, so the one with the most units decides.
uint16_t stretch_of_box(Box* b) {
    switch (b->kind) {
    case box_title:
        return 0;
    case box_for:
    case box_repeat:
        b->body_stretch = stretch_of_list(b->body.get());
        return uint16_t(b->body_stretch + 1);
    case box_block:
        b->body_stretch = stretch_of_list(b->body.get());
        return uint16_t(b->body_stretch + 2);
    case box_if:
        b->then_stretch = stretch_of_list(b->then_body.get());
        b->else_stretch = stretch_of_list(b->else_body.get());
        return uint16_t(std::max(b->then_stretch, b->else_stretch) + 1);
    case box_case: {
        uint16_t most = 0;
        int32_t total = 0;
        // The largest arm governs how the box grows in length; the total is needed in step 3 to
        // share surplus width among the arms.
        for_each_in(b->arms.get(), [&](CaseArm& a) {
            a.stretch = stretch_of_list(a.body.get());
            most = std::max(most, a.stretch);
            total += a.stretch;
        });
        b->arm_stretch_max = most;
        b->arm_stretch_total = uint16_t(std::min<int32_t>(total, UINT16_MAX));
        return uint16_t(most + 1);
    }
    case box_simple:
    case box_call:
    case box_goto:
        return 1;
    }
    return 1;  // a kind outside the enumeration stretches like a plain box
}

// ---- step 2: natural widths ----

uint16_t natural_width_of_list(Box* first) {
    // An empty column is still drawn, so it gets the least box width.
    if (!first) return min_box();
    uint16_t widest = 0;
    // Boxes in a list are stacked, so the widest one sets the width of the column.
    for_each_in(first, [&](Box& b) { widest = std::max(widest, natural_width_of_box(&b)); });
    return widest;
}

namespace {

int32_t inset_piece(int32_t start, int32_t end) { return int32_t(widest_piece(start, end)) + geometry.x_inset; }

// Texts beside the slanted lines of an if box have about half the column to themselves, hence
// twice the widest piece.
int32_t branch_piece(int32_t start, int32_t end) {
    return 2 * int32_t(widest_piece(start, end)) + geometry.x_branch;
}

// Works from the inside out: nested lists are measured first and their widths stored, then the box
// takes the larger of what its columns and its own texts need. The column widths stored here are
// minimums that step 3 widens.
int32_t natural_width_by_kind(Box* b) {
    switch (b->kind) {
    case box_title:
    case box_simple:
        return std::max<int32_t>(inset_piece(b->text_start, b->text_end), min_box());
    case box_call:
    case box_goto:
        // The bars are added after the minimum is applied, so they never eat into the room for the
        // text.
        return std::max<int32_t>(inset_piece(b->text_start, b->text_end), min_box()) + 2 * geometry.x_bar;
    case box_for:
    case box_repeat:
        b->body_width = natural_width_of_list(b->body.get());
        return std::max(int32_t(b->body_width) + min_box(), inset_piece(b->text_start, b->text_end));
    case box_block:
        b->body_width = natural_width_of_list(b->body.get());
        return std::max({int32_t(b->body_width) + min_box(), inset_piece(b->text_start, b->text_end),
                         inset_piece(b->foot_start, b->foot_end)});
    case box_if:
        b->then_width = size16(std::max(branch_piece(b->then_start, b->then_end),
                                        int32_t(natural_width_of_list(b->then_body.get()))));
        b->else_width = size16(std::max(branch_piece(b->else_start, b->else_end),
                                        int32_t(natural_width_of_list(b->else_body.get()))));
        return std::max(branch_piece(b->text_start, b->text_end), int32_t(b->then_width) + b->else_width);
    case box_case: {
        int32_t arms = 0;
        for_each_in(b->arms.get(), [&](CaseArm& a) {
            a.width = size16(std::max(inset_piece(a.text_start, a.text_end),
                                      int32_t(natural_width_of_list(a.body.get()))));
            arms += a.width;
        });
        b->arms_width = size16(arms);
        return std::max(arms, inset_piece(b->text_start, b->text_end));
    }
    }
    return min_box();  // a kind outside the enumeration is as narrow as a box can be
}

}  // namespace

// Returns the stored field, so parents add up exactly what step 3 will later subtract.
uint16_t natural_width_of_box(Box* b) {
    b->box_width = size16(natural_width_by_kind(b));
    return b->box_width;
}

// ---- step 3: final widths ----

namespace {

// The else column's share of an if box's surplus width.
int32_t else_share(const Box* b, int32_t surplus) {
    bool then_empty = !b->then_body;
    bool else_empty = !b->else_body;
    if (then_empty && else_empty) return surplus / 2;
    if (then_empty) return surplus;
    if (else_empty) return 0;
    return surplus * b->else_stretch / (int32_t(b->then_stretch) + b->else_stretch);
}

// The width must not be below the natural width from step 2, or the subtractions here go negative
// and wrap. The driver ensures this by raising the chart width to the root's need before calling
// set_list_width.
void set_box_width(Box* b, uint16_t width) {
    b->box_width = width;
    switch (b->kind) {
    case box_for:
    case box_repeat:
    case box_block:
        b->body_width = uint16_t(width - min_box());
        set_list_width(b->body.get(), b->body_width);
        return;
    case box_if: {
        // Must be taken before either column is changed, since both natural widths enter into it.
        int32_t surplus = int32_t(width) - b->then_width - b->else_width;
        int32_t e = else_share(b, surplus);
        b->then_width = uint16_t(b->then_width + (surplus - e));
        b->else_width = uint16_t(b->else_width + e);
        set_list_width(b->then_body.get(), b->then_width);
        set_list_width(b->else_body.get(), b->else_width);
        return;
    }
    case box_case: {
        int32_t surplus = int32_t(width) - b->arms_width;
        int32_t remaining = b->arm_stretch_total;
        for_each_in(b->arms.get(), [&](CaseArm& a) {
            // Dividing by the units still remaining lets rounding losses move on to later arms,
            // and the last arm takes the rest. A surplus of 10 over three arms of 1 unit gives 3,
            // 3 and 4, so the widths add up to the box.
            int32_t share = remaining > 0 ? surplus * a.stretch / remaining : surplus;
            a.width = uint16_t(a.width + share);
            set_list_width(a.body.get(), a.width);
            remaining -= a.stretch;
            surplus -= share;
        });
        return;
    }
    case box_title:
    case box_simple:
    case box_call:
    case box_goto:
        return;  // no inner column to pass the width on to
    }
}

}  // namespace

// Stacked boxes all get the full width of their column, whatever their natural widths were.
void set_list_width(Box* first, uint16_t width) {
    for_each_in(first, [&](Box& b) { set_box_width(&b, width); });
}

// ---- step 4: lengths ----

uint16_t length_of_list(Box* first) {
    // The length of an empty column, enough for a visible blank band.
    if (!first) return geometry.y_inset;
    int32_t total = 0;
    for_each_in(first, [&](Box& b) { total += length_of_box(&b); });
    return size16(total);
}

namespace {

// Step 2 made the box at least as wide as its widest piece plus x_inset, so wrapping at this width
// does not have to cut a word.
uint16_t inset_height(int32_t start, int32_t end, uint16_t box_width) {
    return text_height_of(start, end, uint16_t(box_width - geometry.x_inset));
}

// The inverse of branch_piece: taking off x_branch and halving leaves at least the widest piece.
uint16_t branch_height(int32_t start, int32_t end, uint16_t column_width) {
    return text_height_of(start, end, uint16_t((column_width - geometry.x_branch) / 2));
}

// Needs the final widths, because they decide how texts wrap and so how tall they are. It stores
// the text heights and band lengths that stretching and emission read afterwards.
int32_t length_by_kind(Box* b) {
    const Geometry& g = geometry;
    switch (b->kind) {
    case box_title:
        b->text_height = inset_height(b->text_start, b->text_end, b->box_width);
        return int32_t(b->text_height) + g.y_pad;
    case box_simple:
        b->text_height = inset_height(b->text_start, b->text_end, b->box_width);
        return int32_t(b->text_height) + g.y_inset;
    case box_call:
    case box_goto:
        b->text_height = text_height_of(b->text_start, b->text_end, uint16_t(b->box_width - g.x_inset - 2 * g.x_bar));
        return int32_t(b->text_height) + g.y_inset + 2 * g.y_bar;
    case box_for:
    // For a repeat box head_length is the band below the body; the sum is the same either way.
    case box_repeat:
        b->text_height = inset_height(b->text_start, b->text_end, b->box_width);
        b->head_length = size16(int32_t(b->text_height) + g.y_inset);
        return int32_t(b->head_length) + length_of_list(b->body.get());
    case box_block:
        b->text_height = inset_height(b->text_start, b->text_end, b->box_width);
        b->foot_height = inset_height(b->foot_start, b->foot_end, b->box_width);
        b->head_length = size16(int32_t(b->text_height) + g.y_inset);
        b->foot_length = size16(int32_t(b->foot_height) + g.y_inset);
        return int32_t(b->head_length) + b->foot_length + length_of_list(b->body.get());
    case box_if: {
        b->text_height = branch_height(b->text_start, b->text_end, b->box_width);
        // Each text has just half the height of the V to sit in, so its height counts twice. The
        // largest of the three needs sets the head.
        int32_t c = 2 * int32_t(b->text_height) + g.y_branch;
        int32_t t = 2 * int32_t(branch_height(b->then_start, b->then_end, b->then_width)) + g.y_branch;
        int32_t e = 2 * int32_t(branch_height(b->else_start, b->else_end, b->else_width)) + g.y_branch;
        b->head_length = size16(std::max({c, t, e}));
        b->then_length = length_of_list(b->then_body.get());
        b->else_length = length_of_list(b->else_body.get());
        return int32_t(b->head_length) + std::max(b->then_length, b->else_length);
    }
    case box_case: {
        b->text_height = inset_height(b->text_start, b->text_end, b->box_width);
        uint16_t tallest_label = 0;
        uint16_t longest_arm = 0;
        // Labels share one band and bodies share one bottom line, so the tallest label and the
        // longest body each set the size for the whole row.
        for_each_in(b->arms.get(), [&](CaseArm& a) {
            a.text_height = inset_height(a.text_start, a.text_end, a.width);
            a.length = length_of_list(a.body.get());
            tallest_label = std::max(tallest_label, a.text_height);
            longest_arm = std::max(longest_arm, a.length);
        });
        b->text_band_length = size16(int32_t(b->text_height) + g.y_inset);
        // The selector's band and the label band together, with y_pad above and below the tallest
        // label.
        b->head_length = size16(int32_t(b->text_band_length) + 2 * g.y_pad + tallest_label);
        return int32_t(b->head_length) + longest_arm;
    }
    }
    return g.y_inset;  // a kind outside the enumeration is one empty band long
}

}  // namespace

uint16_t length_of_box(Box* b) {
    b->box_length = size16(length_by_kind(b));
    return b->box_length;
}

// ---- step 5: stretching ----

namespace {

// Hands out up to k of the remainder dots of the current sequence.
uint16_t take(uint16_t k, uint16_t& remainder) {
    uint16_t given = std::min(k, remainder);
    remainder = uint16_t(remainder - given);
    return given;
}

// The extra length of a box's nested columns: q per unit of the tallest, plus remainder dots.
int32_t body_extra(uint16_t q, uint16_t units, uint16_t& remainder) {
    // With q 2, 3 units and 2 dots in the remainder this gives 6 + 2 = 8 and leaves the remainder
    // at 0.
    return int32_t(q) * units + take(units, remainder);
}

}  // namespace

// Splits the extra length into q dots per unit and r spare dots: 17 dots over 5 units give q 3 and
// r 2. Units must be the value stretch_of_list returned for this same list, or the boxes will not
// fill the column exactly. An empty list has nothing to lengthen; its parent's lines enclose the
// larger space.
void stretch_list(Box* first, uint16_t extra, uint16_t units) {
    if (!first) return;
    // Protects the division from a caller that passes no units.
    if (units == 0) units = 1;
    uint16_t q = uint16_t(extra / units);
    uint16_t r = uint16_t(extra - q * units);
    // r is passed by reference through the whole list, so the earlier boxes use up the spare dots.
    for_each_in(first, [&](Box& b) { stretch_box(&b, q, r); });
}

// A box grows by q for each of its units plus the spare dots it takes. A for box with body_stretch
// 2, q 3 and r 2 gives its body 6 + 2 dots and its head 3, 11 in all.
void stretch_box(Box* b, uint16_t q, uint16_t& r) {
    switch (b->kind) {
    case box_title:
        return;
    case box_for:
    case box_repeat:
    case box_block: {
        // The body takes its share first, then the text band, then a block's foot band.
        int32_t body = body_extra(q, b->body_stretch, r);
        stretch_list(b->body.get(), uint16_t(body), b->body_stretch);
        int32_t head = q + take(1, r);
        // Zero for the other two kinds, which leaves their foot_length and the sum below
        // unaffected.
        int32_t foot = b->kind == box_block ? q + take(1, r) : 0;
        b->head_length = uint16_t(b->head_length + head);
        b->foot_length = uint16_t(b->foot_length + foot);
        b->box_length = uint16_t(b->box_length + body + head + foot);
        return;
    }
    case box_if: {
        uint16_t most = std::max(b->then_stretch, b->else_stretch);
        int32_t body = body_extra(q, most, r);
        int32_t longest = std::max(b->then_length, b->else_length);
        // The shorter branch also makes up its difference to the longer one, so both end on the
        // same line. With lengths 40 and 100 and a body share of 10 they grow by 70 and 10, to 110
        // each.
        stretch_list(b->then_body.get(), uint16_t(body + longest - b->then_length), b->then_stretch);
        stretch_list(b->else_body.get(), uint16_t(body + longest - b->else_length), b->else_stretch);
        int32_t head = q + take(1, r);
        b->head_length = uint16_t(b->head_length + head);
        b->box_length = uint16_t(b->box_length + body + head);
        return;
    }
    case box_case: {
        int32_t body = body_extra(q, b->arm_stretch_max, r);
        // Recovers the longest arm from step 4, where box_length was the head plus that arm. It
        // has to be read before either field is increased below.
        int32_t longest = int32_t(b->box_length) - b->head_length;
        for_each_in(b->arms.get(), [&](CaseArm& a) {
            stretch_list(a.body.get(), uint16_t(body + longest - a.length), a.stretch);
        });
        int32_t head = q + take(1, r);
        // Half of the head's growth goes to the selector's band and the rest to the labels: of 5
        // dots, 2 and 3.
        b->text_band_length = uint16_t(b->text_band_length + head / 2);
        b->head_length = uint16_t(b->head_length + head);
        b->box_length = uint16_t(b->box_length + body + head);
        return;
    }
    case box_simple:
    case box_call:
    case box_goto:
        // One unit: q dots, plus one spare dot while any are left.
        b->box_length = uint16_t(b->box_length + q + take(1, r));
        return;
    }
}
