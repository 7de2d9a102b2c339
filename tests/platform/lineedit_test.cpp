// The line editor: editing keys, the 48-character limit, a pushed-back key
// and F1 help in the middle of an entry.
#include <gtest/gtest.h>
#include <string>
#include "platform/pc/backend.h"
#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/lineedit.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "support/screen.h"

namespace {

constexpr Key enter{13, 28}, backspace{8, 14}, ctrl_u{21, 22}, f1{0, 59}, up{0, 72}, f2{0, 60};

struct LineEdit : ::testing::Test {
    void SetUp() override {
        backend.reset();
        reset(vpc);
        reset(video);
        reset(line_edit);
        cursor_pos(20, 10);
    }
    // The entry field: row 10 from column 20, trailing blanks dropped.
    static std::string field() {
        std::string s = screen_cells(snapshot(), 20, 10, 61);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    static void type(const std::string& s) {
        for (char c : s) kbd_push(Key{uint8_t(c), 0});
    }
    static std::string edit() {
        char buffer[50];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        edit_line(buffer);
        return buffer;
    }
};

TEST_F(LineEdit, BackspaceRemovesTheLastCharacter) {
    type("abc");
    kbd_push(backspace);
    type("d");
    kbd_push(enter);
    EXPECT_EQ(edit(), "abd");
    EXPECT_EQ(field(), "abd");
}

// Esc and Tab are stored like letters and echoed like them, each its glyph
// in one cell: typing ESC [2J cannot clear the dialog, and Backspace takes
// back exactly the cell of the last key.
TEST_F(LineEdit, EscAndTabAreEchoedAsOneGlyphEach) {
    cursor_pos(1, 1);
    con_puts("dialog");
    cursor_pos(20, 10);
    type("\x1b[2J\tx");
    kbd_push(backspace);
    kbd_push(enter);
    EXPECT_EQ(edit(), "\x1b[2J\t");
    EXPECT_EQ(field(), "\u2190[2J\u25cb");
    EXPECT_EQ(vpc.cursor_col, 19 + 5);
    EXPECT_EQ(vpc.cells[0][0].ch, 'd');
}

TEST_F(LineEdit, CtrlUErasesTheWholeEntry) {
    type("abc");
    kbd_push(ctrl_u);
    type("x");
    kbd_push(enter);
    EXPECT_EQ(edit(), "x");
    EXPECT_EQ(field(), "x");
    EXPECT_EQ(vpc.cursor_col, 20);
}

TEST_F(LineEdit, EnterAtOnceGivesAnEmptyEntry) {
    kbd_push(enter);
    EXPECT_EQ(edit(), "");
}

TEST_F(LineEdit, EditingKeysOnAnEmptyEntryAndOtherExtendedKeysDoNothing) {
    kbd_push(backspace);
    kbd_push(ctrl_u);
    kbd_push(up);
    kbd_push(f2);
    type("q");
    kbd_push(enter);
    EXPECT_EQ(edit(), "q");
    EXPECT_EQ(field(), "q");
    EXPECT_EQ(vpc.cursor_col, 20);
}

TEST_F(LineEdit, EscAndTabAreStoredLikeLetters) {
    type("a\x1b" "b\tc");
    kbd_push(enter);
    EXPECT_EQ(edit(), "a\x1b" "b\tc");
}

TEST_F(LineEdit, The48thCharacterEndsTheEntry) {
    std::string typed(48, 'k');
    type(typed);
    type("Z");
    EXPECT_EQ(edit(), typed);
    ASSERT_EQ(vpc.keys.size(), 1u);   // the 49th key is left for whatever comes next
    EXPECT_EQ(vpc.keys.front().ch, 'Z');
}

TEST_F(LineEdit, PushedBackDigitStartsTheEntryAndIsEchoed) {
    push_back_key('7');
    type("5");
    kbd_push(enter);
    EXPECT_EQ(edit(), "75");
    EXPECT_EQ(field(), "75");
    EXPECT_EQ(line_edit.pending_key, 255);
}

TEST_F(LineEdit, GetKeyTakesThePendingKeyWithScanCodeZero) {
    push_back_key('3');
    kbd_push(Key{'a', 30});
    int16_t scan = 99;
    EXPECT_EQ(get_key(&scan), '3');
    EXPECT_EQ(scan, 0);
    EXPECT_EQ(get_key(&scan), 'a');
    EXPECT_EQ(scan, 30);
}

int help_calls = 0;
void fake_help() {
    // As the shell's help does around a dialog: cursor and screen are kept.
    ++help_calls;
    save_cursor();
    save_text_screen(1);
    clear_screen();
    con_puts("help text");
    restore_text_screen(1);
    restore_cursor();
}

TEST_F(LineEdit, F1ShowsHelpAndEditingGoesOn) {
    help_calls = 0;
    line_edit.help = fake_help;
    type("ab");
    kbd_push(f1);
    type("c");
    kbd_push(enter);
    EXPECT_EQ(edit(), "abc");
    EXPECT_EQ(help_calls, 1);
    EXPECT_EQ(field(), "abc");
}

TEST_F(LineEdit, F1WithoutHelpIsIgnored) {
    kbd_push(f1);
    type("z");
    kbd_push(enter);
    EXPECT_EQ(edit(), "z");
}

}  // namespace
