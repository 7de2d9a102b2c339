// The BIOS video layer: mode switches on both adapters, graphics text, the
// spare text pages, the Print Screen hook and the printer status.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include "platform/pc/settings.h"
#include "platform/backend/snapshot.h"
#include "platform/pc/console.h"
#include "platform/pc/graphics_memory.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "support/support.h"

namespace {

// Shared start for the tests below: a freshly reset machine and video state on the colour adapter,
// with a font of zeros. GoogleTest builds a new fixture object for every test, so a glyph that a
// test does not fill in has no ink.
struct Video : ::testing::Test {
    uint8_t font[font_table_bytes] = {};
    void SetUp() override {
        reset(vpc);
        vpc.monochrome = false;
        reset(video);
    }
    void TearDown() override {
        // Tests may end with a printer still open, and that state lives outside the fixture;
        // closing it here keeps it from reaching the next test.
        printer_close();
        vpc.monochrome = false;
    }
    // Call this before graphics_mode(), which picks the adapter to switch from this flag.
    void use_mono() { vpc.monochrome = true; }
};

bool mono_card_pixel(int x, int y) {
    const uint8_t* row = vpc.mono_card + (y % 4) * 0x2000 + (y / 4) * 90;
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

TEST_F(Video, MonoCardGlyphReplacesExactlyItsEightPixels) {
    // A letter of each half of the font.
    for (uint8_t ch : {uint8_t('H'), uint8_t(0x99)}) {
        SCOPED_TRACE(int(ch));
        use_mono();
        graphics_mode();
        // Neighbouring glyph rows differ, so a glyph drawn one row too high or too low fails the
        // comparison.
        for (int r = 0; r < 8; ++r) font[ch * 8 + r] = r % 2 ? 0xA5 : 0x0F;
        video_use_font(font, false);
        // Everything around the glyph is ink, so both kept and cleared pixels show.
        for (int y = 9; y <= 18; ++y)
            for (int b = 0; b < 3; ++b) vpc.mono_card[(y % 4) * 0x2000 + (y / 4) * 90 + b] = 0xFF;
        // y names the bottom row of the glyph, so it covers rows 10..17. x = 3 is not a multiple
        // of 8, which makes every glyph row straddle two bytes and forces the drawing to mask
        // both.
        gfx_goto(3, 17);
        const char text[] = {char(ch), '\0'};
        gfx_puts(text);
        for (int r = 0; r < 8; ++r) {
            int y = 17 - 7 + r;
            uint8_t bits = font[ch * 8 + r];
            for (int x = 0; x < 3; ++x) EXPECT_TRUE(mono_card_pixel(x, y)) << x << "," << y;
            for (int i = 0; i < 8; ++i) EXPECT_EQ(mono_card_pixel(3 + i, y), bool(bits & (0x80 >> i))) << i << "," << y;
            for (int x = 11; x < 24; ++x) EXPECT_TRUE(mono_card_pixel(x, y)) << x << "," << y;
        }
        for (int x = 0; x < 24; ++x) {
            EXPECT_TRUE(mono_card_pixel(x, 9));   // rows above and below the glyph untouched
            EXPECT_TRUE(mono_card_pixel(x, 18));
        }
        // The pen moves on by one glyph width: 3 + 8 = 11.
        EXPECT_EQ(video.gfx_x, 11);
    }
}

TEST_F(Video, MonoCardTextShowsDoubledPercentOnceAndBlanksTabs) {
    use_mono();
    graphics_mode();
    for (int r = 0; r < 8; ++r) {
        font['%' * 8 + r] = 0x81;
        font['5' * 8 + r] = 0x18;
    }
    video_use_font(font, false);
    gfx_goto(0, 7);
    gfx_puts("5%%\t%");
    EXPECT_EQ(video.gfx_x, 32);   // four characters: 5 % blank %
    // With 0x81 as its rows, a percent sign inks just its outer columns. The doubled one fills the
    // second cell, so pixels 8 and 15 are lit; the single one at the end starts at 24.
    EXPECT_TRUE(mono_card_pixel(8, 0));
    EXPECT_TRUE(mono_card_pixel(15, 0));
    for (int x = 16; x < 24; ++x) EXPECT_FALSE(mono_card_pixel(x, 3)) << x;
    EXPECT_TRUE(mono_card_pixel(24, 0));
}

TEST_F(Video, GlyphAtTheScreenEdgeStaysInsideMemory) {
    use_mono();
    graphics_mode();
    for (int r = 0; r < 8; ++r) font['X' * 8 + r] = 0xFF;
    video_use_font(font, false);
    gfx_goto(716, 3);    // rows -4..3, pixels 716..723
    gfx_puts("X");
    EXPECT_TRUE(mono_card_pixel(716, 0));
    EXPECT_TRUE(mono_card_pixel(719, 3));
    // Row 0 holds bytes 0..89 of its bank, and byte 90 begins row 4. Ink running past pixel 719 of
    // row 0 would therefore turn up at (0, 4).
    EXPECT_FALSE(mono_card_pixel(0, 4));
    // The left edge and the last row: of pixels -4..3 just the right half of the glyph is on the
    // screen.
    gfx_goto(-4, 347);
    gfx_puts("X");
    EXPECT_TRUE(mono_card_pixel(3, 347));
}

TEST_F(Video, ColourGraphicsRowsInterleaveByParity) {
    graphics_mode();
    for (int row : {0, 1, 2, 3, 100, 198, 199}) {
        // Without this the pixel of the row tried before would still be lit and fail the check of
        // all 200 rows.
        std::fill(std::begin(vpc.cga), std::end(vpc.cga), 0);
        uint16_t segment = row % 2 ? 0xBA00 : 0xB800;
        *cga_at(segment, uint16_t((row / 2) * 80 + 1)) = 0x80;   // pixel 8 of the row
        int w = 0, h = 0;
        std::vector<uint8_t> px = graphics_pixels(vpc, w, h);
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 200);
        for (int y = 0; y < 200; ++y) EXPECT_EQ(px[size_t(y) * 640 + 8] != 0, y == row) << row << " " << y;
    }
}

TEST_F(Video, ColourGraphicsTextMovesTheCursorByCharacterCells) {
    graphics_mode();
    for (int r = 0; r < 8; ++r) font['%' * 8 + r] = 0xFF;
    video_use_font(font, true);
    gfx_goto(100, 50);   // column 100 / 8 + 1 = 13, row 50 / 8 + 1 = 7
    // The virtual cursor counts from 0, so column 13 and row 7 are kept as 12 and 6.
    EXPECT_EQ(vpc.cursor_col, 12);
    EXPECT_EQ(vpc.cursor_row, 6);
    gfx_puts("%%");
    // The doubled percent is one glyph here too, so the cursor moves by a single cell.
    EXPECT_EQ(vpc.cursor_col, 13);
    EXPECT_EQ(*cga_at(0xB800, uint16_t((6 * 8 / 2) * 80 + 12)), 0xFF);
}

// Graphics text is shown, never obeyed: on either adapter a name holding
// ESC [2J is six glyphs on its line, and the rest of the picture stays.
TEST_F(Video, GraphicsTextInterpretsNoControlByte) {
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "monochrome" : "colour");
        reset(vpc);
        vpc.monochrome = mono;
        for (int r = 0; r < 8; ++r) font[27 * 8 + r] = 0x3C;
        video_use_font(font, true);
        graphics_mode();
        uint8_t* memory = mono ? vpc.mono_card : vpc.cga;
        const size_t size = mono ? mono_card_bytes : cga_bytes;
        // The fill differs from both the blank glyphs' 0 and the ESC glyph's 0x3C, so every byte
        // that is drawn counts as changed.
        std::fill(memory, memory + size, 0xA5);
        const std::vector<uint8_t> before(memory, memory + size);
        gfx_goto(80, 199 - 8);   // the row before the last, cell column 10
        // Eight bytes, eight cells: a, ESC, [, 2, J, b, form feed and backspace. ESC comes second,
        // hence byte 11 below.
        gfx_puts("a\x1b[2Jb\f\b");
        size_t changed = 0;
        for (size_t i = 0; i < size; ++i) changed += memory[i] != before[i];
        EXPECT_EQ(changed, 8u * 8u) << "eight cells of eight rows, nothing else";
        int y = 199 - 8 - 7 + 2;   // a row of the glyphs: the ESC glyph is drawn
        const uint8_t* row = mono ? mono_card_row(vpc.mono_card, y) : cga_row(vpc.cga, y);
        EXPECT_EQ(row[11], 0x3C);
        // Graphics text moves the text cursor on the colour adapter alone: 191 / 8 = 23.
        EXPECT_EQ(vpc.cursor_row, mono ? 0 : 23);
    }
}

using PortWrites = std::vector<std::pair<uint16_t, uint8_t>>;

// A mono card mode switch: the writes before, the twelve registers of the
// card's controller by index and value, then the mode control port.
PortWrites mono_card_switch(PortWrites writes, const uint8_t (&registers)[12], uint8_t mode_control) {
    // The list came in by value, so it can be extended and returned. The graphics switch below
    // expects 2 + 24 + 1 = 27 writes, the text switch 26.
    for (uint8_t i = 0; i < 12; ++i) {
        writes.emplace_back(0x3B4, i);
        writes.emplace_back(0x3B5, registers[i]);
    }
    writes.emplace_back(0x3B8, mode_control);
    return writes;
}

TEST_F(Video, MonoCardModeSwitchesWriteThePortsInOrder) {
    use_mono();
    graphics_mode();
    const uint8_t gtable[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
    EXPECT_EQ(vpc.port_writes, mono_card_switch({{0x3BF, 1}, {0x3B8, 0x02}}, gtable, 0x0A));
    EXPECT_EQ(vpc.mode, VideoMode::mono_card_graphics);

    // The log keeps growing across switches; emptied here, it holds just the writes of the text
    // switch.
    vpc.port_writes.clear();
    text_mode();
    const uint8_t ttable[12] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};
    EXPECT_EQ(vpc.port_writes, mono_card_switch({{0x3B8, 0x20}}, ttable, 0x28));
    EXPECT_EQ(vpc.mode, VideoMode::text);
}

TEST_F(Video, ColourModesTouchNoMonoCardPort) {
    graphics_mode();
    text_mode();
    EXPECT_TRUE(vpc.port_writes.empty());
}

TEST_F(Video, GraphicsModeClearsMemoryAndTextModeClearsTheScreen) {
    vpc.cga[5] = 0xFF;
    graphics_mode();
    EXPECT_EQ(vpc.cga[5], 0);
    // Moved away first, so that the x landing in the first cell shows text_mode() also brings the
    // cursor home.
    cursor_pos(40, 20);
    text_mode();
    con_puts("x");
    EXPECT_EQ(vpc.cells[0][0].ch, 'x');

    use_mono();
    // The end of the fourth bank, past the last byte any row shows (row 347 ends at 32405), so
    // clearing just the visible rows would not pass.
    vpc.mono_card[0x7FFF] = 0xFF;
    graphics_mode();
    EXPECT_EQ(vpc.mono_card[0x7FFF], 0);
}

TEST_F(Video, PrintScreenHandlerIsInstalledOnlyInGraphics) {
    save_int5();
    text_mode();
    text_mode();   // twice is harmless
    EXPECT_FALSE(video.int5_hooked);
    kbd_push_print_screen();
    EXPECT_FALSE(video.print_screen_flag);

    graphics_mode();
    EXPECT_TRUE(video.int5_hooked);
    kbd_push_print_screen();
    EXPECT_TRUE(video.print_screen_flag);
    EXPECT_TRUE(vpc.keys.empty());

    graphics_mode();   // entering graphics clears the flag
    EXPECT_FALSE(video.print_screen_flag);
    text_mode();
    EXPECT_FALSE(video.int5_hooked);
}

TEST_F(Video, PrintScreenInTextModePrintsTheTextScreen) {
    std::string dir = make_temp_dir();
    ::setenv("TESSARY_PRINTER", (dir + "/out.prn").c_str(), 1);
    // The settings take the printer's name from the environment here, so the variable can be unset
    // before printer_open().
    read_settings();
    ::unsetenv("TESSARY_PRINTER");
    printer_open();
    text_mode();
    cursor_pos(1, 2);
    con_puts("menu line");
    kbd_push_print_screen();
    // Closed before the file is read, so that no output is still held back.
    printer_close();
    std::string printed = read_file(dir + "/out.prn");
    std::string row1(80, ' '), row2 = "menu line" + std::string(71, ' ');
    EXPECT_EQ(printed.substr(0, 2 + 82 * 2), "\r\n" + row1 + "\r\n" + row2 + "\r\n");
    // One leading line break, then 25 rows of 80 characters and a line break each: 2 + 25 * 82 =
    // 2052 bytes.
    EXPECT_EQ(printed.size(), 2u + 25u * 82u);
}

TEST_F(Video, SavedTextScreenComesBackWithItsAttributes) {
    cursor_pos(10, 12);
    reverse_video();
    con_puts("dialog");
    blink_video();
    con_puts("!");
    normal_video();
    TextCell before[text_rows][text_cols];
    std::copy(&vpc.cells[0][0], &vpc.cells[0][0] + text_rows * text_cols, &before[0][0]);
    save_text_screen(1);
    clear_screen();
    con_puts("help text over the dialog");
    restore_text_screen(1);
    for (int r = 0; r < text_rows; ++r)
        for (int c = 0; c < text_cols; ++c) {
            EXPECT_EQ(vpc.cells[r][c].ch, before[r][c].ch) << r << "," << c;
            EXPECT_EQ(vpc.cells[r][c].attr, before[r][c].attr) << r << "," << c;
        }
    // Attributes add up: blink_video() after reverse_video() keeps the reverse. The "!" follows
    // six letters from column 10, so it stands in column 16, index 15.
    EXPECT_EQ(vpc.cells[11][15].attr, attr_reverse | attr_blink);
}

TEST_F(Video, SpareTextPageOutlivesAModeSwitch) {
    // A dialog saved for its help, then an alert (which re-enters text mode).
    cursor_pos(19, 14);
    con_puts("Enter new directory:  su");
    save_text_screen(1);
    text_mode();
    con_puts("ALERT");
    restore_text_screen(1);
    EXPECT_EQ(text_row_utf8(vpc, 13).substr(18, 24), "Enter new directory:  su");
    // text_mode() homed the cursor, so ALERT began in this cell; a blank shows that the restore
    // replaced the whole screen.
    EXPECT_EQ(vpc.cells[0][0].ch, ' ');
}

TEST_F(Video, TextPagesOutsideTheSpareMemoryAreIgnored) {
    con_puts("screen");
    save_text_screen(4);
    save_text_screen(-1);
    restore_text_screen(7);
    // A restore from a page that does not exist must leave the screen as it was.
    EXPECT_EQ(vpc.cells[0][0].ch, 's');
}

TEST_F(Video, PrinterReadyFollowsTheSink) {
    struct Case {
        const char* sink;   // "" none opened
        int16_t ready;
    };
    std::string dir = make_temp_dir();
    const std::string file = dir + "/p.prn", missing = dir + "/no/such/dir/p.prn";
    const std::pair<std::string, int16_t> cases[] = {{"", 0}, {file, 1}, {missing, 0}, {dir + "/pages.png", 1}};
    for (const auto& [sink, ready] : cases) {
        // Every case starts with no printer open, which is also the whole of the first case.
        printer_close();
        if (!sink.empty()) {
            ::setenv("TESSARY_PRINTER", sink.c_str(), 1);
            read_settings();
            ::unsetenv("TESSARY_PRINTER");
            printer_open();
        }
        EXPECT_EQ(printer_ready(), ready) << sink;
    }
}

// On Linux /dev/full opens normally but fails each write for lack of space, so the failure can
// only appear once bytes are sent.
TEST_F(Video, PrinterThatCannotTakeBytesIsNotReady) {
    ::setenv("TESSARY_PRINTER", "/dev/full", 1);
    read_settings();
    ::unsetenv("TESSARY_PRINTER");
    printer_open();
    ASSERT_TRUE(printer_is_open());
    EXPECT_EQ(printer_ready(), 1);
    printer_puts("band");
    // Pushes the bytes out to the device; the failed write is what turns the ready answer from 1
    // to 0.
    printer_flush();
    EXPECT_EQ(printer_ready(), 0);
}

}  // namespace
