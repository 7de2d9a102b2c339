// Cutting charts into pages: an axis cut on boundaries, between texts, or
// at the page's end when nothing else is left; and whole charts cut so
// that every text lies whole on a page and the pages cover the chart.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include "export/drawing.h"
#include "export/pages.h"
#include "designs.h"
#include "export_fixture.h"

namespace {

using namespace export_test;

std::string spans_text(const std::vector<Span>& spans) {
    std::string s;
    for (const Span& p : spans) s += "[" + std::to_string(p.from) + "," + std::to_string(p.to) + ")";
    return s;
}

TEST(ChartPages, AnAxisIsCutOnBoundariesElseBetweenTextsElseAtTheEnd) {
    struct Case {
        const char* what;
        int32_t extent, room;
        std::vector<Span> lines, texts;
        const char* pieces;
    };
    const Case cases[] = {
        {"fits whole", 100, 100, {{40, 42}}, {}, "[0,100)"},
        {"the last boundary within the page; the line goes to both pages", 100, 60, {{20, 22}, {50, 52}, {70, 72}}, {},
         "[0,52)[50,100)"},
        {"a boundary through a text is passed over", 100, 60, {{20, 22}, {50, 52}}, {{45, 53}}, "[0,22)[20,53)[53,100)"},
        {"no boundary: between two texts", 100, 60, {}, {{10, 18}, {18, 26}, {50, 58}, {58, 66}}, "[0,58)[58,100)"},
        {"a text never split, even by a gap that falls inside another", 100, 60, {}, {{10, 18}, {40, 70}},
         "[0,40)[40,100)"},
        {"nothing to cut on: at the page's end", 100, 40, {}, {}, "[0,40)[40,80)[80,100)"},
        {"a boundary at the very start gives no empty page", 100, 60, {{0, 2}}, {}, "[0,60)[60,100)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spans_text(cut_axis(c.extent, c.room, c.lines, c.texts)), c.pieces) << c.what;
}

std::string long_design() {
    std::ostringstream d;
    d << "title \"A long chart\"\n";
    for (int i = 0; i < 40; ++i) {
        d << "\"step " << i << "\"\n";
        d << "if \"check " << i << "\" then\n  \"yes " << i << "\"\nelse\n  \"no " << i << "\"\nendif\n";
    }
    // One box of many lines, taller than a page.
    d << "\"";
    for (int i = 0; i < 120; ++i) d << "line" << i << " ";
    d << "\"\n";
    return d.str();
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether the span from..to reaches across either edge low or high.
bool crosses(int32_t from, int32_t to, int32_t low, int32_t high) {
    return from < low ? to > low : from < high && to > high;
}

TEST(ChartPages, EveryTextLiesWholeOnAPageAndThePagesCoverTheChart) {
    std::string dir = make_temp_dir();
    const std::string designs[] = {long_design(), file_text(std::string(TESSARY_SOURCE_DIR) + "/examples/ledger.qx"),
                                   bench::largest_design()};
    for (const std::string& design : designs) {
        start_with(2, 0);
        ASSERT_TRUE(build_design(dir, design));
        ChartDrawing d;
        trace_chart(d);
        platform_shutdown();
        // An A4 page's room within 2 cm margins, in dots: 17 x 25.7 cm.
        const int32_t across = int32_t(17 / 2.54 * 120), down = int32_t(25.2 / 2.54 * 72);
        std::vector<PagePart> parts = plan_pages(d, across, down);
        ASSERT_GT(parts.size(), 1u);
        for (const PagePart& p : parts) {
            EXPECT_LE(p.right - p.left, across);
            EXPECT_LE(p.bottom - p.top, down);
        }
        for (const TextRun& t : d.texts) {
            const int32_t left = t.h, right = t.h + int32_t(t.text.size()) * text_cell_width;
            const int32_t top = t.v - text_cell_ascent, bottom = top + text_cell_height;
            bool whole_somewhere = false;
            for (const PagePart& p : parts) {
                EXPECT_FALSE(crosses(top, bottom, p.top, p.bottom) && left < p.right && right > p.left)
                    << "\"" << t.text << "\" crosses a page's top or bottom";
                whole_somewhere = whole_somewhere || (top >= p.top && bottom <= p.bottom && left >= p.left &&
                                                      right <= p.right);
            }
            EXPECT_TRUE(whole_somewhere) << "\"" << t.text << "\" is on no page whole";
        }
        // The rows of pages follow each other without a gap.
        int32_t reached = 0;
        for (const PagePart& p : parts) {
            EXPECT_LE(p.top, reached);
            reached = std::max(reached, p.bottom);
        }
        EXPECT_EQ(reached, d.height);
        // Cutting on boundaries costs few pages: no more than a quarter
        // beyond what the chart's area would fill edge to edge.
        const size_t least = size_t((d.width + across - 1) / across) * size_t((d.height + down - 1) / down);
        EXPECT_GE(parts.size(), least);
        EXPECT_LE(parts.size(), least + least / 4 + 1);
    }
}

}  // namespace
