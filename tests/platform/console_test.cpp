// The ANSI interpreter over the text screen and the dialog frame.
#include <gtest/gtest.h>
#include <string>
#include "platform/pc/console.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "state/messages.h"
#include "support/screen.h"

namespace {

// Checks that bytes written to the emulated console end up in the right cells, attributes and
// cursor position. Input goes in through the con_ writers or through helpers such as cursor_pos
// and reverse_video, and results are read from the global vpc, either directly or as UTF-8 rows of
// a snapshot. The fixture resets vpc and video before each test, and table-driven tests reset vpc
// again for each case because the screen and cursor persist between writes. Positions passed to
// cursor_pos and screen_row count from 1, while vpc.cells and the cursor fields count from 0.
struct Console : ::testing::Test {
    void SetUp() override {
        reset(vpc);
        reset(video);
    }
};

// Passes an explicit length, so the bytes need no terminator and a sequence can be cut at any
// point between two calls.
void write(const std::string& s) { con_write(s.data(), s.size()); }

// Column 30 leaves 29 blanks before the text. The two letters then move the zero-based column from
// 29 to 31, while row 2 is stored as 1.
TEST_F(Console, CursorPositionPutsRowFirstAndTextLandsThere) {
    cursor_pos(30, 2);
    con_puts("hi");
    EXPECT_EQ(screen_row(snapshot(), 2), std::string(29, ' ') + "hi");
    EXPECT_EQ(vpc.cursor_col, 31);
    EXPECT_EQ(vpc.cursor_row, 1);
}

// The cursor escape is written without the formatter: every number, however
// odd, must leave the screen as the formatted escape does.
TEST_F(Console, CursorPositionWritesTheEscapeTheFormatterWould) {
    // The values cover each change in digit count up to four digits, the screen's own limits, and
    // the int16_t extremes; -32768 has no positive counterpart in 16 bits. Every column is paired
    // with every row, 169 pairs in total.
    const int16_t values[] = {0, 1, 9, 10, 25, 80, 99, 100, 1000, -1, -25, 32767, -32768};
    for (int16_t col : values)
        for (int16_t row : values) {
            SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
            reset(vpc);
            // Starts from a known place away from home, so an odd position that is clamped,
            // ignored or sent home gives a visible difference. The reference run below starts from
            // the same place.
            cursor_pos(5, 7);
            cursor_pos(col, row);
            con_puts("x");
            // Copied now because the reset before the reference run wipes vpc.
            int16_t got_row = vpc.cursor_row, got_col = vpc.cursor_col;
            std::string got_screen = screen_text(snapshot());
            reset(vpc);
            // The escape takes the row first, so 7;5 here matches cursor_pos(5, 7) above.
            con_printf("\x1b[%d;%dH", 7, 5);
            con_printf("\x1b[%d;%dH", row, col);
            con_puts("x");
            EXPECT_EQ(got_row, vpc.cursor_row);
            EXPECT_EQ(got_col, vpc.cursor_col);
            EXPECT_EQ(got_screen, screen_text(snapshot()));
        }
}

TEST_F(Console, AttributesApplyToFollowingCharacters) {
    struct Case {
        void (*set)();
        uint8_t attr;
    };
    const Case cases[] = {
        {reverse_video, attr_reverse},
        {blink_video, attr_blink},
        {blink_reverse_video, uint8_t(attr_blink | attr_reverse)},
        {normal_video, attr_normal},
    };
    // The letter before the change and the one after normal_video must both stay normal, which
    // shows that an attribute neither reaches back to written cells nor outlasts its reset.
    for (const Case& c : cases) {
        reset(vpc);
        con_puts("a");
        c.set();
        con_puts("b");
        normal_video();
        con_puts("c");
        EXPECT_EQ(vpc.cells[0][0].attr, attr_normal);
        EXPECT_EQ(vpc.cells[0][1].attr, c.attr);
        EXPECT_EQ(vpc.cells[0][2].attr, attr_normal);
    }
}

TEST_F(Console, ClearScreenBlanksEverythingAndHomesTheCursor) {
    cursor_pos(5, 5);
    con_puts("text");
    clear_screen();
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(screen_row(snapshot(), r), "");
    EXPECT_EQ(vpc.cursor_row, 0);
    EXPECT_EQ(vpc.cursor_col, 0);
}

// The text written at row 20 moves the cursor away, so X in column 10 of row 3 can only come from
// the saved position.
TEST_F(Console, SaveAndRestoreCursor) {
    cursor_pos(10, 3);
    save_cursor();
    cursor_pos(1, 20);
    con_puts("elsewhere");
    restore_cursor();
    con_puts("X");
    EXPECT_EQ(screen_row(snapshot(), 3), std::string(9, ' ') + "X");
}

TEST_F(Console, ControlCharacters) {
    struct Case {
        const char* input;
        const char* row1;
        const char* row2;
    };
    // Tab stops lie every 8 columns. After "a" the tab skips 7 cells to zero-based column 8; after
    // eight letters the cursor is already on that stop, so the tab moves a full 8 cells to column
    // 16.
    const Case cases[] = {
        {"abc\bX", "abX", ""},
        {"\b\bab", "ab", ""},           // backspace stops at column 1
        {"abc\rX", "Xbc", ""},
        {"ab\ncd", "ab", "cd"},          // LF starts the next line at column 1
        {"a\tb", "a       b", ""},
        {"abcdefgh\tb", "abcdefgh        b", ""},
        {"old\fnew", "new", ""},          // form feed: a fresh page
    };
    for (const Case& c : cases) {
        reset(vpc);
        con_puts(c.input);
        EXPECT_EQ(screen_row(snapshot(), 1), c.row1) << c.input;
        EXPECT_EQ(screen_row(snapshot(), 2), c.row2) << c.input;
    }
}

TEST_F(Console, WrapsAfterColumn80) {
    // Two cells remain on the row, columns 79 and 80, so "ab" fills them and "cd" continues at the
    // start of row 5.
    cursor_pos(79, 4);
    con_puts("abcd");
    EXPECT_EQ(screen_row(snapshot(), 4), std::string(78, ' ') + "ab");
    EXPECT_EQ(screen_row(snapshot(), 5), "cd");
}

TEST_F(Console, ScrollsAfterTheLastRow) {
    for (int r = 1; r <= 25; ++r) {
        cursor_pos(1, int16_t(r));
        con_printf("line %d", r);
    }
    con_puts("\nnew");
    EXPECT_EQ(screen_row(snapshot(), 1), "line 2");
    EXPECT_EQ(screen_row(snapshot(), 24), "line 25");
    EXPECT_EQ(screen_row(snapshot(), 25), "new");
    EXPECT_EQ(vpc.cursor_row, 24);
}

// No further character is needed to trigger the scroll: Z is already on row 24 when the test
// looks, and "top" has gone from row 1.
TEST_F(Console, WritingTheLastCellScrollsAtOnce) {
    cursor_pos(1, 1);
    con_puts("top");
    cursor_pos(80, 25);
    con_puts("Z");
    EXPECT_EQ(screen_row(snapshot(), 24), std::string(79, ' ') + "Z");
    EXPECT_EQ(screen_row(snapshot(), 1), "");
}

TEST_F(Console, UnknownAndMalformedSequencesNeverLeak) {
    struct Case {
        const char* input;
        const char* shown;
    };
    // The literal after \x07 is split because a hex escape would otherwise take the following b as
    // another digit.
    const Case cases[] = {
        {"a\x1b[31mb", "ab"},              // colours are swallowed
        {"a\x1b[?25lb", "ab"},             // private modes
        {"a\x1b[=7hb", "ab"},
        {"a\x1b]0;title\x07" "b", "a]0;titleb"},  // a lone ESC is dropped, BEL shows nothing
        {"a\x1b[12;34;56;78zb", "ab"},     // unknown final byte
        {"a\x1b[1;2\nb", "a"},             // a control byte ends the sequence unrun
        {"a\x1bZb", "aZb"},
    };
    for (const Case& c : cases) {
        reset(vpc);
        con_puts(c.input);
        EXPECT_EQ(screen_row(snapshot(), 1), c.shown) << c.input;
        // Looks at the raw codes of the whole screen, since the row comparison above would miss an
        // ESC stored on another row.
        for (int r = 1; r <= 25; ++r)
            for (const TextCell& cell : vpc.cells[r - 1]) EXPECT_NE(cell.ch, 27) << c.input;
    }
}

// Both numbers are far too long for any integer type. The b must still land right after the a, so
// the H neither prints nor moves the cursor.
TEST_F(Console, LongParameterRunIsSwallowedWhole) {
    std::string s = "a\x1b[" + std::string(5000, '9') + ";" + std::string(5000, '1') + "Hb";
    write(s);
    EXPECT_EQ(screen_row(snapshot(), 1), "ab");
}

// The parser has to keep its state and the digits read so far between calls: the pieces join to
// row 3, column 5, which puts four blanks before the star.
TEST_F(Console, SequenceSplitAcrossWritesStillWorks) {
    write("\x1b[");
    write("3;");
    write("5H*");
    EXPECT_EQ(screen_row(snapshot(), 3), "    *");
}

TEST_F(Console, OtherControlBytesShowAsGlyphs) {
    con_putc(1);
    con_putc(0x1F);
    EXPECT_EQ(vpc.cells[0][0].ch, 1);
    EXPECT_EQ(vpc.cells[0][1].ch, 0x1F);
}

// Text from a file or a name: every byte one cell with its glyph, nothing
// read as a control or an escape; a stored text keeps only its line breaks
// and tabs.
TEST_F(Console, GlyphWritersPutEveryByteInACellOfItsOwn) {
    struct Case {
        void (*put)(const std::string&);
        const char* input;
        const char* row1;
        const char* row2;
    };
    // These lambdas capture nothing, which lets them convert to the plain function pointer in
    // Case.
    auto glyphs = [](const std::string& s) { con_put_glyphs(s.data(), s.size()); };
    auto stored = [](const std::string& s) {
        for (char c : s) con_put_stored(uint8_t(c));
    };
    const Case cases[] = {
        {glyphs, "a\x1b[2Jb", "a\u2190[2Jb", ""},
        {glyphs, "old\fnew\b\r\x07", "old\u2640new\u25d8\u266a\u2022", ""},
        {glyphs, "a\tb\nc", "a\u25cbb\u25d9c", ""},
        {stored, "a\x1b[7mb\f\x0b\b", "a\u2190[7mb\u2640\u2642\u25d8", ""},
        {stored, "a\tb\nc", "a       b", "c"},
    };
    for (const Case& c : cases) {
        reset(vpc);
        // Blink is set through a real escape first. If a writer then interpreted the 7m in its
        // input, cur_attr would no longer equal attr_blink.
        con_puts("\x1b[5m");
        c.put(c.input);
        EXPECT_EQ(screen_row(snapshot(), 1), c.row1) << c.input;
        EXPECT_EQ(screen_row(snapshot(), 2), c.row2) << c.input;
        EXPECT_EQ(vpc.cur_attr, attr_blink) << c.input;
    }
    reset(vpc);
    // A zero byte cannot go in the table, because building a std::string from a const char* stops
    // at the first zero. The string is joined here so that its length includes the zero, and a
    // cursor column of 3 shows it took a cell.
    const std::string zero(1, '\0');
    glyphs("a" + zero + "b");
    EXPECT_EQ(vpc.cells[0][1].ch, 0);
    EXPECT_EQ(vpc.cells[0][2].ch, 'b');
    EXPECT_EQ(vpc.cursor_col, 3);
}

// A glyph starts no sequence: the bytes written after it are read afresh.
TEST_F(Console, AGlyphEscapeLeavesTheInterpreterAlone) {
    con_put_glyph(27);
    con_puts("[7mx\x1b[7my");
    EXPECT_EQ(screen_row(snapshot(), 1), "\u2190[7mxy");
    // The arrow and "[7m" fill cells 0 to 3 as plain text, so x is cell 4. Only the second, real
    // escape reverses y in cell 5.
    EXPECT_EQ(vpc.cells[0][4].attr, attr_normal);
    EXPECT_EQ(vpc.cells[0][5].attr, attr_reverse);
}

TEST_F(Console, DrawFrameLeavesGraphicsAndDrawsTheBox) {
    graphics_mode();
    ASSERT_EQ(vpc.mode, VideoMode::cga_graphics);
    draw_frame(0);
    EXPECT_EQ(vpc.mode, VideoMode::text);
    EXPECT_FALSE(video.int5_hooked);
    std::string line;
    // The box spans columns 15 to 64: a corner, 48 line cells and a corner. Its edges are rows 6
    // and 19, with 12 side rows between them.
    for (int i = 0; i < 48; ++i) line += "\u2500";
    std::string top = std::string(14, ' ') + "\u250c" + line + "\u2510";
    std::string side = std::string(14, ' ') + "\u2502" + std::string(48, ' ') + "\u2502";
    std::string bottom = std::string(14, ' ') + "\u2514" + line + "\u2518";
    EXPECT_EQ(screen_row(snapshot(), 6), top);
    for (int r = 7; r <= 18; ++r) EXPECT_EQ(screen_row(snapshot(), r), side) << r;
    EXPECT_EQ(screen_row(snapshot(), 19), bottom);
    EXPECT_EQ(screen_row(snapshot(), 5), "");
    EXPECT_EQ(screen_row(snapshot(), 20), "");
    EXPECT_EQ(screen_attrs(snapshot(), 1, 6, 80), std::string(80, '.'));
}

TEST_F(Console, BlinkingFrameBlinksAndEndsInNormalVideo) {
    draw_frame(1);
    // Zero-based opposite corners of the box, top left and bottom right, so the attribute has to
    // hold from the first cell drawn to the last.
    EXPECT_EQ(vpc.cells[5][14].attr, attr_blink);
    EXPECT_EQ(vpc.cells[18][63].attr, attr_blink);
    EXPECT_EQ(vpc.cur_attr, attr_normal);
}

TEST_F(Console, TextInColourGraphicsIsDrawnFromTheBiosFont) {
    const uint8_t a_umlaut = 0x84;   // the upper half has its glyphs too
    // A glyph takes 8 bytes, one per pixel row, starting at code * 8. Every row gets a different
    // value, so swapped rows or glyphs would show.
    for (int r = 0; r < 8; ++r) {
        vpc.bios_font['A' * 8 + r] = uint8_t(0x81 + r);
        vpc.bios_font[a_umlaut * 8 + r] = uint8_t(0x18 + r);
    }
    graphics_mode();
    cursor_pos(3, 2);  // cell column 2, row 1: pixel rows 8..15, bytes 2 and 3
    con_puts("A\x84");
    for (int r = 0; r < 8; ++r) {
        int y = 8 + r;
        // CGA memory keeps even pixel rows in the first bank and odd ones 0x2000 further on, 80
        // bytes per row. Pixel row 8 gives 4 * 80 + 2 = 322, and row 9 gives 0x2000 + 322.
        int offset = (y & 1) * 0x2000 + (y / 2) * 80 + 2;
        EXPECT_EQ(vpc.cga[offset], 0x81 + r) << r;
        EXPECT_EQ(vpc.cga[offset + 1], 0x18 + r) << r;
    }
    EXPECT_EQ(vpc.cells[1][2].ch, ' ');  // the text cells are not the picture
}

}  // namespace
