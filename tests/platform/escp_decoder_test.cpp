// The virtual printer on hand-made printer streams: where bit-image dots and
// characters land on the page, line spacing, and where pages begin and end.
#include <gtest/gtest.h>
#include <memory>
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "platform/pc/settings.h"
#include "platform/pages/pagesink.h"
#include "platform/pages/png.h"
#include "platform/pc/escp.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "support/support.h"

namespace {

using Pixel = std::pair<int, int>;   // (x, y) on the page

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A bit image of the given columns: ESC L (double density) or ESC K (single).
std::string image(char command, const std::vector<uint8_t>& columns) {
    std::string s = "\x1b";
    s += command;
    s += char(columns.size() & 0xFF);
    s += char(columns.size() >> 8);
    s.append(columns.begin(), columns.end());
    return s;
}

// One glyph table of our own: 'A' has its top-left and bottom-right pixels.
struct Glyphs {
    uint8_t table[1024] = {};
    Glyphs() {
        table['A' * 8 + 0] = 0x80;
        table['A' * 8 + 7] = 0x01;
    }
};

std::vector<EscpPage> decode(const std::string& stream, const uint8_t* glyphs = nullptr,
                             const EscpPaper& paper = EscpPaper{},
                             int rows_per_inch = escp_square_rows_per_inch) {
    std::vector<EscpPage> pages;
    int n = escp_decode(
        bytes(stream), glyphs, paper,
        [&](const EscpPage& p) {
            pages.push_back(p);
            return true;
        },
        rows_per_inch);
    EXPECT_EQ(n, int(pages.size()));
    return pages;
}

std::set<Pixel> inked(const EscpPage& page) {
    std::set<Pixel> out;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (escp_ink_at(page, x, y)) out.insert({x, y});
    return out;
}

bool ink_at(const EscpPage& page, int x, int y) { return escp_ink_at(page, x, y); }

// The page a pixel a byte, 1 for ink, as a picture is read back.
std::vector<uint8_t> pixel_bytes(const EscpPage& page) {
    std::vector<uint8_t> out;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) out.push_back(escp_ink_at(page, x, y) ? 1 : 0);
    return out;
}

// Dot rows are 1/72 inch apart and pages have 120 pixels an inch: a dot row
// at 1/216-inch position u covers the pixel rows from u * 120 / 216 up to
// (u + 3) * 120 / 216.
TEST(EscpDecoder, DotsLandWhereTheHeadAndThePaperStood) {
    const std::string bands24 = "\x1b\x33\x18";
    struct Case {
        const char* what;
        std::string stream;
        std::set<Pixel> expected;
    } cases[] = {
        {"double density, top and bottom pins, two bands down", bands24 + "\n\n" + image('L', {0x00, 0x80, 0x01}),
         {{1, 26}, {1, 27}, {2, 38}, {2, 39}}},
        {"single density columns are two pixels wide", image('K', {0x80, 0x40}),
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {2, 2}, {3, 2}}},
        {"images follow each other along the line", image('L', {0x80}) + image('L', {0x80}), {{0, 0}, {1, 0}}},
        {"carriage return brings the head back", image('L', {0x80}) + "\r" + image('L', {0x40}),
         {{0, 0}, {0, 1}, {0, 2}}},
        {"line feed brings the head back too", image('L', {0x00, 0x00}) + "\n" + image('L', {0x80}), {{0, 20}}},
        {"the spacing starts at 1/6 inch", "\n" + image('L', {0x80}), {{0, 20}}},
        {"ESC 3 n spaces lines n/216 inch", "\x1b\x33\x09\n" + image('L', {0x80}), {{0, 5}}},
        {"ESC 2 goes back to 1/6 inch", bands24 + "\x1b\x32\n" + image('L', {0x80}), {{0, 20}}},
        {"an image cut short prints what came", std::string("\x1bL\x10\x00\x80", 5), {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<EscpPage> pages = decode(c.stream);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].width, 1020);    // 8.5 inches at 120 dots an inch
        EXPECT_EQ(pages[0].height, 1320);   // 11 inches
        EXPECT_EQ(inked(pages[0]), c.expected);
    }
}

TEST(EscpDecoder, CharactersArePicaCellsDrawnWithTheGlyphsGiven) {
    Glyphs g;
    // The glyph's eight columns spread over the cell's twelve pixels; its
    // rows lie on the pins.
    const std::set<Pixel> a_at_origin = {{0, 0}, {10, 11}, {11, 11}, {10, 12}, {11, 12}};
    auto shifted = [&](int dx, int dy) {
        std::set<Pixel> out;
        for (auto [x, y] : a_at_origin) out.insert({x + dx, y + dy});
        return out;
    };
    struct Case {
        const char* what;
        std::string stream;
        std::set<Pixel> expected;
    } cases[] = {
        {"one character", "A", a_at_origin},
        {"the next cell is 1/10 inch on", " A", shifted(12, 0)},
        {"a tab goes to the next eighth cell", "\tA", shifted(96, 0)},
        {"a line feed starts the next line at the left", "A\nA",
         [&] {
             std::set<Pixel> both = a_at_origin;
             for (auto [x, y] : std::set<Pixel>{{0, 20}, {10, 31}, {11, 31}, {10, 32}, {11, 32}}) both.insert({x, y});
             return both;
         }()},
        {"the upper half prints upright", "\xc1", a_at_origin},
        {"control codes print nothing and take no room", "\x07\x01" "A", a_at_origin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<EscpPage> pages = decode(c.stream, g.table);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(inked(pages[0]), c.expected);
    }
}

std::string bands_of_one_dot(int n) {
    std::string s = "\x1b\x33\x18";
    for (int i = 0; i < n; ++i) s += image('L', {0x80}) + "\n";
    return s;
}

TEST(EscpDecoder, FormFeedsAndTheFormsLengthMakeThePages) {
    const std::string dot = image('L', {0x80});
    struct Case {
        const char* what;
        std::string stream;
        size_t pages;
        std::vector<std::pair<size_t, Pixel>> ink;   // page index and a pixel inked there
    } cases[] = {
        {"a form feed starts a page at its top", dot + "\f" + dot + "\f", 2, {{0, {0, 0}}, {1, {0, 0}}}},
        {"a form feed on fresh paper ejects a blank sheet", "\f", 1, {}},
        {"what is left at the end comes out", "\n" + dot, 1, {{0, {0, 20}}}},
        {"line feeds alone after the last page make no page", dot + "\f\n\n\n", 1, {{0, {0, 0}}}},
        {"a second form feed after a report gives an empty page", "error\f\f", 2, {}},
        // 99 bands of 24/216 inch fill the 11-inch sheet exactly: the paper
        // then stands at the next sheet's top, and the form feed moves nothing.
        {"a chart exactly one sheet long", bands_of_one_dot(99) + "\f", 1, {{0, {0, 1306}}}},
        {"a chart one and a half sheets long", bands_of_one_dot(149) + "\f", 2, {{1, {0, 0}}, {1, {0, 653}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<EscpPage> pages = decode(c.stream);
        ASSERT_EQ(pages.size(), c.pages);
        for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i].number, int(i + 1));
        for (auto [page, pixel] : c.ink) EXPECT_TRUE(ink_at(pages[page], pixel.first, pixel.second));
    }
}

TEST(EscpDecoder, BandAcrossThePerforationGoesOnBothSheets) {
    // Half a band (12/216 inch) first, then 98 bands: the next band's pins 0
    // to 3 print at the sheet's foot, pins 4 to 7 at the next one's head.
    std::string s = "\x1b\x33\x0c\n\x1b\x33\x18";
    for (int i = 0; i < 98; ++i) s += "\n";
    s += image('L', {0xFF});
    std::vector<EscpPage> pages = decode(s);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_FALSE(ink_at(pages[0], 0, 1312));
    EXPECT_TRUE(ink_at(pages[0], 0, 1313));
    EXPECT_TRUE(ink_at(pages[0], 0, 1319));
    EXPECT_TRUE(ink_at(pages[1], 0, 0));
    EXPECT_TRUE(ink_at(pages[1], 0, 5));
    EXPECT_FALSE(ink_at(pages[1], 0, 6));
}

// On the pins' own grid (the PDF pages) each 1/72-inch dot row is one row of
// the page, 72 an inch down, the columns as on the square grid; a paper
// moved by 1/216 inches that are not a whole dot row puts the pins on the
// nearest row.
TEST(EscpDecoder, OnThePinsGridEachDotRowIsOneRow) {
    Glyphs g;
    const std::string bands24 = "\x1b\x33\x18";
    const std::string dot = image('L', {0x80});
    struct Case {
        const char* what;
        std::string stream;
        std::set<Pixel> expected;
    } cases[] = {
        {"top and bottom pins, two bands down", bands24 + "\n\n" + image('L', {0x00, 0x80, 0x01}),
         {{1, 16}, {2, 23}}},
        {"all eight pins, one row each", image('L', {0xFF}),
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}}},
        {"single density columns are two pixels wide", image('K', {0x80, 0x40}), {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"a text line of 1/6 inch is twelve rows", "\n" + dot, {{0, 12}}},
        {"a character's rows lie on the pins", "A", {{0, 0}, {10, 7}, {11, 7}}},
        {"1/216 inch stays on the row", "\x1b\x33\x01\n" + dot, {{0, 0}}},
        {"2/216 inch goes to the next row", "\x1b\x33\x02\n" + dot, {{0, 1}}},
        {"4/216 inch is nearest the next row", "\x1b\x33\x04\n" + dot, {{0, 1}}},
        {"two moves of 1/216 inch", "\x1b\x33\x01\n\n" + dot, {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<EscpPage> pages = decode(c.stream, g.table, EscpPaper{}, escp_pin_rows_per_inch);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].rows_per_inch, 72);
        EXPECT_EQ(pages[0].width, 1020);   // 8.5 inches at 120 dots an inch
        EXPECT_EQ(pages[0].height, 792);   // 11 inches at 72 rows an inch
        EXPECT_EQ(inked(pages[0]), c.expected);
    }
    std::vector<EscpPage> square = decode(dot, nullptr);
    ASSERT_EQ(square.size(), 1u);
    EXPECT_EQ(square[0].rows_per_inch, 120);
    std::vector<EscpPage> short_form = decode(dot, nullptr, EscpPaper{8.5, 5}, escp_pin_rows_per_inch);
    ASSERT_EQ(short_form.size(), 1u);
    EXPECT_EQ(short_form[0].height, 360);
}

// Half a band down, then 98 bands: the band's pins 0 to 3 print on the
// last four rows of the sheet, pins 4 to 7 on the first four of the next.
TEST(EscpDecoder, OnThePinsGridABandAcrossThePerforationSplitsByPins) {
    std::string s = "\x1b\x33\x0c\n\x1b\x33\x18";
    for (int i = 0; i < 98; ++i) s += "\n";
    s += image('L', {0xFF});
    std::vector<EscpPage> pages = decode(s, nullptr, EscpPaper{}, escp_pin_rows_per_inch);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(inked(pages[0]), (std::set<Pixel>{{0, 788}, {0, 789}, {0, 790}, {0, 791}}));
    EXPECT_EQ(inked(pages[1]), (std::set<Pixel>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
}

TEST(EscpDecoder, PageIsAsWideAsTheCarriageWhenInkGoesBeyondTheSheet) {
    std::vector<uint8_t> columns(1100, 0);
    columns.back() = 0x80;
    std::vector<EscpPage> wide = decode(image('L', columns) + "\f" + image('L', {0x80}));
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].width, 1632);   // 13.6 inches
    EXPECT_EQ(inked(wide[0]), (std::set<Pixel>{{1099, 0}}));
    EXPECT_EQ(wide[1].width, 1020);
}

// On a form of 1081/216 inch the last dot row, at 1080/216, ends before a
// pixel row begins: the dot is printed all the same, so the sheet comes out
// and, far enough right, as wide as the carriage.
TEST(EscpDecoder, DotBelowTheLastPixelRowStillCountsAsPrinted) {
    std::vector<uint8_t> columns(1100, 0);
    columns.back() = 0x80;
    std::string stream = "\x1b\x33\xd8\n\n\n\n\n" + image('L', columns);
    std::vector<EscpPage> pages;
    escp_decode(bytes(stream), nullptr, EscpPaper{8.5, 1081.0 / 216}, [&](const EscpPage& p) {
        pages.push_back(p);
        return true;
    });
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].height, 600);
    EXPECT_EQ(pages[0].width, 1632);
    EXPECT_TRUE(inked(pages[0]).empty());
}

TEST(EscpDecoder, StreamsEndingInsideACommandEndCleanly) {
    for (std::string tail : {std::string("\x1b"), std::string("\x1b\x33"), std::string("\x1bL"),
                             std::string("\x1bL\x05")}) {
        std::vector<EscpPage> pages = decode(image('L', {0x80}) + tail);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(inked(pages[0]), (std::set<Pixel>{{0, 0}}));
    }
    EXPECT_TRUE(decode("").empty());
}

TEST(EscpDecoder, RunawayStreamStopsAtThePageLimitAndSaysSo) {
    std::vector<uint8_t> feeds(10004, escp::form_feed);
    int handed = 0;
    EXPECT_EQ(escp_decode(feeds, nullptr, [&](const EscpPage&) { return ++handed, true; }), -1);
    EXPECT_EQ(handed, 9999);
}

// The stream reaches the printer in pieces of any size, commands cut
// anywhere: the pages are the same as from the whole stream at once, and
// each is handed over when its form feed arrives, not at the end.
TEST(EscpDecoder, PiecesGiveTheSamePagesEachAsItsFormFeedArrives) {
    Glyphs glyphs;
    std::string page1 = "\x1b@\x1b\x33\x18" + image('L', {0x80, 0x41, 0x1A}) + "\nA\tA\r\n" + image('K', {0xFF}) + "\f";
    std::string page2 = bands_of_one_dot(120) + "\x1b\x32" + "AA\b" + image('L', std::vector<uint8_t>(300, 0x18));
    std::string stream = page1 + page2;
    std::vector<EscpPage> whole = decode(stream, glyphs.table);
    ASSERT_EQ(whole.size(), 3u);   // the second part runs past its sheet's end
    for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(301), size_t(1) << 20}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        std::vector<EscpPage> got;
        size_t handed_at_form_feed = 0;
        EscpPrinter printer;
        escp_start(printer, glyphs.table, EscpPaper{}, [&](const EscpPage& p) {
            got.push_back(p);
            return true;
        });
        for (const std::string* part : {&page1, &page2}) {
            for (size_t at = 0; at < part->size(); at += piece)
                escp_feed(printer, reinterpret_cast<const uint8_t*>(part->data()) + at, std::min(piece, part->size() - at));
            if (part == &page1) handed_at_form_feed = got.size();
        }
        EXPECT_EQ(handed_at_form_feed, 1u) << "the first page is out once its form feed is in";
        EXPECT_EQ(escp_finish(printer), 3);
        ASSERT_EQ(got.size(), whole.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].number, whole[i].number);
            EXPECT_EQ(got[i].width, whole[i].width);
            EXPECT_TRUE(pixel_bytes(got[i]) == pixel_bytes(whole[i])) << "page " << i + 1;
        }
    }
}

// The printer's geometry drawn dot by dot: each pin of a column, each pixel
// of a glyph, on the sheet its paper position falls on, counted from the
// top of the first sheet. Pages are compared row byte for row byte.
struct DotModel {
    int rows_per_inch = escp_square_rows_per_inch;
    int form_units = escp_sheet_units;
    int form_rows = escp_sheet_height;
    int head_x = 0;
    long head_y = 0;   // 1/216 inch from the top of the first sheet
    int spacing = 36;
    struct Sheet {
        std::vector<uint8_t> rows = std::vector<uint8_t>(escp_sheet_stride * size_t(escp_sheet_height), 0);
        int right_edge = 0;
    };
    std::vector<Sheet> sheets = {};

    // The square grid's rows tile the dot rows; a row of the pins' grid is
    // the one nearest the paper's position.
    int pixel_row(long units) const {
        if (rows_per_inch == escp_pin_rows_per_inch)
            return int((units * rows_per_inch + escp_units_per_inch / 2) / escp_units_per_inch);
        return int(units * rows_per_inch / escp_units_per_inch);
    }

    void dot(int x0, int x1, long units) {
        x1 = std::min(x1, escp_carriage_width);
        if (x1 <= x0) return;
        size_t at = size_t(units / form_units);
        long within = units % form_units;
        if (sheets.size() <= at) sheets.resize(at + 1);
        Sheet& s = sheets[at];
        s.right_edge = std::max(s.right_edge, x1);
        for (int y = pixel_row(within); y < std::min(pixel_row(within + 3), form_rows); ++y)
            for (int x = x0; x < x1; ++x)
                s.rows[size_t(y) * escp_sheet_stride + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
    void columns(const std::vector<uint8_t>& bytes, int width) {
        for (uint8_t pins : bytes) {
            for (int p = 0; p < 8; ++p)
                if (pins & (0x80 >> p)) dot(head_x, head_x + width, head_y + 3 * p);
            head_x = std::min(head_x + width, escp_carriage_width);
        }
    }
    void character(const uint8_t* glyph) {
        if (head_x + 12 > escp_carriage_width) line_feed();
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (glyph[r] & (0x80 >> c)) dot(head_x + c * 12 / 8, head_x + (c + 1) * 12 / 8, head_y + 3 * r);
        head_x += 12;
    }
    void line_feed() {
        head_x = 0;
        head_y += spacing;
    }
};

// Random bit images of both densities and random text (some sheets text
// alone), on lines spaced at random, reaching across the carriage's edge and across the perforation,
// on the printer's own sheets and on forms of other lengths (one of them
// with a last pin row that falls short of a pixel row), 120 rows an inch
// down and on the pins' own grid: every page is the model's sheet, dot for
// dot, and as wide as the model's ink.
TEST(EscpDecoder, BitImagesAndTextLandDotForDotAsTheModelDrawsThem) {
    std::mt19937 random(20261226);
    auto below = [&](unsigned n) { return unsigned(random() % n); };
    Glyphs glyphs;
    for (uint8_t& row : glyphs.table) row = uint8_t(below(4) == 0 ? 0 : random());
    const double lengths[] = {0, 5, 1081.0 / 216, 2.3};
    for (int run = 0; run < 48; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        EscpPaper paper{8.5, lengths[run % 4]};
        DotModel model;
        // Each length on both grids.
        model.rows_per_inch = run / 4 % 2 ? escp_pin_rows_per_inch : escp_square_rows_per_inch;
        model.form_rows = model.pixel_row(model.form_units);
        if (paper.length_inches > 0) {
            model.form_units = int(paper.length_inches * escp_units_per_inch + 0.5);
            model.form_rows = model.pixel_row(model.form_units);
        }
        // Every third run prints text alone.
        const bool text_only = run % 3 == 1;
        std::string stream;
        for (int step = 0; step < 160; ++step) {
            unsigned what = below(6);
            if (text_only && what < 2) what = 2;
            switch (what) {
            case 0:
            case 1: {
                bool single = below(2) == 0;
                std::vector<uint8_t> columns(below(8) == 0 ? 1500 + below(300) : below(120));
                unsigned kind = below(4);
                for (uint8_t& c : columns)
                    c = kind == 0 ? uint8_t(0xFF) : kind == 1 ? uint8_t(below(9) == 0 ? 1u << below(8) : 0) : uint8_t(random());
                stream += image(single ? 'K' : 'L', columns);
                model.columns(columns, single ? 2 : 1);
                break;
            }
            case 2: {
                int n = int(below(30));
                for (int i = 0; i < n; ++i) {
                    char ch = char(33 + below(90));
                    stream += ch;
                    model.character(glyphs.table + size_t(uint8_t(ch)) * 8);
                }
                break;
            }
            case 3:
                model.spacing = int(1 + (below(3) == 0 ? below(255) : below(40)));
                stream += std::string("\x1b\x33") + char(model.spacing);
                break;
            case 4:
                stream += "\n";
                model.line_feed();
                break;
            default:
                stream += "\r";
                model.head_x = 0;
            }
        }
        std::vector<EscpPage> pages = decode(stream, glyphs.table, paper, model.rows_per_inch);
        ASSERT_FALSE(pages.empty());
        for (const EscpPage& page : pages) {
            SCOPED_TRACE("page " + std::to_string(page.number));
            size_t at = size_t(page.number - 1);
            DotModel::Sheet blank;
            const DotModel::Sheet& want = at < model.sheets.size() ? model.sheets[at] : blank;
            EXPECT_EQ(page.height, model.form_rows);
            EXPECT_EQ(page.width, want.right_edge > escp_sheet_width ? escp_carriage_width : escp_sheet_width);
            ASSERT_GE(page.bits.size(), page.stride * size_t(page.height));
            ASSERT_EQ(page.stride, escp_sheet_stride);
            for (int y = 0; y < page.height; ++y) {
                const uint8_t* got = page.bits.data() + size_t(y) * page.stride;
                const uint8_t* expected = want.rows.data() + size_t(y) * escp_sheet_stride;
                ASSERT_TRUE(std::equal(got, got + escp_sheet_stride, expected)) << "row " << y;
            }
        }
        // Every sheet the model inked came out.
        for (size_t i = 0; i < model.sheets.size(); ++i) {
            if (model.sheets[i].right_edge == 0) continue;
            EXPECT_LT(i, pages.size()) << "sheet " << i + 1;
        }
    }
}

// The virtual printer behind the printer port writes each page picture when
// the page leaves it, so that it can be looked at while the program runs.
TEST(EscpPageFiles, ThePrinterPortWritesEachPageWhenItLeavesThePrinter) {
    std::string dir = make_temp_dir();
    reset(printer);
    settings.printer = dir + "/run.png";
    printer_open();
    ASSERT_TRUE(printer_ready());
    printer_load_paper(8.5, 5);   // as a print loads the paper of its options
    std::string first = image('L', {0x80}) + "\n";
    printer_write(first.data(), first.size());
    EXPECT_FALSE(file_exists(dir + "/run-1.png")) << "the page is still in the printer";
    printer_write("\f", 1);
    EXPECT_TRUE(file_exists(dir + "/run-1.png"));
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(read_png_bitmap(dir + "/run-1.png", w, h, px));
    EXPECT_EQ(h, 600) << "the form is as long as the paper loaded: 5 inches";
    std::string second = image('K', {0x01});
    printer_write(second.data(), second.size());
    EXPECT_FALSE(file_exists(dir + "/run-2.png"));
    printer_close();
    EXPECT_TRUE(file_exists(dir + "/run-2.png"));
    EXPECT_FALSE(file_exists(dir + "/run-3.png"));
    reset(settings);
}

TEST(EscpPageFiles, EveryPageIsWrittenAsPrefixDashNumberPng) {
    std::string dir = make_temp_dir();
    std::string stream = image('L', {0x80}) + "\f" + "\n" + image('K', {0x80});
    int pages = 0;
    std::string failure;
    std::unique_ptr<PageSink> sink = make_png_page_sink(dir + "/page");
    ASSERT_TRUE(escp_print_stream(bytes(stream), nullptr, EscpPaper{}, *sink, pages, failure)) << failure;
    EXPECT_EQ(pages, 2);
    std::vector<EscpPage> decoded = decode(stream);
    ASSERT_EQ(decoded.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_TRUE(read_png_bitmap(dir + "/page-" + std::to_string(i + 1) + ".png", w, h, px));
        EXPECT_EQ(w, decoded[size_t(i)].width);
        EXPECT_EQ(h, decoded[size_t(i)].height);
        EXPECT_TRUE(px == pixel_bytes(decoded[size_t(i)])) << "page " << i + 1;
    }
    EXPECT_FALSE(file_exists(dir + "/page-3.png"));
}

TEST(EscpPageFiles, PageThatCannotBeWrittenIsReportedAndStopsTheRest) {
    std::string dir = make_temp_dir();
    int pages = 0;
    std::string failure;
    std::unique_ptr<PageSink> sink = make_png_page_sink(dir + "/missing/page");
    EXPECT_FALSE(escp_print_stream(bytes("\f\f"), nullptr, EscpPaper{}, *sink, pages, failure));
    EXPECT_EQ(pages, 0);
    EXPECT_NE(failure.find(dir + "/missing/page-1.png"), std::string::npos) << failure;
}

}  // namespace

namespace {

// A field of pdfinfo's report, its value without the padding before it.
std::string pdfinfo_field(const std::string& report, const std::string& field) {
    size_t at = report.find("\n" + field + ":");
    if (at == std::string::npos) at = report.rfind(field + ":", 0) == 0 ? 0 : std::string::npos;
    else ++at;
    if (at == std::string::npos) return "<none>";
    size_t value = report.find_first_not_of(' ', at + field.size() + 1);
    return report.substr(value, report.find('\n', value) - value);
}

// A printer name selects the page sink by its extension in any case, so a
// name like a PDF's never takes the printer's raw bytes.
TEST(EscpPageFiles, APageSinkIsChosenByTheExtensionInAnyCase) {
    struct Case {
        const char* name;
        bool pages;
    };
    const Case cases[] = {{"x.pdf", true},  {"x.PDF", true},  {"x.Pdf", true}, {"x.png", true},
                          {"x.PNG", true},  {"x.prn", false}, {"pdf", false},  {"x.pdfx", false}};
    for (const Case& c : cases) EXPECT_EQ(names_page_sink(c.name), c.pages) << c.name;
}

// A stream past the page limit into the PDF printer: the PDF holds the
// 9,999 pages, and the run fails saying the rest was not printed.
TEST(EscpPageFiles, ThePdfPrinterPastThePageLimitKeepsTheLimitsPages) {
    if (!file_exists("/usr/bin/pdfinfo")) GTEST_SKIP() << "no pdfinfo (poppler-utils) here";
    std::string dir = make_temp_dir();
    reset(printer);
    settings.printer = dir + "/many.PDF";
    printer_open();
    ASSERT_TRUE(printer_ready()) << printer.cannot_print;
    printer_load_paper(1, 1);   // small blank pages, quick to draw
    const std::string feeds(size_t(escp_most_pages) + 1, '\f');
    printer_write(feeds.data(), feeds.size());
    EXPECT_EQ(printer_close(), PrinterTrouble::write_failed) << "the run must fail";
    reset(settings);
    ASSERT_TRUE(file_exists(dir + "/many.PDF"));
    RunResult info = run_program(dir, "/usr/bin/pdfinfo", {"many.PDF"});
    EXPECT_EQ(pdfinfo_field(info.out, "Pages"), "9999") << info.out;
    EXPECT_EQ(pdfinfo_field(info.out, "Title"), "many.PDF") << "the title is the file's name, not where it lies";
    EXPECT_EQ(escp_runaway_failure(), "more than 9999 pages; the pages past page 9999 were not printed");
}

}  // namespace
