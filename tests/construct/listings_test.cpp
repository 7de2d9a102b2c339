// The diagnostic listings, captured through a sink, and the token lines of qxtool.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include "construct/fixture.h"
#include "construct/listings.h"
#include "tokens/bbuff.h"

namespace construct_test {
namespace {

// Checks the listings by exact comparison: list_box, the dump functions, listtext and
// count_free_pages write through capture_sink, which appends to captured and counts flushes, and
// each test compares the whole string. The fixture empties both before a test, and a test that
// lists more than once clears captured itself between calls. Some tests first load the shared
// input or bb with known bytes. The last test needs no sink, since token_line returns its line as
// a string.
std::string captured;
int flushes = 0;
void capture(const char* data, size_t n) { captured.append(data, n); }
void count_flush() { ++flushes; }
// The sink holds two plain functions without any state of their own, which is why captured and
// flushes stand at namespace level.
constexpr ListingSink capture_sink = {capture, count_flush};

struct Listings : ConstructTest {
    void SetUp() override {
        ConstructTest::SetUp();
        captured.clear();
        flushes = 0;
    }
};

TEST_F(Listings, SimpleBoxWithAndWithoutASuccessor) {
    // Texts are made one statement at a time, so their positions are known.
    BoxPtr first = simple("a");
    // The end of a range is one past its last character: "a" lies at 1 to 2, "bc" at 4 to 6. Had
    // both been made as arguments of seq, C++ would leave open which came first.
    BoxPtr second = simple("bc");
    BoxPtr s = seq(first, second);
    s->box_length = 13;
    s->box_width = 627;
    // list_box lists one box and returns its successor, so a chain is walked by calling it again
    // with the result until it returns null.
    Box* next = list_box(s.get(), capture_sink);
    EXPECT_EQ(next, s->next.get());
    EXPECT_EQ(captured, "simple box\ntext_start=1 text_end=2 \nbox_length 13 box_width 627 \nnext box not null\n");
    captured.clear();
    EXPECT_EQ(list_box(next, capture_sink), nullptr);
    EXPECT_EQ(captured, "simple box\ntext_start=4 text_end=6 \nbox_length 0 box_width 0 \n");
}

TEST_F(Listings, IfBoxListsItsRangesAndTheFirstBoxOfEachBranch) {
    BoxPtr t1 = simple("t1");
    BoxPtr t2 = simple("t2");
    BoxPtr e = make(box_goto, text("e"));
    // The branches were made before this call, so their texts come before the labels: "e" lies at
    // 9, "c" at 12 and "no" at 15. The empty label is listed as 0 to 0. Of the first branch only
    // t1 appears, with its note that another box follows.
    BoxPtr b = if_box("c", "", seq(t1, t2), "no", std::move(e));
    list_box(b.get(), capture_sink);
    EXPECT_EQ(captured,
              "if     box\n"
              "text_start=12 text_end=13 \n"
              "else_start=15 else_end=17 \n"
              "then_start=0 then_end=0 \n"
              "simple box\ntext_start=1 text_end=3 \nbox_length 0 box_width 0 \nnext box not null\n"
              "goto   box\ntext_start=9 text_end=10 \nbox_length 0 box_width 0 \n"
              "text_start=12 text_end=13 \n"
              "box_length 0 box_width 0 \n");
}

TEST_F(Listings, KindLinesAndIllegalKinds) {
    // Kinds are held as plain numbers so that 9 and -1, which must be reported as illegal, can
    // stand in the same table as the named ones.
    const struct {
        int16_t kind;
        const char* line;
    } cases[] = {
        {box_title, "title box\n"}, {box_call, "call   box\n"}, {box_for, "for    box\n"},
        {box_repeat, "repeat box\n"}, {box_block, "block  box\n"}, {box_case, "case   box\n"},
        {9, "illegal box kind\n"}, {-1, "illegal box kind\n"},
    };
    for (const auto& c : cases) {
        captured.clear();
        Box b;
        b.kind = BoxKind(c.kind);
        list_box(&b, capture_sink);
        // Only the first line is compared. Without any newline, npos + 1 wraps to 0 and the empty
        // string fails the comparison.
        EXPECT_EQ(captured.substr(0, captured.find('\n') + 1), c.line);
    }
    captured.clear();
    EXPECT_EQ(list_box(nullptr, capture_sink), nullptr);
    EXPECT_EQ(captured, "");
}

TEST_F(Listings, DumpTextOfSixteenCharactersShowsTwoRows) {
    // Sixteen characters fill row 0 exactly, yet the row at offset 16, printed as hex 10, is
    // listed too. Offsets are in hex, the length in decimal.
    input.buffer.assign(65, 0);
    std::memcpy(input.buffer.data(), "0123456789\nabcde", 16);
    input.input_length = 16;
    dump_text(input, capture_sink);
    EXPECT_EQ(captured,
              "hex byte offset\n"
              "   0   30 31 32 33 34 35 36 37 38 39  a 61 62 63 64 65 \n"
              "  10    0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 \n"
              "telength is 16 \n");
    EXPECT_EQ(flushes, 1);
}

TEST_F(Listings, DumpTextNeverReadsPastTheBuffer) {
    // The row shows sixteen bytes but the buffer has three, so the last thirteen must be printed
    // as 0 without being read.
    input.buffer.assign({'a', 'b', 0});
    input.input_length = 2;
    dump_text(input, capture_sink);
    EXPECT_EQ(captured,
              "hex byte offset\n"
              "   0   61 62  0  0  0  0  0  0  0  0  0  0  0  0  0  0 \n"
              "telength is 2 \n");
}

TEST_F(Listings, ListTextEndsTheTextAtItsLength) {
    input.buffer.assign({'"', 'a', '"', 'X', 'Y'});
    input.input_length = 3;
    // listtext puts a zero at input_length, here over the X, so it changes the buffer it lists.
    listtext(input, capture_sink);
    EXPECT_EQ(captured, "\"a\" \n text above \nlisttext done\n");
    EXPECT_EQ(input.buffer[3], 0);
}

TEST_F(Listings, DumpBlockShowsFourRows) {
    uint8_t block[64];
    // The values run from 0 to 252 without a repeat, so a byte shown in the wrong place is
    // noticed.
    for (int i = 0; i < 64; ++i) block[i] = uint8_t(i * 4);
    dump_block(block, capture_sink);
    std::string expected = "hex byte offset\n";
    const char* offsets[] = {"   0   ", "  10   ", "  20   ", "  30   "};
    for (int row = 0; row < 4; ++row) {
        expected += offsets[row];
        for (int i = 0; i < 16; ++i) {
            char hex[8];
            // A width of two pads small values with a blank: 4 gives " 4 " and 252 gives "fc ".
            std::snprintf(hex, sizeof hex, "%2x ", unsigned(block[row * 16 + i]));
            expected += hex;
        }
        expected += "\n";
    }
    EXPECT_EQ(captured, expected);
}

TEST_F(Listings, DumpRowsPrintsGroupsOfSixteenAndPassesOverRowsNotThere) {
    reset(bb);
    bb.bb_rows = 2;
    bb.bb_rowbytes = 32;
    uint8_t rows[2][32];
    for (int r = 0; r < 2; ++r) {
        bb.rows[r] = rows[r];
        // Row 0 gets a different filling, so that listing it in place of row 1 would show.
        std::memset(bb.rows[r], r == 0 ? 0xFF : 0x01, 32);
    }
    // The request goes beyond the two rows of bb, and only row 1 is printed. Its 32 bytes make two
    // groups, whose offsets 0 and 16 are decimal here.
    dump_rows(1, 5, capture_sink);
    std::string ones;
    for (int i = 0; i < 16; ++i) ones += " 1 ";
    EXPECT_EQ(captured, "row offset\n  1   0   " + ones + "\n  1  16   " + ones + "\n");
    EXPECT_EQ(flushes, 1);
    // bb.rows still points into the local array, which ends with this test, so bb must be reset
    // before another test uses it.
    reset(bb);
}

TEST_F(Listings, CountFreePagesStopsAtAThousandBlocks) {
    // The result is in bytes, 1000 blocks of 1000, while the printed line gives the number of
    // blocks.
    EXPECT_EQ(count_free_pages(capture_sink), 1000000u);
    EXPECT_EQ(captured, "1000  pages available (1000 bytes each)\n");
    EXPECT_EQ(flushes, 1);
}

TEST_F(Listings, TokenLinesOfEveryKind) {
    Range r = text("a\"b\\c\t\x81");
    Token t;
    // The second argument is a byte offset into the token: the kind at 0, the start of the text at
    // 2, its length at 8. In the line, quotes and backslashes get a backslash, and the tab and the
    // byte 0x81 appear as hex.
    set_token_word(t, 0, kind_drawtext);
    set_token_word(t, 2, int16_t(r.start));
    set_token_word(t, 8, int16_t(r.end - r.start));
    EXPECT_EQ(token_line(t, input), "drawtext 0 7 \"a\\\"b\\\\c\\x09\\x81\"");

    Token p;
    set_token_word(p, 0, kind_penstate);
    const uint8_t pattern[8] = {0x01, 0xAB, 0, 0xFF, 0x10, 0x22, 0x44, 0x88};
    std::memcpy(p.bytes + 2, pattern, 8);
    set_token_word(p, 10, 10);
    set_token_word(p, 12, -3);
    EXPECT_EQ(token_line(p, input), "penstate 01 ab 00 ff 10 22 44 88 10 -3");
    // Only the kind changes from here on; the same bytes show that penpat prints just the pattern
    // and pensize just the words at 10 and 12.
    set_token_word(p, 0, kind_penpat);
    EXPECT_EQ(token_line(p, input), "penpat 01 ab 00 ff 10 22 44 88");
    set_token_word(p, 0, kind_pensize);
    EXPECT_EQ(token_line(p, input), "pensize 10 -3");

    Token f;
    set_token_word(f, 0, kind_framerect);
    // The negative and the largest 16-bit value check that words are printed as signed numbers.
    set_token_word(f, 2, 1);
    set_token_word(f, 4, -2);
    set_token_word(f, 6, 300);
    set_token_word(f, 8, 32767);
    EXPECT_EQ(token_line(f, input), "framerect 1 -2 300 32767");
}

}  // namespace
}  // namespace construct_test
