// One render pass over a token file: what is drawn and what is only passed
// over, the pen the pass carries from record to record, the font and pen size
// of a reduced pass, the progress line, the window checks and bad records.
#include "bbuff_fixture.h"

namespace {

using namespace raster_test;

struct Pass : RasterTest {
    // The status line under the colour window as text cells of graphics memory.
    static std::vector<uint8_t> status_line_pixels() {
        std::vector<uint8_t> out;
        for (int y = 184; y < 192; ++y) {
            const uint8_t* row = vpc.cga + (y & 1) * 0x2000 + (y / 2) * 80;
            out.insert(out.end(), row, row + 80);
        }
        return out;
    }
    void window_at(int16_t left, int16_t top) {
        set_rect(bb.bbuffrect, left, top, int16_t(left + 2015), int16_t(top + 791));
        bb.vid_x = left;
        bb.vid_y = top;
    }
};

TEST_F(Pass, LineOutsideTheBufferMovesThePenAndDrawsNothing) {
    window_at(100, 100);
    // The first line lies left of the buffer; the second starts where it
    // ended, so it is horizontal, not a long diagonal from (10, 10).
    open_tokens({moveto(10, 10), lineto(50, 500), lineto(150, 500)});
    fillbbuff();
    EXPECT_EQ(ink_total(), ink_in(0, 400, 51, 400));
    EXPECT_EQ(ink_in(0, 400, 51, 400), 52);
    EXPECT_EQ(pen.h, 150);
    EXPECT_EQ(pen.v, 500);
}

TEST_F(Pass, TextOutsideTheBufferStillAdvancesThePenByItsWidth) {
    window_at(100, 100);
    load_text("HELLO");
    // Left of the buffer at 10; the second run starts at 60, where the first
    // ended, reaches into the buffer and shows its last letter at its edge.
    open_tokens({moveto(10, 300), drawtext(0, 5), drawtext(0, 5)});
    fillbbuff();
    EXPECT_EQ(pen.h, 110);
    const uint8_t* glyph = font.glyphs + 'O' * 8;
    for (int g = 0; g < 8; ++g) EXPECT_EQ(bb.rows[193 + g][0], glyph[g]) << "glyph row " << g;
    EXPECT_EQ(ink_total(), ink_in(0, 193, 7, 200));
}

TEST_F(Pass, EmptyRunDrawsNothingAndLeavesThePen) {
    load_text("HELLO");
    open_tokens({moveto(40, 30), drawtext(0, 0), lineto(60, 30)});
    fillbbuff();
    EXPECT_EQ(ink_total(), 22);
    EXPECT_EQ(ink_in(40, 30, 61, 30), 22);
}

TEST_F(Pass, PenRecordsTakeEffectForLaterElementsInFileOrder) {
    const uint8_t stripes[8] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
    open_tokens({
        moveto(0, 10), lineto(15, 10),                     // solid, the options' 2 x 1 pen
        penpat(stripes), pensize(1, 4), framerect(20, 0, 40, 63),
        penstate(solid, 3, 2), moveto(0, 100), lineto(31, 100),
    });
    fillbbuff();
    EXPECT_EQ(ink_in(0, 10, 16, 10), 17);
    // The frame's top edge is 4 rows of the striped pattern: rows 20 and 22 only.
    EXPECT_EQ(ink_in(0, 20, 62, 20), 63);
    EXPECT_EQ(ink_in(0, 21, 62, 21), 0);
    EXPECT_EQ(ink_in(0, 22, 62, 22), 63);
    // After the penstate: solid again, 3 wide and 2 high.
    EXPECT_EQ(ink_in(0, 100, 33, 101), 68);
    EXPECT_EQ(pen.width, 3);
    EXPECT_EQ(pen.height, 2);
}

TEST_F(Pass, ReducedPassUsesItsFontAndPenAndRestoresFullSizeAfter) {
    options.line_width = 4;
    geometry.y_line = 2;
    red.reduction_ratio[1] = 2.5;
    red.cur_red_index = 1;
    load_text("Q");
    open_tokens({moveto(0, 20), drawtext(0, 1), moveto(0, 50), lineto(20, 50)});
    fillbbuff();
    std::vector<uint8_t> reduced_font = font_file("qxfont4.dvc");
    for (int g = 0; g < 8; ++g) EXPECT_EQ(bb.rows[13 + g][0], reduced_font['Q' * 8 + g]);
    // The pen is the options' 4 x 2 divided by 2.5: 1 x 1 (never 0).
    EXPECT_EQ(ink_in(0, 50, 30, 51), 21);
    EXPECT_EQ(font.char_advance, 10.0);
    std::vector<uint8_t> full_font = font_file("qxfont8.dvc");
    EXPECT_TRUE(std::equal(full_font.begin(), full_font.end(), font.glyphs));
}

TEST_F(Pass, ProgressLineShowsOneHundredPercentAfterTheLastRecord) {
    graphics_mode();
    open_tokens({moveto(0, 0), lineto(10, 0), moveto(0, 5), lineto(10, 5)});
    fillbbuff();
    std::vector<uint8_t> shown = status_line_pixels();
    ASSERT_TRUE(std::any_of(shown.begin(), shown.end(), [](uint8_t b) { return b != 0; }));

    // The same line written directly, as the pass should have left it.
    graphics_mode();
    gfx_goto(48, 191);
    gfx_puts("\x0f  Chart being constructed ...    %% complete.    \x0f");
    gfx_goto(288, 191);
    gfx_puts("100 ");
    EXPECT_EQ(shown, status_line_pixels());

    graphics_mode();
    gfx_goto(48, 191);
    gfx_puts("\x0f  Chart being constructed ...    %% complete.    \x0f");
    gfx_goto(288, 191);
    gfx_puts(" 75 ");
    EXPECT_NE(shown, status_line_pixels());
}

TEST_F(Pass, WindowIsCopiedToTheScreen) {
    graphics_mode();
    window_at(0, 0);
    bb.vid_x = 8;
    bb.vid_y = 2;
    open_tokens({moveto(8, 2), lineto(15, 2), moveto(8, 3), lineto(9, 9)});
    fillbbuff();
    EXPECT_EQ(vpc.cga[0], 0xFF);        // screen row 0 is chart row 2 from column 8
    EXPECT_EQ(vpc.cga[1], 0x80);
    EXPECT_EQ(vpc.cga[0x2000] & 0xC0, 0xC0);  // screen row 1
}

TEST_F(Pass, UnknownRecordIsReportedAndSkipped) {
    open_tokens({moveto(0, 4), of_kind(9), lineto(7, 4), of_kind(0)});
    fillbbuff();
    EXPECT_EQ(printed(), "bad token in file !!! \n bad token in file !!! \n ");
    EXPECT_EQ(ink_in(0, 4, 8, 4), 9);
}

TEST_F(Pass, TrailingFragmentIsNotRead) {
    open_tokens({moveto(0, 4), lineto(7, 4)}, std::string("\x02\x00\x40\x00\x40", 5));
    fillbbuff();
    EXPECT_EQ(ink_total(), 9);
    EXPECT_EQ(pen.h, 7);
}

// A file of many records is read in pieces: every record is taken once and
// in order, whatever piece it falls in, and the progress counts the bytes of
// the whole records taken.
TEST_F(Pass, EveryRecordOfALongFileIsDrawnOnceInOrder) {
    std::vector<Token> records = {pensize(1, 1)};
    std::vector<std::pair<int16_t, int16_t>> dots;
    for (int16_t k = 0; records.size() < 3000; ++k) {
        int16_t x = int16_t(k % 97 * 20), y = int16_t(k / 97 * 3 + k % 3);
        records.push_back(moveto(x, y));
        records.push_back(lineto(int16_t(x + 1), y));   // two pixels, so a lost moveto shows
        if (k % 5 == 0) records.push_back(penpat(solid));   // shifts the pairs against the pieces
        dots.emplace_back(x, y);
    }
    const std::string tails[] = {"", std::string("\x02\x00\x10\x00\x10", 5)};
    for (const std::string& tail : tails) {
        clear_bbuff();
        dos_close(app.token_stream);
        open_tokens(records, tail);
        fillbbuff();
        for (auto [x, y] : dots) ASSERT_EQ(ink_in(x, y, x + 1, y), 2) << "dot at " << x << "," << y;
        EXPECT_EQ(ink_total(), int(dots.size()) * 2);
        int32_t bytes = int32_t(records.size() * token_bytes);
        EXPECT_EQ(bb.shown_percent, int32_t(int64_t(bytes) * 100 / (bytes + int32_t(tail.size()))));
    }
}

struct WindowCase {
    int16_t left, top, vid_x, vid_y;
    const char* message;   // empty: accepted
    int32_t value;
};

TEST_F(Pass, WindowOutsideTheBufferEndsTheProgram) {
    const WindowCase cases[] = {
        {100, 0, 99, 0, "xoff out of range", -1},
        {0, 0, 1385, 0, "xoff out of range", 1385},
        {0, 50, 0, 49, "yoff out of range", -1},
        {0, 0, 0, 609, "yoff out of range", 609},
        {0, 0, 1384, 608, "", 0},    // the last window that fits
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.message);
        set_rect(bb.bbuffrect, c.left, c.top, int16_t(c.left + 2015), int16_t(c.top + 791));
        bb.vid_x = c.vid_x;
        bb.vid_y = c.vid_y;
        open_tokens({moveto(0, 0)});
        std::string before = printed();
        int status = fatal_status([] { fillbbuff(); });
        if (!*c.message) {
            EXPECT_EQ(status, -1);
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(screen_contains(snapshot(), "tokens: "));
        EXPECT_TRUE(screen_contains(snapshot(), c.message));
        EXPECT_TRUE(screen_contains(snapshot(), std::to_string(c.value)));
        char lines[120];
        std::snprintf(lines, sizeof lines, "vid_x %d bbuffrect.a.left %d\nvid_y %d bbuffrect.a.top %d \n", c.vid_x,
                      c.left, c.vid_y, c.top);
        EXPECT_EQ(printed().substr(before.size()), lines);
        dos_close(app.token_stream);
    }
}

TEST_F(Pass, WindowChecksUseTheColourWindowOnTheMonochromeAdapterToo) {
    // The 712 x 332 window would allow less; the checks keep to 632 x 184.
    vpc.monochrome = true;
    app.view_width = 712;
    app.view_height = 332;
    const WindowCase cases[] = {
        {0, 0, 1384, 608, "", 0},
        {0, 0, 1385, 0, "xoff out of range", 1385},
        {0, 0, 0, 609, "yoff out of range", 609},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.vid_x);
        window_at(c.left, c.top);
        bb.vid_x = c.vid_x;
        bb.vid_y = c.vid_y;
        open_tokens({moveto(0, 0)});
        int status = fatal_status([] { fillbbuff(); });
        EXPECT_EQ(status, *c.message ? 1 : -1);
        if (*c.message) {
            EXPECT_TRUE(screen_contains(snapshot(), c.message));
        }
        dos_close(app.token_stream);
    }
}

TEST_F(Pass, RatioBelowNineTenthsEndsTheProgram) {
    red.reduction_ratio[0] = 0.5;
    open_tokens({moveto(0, 0)});
    EXPECT_EQ(fatal_status([] { fillbbuff(); }), 1);
    EXPECT_TRUE(screen_contains(snapshot(), "reduction_ratio[cur_red_index] out of range"));
    EXPECT_TRUE(screen_contains(snapshot(), "in TOKENS fillbbuff()"));
    EXPECT_TRUE(screen_contains(snapshot(), "500"));
}

TEST_F(Pass, IndexOutsideTheRatioTableEndsTheProgramWithoutReadingBesideIt) {
    for (int16_t index : {int16_t(-1), int16_t(10), int16_t(32767)}) {
        SCOPED_TRACE(index);
        red.cur_red_index = index;
        open_tokens({moveto(0, 0)});
        EXPECT_EQ(fatal_status([] { fillbbuff(); }), 1);
        EXPECT_TRUE(screen_contains(snapshot(), "reduction_ratio[cur_red_index] out of range"));
        EXPECT_TRUE(screen_contains(snapshot(), std::to_string(index)));
        dos_close(app.token_stream);
    }
}

TEST_F(Pass, BufferWiderThanItsRowsEndsTheProgramInsteadOfWritingPastThem) {
    // A caller's rectangle wider than the buffer: text reaching past the row
    // end is a state that must not occur, not a write beyond the row.
    set_rect(bb.bbuffrect, 0, 0, 4000, 791);
    load_text("ABCDEFGHIJ");
    pen.h = 2010;
    pen.v = 20;
    EXPECT_EQ(fatal_status([] { bb_drawtext(0, 0, 10); }), 1);
    EXPECT_TRUE(screen_contains(snapshot(), "tokens: bb_drawtext"));
    EXPECT_TRUE(screen_contains(snapshot(), "loop bb_x out of range"));
    EXPECT_TRUE(screen_contains(snapshot(), "2020"));
}

}  // namespace
