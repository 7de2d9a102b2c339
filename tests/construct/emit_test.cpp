// Emission: the records written for laid-out hand-built trees, in order.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "construct/emit.h"
#include "construct/fixture.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/program.h"

namespace construct_test {
namespace {

using Lines = std::vector<std::string>;
using Emission = ConstructTest;

// Lays the root out to the chart size of the options and emits it as the driver does.
Lines chart_tokens(Box* root) {
    // Layout comes first, because emission writes the sizes that lay_out leaves in the boxes. The
    // last two arguments are the bottom and right edges, each brought in by the line width: with
    // the initial options 0 + 182 - 2 = 180 and 0 + 629 - 2 = 627, the far corner seen in most
    // expected records.
    lay_out(root);
    const Options& o = options;
    emit_chart(root, o.top_margin, o.left_margin, int16_t(o.top_margin + o.chart_length - o.line_width),
               int16_t(o.left_margin + o.chart_width - o.line_width));
    return token_lines();
}

// The records from the first one that starts with prefix, count of them.
Lines slice(const Lines& all, size_t from, size_t count) {
    // from is a zero-based index into the records. A start past the end gives an empty list and a
    // long count is cut to what is there, so output that is too short fails the comparison instead
    // of reading outside the vector.
    if (from >= all.size()) return {};
    return Lines(all.begin() + long(from), all.begin() + long(std::min(all.size(), from + count)));
}

// The first four records are the frame and the next two the box's own top line. A character is 10
// dots wide, so the text takes 50 of the 617 dots between 6 and 623: 6 + 567 / 2 = 289. Its 8-dot
// line is centred in 1..180 with the baseline 7 below its top: 1 + 171 / 2 + 7 = 93.
TEST_F(Emission, OneBoxChartWithTheInitialOptions) {
    BoxPtr root = simple("hello");
    EXPECT_EQ(chart_tokens(root.get()), (Lines{
                                            "moveto 0 0",
                                            "lineto 0 180",
                                            "lineto 627 180",
                                            "lineto 627 0",
                                            "moveto 0 0",
                                            "lineto 627 0",
                                            "moveto 289 93",
                                            "drawtext 0 5 \"hello\"",
                                        }));
}

// The title's two lines of 8 dots plus 2 make it 18 long, so the frame's top edge is at 18 while
// its bottom stays at 180. Each title line is centred by itself: 6 + (617 - 100) / 2 = 264 and 6 +
// (617 - 60) / 2 = 284.
TEST_F(Emission, TitleStandsAboveTheFrame) {
    BoxPtr root = seq(make(box_title, text("first line\nsecond")), simple("a"));
    Lines got = chart_tokens(root.get());
    // title: two centred lines in 6..623, no lines of its own
    EXPECT_EQ(slice(got, 0, 8), (Lines{
                                    "moveto 264 7",
                                    "drawtext 0 10 \"first line\"",
                                    "moveto 284 15",
                                    "drawtext 0 6 \"second\"",
                                    "moveto 0 18",
                                    "lineto 0 180",
                                    "lineto 627 180",
                                    "lineto 627 18",
                                }));
    // The box under the title begins its own top line here, level with the frame's top edge.
    EXPECT_EQ(got.at(8), "moveto 0 18");
}

// The order matters: pattern and size are set before framerect, and penstate puts the normal pen
// back before the text and the next box's lines. The framerect numbers run top, left, bottom,
// right, starting 1 below and 2 right of the box's corner.
TEST_F(Emission, CallBoxBracketsItsPatternedBandWithThePen) {
    BoxPtr root = seq(make(box_call, text("sub")), make(box_goto, text("end")));
    Lines got = chart_tokens(root.get());
    // each box 29 long, the 122 extra dots shared 61 and 61: the call box is 0..90
    EXPECT_EQ(slice(got, 4, 8), (Lines{
                                    "moveto 0 0",
                                    "lineto 627 0",
                                    "penpat 11 22 44 88 11 22 44 88",
                                    "pensize 10 8",
                                    "framerect 1 2 90 627",
                                    "penstate ff ff ff ff ff ff ff ff 2 1",
                                    "moveto 299 48",
                                    "drawtext 0 3 \"sub\"",
                                }));
    EXPECT_EQ(slice(got, 12, 6), (Lines{
                                     "moveto 0 90",
                                     "lineto 627 90",
                                     "penpat aa 55 aa 55 aa 55 aa 55",
                                     "pensize 10 8",
                                     "framerect 91 2 180 627",
                                     "penstate ff ff ff ff ff ff ff ff 2 1",
                                 }));
    // The pen held in memory must agree with the last penstate record, not just the file.
    EXPECT_EQ(pen.width, 2);
    EXPECT_EQ(pen.pattern[3], 0xFF);
}

TEST_F(Emission, BandsRestoreTheNormalPenWhateverARenderPassLeft) {
    // The pen is spoiled before emission, so a restore that saved and wrote back the current pen
    // would give 1 1 and the changed pattern byte.
    pen.width = 1;  // as a pass at a reduced ratio leaves it
    pen.height = 1;
    pen.pattern[2] = 0x0F;
    BoxPtr root = make(box_call, text("sub"));
    Lines got = chart_tokens(root.get());
    // Index 9 follows four frame records, two for the top line, then penpat, pensize and
    // framerect.
    EXPECT_EQ(got.at(9), "penstate ff ff ff ff ff ff ff ff 2 1");
}

// The else column is on the left and is written first. Each column needs 20 dots, leaving 627 - 40
// = 587 to share; 20 + 293 = 313 is both the tip of the head's triangle and the line between the
// columns.
TEST_F(Emission, IfWithoutLabelsStillWritesTwoEmptyLabelTexts) {
    BoxPtr root = if_box("c", "", simple("t"), "", simple("e"));
    Lines got = chart_tokens(root.get());
    // head 2*8 + 11 = 27, plus 70 of the 140 extra dots (2 units): 97
    // surplus 587: the else column gets 587 / 2 = 293 (0..313), the then column the rest
    EXPECT_EQ(slice(got, 4, 16), (Lines{
                                     "moveto 0 0",
                                     "lineto 627 0",
                                     "lineto 313 97",
                                     "lineto 0 0",
                                     "moveto 313 97",
                                     "lineto 313 180",
                                     "moveto 79 80",
                                     "drawtext 0 0 \"\"",
                                     "moveto 549 80",
                                     "drawtext 0 0 \"\"",
                                     "moveto 308 27",
                                     "drawtext 0 1 \"c\"",
                                     "moveto 0 97",
                                     "lineto 313 97",
                                     "moveto 152 142",
                                     "drawtext 0 1 \"e\"",
                                 }));
    // The then column starts only after the else column's four records, at the dividing line.
    EXPECT_EQ(got.at(20), "moveto 313 97");
}

TEST_F(Emission, EmptyLoopBodyIsOneLineAtTheTopOfTheBodyArea) {
    BoxPtr root = loop(box_for, "always", nullptr);
    Lines got = chart_tokens(root.get());
    // 162 extra dots over 2 units (body, band): head 13 + 81 = 94
    EXPECT_EQ(slice(got, 4, 7), (Lines{
                                    "moveto 0 0",
                                    "lineto 627 0",
                                    "moveto 12 94",
                                    "lineto 12 180",
                                    "moveto 6 50",
                                    "drawtext 0 6 \"always\"",
                                    "moveto 12 94",
                                }));
    // This line closes the output: with the size checked as 12, an empty body can add neither text
    // nor further lines.
    EXPECT_EQ(got.at(11), "lineto 627 94");
    EXPECT_EQ(got.size(), 12u);
}

// The condition is written before the body although it stands below it. Band and body start at 13
// each, so 13 + 77 = 90 is where the body ends and the band begins.
TEST_F(Emission, RepeatKeepsItsConditionAtTheBottom) {
    BoxPtr root = loop(box_repeat, "done", simple("x"));
    Lines got = chart_tokens(root.get());
    // 154 extra dots over 2 units: body and band take 77 each; band 90 long at 90..180
    EXPECT_EQ(slice(got, 4, 9), (Lines{
                                    "moveto 0 0",
                                    "lineto 627 0",
                                    "moveto 12 0",
                                    "lineto 12 90",
                                    "lineto 627 90",
                                    "moveto 6 138",
                                    "drawtext 0 4 \"done\"",
                                    "moveto 12 0",
                                    "lineto 627 0",
                                }));
}

// Each arm needs 40 dots, so the first ends at 40 + 273 = 313 and the second takes 314 to reach
// 627. An arm's right-hand line, label and body are written together before the next arm starts.
TEST_F(Emission, CaseArmsAreColumnsWithBottomAlignedLabels) {
    BoxPtr root = case_box("sel", Arm{"one", simple("a")}, Arm{"two", simple("b")});
    Lines got = chart_tokens(root.get());
    // 142 extra over 2 units: header + 71 (selector band 13 + 35 = 48, head 25 + 71 = 96);
    // surplus 547 split 273 and 274: arms 313 and 314 wide
    EXPECT_EQ(slice(got, 4, 14), (Lines{
                                     "moveto 0 0",
                                     "lineto 627 0",
                                     "moveto 299 27",
                                     "drawtext 0 3 \"sel\"",
                                     "moveto 313 48",
                                     "lineto 313 180",
                                     "moveto 142 93",
                                     "drawtext 0 3 \"one\"",
                                     "moveto 0 96",
                                     "lineto 313 96",
                                     "moveto 152 141",
                                     "drawtext 0 1 \"a\"",
                                     "moveto 627 48",
                                     "lineto 627 180",
                                 }));
}

struct TextCase {
    const char* what;
    const char* text;
    int16_t width;
    bool centred;
    Lines tokens;
};

TEST_F(Emission, TextBoxWrapsAndPlacesLines) {
    // The rectangle starts at 100, 10, so the first baseline is 17 and each further line is 8
    // lower. Centring halves the spare width: "abc" leaves 50 - 30 = 20, hence 110. A width of 40
    // holds four characters, which is where "abcdef" is cut.
    const TextCase cases[] = {
        {"three centred in 50", "abc", 50, true, {"moveto 110 17", "drawtext 0 3 \"abc\""}},
        {"three left-aligned", "abc", 50, false, {"moveto 100 17", "drawtext 0 3 \"abc\""}},
        {"two words in 40", "ab cd", 40, false,
         {"moveto 100 17", "drawtext 0 2 \"ab\"", "moveto 100 25", "drawtext 0 2 \"cd\""}},
        {"leading blanks kept", "   ab", 100, false, {"moveto 100 17", "drawtext 0 5 \"   ab\""}},
        {"trailing blanks dropped", "ab   ", 100, true, {"moveto 140 17", "drawtext 0 2 \"ab\""}},
        {"empty text", "", 100, true, {"moveto 150 17", "drawtext 0 0 \"\""}},
        {"final line feed", "ab\n", 100, false,
         {"moveto 100 17", "drawtext 0 2 \"ab\"", "moveto 100 25", "drawtext 0 0 \"\""}},
        {"long word cut", "abcdef", 40, false,
         {"moveto 100 17", "drawtext 0 4 \"abcd\"", "moveto 100 25", "drawtext 0 2 \"ef\""}},
        {"blanks at a break skipped", "ab   cd", 20, false,
         {"moveto 100 17", "drawtext 0 2 \"ab\"", "moveto 100 25", "drawtext 0 2 \"cd\""}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening with "w+b" empties the token file, so each case reads back only its own records.
        dos_close(app.token_stream);
        app.token_stream = dos_open(token_file_name, "w+b");
        Range r = text(c.text);
        Rect rect;
        set_rect(rect, 100, 10, int16_t(100 + c.width), 60);
        // The second argument is a length, whereas text_in_rect takes the end of the text.
        mytextbox(r.start, int16_t(r.end - r.start), rect, c.centred);
        EXPECT_EQ(token_lines(), c.tokens);
    }
}

TEST_F(Emission, TextInRectInsetsByThePad) {
    Range r = text("abc");
    // The edges go in as top, left, bottom, right, unlike set_rect. The pad of 4 applies to the
    // sides only: 104 + (50 - 30) / 2 = 114, while the baseline stays 7 below the top at 17.
    text_in_rect(r.start, r.end, 10, 100, 60, 158, true);  // 104..154: 50 wide
    EXPECT_EQ(token_lines(), (Lines{"moveto 114 17", "drawtext 0 3 \"abc\""}));
}

TEST_F(Emission, CharacterWiderThanItsBoxEndsTheProgram) {
    Range r = text("a");
    Rect rect;
    // At 9 dots wide the box cannot hold even one 10-dot character, so no line break could make
    // the text fit.
    set_rect(rect, 0, 0, 9, 20);
    kbd_push(Key{13, 28});  // dismisses the report
    // The program's end arrives as an exception, which lets the test look at the exit status.
    try {
        mytextbox(r.start, 1, rect, false);
        ADD_FAILURE() << "mytextbox returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 1);
    }
}

TEST_F(Emission, MarginsMoveTheWholeChart) {
    options.left_margin = 30;
    options.top_margin = 5;
    BoxPtr root = simple("hello");
    Lines got = chart_tokens(root.get());
    // Margins shift the far edges as well: 30 + 629 - 2 = 657 and 5 + 182 - 2 = 185.
    EXPECT_EQ(slice(got, 0, 4), (Lines{"moveto 30 5", "lineto 30 185", "lineto 657 185", "lineto 657 5"}));
    // The text moves by the same amounts from its place without margins: 289 + 30 = 319 and 93 + 5
    // = 98.
    EXPECT_EQ(got.at(6), "moveto 319 98");
}

}  // namespace
}  // namespace construct_test
