// The interactive syntax error screen: the text around the error, the
// blinking mark, the message lines and the wait for a key.
#include <gtest/gtest.h>
#include <string>
#include "frontend_fixture.h"
#include "platform/pc/keyboard.h"

namespace {

struct ErrorScreen : FrontEnd {
    void SetUp() override {
        FrontEnd::SetUp();
        app.batch_mode = false;
        kbd_push(Key{'q', 16});
    }

    void parse(const std::string& design) {
        use_text(design);
        EXPECT_EQ(parse_design(tree.root, input), 0);
        EXPECT_EQ(app.run_failed, 2);
        EXPECT_TRUE(vpc.keys.empty()) << "the screen waits for one key";
    }

    // Numbered short lines "lNN", one per line, from 1 to n.
    static std::string numbered_lines(int n) {
        std::string out;
        for (int i = 1; i <= n; ++i) out += "\"l" + std::to_string(i) + "\"\n";
        return out;
    }
};

TEST_F(ErrorScreen, MarksTheCharacterAndExplainsBelow) {
    parse("\"a\"\nwhlie \"x\" do endwhile\n");
    EXPECT_EQ(screen_row(snapshot(), 1), "\"a\"");
    EXPECT_EQ(screen_row(snapshot(), 2), "whlie \"x\" do endwhile");
    EXPECT_EQ(screen_attrs(snapshot(), 1, 2, 80), ".." "B" + std::string(77, '.'));
    EXPECT_EQ(screen_row(snapshot(), 3), "");
    EXPECT_EQ(screen_row(snapshot(), 24), "The keyword \"while\" is misspelled.");
    EXPECT_EQ(screen_attrs(snapshot(), 1, 24, 35), std::string(34, 'r') + ".");
    EXPECT_EQ(screen_row(snapshot(), 25), "Check blinking character above.       <CR> to exit");
    EXPECT_EQ(screen_attrs(snapshot(), 1, 25, 51), "rrrrrr" "BBBBBBBB" + std::string(36, 'r') + ".");
    // The cursor rests on the marked character.
    EXPECT_EQ(vpc.cursor_row, 1);
    EXPECT_EQ(vpc.cursor_col, 2);
    EXPECT_EQ(vpc.cur_attr, attr_normal);
}

// A design saved as UTF-8 is shown a letter a cell: the mark falls on the
// character in error, however many bytes the letters before it took.
TEST_F(ErrorScreen, TheMarkFallsOnTheRightLetterOfAUtf8Line) {
    const std::string path = dir + "/design.qx";
    ASSERT_TRUE(write_file(path, "title \"Gr\xc3\xb6\xc3\x9f" "e\"\r\n\"\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac\" whlie \"x\" do endwhile\r\n"));
    app.input_name = path;
    load_input();
    ASSERT_TRUE(input.encoding.utf8);
    EXPECT_EQ(parse_design(tree.root, input), 0);
    EXPECT_EQ(screen_row(snapshot(), 1), "title \"Gr\u00f6\u00dfe\"");
    EXPECT_EQ(screen_row(snapshot(), 2), "\"\u00e4\u00f6\u00fc \u25a0\" whlie \"x\" do endwhile");
    // whlie starts in column 9: the mark is on its l, column 11.
    EXPECT_EQ(screen_attrs(snapshot(), 1, 2, 12), std::string(10, '.') + "B.");
    EXPECT_EQ(vpc.cursor_row, 1);
    EXPECT_EQ(vpc.cursor_col, 10);
    EXPECT_EQ(scan.scan_pos, 14 + 10);   // 13 letters and a line feed, then 10
}

TEST_F(ErrorScreen, AMarkedSpaceShowsAsASquare) {
    parse("got o \"x\"");
    EXPECT_EQ(screen_row(snapshot(), 1), "got\u25a0o \"x\"");
    EXPECT_EQ(screen_attrs(snapshot(), 4, 1, 1), "B");
}

// The design is shown, never obeyed: an escape sequence, a form feed (white
// space in the design language), a backspace or a vertical tab is its glyph
// in one cell, so the rows above the error stay and the mark stays on its
// character.
TEST_F(ErrorScreen, ControlBytesOfTheDesignAreGlyphsInTheirOwnCells) {
    parse("\"a\x1b[2Jb\" \f\n\"c\bd\" whlie \"x\" do endwhile\n\"\x0b" "e\x07\"\n");
    EXPECT_EQ(screen_row(snapshot(), 1), "\"a\u2190[2Jb\" \u2640");
    EXPECT_EQ(screen_row(snapshot(), 2), "\"c\u25d8d\" whlie \"x\" do endwhile");
    EXPECT_EQ(screen_attrs(snapshot(), 1, 2, 80), std::string(8, '.') + "B" + std::string(71, '.'));
    EXPECT_EQ(screen_row(snapshot(), 3), "\"\u2642e\u2022\"");
    EXPECT_EQ(screen_row(snapshot(), 24), "The keyword \"while\" is misspelled.");
    EXPECT_EQ(screen_row(snapshot(), 25), "Check blinking character above.       <CR> to exit");
    EXPECT_EQ(vpc.cursor_row, 1);
    EXPECT_EQ(vpc.cursor_col, 8);
}

// A zero byte ends a quoted text in error 4 where it stands; the marked cell
// shows the square, and the rest of the line keeps its columns.
TEST_F(ErrorScreen, AMarkedZeroByteShowsAsASquareInItsCell) {
    parse(std::string("title \"ab\0cd\" begin \"x\" end\n", 28));
    EXPECT_EQ(screen_row(snapshot(), 1), "title \"ab\u25a0cd\" begin \"x\" end");
    EXPECT_EQ(screen_attrs(snapshot(), 1, 1, 80), std::string(9, '.') + "B" + std::string(70, '.'));
    EXPECT_EQ(screen_row(snapshot(), 24), "Text enclosed in double quotes was expected.");
    EXPECT_EQ(screen_row(snapshot(), 25), "Check blinking character above.       <CR> to exit");
}

TEST_F(ErrorScreen, AnErrorAtTheEndMarksABlankCell) {
    parse("\"a\"\n\"never closed");
    EXPECT_EQ(screen_row(snapshot(), 2), "\"never closed");
    EXPECT_EQ(screen_cells(snapshot(), 14, 2, 1), " ");
    EXPECT_EQ(screen_attrs(snapshot(), 14, 2, 1), "B");
    EXPECT_EQ(screen_row(snapshot(), 24), "Text enclosed in double quotes was expected.");
    EXPECT_EQ(screen_row(snapshot(), 25), "Above error detected at end of input. <CR> to exit");
    EXPECT_EQ(screen_attrs(snapshot(), 1, 25, 51), std::string(24, 'r') + "BBB" + std::string(23, 'r') + ".");
}

TEST_F(ErrorScreen, LaterErrorsShowElevenLinesBeforeAndFillTwentyTwoRows) {
    std::string design = numbered_lines(34) + "x\n" + numbered_lines(60).substr(numbered_lines(35).size());
    parse(design);
    EXPECT_EQ(screen_row(snapshot(), 1), "\"l24\"");
    EXPECT_EQ(screen_row(snapshot(), 11), "\"l34\"");
    EXPECT_EQ(screen_row(snapshot(), 12), "x");
    EXPECT_EQ(screen_attrs(snapshot(), 1, 12, 1), "B");
    EXPECT_EQ(screen_row(snapshot(), 22), "\"l45\"");
    EXPECT_EQ(screen_row(snapshot(), 23), "");
    EXPECT_EQ(screen_row(snapshot(), 24), "This is not a recognizable statement.");
}

TEST_F(ErrorScreen, ALongLineCountsAsSeveralRows) {
    // Line 25 fills two screen rows, so the view starts one line later.
    std::string design;
    for (int i = 1; i <= 29; ++i)
        design += i == 25 ? "\"" + std::string(98, 'w') + "\"\n" : "\"l" + std::to_string(i) + "\"\n";
    design += "x\n\"after\"\n";
    parse(design);
    EXPECT_EQ(screen_row(snapshot(), 1), "\"l20\"");
    EXPECT_EQ(screen_row(snapshot(), 6), "\"" + std::string(79, 'w'));
    EXPECT_EQ(screen_row(snapshot(), 7), std::string(19, 'w') + "\"");
    EXPECT_EQ(screen_row(snapshot(), 11), "\"l29\"");
    EXPECT_EQ(screen_row(snapshot(), 12), "x");
    EXPECT_EQ(screen_row(snapshot(), 13), "\"after\"");
}

TEST_F(ErrorScreen, AnErrorNearTheStartShowsTheTextFromItsFirstCharacter) {
    parse("\"one\"\n\"two\"\n  \"three\" x \"four\"\n\"five\"");
    EXPECT_EQ(screen_row(snapshot(), 1), "\"one\"");
    EXPECT_EQ(screen_row(snapshot(), 3), "  \"three\" x \"four\"");
    EXPECT_EQ(screen_attrs(snapshot(), 11, 3, 1), "B");
    EXPECT_EQ(screen_row(snapshot(), 4), "\"five\"");
}

}  // namespace
