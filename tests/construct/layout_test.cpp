// Layout: text measuring and wrapping, and the five walks on hand-built trees.
#include <gtest/gtest.h>
#include "construct/fixture.h"
#include "construct/layout.h"

namespace construct_test {
namespace {

using Layout = ConstructTest;

// A piece is what wrapping would keep together, at 10 dots a character. The result is the
// narrowest width that cuts no word: "ab cde" needs 30 for "cde", not 60 for the whole line.
TEST_F(Layout, WidestPieceMeasuresWordsWithTheirIndentation) {
    struct Case {
        const char* text;
        uint16_t widest;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 10},
        {"ab cde", 30},
        {"   ab", 50},            // the first word of a line keeps its indentation
        {"ab   cd", 20},          // blanks between words belong to no piece
        {"   ", 10},              // a line of blanks only counts as one character
        {"ab\n   \ncdef", 40},
        {"a\tbcd", 30},           // a tab is a blank, not expanded
        {"\tab", 30},
        {"x\n\n", 10},
    };
    for (const Case& c : cases) {
        Range r = text(c.text);
        EXPECT_EQ(widest_piece(r.start, r.end), c.widest) << '"' << c.text << '"';
    }
}

// At width 30 three characters fit, so "abcde" becomes "abc" and "de". When not one character
// fits, each still counts as a line, so measuring comes to an end where drawing would end the
// program.
TEST_F(Layout, CountLinesBreaksAsTheTextIsDrawn) {
    struct Case {
        const char* text;
        uint16_t width;
        uint16_t lines;
    };
    const Case cases[] = {
        {"", 100, 0},
        {"abcde", 30, 2},         // a word longer than the line is cut
        {"abcde", 5, 5},          // not even one character fits
        {"abcde", 50, 1},
        {"ab cd", 40, 2},         // the overflow at the fifth character moves "cd" down
        {"ab cd", 50, 1},
        {"ab\ncd", 100, 2},
        {"ab\n", 100, 1},         // a final line feed opens no counted line
        {"ab   ", 20, 1},         // blanks at a break are dropped, also at the end
        {"ab   cd", 20, 2},
        {"ab  \ncd", 20, 2},      // the line feed after the skipped blanks is consumed
        {"\n\n", 100, 2},
        {"a\tb", 30, 1},
    };
    for (const Case& c : cases) {
        Range r = text(c.text);
        EXPECT_EQ(count_lines(r.start, r.end, c.width), c.lines) << '"' << c.text << "\" at " << c.width;
        // The height is the line count times the 8 dots of a line, so an empty text has no height
        // at all.
        EXPECT_EQ(text_height_of(r.start, r.end, c.width), c.lines * 8);
    }
}

// A text needs its widest piece plus 10, but at least 12; bars add 10 on each side. Container
// boxes take the larger of their own text and their contents. For the if with columns, "yes" needs
// 40 and its body 110, so the then column is 110; with 40 for else that makes 150, well over the
// condition's 2 x 10 + 19 = 39.
TEST_F(Layout, NaturalWidthsByKind) {
    // line width 2: x_inset 10, min_box_width 12, x_bar 10, x_branch 19
    struct Case {
        const char* what;
        BoxPtr box;
        uint16_t width;
    };
    Case cases[] = {
        {"one-character simple", simple("a"), 20},
        {"empty simple", simple(""), 12},
        {"call", make(box_call, text("abc")), 40 + 20},
        {"goto", make(box_goto, text("")), 12 + 20},
        {"for with a wide body", loop(box_for, "w", simple("abcdefgh")), 90 + 12},
        {"repeat with a wide condition", loop(box_repeat, "abcdefghijkl", simple("a")), 130},
        {"block with a wide foot", block("a", nullptr, "abcdefghijklmnopqrst"), 210},
        {"if: condition counts twice", if_box("abcdef", "", nullptr, "", nullptr), 2 * 60 + 19},
        {"if: columns add up", if_box("a", "yes", simple("abcdefghij"), "", simple("abc")), 110 + 40},
        {"case: arms add up", case_box("s", Arm{"1", simple("abcd")}, Arm{"2", nullptr}), 50 + 20},
    };
    for (Case& c : cases) {
        EXPECT_EQ(natural_width_of_box(c.box.get()), c.width) << c.what;
        // The width is also stored in the box, where the later walks look for it.
        EXPECT_EQ(c.box->box_width, c.width) << c.what;
    }
    EXPECT_EQ(natural_width_of_list(nullptr), 12);
}

// The surplus is 70 - 60 = 10 over 4 units. An arm with one unit gets 10 x 1 / 4 = 2, rounded
// down, and the last arm gets what is left, 6, so that the arms add up to the full width without a
// gap.
TEST_F(Layout, CaseSurplusGoesToArmsByStretchUnits) {
    BoxPtr c = case_box("s", Arm{"1", simple("a")}, Arm{"2", simple("b")}, Arm{"3", seq(simple("c"), simple("d"))});
    // The units counted here are the weights for sharing the width, so this walk must come before
    // set_list_width.
    stretch_of_box(c.get());
    EXPECT_EQ(c->arm_stretch_max, 2);
    EXPECT_EQ(c->arm_stretch_total, 4);
    natural_width_of_box(c.get());
    ASSERT_EQ(c->arms_width, 60);
    set_list_width(c.get(), 70);
    const CaseArm* a = c->arms.get();
    EXPECT_EQ(a->width, 20 + 2);
    EXPECT_EQ(a->next->width, 20 + 2);
    EXPECT_EQ(a->next->next->width, 20 + 6);
    // Boxes in a sequence stand below each other, so both take the whole width of the arm and do
    // not share it.
    EXPECT_EQ(a->next->next->body->box_width, 26);
    EXPECT_EQ(a->next->next->body->next->box_width, 26);
}

// The surplus is odd on purpose, to show where the odd dot goes: two empty branches get 6 and 5.
// With units 1 and 3 the else column gets 11 x 3 / 4 = 8, rounded down, and then the remaining 3.
// An empty branch beside a filled one gains nothing.
TEST_F(Layout, IfSurplusSplitByBranchStretchAndEmptiness) {
    struct Case {
        const char* what;
        BoxPtr box;
        uint16_t then_gain;
        uint16_t else_gain;
    };
    Case cases[] = {
        {"both empty: then takes the larger half", if_box("", "", nullptr, "", nullptr), 6, 5},
        {"then empty: else takes all", if_box("", "", nullptr, "", simple("")), 0, 11},
        {"else empty: then takes all", if_box("", "", simple(""), "", nullptr), 11, 0},
        {"by stretch units, 1 against 3", if_box("", "", simple(""), "", seq(simple(""), simple(""), simple(""))),
         11 - 8, 8},
    };
    for (Case& c : cases) {
        Box* b = c.box.get();
        stretch_of_box(b);
        natural_width_of_box(b);
        // The natural column widths are saved here because set_list_width overwrites them with the
        // final ones.
        uint16_t then0 = b->then_width, else0 = b->else_width;
        set_list_width(b, uint16_t(then0 + else0 + 11));
        EXPECT_EQ(b->then_width - then0, c.then_gain) << c.what;
        EXPECT_EQ(b->else_width - else0, c.else_gain) << c.what;
        if (b->else_body) {
            EXPECT_EQ(b->else_body->box_width, b->else_width) << c.what;
        }
    }
}

// The 12 dots left of the body are fixed; a wider loop box widens only its body.
TEST_F(Layout, LoopBodiesTakeAllSurplusWidth) {
    BoxPtr b = loop(box_for, "c", simple("x"));
    stretch_of_box(b.get());
    natural_width_of_box(b.get());
    set_list_width(b.get(), 300);
    EXPECT_EQ(b->body_width, 300 - 12);
    EXPECT_EQ(b->body->box_width, 300 - 12);
}

// 10 dots over 4 units give 2 each with 2 over, and those go one by one to the first units met, so
// the first two boxes gain 3. The lengths are set by hand to test this walk alone.
TEST_F(Layout, StretchingHandsRemainderDotsOutInWalkOrder) {
    BoxPtr s = seq(simple("a"), simple("b"), simple("c"), simple("d"));
    for (Box* b = s.get(); b; b = b->next.get()) b->box_length = 13;
    stretch_list(s.get(), 10, 4);
    const uint16_t gains[] = {3, 3, 2, 2};
    int i = 0;
    for (Box* b = s.get(); b; b = b->next.get(), ++i) EXPECT_EQ(b->box_length - 13, gains[i]) << "box " << i;
}

// The share is 6 dots a unit. The taller branch grows from 40 to 46 and the shorter one must reach
// the same foot, so it gains 26. The head takes a share of its own, which makes the box 12 longer
// in all.
TEST_F(Layout, IfBranchesAreStretchedToTheTallestPlusTheShare) {
    BoxPtr b = if_box("c", "", simple("t"), "", simple("e"));
    b->then_stretch = b->else_stretch = 1;
    b->then_length = 40;
    b->else_length = 20;
    b->then_body->box_length = 40;
    b->else_body->box_length = 20;
    b->head_length = 11;
    b->box_length = 51;
    uint16_t remainder = 0;
    stretch_box(b.get(), 6, remainder);
    EXPECT_EQ(b->then_body->box_length, 40 + 6);
    EXPECT_EQ(b->else_body->box_length, 20 + 26);
    EXPECT_EQ(b->head_length, 11 + 6);
    EXPECT_EQ(b->box_length, 51 + 12);
    EXPECT_EQ(b->then_length, 40);  // the unstretched lengths stay
    EXPECT_EQ(b->else_length, 20);
}

TEST_F(Layout, LoopBodyTakesRemainderBeforeItsConditionBand) {
    BoxPtr b = loop(box_for, "c", seq(simple("a"), simple("b")));
    stretch_of_box(b.get());
    natural_width_of_box(b.get());
    set_list_width(b.get(), 200);
    length_of_box(b.get());
    uint16_t head0 = b->head_length, len0 = b->box_length;
    // 3 units (two boxes, one band): q 2, remainder 2, both taken by the body
    stretch_list(b.get(), 8, 3);
    EXPECT_EQ(b->head_length - head0, 2);
    EXPECT_EQ(b->box_length - len0, 8);
    // A simple box with one line of text is 13 long before stretching, 8 for the text and 5 around
    // it.
    EXPECT_EQ(b->body->box_length - 13, 3);
    EXPECT_EQ(b->body->next->box_length - 13, 3);
}

// The width is 5 x 10 + 10 = 60 and the length 8 + 5 = 13. With the frame's 2 dots the need is 15,
// so the single unit takes all 167 spare dots and the box fills the 180 inside the frame.
TEST_F(Layout, OneBoxChartWithTheInitialOptions) {
    BoxPtr root = simple("hello");
    EXPECT_EQ(stretch_of_list(root.get()), 1);
    EXPECT_EQ(natural_width_of_list(root.get()), 60);
    set_list_width(root.get(), 627);
    EXPECT_EQ(root->box_width, 627);
    EXPECT_EQ(length_of_list(root.get()), 13);
    EXPECT_EQ(root->text_height, 8);
    stretch_list(root.get(), 182 - 15, 1);
    EXPECT_EQ(root->box_length, 180);
}

// The need is 25, which leaves 157 dots. The title counts no unit, so all of them go to the box
// below: 13 + 157 = 170.
TEST_F(Layout, TitleHasNoStretchUnitAndNeverGrows) {
    BoxPtr root = seq(make(box_title, text("t")), simple("a"));
    int32_t need = lay_out(root.get());
    EXPECT_EQ(need, (8 + 2) + 13 + 2);
    EXPECT_EQ(root->box_length, 10);
    EXPECT_EQ(root->next->box_length, 182 - 2 - 10);
}

TEST_F(Layout, LengthsByKind) {
    // line width 2: y_line 1, y_pad 2, y_inset 5, y_bar 8, y_branch 11
    BoxPtr call = make(box_call, text("x"));
    BoxPtr blk = block("h", simple("b"), "f");
    BoxPtr c = case_box("s", Arm{"a\nb", simple("x")}, Arm{"c", nullptr});
    // The four walks run in the order the layout needs; lengths come last because they depend on
    // the widths set just before.
    for (Box* b : {call.get(), blk.get(), c.get()}) {
        stretch_of_box(b);
        natural_width_of_box(b);
        set_list_width(b, 200);
        length_of_box(b);
    }
    // The bars above and below the text add 2 x 8 dots to the plain 13.
    EXPECT_EQ(call->box_length, 8 + 5 + 16);
    EXPECT_EQ(blk->head_length, 13);
    EXPECT_EQ(blk->foot_length, 13);
    EXPECT_EQ(blk->box_length, 13 + 13 + 13);
    EXPECT_EQ(c->text_band_length, 13);
    EXPECT_EQ(c->head_length, 13 + 4 + 16);  // the taller label sets the label band
    // Arms stand side by side, so the tallest one, 13 here, sets the length below the head; they
    // do not add up.
    EXPECT_EQ(c->box_length, 13 + 4 + 16 + 13);
    EXPECT_EQ(c->arms->next->length, 5);    // an empty arm is an empty sequence
}

// Measuring does not stop at a size over 32767; it raises a flag for the caller to look at. The
// height case reaches it by 4200 x 8 = 33600 dots.
TEST_F(Layout, SizesBeyondSixteenBitsAreNoticed) {
    std::string word(3300, 'w');  // 33000 dots wide
    Range r = text(word);
    widest_piece(r.start, r.end);
    EXPECT_TRUE(layout.too_large);

    // The flag is cleared between the parts, so that each expectation depends on its own text and
    // not on the one before.
    reset(layout);
    std::string lines;
    for (int i = 0; i < 4200; ++i) lines += "a\n";  // 33600 dots long
    Range tall = text(lines);
    text_height_of(tall.start, tall.end, 100);
    EXPECT_TRUE(layout.too_large);

    reset(layout);
    BoxPtr fine = simple("ok");
    lay_out(fine.get());
    EXPECT_FALSE(layout.too_large);
}

}  // namespace
}  // namespace construct_test
