// Printing: the exact bytes sent for charts cut into pages and strips, normal
// and sideways, the pause with its stop, and the bytes the printer must
// never see.
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <utility>
#include "output/output_fixture.h"
#include "output/print_stream.h"
#include "tokens/bbuff_fixture.h"

namespace output_test {
namespace {

using print_stream::outline;
using print_stream::Record;
using raster_test::framerect;
using raster_test::lineto;
using raster_test::moveto;
using raster_test::pensize;

struct Printing : OutputTest {
    void SetUp() override {
        OutputTest::SetUp();
        app.input_name = "chart.qx";
    }

    // The options that make a chart of X dots across and Y dots down.
    static void chart_of(int16_t x, int16_t y, int16_t sideways = 0) {
        options.print_sideways = sideways;
        options.line_width = 2;
        derive_geometry();
        options.left_margin = 0;
        options.top_margin = 0;
        options.chart_width = int16_t(x - options.line_width);
        options.chart_length = int16_t(y - int16_t(geometry.y_line));
    }
    // The token file as the chart's build leaves it.
    static void chart_tokens(const std::vector<Token>& records) {
        raster_test::write_records(token_file_name, records);
        app.token_stream = dos_open(token_file_name, "rb");
        ASSERT_TRUE(app.token_stream);
    }
    // Single dots with a 1 x 1 pen.
    static std::vector<Token> dots(const std::vector<std::pair<int16_t, int16_t>>& at) {
        std::vector<Token> out{pensize(1, 1)};
        for (auto [x, y] : at) {
            out.push_back(moveto(x, y));
            out.push_back(lineto(x, y));
        }
        return out;
    }
    std::string print() {
        EXPECT_EQ(alloc_bbuff(), 1);
        printchart();
        return printed();
    }
    static std::vector<Record> bands_of(const std::string& stream) {
        return print_stream::bands(print_stream::parse(stream));
    }
    // Status line 2 as it stands on the colour graphics screen.
    static std::string status_line_2(int from_col, size_t n) { return cga_text(vpc.cga, from_col, 24, n); }
};

TEST_F(Printing, ChartOfExactlyOnePageIsOnePageOfBandsAndOneFormFeed) {
    chart_of(1016, 792);
    chart_tokens({framerect(0, 0, 791, 1015)});
    std::string stream = print();
    EXPECT_EQ(outline(stream), "ESC3 L1016x99 FF ESC2");
    EXPECT_EQ(stream.substr(0, 7), std::string("\x1b\x33\x18\x1b\x4c\xf8\x03", 7));

    std::vector<Record> bands = bands_of(stream);
    ASSERT_EQ(bands.size(), 99u);
    // Bit 7 is the band's top dot row: the frame's top line, its left side
    // two columns wide, its bottom line (one row above the last, pen height 1).
    EXPECT_EQ(bands[0].data[0], 0xFF);
    EXPECT_EQ(bands[0].data[1], 0xFF);
    EXPECT_EQ(bands[0].data[2], 0x80);
    EXPECT_EQ(bands[0].data[500], 0x80);
    EXPECT_EQ(bands[50].data[500], 0x00);
    EXPECT_EQ(bands[98].data[500], 0x02);
    EXPECT_EQ(bands[98].data[0], 0xFE);
    const std::string status = "Type any key to pause print. \u263c  Page    1 of    1  \u263c  File:  chart.qx";
    EXPECT_EQ(status_line_2(4, cell_count(status)), status);
}

// The last state of the print screen says, above the page counter, how many
// pages went to which device or file (the end of a long name is what shows),
// and stays up until half a second has passed; a key ends it sooner and is
// kept for the menu.
TEST_F(Printing, TheLastStateSaysWhereThePagesWentAndStaysForHalfASecond) {
    struct Case {
        const char* what;
        std::vector<int64_t> waits;   // time that passes before the key comes
        int64_t clock_at_least;
        int64_t clock_below;
    };
    const Case cases[] = {
        {"time passes", {300, 300}, 500, 1000},
        {"a key first", {}, 0, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chart_of(1016, 1188);
        chart_tokens({moveto(0, 792), lineto(1000, 792)});
        for (int64_t ms : c.waits) pass_time(ms);
        press(letter('x'));
        const size_t moments_before = pc->moments.size();
        const int64_t start = pc->clock;
        print();
        EXPECT_GE(pc->clock - start, c.clock_at_least);
        EXPECT_LT(pc->clock - start, c.clock_below);
        EXPECT_TRUE(key_waiting());
        flush_keys();
        ASSERT_EQ(pc->moments.size(), moments_before + 1);
        const Moment& last = last_shown();
        const std::string done = cga_text(last.cga.data(), 4, 23, 76);
        const std::string tail = printed_path.substr(printed_path.size() - 15);
        EXPECT_EQ(done.find("Printing done.               \u263c     2 pages sent  \u263c  To:    \u00bb" + tail), 0u)
            << done;
        EXPECT_NE(cga_text(last.cga.data(), 4, 24, 52).find("Page    2 of    2"), std::string::npos);
        printer_close();
        printer_open();
    }
}

TEST_F(Printing, ALastStateOfOnePageSaysSoAndABatchRunDoesNotWait) {
    chart_of(1016, 792);
    chart_tokens({framerect(0, 0, 791, 1015)});
    app.batch_mode = true;
    pass_time(2000);
    print();
    EXPECT_EQ(pc->clock, 0);
    EXPECT_NE(cga_text(vpc.cga, 4, 23, 76).find("    1 page  sent  \u263c  To:"), std::string::npos)
        << cga_text(vpc.cga, 4, 23, 76);
}

// The page line shows the name as the menus do; an escape sequence in it
// leaves the line (and the screen) as they were.
TEST_F(Printing, PageStatusShowsAFileNameWithoutObeyingIt) {
    chart_of(1016, 792);
    chart_tokens({framerect(0, 0, 791, 1015)});
    app.input_name = "a\x1b[2Jb%%.qx";
    print();
    const std::string status = "Type any key to pause print. \u263c  Page    1 of    1  \u263c  File:  a?[2Jb%%.qx";
    EXPECT_EQ(status_line_2(4, cell_count(status) + 1), status + " ");
}

TEST_F(Printing, PagesOfOneStripFollowWithoutFormFeedAndTheStripEndsWithOne) {
    chart_of(1016, 1188);
    // A line on the first row of the second page.
    chart_tokens({moveto(0, 792), lineto(1000, 792)});
    std::string stream = print();
    // 99 bands for the whole page, 50 for the half page (396 rows).
    EXPECT_EQ(outline(stream), "ESC3 L1016x149 FF ESC2");
    std::vector<Record> bands = bands_of(stream);
    ASSERT_EQ(bands.size(), 149u);
    EXPECT_EQ(bands[98].data[10], 0x00);
    EXPECT_EQ(bands[99].data[10], 0x80);
    EXPECT_TRUE(status_line_2(4, 52).find("Page    2 of    2") != std::string::npos);
}

TEST_F(Printing, StripOf282ColumnsIsSentWith283TheLastTakenFromTheBuffer) {
    chart_of(1016 + 282, 8);
    // A vertical line on the chart's column 1298, just right of the strip.
    chart_tokens({moveto(1298, 0), lineto(1298, 7)});
    std::string stream = print();
    EXPECT_EQ(outline(stream), "ESC3 L1016 FF L283 FF ESC2");
    EXPECT_NE(stream.find(std::string("\x1b\x4c\x1b\x01", 4)), std::string::npos);
    std::vector<Record> bands = bands_of(stream);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[1].data[281], 0x00);
    EXPECT_EQ(bands[1].data[282], 0xFF);
    EXPECT_TRUE(status_line_2(4, 52).find("Page    2 of    2") != std::string::npos);
}

TEST_F(Printing, WideChartIsCutIntoStripsEachWithItsPagesAndFormFeed) {
    options.paper_width = 800;
    options.paper_length = 400;
    chart_of(1000, 600);
    // A dot at chart (900, 500): strip 2, its second page, 100 rows down.
    chart_tokens(dots({{900, 500}}));
    std::string stream = print();
    // Strip 1: 50 + 25 bands; strip 2 (200 columns): the same.
    EXPECT_EQ(outline(stream), "ESC3 L800x75 FF L200x75 FF ESC2");
    std::vector<Record> bands = bands_of(stream);
    ASSERT_EQ(bands.size(), 150u);
    // The second strip's pages start 8 dots right of their buffer: column
    // 900 - 800 of band 75 + 50 + 100 / 8, row 100 mod 8 = bit 3.
    EXPECT_EQ(bands[75 + 50 + 12].data[100], 0x08);
    EXPECT_TRUE(status_line_2(4, 52).find("Page    4 of    4") != std::string::npos);
}

TEST_F(Printing, SidewaysChartTurnsClockwiseIntoSingleDensityLines) {
    options.paper_width = 507;
    options.paper_length = 792;
    chart_of(100, 50, 1);
    // Pen 2 x 2 (sideways the horizontal line height is the line width): chart
    // x 20 and 21, rows 5 and 6.
    chart_tokens({moveto(20, 5), lineto(20, 5)});
    std::string stream = print();
    EXPECT_EQ(outline(stream), "ESC3 K50x13 FF ESC2");
    std::vector<Record> bands = bands_of(stream);
    ASSERT_EQ(bands.size(), 13u);
    // Print line 2 carries chart x 16..23, leftmost on the top pin; the
    // chart's bottom row (49) comes first on the line.
    for (size_t k = 0; k < bands.size(); ++k)
        for (size_t c = 0; c < 50; ++c) {
            uint8_t expected = (k == 2 && (c == 49 - 5 || c == 49 - 6)) ? 0x0C : 0x00;
            EXPECT_EQ(bands[k].data[c], expected) << "line " << k << " column " << c;
        }
}

TEST_F(Printing, SidewaysPagesFollowEachOtherAlongTheChartsWidth) {
    options.paper_width = 507;
    options.paper_length = 792;
    chart_of(1000, 50, 1);
    // A dot on the second page: chart x 800 is 8 columns into it, and its
    // buffer starts 8 columns (one byte) before the page.
    chart_tokens(dots({{800, 10}}));
    std::string stream = print();
    // 792 chart columns make 99 print lines, the remaining 208 make 26.
    EXPECT_EQ(outline(stream), "ESC3 K50x125 FF ESC2");
    std::vector<Record> bands = bands_of(stream);
    ASSERT_EQ(bands.size(), 125u);
    for (size_t k = 0; k < bands.size(); ++k)
        for (size_t c = 0; c < 50; ++c)
            EXPECT_EQ(bands[k].data[c], k == 99 + 1 && c == 49 - 10 ? 0x80 : 0x00) << "line " << k << " column " << c;
    EXPECT_TRUE(status_line_2(4, 52).find("Page    2 of    2") != std::string::npos);
}

TEST_F(Printing, Byte1AIsNeverSentNormalOrSideways) {
    for (int16_t sideways : {int16_t(0), int16_t(1)}) {
        SCOPED_TRACE(sideways ? "sideways" : "normal");
        reset(print_job);
        options.paper_width = sideways ? 507 : 1016;
        chart_of(64, 32, sideways);
        // Rows 3, 4 and 6 of chart column 10 make the band byte 0x1A; sideways
        // the same pixels of one buffer row make a buffer byte 0x1A.
        if (sideways) chart_tokens(dots({{3, 10}, {4, 10}, {6, 10}}));
        else chart_tokens(dots({{10, 3}, {10, 4}, {10, 6}}));
        size_t before = printed().size();
        EXPECT_EQ(alloc_bbuff(), 1);
        printchart();
        std::string stream = printed().substr(before);
        dos_close(app.token_stream);
        EXPECT_EQ(stream.find('\x1a'), std::string::npos);
        std::vector<Record> bands = bands_of(stream);
        ASSERT_FALSE(bands.empty());
        if (sideways) EXPECT_EQ(bands[0].data[size_t(bands[0].columns - 1 - 10)], 0x1E);
        else EXPECT_EQ(bands[0].data[10], 0x1E);
    }
}

TEST_F(Printing, KeyPausesAndEscStopsWithTheNoteAfterTheSpacingReset) {
    chart_of(1016, 1188);
    chart_tokens({framerect(0, 0, 1187, 1015)});
    kbd_push(letter('x'));   // typed while the first band goes out
    press(esc);              // the answer to the question
    std::string stream = print();
    EXPECT_EQ(outline(stream), "ESC3 L1016 ESC2 LFx3 'User aborted printchart\\n'");
    const std::string tail = "\x1b\x32\n\n\nUser aborted printchart\n";
    ASSERT_GE(stream.size(), tail.size());
    EXPECT_EQ(stream.substr(stream.size() - tail.size()), tail);
    ASSERT_EQ(pc->moments.size(), 1u);
    EXPECT_TRUE(screen_contains(shown(0).text, "Print paused ...  Continue Printout?"));
    EXPECT_TRUE(screen_contains(shown(0).text, "<ESC> to cancel     <CR> to accept"));
    EXPECT_EQ(print_job.printing, 0);
    EXPECT_EQ(red.cur_red_index, 0);
}

TEST_F(Printing, GoingOnAfterAPauseSendsWhatAnUninterruptedPrintSends) {
    chart_of(1016, 1188);
    chart_tokens({framerect(0, 0, 1187, 1015)});
    std::string uninterrupted = print();
    printer_close();
    printed_path = dir + "/again.prn";
    settings.printer = printed_path;
    printer_open();

    kbd_push(letter('x'));
    press(enter);
    std::string paused = print();
    EXPECT_EQ(paused, uninterrupted);
    // Each print ends on its last state, held for reading; the question came between.
    ASSERT_EQ(pc->moments.size(), 3u);
    EXPECT_TRUE(screen_contains(shown(1).text, "Print paused ...  Continue Printout?"));
    EXPECT_EQ(vpc.mode, VideoMode::cga_graphics);
    EXPECT_EQ(print_job.printing, 1);
}

// Sideways lines are read from the buffer several at a time: a pause after
// the first of them must still send the others as an uninterrupted print
// does, and a stop must send none of them.
TEST_F(Printing, SidewaysPauseAfterTheFirstLineGoesOnOrStopsAsTheLineByLinePrintWould) {
    options.paper_width = 507;
    options.paper_length = 792;
    chart_of(200, 50, 1);
    chart_tokens({framerect(0, 0, 49, 199), moveto(3, 40), lineto(150, 7)});
    auto printer_anew = [&](const char* name) {
        printer_close();
        printed_path = dir + "/" + name;
        settings.printer = printed_path;
        printer_open();
    };
    const std::string uninterrupted = print();
    ASSERT_EQ(outline(uninterrupted), "ESC3 K50x25 FF ESC2");

    printer_anew("paused.prn");
    kbd_push(letter('x'));
    press(enter);
    EXPECT_EQ(print(), uninterrupted);

    printer_anew("stopped.prn");
    kbd_push(letter('x'));
    press(esc);
    const std::string stopped = print();
    EXPECT_EQ(outline(stopped), "ESC3 K50 ESC2 LFx3 'User aborted printchart\\n'");
    ASSERT_EQ(bands_of(stopped).size(), 1u);
    EXPECT_EQ(bands_of(stopped)[0].data, bands_of(uninterrupted)[0].data);
}

TEST_F(Printing, FileNameGoesOnTheFirstPageOnlyInTheFontsOwnGlyphs) {
    options.print_file_name = 1;
    chart_of(1016, 1188);
    chart_tokens({moveto(0, 0)});
    app.input_name = "ab.qx";
    std::vector<Record> bands = bands_of(print());
    ASSERT_EQ(bands.size(), 149u);
    // Glyph row g of character i lands in dot row g of the first band,
    // eight columns a character.
    for (size_t i = 0; i < app.input_name.size(); ++i)
        for (int l = 0; l < 8; ++l) {
            uint8_t expected = 0;
            for (int g = 0; g < 8; ++g)
                if (font.glyphs[uint8_t(app.input_name[i]) * 8 + g] & (0x80 >> l)) expected |= uint8_t(0x80 >> g);
            EXPECT_EQ(bands[0].data[8 * i + size_t(l)], expected) << "character " << i << " column " << l;
        }
    // The name has ink at all (a blank font would pass the loop above).
    EXPECT_NE(std::set<uint8_t>(bands[0].data.begin() + 8, bands[0].data.begin() + 16), std::set<uint8_t>{0});
    std::set<uint8_t> second_page(bands[99].data.begin(), bands[99].data.end());
    EXPECT_EQ(second_page, std::set<uint8_t>{0});
}

// The printed name is spelt as the screens spell it: a UTF-8 name by its
// letters, a byte the code page cannot show as "?".
TEST_F(Printing, ThePrintedFileNameIsSpeltAsTheScreensShowIt) {
    struct Case {
        const char* name;
        const char* printed;   // code page 437
    };
    const Case cases[] = {
        {"ab.qx", "ab.qx"},
        {"\xc3\xa4" "b.qx", "\x84" "b.qx"},   // "ä" in UTF-8: one letter
        {"\x84.qx", "?.qx"},                 // a byte that is no UTF-8: shown, and printed, as "?"
        {"\x1b[2J.qx", "?[2J.qx"},
    };
    options.print_file_name = 1;
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer_close();   // each print into a printer file of its own
        printed_path = dir + "/name-" + std::to_string(++run) + ".prn";
        settings.printer = printed_path;
        printer_open();
        chart_of(1016, 1188);
        chart_tokens({moveto(0, 0)});
        app.input_name = c.name;
        std::vector<Record> bands = bands_of(print());
        ASSERT_FALSE(bands.empty());
        const std::string printed = c.printed;
        for (size_t i = 0; i < printed.size(); ++i)
            for (int l = 0; l < 8; ++l) {
                uint8_t expected = 0;
                for (int g = 0; g < 8; ++g)
                    if (font.glyphs[uint8_t(printed[i]) * 8 + g] & (0x80 >> l)) expected |= uint8_t(0x80 >> g);
                EXPECT_EQ(bands[0].data[8 * i + size_t(l)], expected) << "character " << i << " column " << l;
            }
    }
}

TEST_F(Printing, PaperTooSmallToCutIntoPagesIsRefusedWithoutSendingAnything) {
    // 0.01 inch is accepted by the options menu and stored as 0 dots.
    options.paper_length = 0;
    chart_of(100, 100);
    chart_tokens({framerect(0, 0, 99, 99)});
    press(enter);
    EXPECT_EQ(print(), "");
    ASSERT_EQ(pc->moments.size(), 1u);
    EXPECT_TRUE(screen_contains(shown(0).text, "Paper size too small to print."));
}

TEST_F(Printing, PaperLargerThanThePrinterTakesIsCutAsTheOptionsMenuWouldClampIt) {
    // A defaults file may hold any size; the buffer holds 792 rows a page.
    options.paper_length = 1200;
    chart_of(1016, 900);
    chart_tokens({framerect(0, 0, 899, 1015)});
    // 99 bands for 792 rows, 14 for the remaining 108.
    EXPECT_EQ(outline(print()), "ESC3 L1016x113 FF ESC2");
}

TEST(BandConversion, EachBufferPixelBecomesOneBitOfItsColumnByte) {
    reset(options);
    reset(bb);
    ASSERT_EQ(alloc_bbuff(), 1);
    struct Case {
        int16_t band_top;
        int row;       // buffer row
        int column;    // buffer pixel column
        size_t at;     // expected lnbf byte
        uint8_t bit;
    } cases[] = {
        {0, 0, 0, 0, 0x80}, {0, 7, 0, 0, 0x01}, {0, 3, 13, 13, 0x10}, {8, 8, 2015, 2015, 0x80}, {8, 15, 9, 9, 0x01},
        {784, 790, 1000, 1000, 0x02},
    };
    for (const Case& c : cases) {
        clear_bbuff();
        bb.rows[c.row][c.column / 8] = uint8_t(0x80 >> (c.column % 8));
        bb.bb_y = c.band_top;
        bb2lnbf();
        ASSERT_EQ(print_job.lnbf.size(), 2016u);
        for (size_t i = 0; i < print_job.lnbf.size(); ++i)
            EXPECT_EQ(print_job.lnbf[i], i == c.at ? c.bit : 0) << "row " << c.row << " column " << c.column;
    }
    free_bbuff();
}


// The band as the print head takes it, worked out one pixel at a time.
std::vector<uint8_t> band_pixel_by_pixel() {
    std::vector<uint8_t> out(size_t(bb.bb_rowbytes) * 8, 0);
    for (int32_t j = 0; j < bb.bb_rowbytes; ++j)
        for (int32_t k = 0; k < 8; ++k) {
            int32_t r = bb.bb_y + k;
            if (r >= bb.bb_rows || !bb.rows[r]) continue;
            uint8_t byte = bb.rows[r][j];
            for (int32_t l = 0; l < 8; ++l)
                if (byte & (0x80 >> l)) out[size_t(8 * j + l)] |= uint8_t(0x80 >> k);
        }
    return out;
}

// Random bands, sparse and dense, in the buffer of every line width and
// both orientations, the last band running past the buffer's end included.
TEST(BandConversion, BlockTransposeGivesWhatThePixelByPixelConversionGives) {
    std::mt19937 random(2026);
    for (int16_t sideways : {int16_t(0), int16_t(1)})
        for (int16_t width = 1; width <= 16; ++width) {
            reset(options);
            reset(bb);
            options.print_sideways = sideways;
            options.line_width = width;
            derive_geometry();
            ASSERT_EQ(alloc_bbuff(), 1);
            const int32_t last_top = bb.bb_rows - 3;
            for (int32_t top : {0, 8, 16 * width, last_top}) {
                clear_bbuff();
                const uint32_t ink_in_256 = random() % 2 ? 8 : 160;
                for (int32_t r = top; r < top + 8 && r < bb.bb_rows; ++r)
                    for (int32_t j = 0; j < bb.bb_rowbytes; ++j)
                        if (random() % 256 < ink_in_256) bb.rows[r][j] = uint8_t(random());
                bb.bb_y = int16_t(top);
                bb2lnbf();
                ASSERT_EQ(print_job.lnbf, band_pixel_by_pixel())
                    << "sideways " << sideways << " line width " << width << " band at row " << top;
            }
            free_bbuff();
        }
}

// The columns a print line sends, from any byte column on and of any count,
// against the same columns of the pixel-by-pixel band: blank stretches, ink
// beside them, counts that end inside a byte block and columns past the
// buffer's right edge, in both orientations' buffers.
TEST(BandConversion, SentColumnsAreThoseOfTheWholeBand) {
    std::mt19937 random(15);
    for (int16_t sideways : {int16_t(0), int16_t(1)}) {
        reset(options);
        reset(bb);
        options.print_sideways = sideways;
        derive_geometry();
        ASSERT_EQ(alloc_bbuff(), 1);
        const int32_t pixels = bb.bb_rowbytes * 8;
        for (int trial = 0; trial < 40; ++trial) {
            clear_bbuff();
            const int32_t top = trial == 0 ? bb.bb_rows - 5 : int32_t(random() % uint32_t(bb.bb_rows - 8));
            // Ink in a few narrow runs, so that most octets of columns are blank.
            for (int run = 0; run < 6; ++run) {
                int32_t at = int32_t(random() % uint32_t(bb.bb_rowbytes));
                for (int32_t r = top; r < top + 8 && r < bb.bb_rows; ++r)
                    for (int32_t j = at; j < at + 3 && j < bb.bb_rowbytes; ++j) bb.rows[r][j] = uint8_t(random());
            }
            bb.bb_y = int16_t(top);
            const std::vector<uint8_t> whole = band_pixel_by_pixel();
            const int32_t first = int32_t(random() % 3);
            const int32_t n = trial % 4 == 0 ? pixels + 21 - 8 * first : int32_t(random() % uint32_t(pixels));
            std::vector<uint8_t> sent(size_t(n) + 1, 0xEE);
            band_columns(int16_t(top), first, n, sent.data());
            for (int32_t c = 0; c < n; ++c) {
                const size_t at = size_t(8 * first + c);
                ASSERT_EQ(sent[size_t(c)], at < whole.size() ? whole[at] : 0)
                    << "sideways " << sideways << " band at " << top << " from byte " << first << " column " << c;
            }
            EXPECT_EQ(sent[size_t(n)], 0xEE) << "nothing is written past the n columns";
        }
        free_bbuff();
    }
}

}  // namespace
}  // namespace output_test
