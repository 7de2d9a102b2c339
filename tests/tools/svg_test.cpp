// The SVG as a reader's browser or librsvg draws it, against the PDF as
// poppler draws it: the same ink, text and frames alike; the marks over
// capitals inked whole in the PDF, the SVG and the PNG; the SVG's texts
// read back as XML, in the design's order, with the chart's title.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "support/support.h"

namespace {

constexpr const char* accent_title = "\xc3\x9c" "bergabe an \xc3\x96" "lfirma; \xc3\x84" "nderung \xc3\x89" "_x";

// Every construct, with a title whose capitals carry marks.
std::string every_construct() {
    return std::string("title \"") + accent_title + R"("
"a plain statement"
call "a_call"
goto "a_goto"
block "a block"
  "inside the block"
endblock "block done"
if "a condition" then
  "yes side"
else
  "no side"
endif
case "a choice" of
  "one" :
    "first arm"
  "two" :
    call "second_arm"
  "three" :
    goto "third_arm"
endcase
for "i = 1 to 10" do
  "body of for"
endfor
repeat
  "body of repeat"
until "done & dusted <ok>"
loop "for ever"
  "body of loop"
endloop "never"
)";
}

std::string chart_dir(int16_t line_width, int16_t sideways) {
    std::string dir = make_temp_dir();
    write_file(dir + "/design.qx", every_construct());
    write_file(dir + "/qx.dfl", defaults_file({1016, 792, 0, 0, 629, 182, line_width, sideways, 0}));
    return dir;
}

bool have(const char* program) {
    struct stat st;
    return stat(program, &st) == 0;
}

constexpr const char* rsvg = "/usr/bin/rsvg-convert";
constexpr const char* pdftoppm = "/usr/bin/pdftoppm";

bool rasterise_svg(const std::string& dir, const std::string& svg, int dpi, Bitmap& out) {
    std::string d = std::to_string(dpi);
    RunResult r = run_program(dir, rsvg, {"-d", d, "-p", d, "-o", dir + "/svg.png", svg});
    return r.status == 0 && read_bitmap(dir + "/svg.png", out);
}

bool rasterise_pdf(const std::string& dir, const std::string& pdf, int dpi, Bitmap& out) {
    RunResult r = run_program(dir, pdftoppm, {"-r", std::to_string(dpi), "-png", "-singlefile", pdf, dir + "/pdf"});
    return r.status == 0 && read_bitmap(dir + "/pdf.png", out);
}

// The pictures compared a block of pixels at a time, by the share of the
// block that is ink: two renderers smooth edges and repeat a pattern of
// fine dots each its own way, but a frame, a line or a letter one of them
// lost (or drew as a block of ink) changes a block's share by far more. The
// largest difference, and where it is, when it passes the allowance.
std::string ink_lost(const Bitmap& a, const Bitmap& b, double allowed) {
    if (std::abs(a.width - b.width) > 1 || std::abs(a.height - b.height) > 1)
        return "sizes differ: " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    constexpr int side = 24;
    const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
    double worst = 0;
    int worst_x = 0, worst_y = 0;
    for (int top = 0; top + side <= height; top += side)
        for (int left = 0; left + side <= width; left += side) {
            int in_a = 0, in_b = 0;
            for (int y = top; y < top + side; ++y)
                for (int x = left; x < left + side; ++x) {
                    in_a += a.pixel(x, y);
                    in_b += b.pixel(x, y);
                }
            double difference = std::abs(in_a - in_b) / double(side * side);
            if (difference > worst) {
                worst = difference;
                worst_x = left;
                worst_y = top;
            }
        }
    if (worst <= allowed) return "";
    return "the block at " + std::to_string(worst_x) + "," + std::to_string(worst_y) + " differs by " +
           std::to_string(int(worst * 100)) + "% of its pixels";
}

TEST(QxtoolSvg, RendersAsThePdfDoesFramesAndLettersAlike) {
    if (!have(rsvg) || !have(pdftoppm)) GTEST_SKIP() << "needs rsvg-convert and pdftoppm";
    struct Shape {
        int16_t line_width;
        int16_t sideways;
    };
    const std::vector<std::vector<std::string>> looks = {
        {"--style", "print"}, {"--style", "document"}, {"--style", "document", "--pixel-font"}};
    for (const std::vector<std::string>& look : looks)
    for (Shape s : {Shape{1, 0}, Shape{3, 0}, Shape{2, 1}}) {
        SCOPED_TRACE(look[1] + (look.size() > 2 ? " " + look[2] : "") + ", line width " +
                     std::to_string(s.line_width) + (s.sideways ? " sideways" : ""));
        std::string dir = chart_dir(s.line_width, s.sideways);
        for (const char* out : {"chart.svg", "chart.pdf"}) {
            std::vector<std::string> args = {"export", "design.qx", out};
            args.insert(args.end(), look.begin(), look.end());
            ASSERT_EQ(run_qxtool(dir, args).status, 0);
        }
        Bitmap svg, pdf;
        // A whole number of pixels to a dot both ways, so that neither
        // renderer has to smooth a pattern of single dots into grey.
        ASSERT_TRUE(rasterise_svg(dir, "chart.svg", 360, svg));
        ASSERT_TRUE(rasterise_pdf(dir, "chart.pdf", 360, pdf));
        EXPECT_GT(svg.dark_count(), svg.width * 4) << "the SVG drew next to nothing";
        EXPECT_EQ(ink_lost(svg, pdf, 0.18), "");
    }
}

// Where the title's first run of text lies, in chart dots: its first cell's
// left edge and its baseline.
bool title_cell(const std::string& dir, int& h, int& v) {
    std::istringstream in(run_qxtool(dir, {"tokens", "design.qx"}).out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "moveto") words >> h >> v;
        if (kind == "drawtext") return true;
    }
    return false;
}

// Down the columns of one letter's cell: ink, a clear row, then ink again,
// as a mark over a capital is drawn; a letter cut at its cell's top shows
// its body alone.
bool mark_over_letter(const Bitmap& b, int left, int right, int top, int bottom, std::string& seen) {
    std::vector<bool> row_ink;
    for (int y = std::max(top, 0); y < std::min(bottom, b.height); ++y) {
        bool ink = false;
        for (int x = left; x < right && x < b.width; ++x) ink = ink || b.pixel(x, y);
        row_ink.push_back(ink);
        seen += ink ? '#' : '.';
    }
    size_t k = 0;
    while (k < row_ink.size() && !row_ink[k]) ++k;
    if (k == row_ink.size()) return false;
    while (k < row_ink.size() && row_ink[k]) ++k;         // the mark
    size_t gap = k;
    while (k < row_ink.size() && !row_ink[k]) ++k;        // the clear rows under it
    return k > gap && k < row_ink.size();                 // then the letter's body
}

TEST(QxtoolSvg, MarksOverCapitalsAreInkedInEveryFormat) {
    if (!have(rsvg) || !have(pdftoppm)) GTEST_SKIP() << "needs rsvg-convert and pdftoppm";
    std::string dir = chart_dir(2, 0);
    int h = 0, v = 0;
    ASSERT_TRUE(title_cell(dir, h, v));
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "chart.svg"}).status, 0);
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "chart.pdf"}).status, 0);
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "chart.png", "--dpi", "600"}).status, 0);
    constexpr int dpi = 600;
    Bitmap svg, pdf, png;
    ASSERT_TRUE(rasterise_svg(dir, "chart.svg", dpi, svg));
    ASSERT_TRUE(rasterise_pdf(dir, "chart.pdf", dpi, pdf));
    ASSERT_TRUE(read_bitmap(dir + "/chart.png", png));
    struct Named {
        const char* name;
        const Bitmap& picture;
    };
    // The title's capitals with marks: their places in the title.
    const int capitals[] = {0, 12, 21, 30};
    for (const Named& n : {Named{"svg", svg}, Named{"pdf", pdf}, Named{"png", png}})
        for (int at : capitals) {
            int left = (h + 10 * at) * dpi / 120, right = (h + 10 * (at + 1)) * dpi / 120;
            // From a cell above the title's to its own bottom row.
            int top = (v - 7 - 8) * dpi / 72, bottom = (v + 1) * dpi / 72;
            std::string seen;
            EXPECT_TRUE(mark_over_letter(n.picture, left + 2, right - 2, top, bottom, seen))
                << n.name << ", letter " << at << ", rows from the top: " << seen;
        }
}

// The string an XPath expression gives, without the line end xmllint adds.
std::string xpath(const std::string& dir, const std::string& expression) {
    std::string out = run_program(dir, "/usr/bin/xmllint", {"--xpath", expression, "chart.svg"}).out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST(QxtoolSvg, TextsAreTextInTheDesignsOrderUnderTheChartsTitle) {
    std::string dir = chart_dir(2, 0);
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "chart.svg"}).status, 0);
    EXPECT_EQ(run_program(dir, "/usr/bin/xmllint", {"--noout", "chart.svg"}).status, 0);
    EXPECT_EQ(xpath(dir, "string(/*[local-name()='svg']/*[local-name()='title'])"), accent_title);
    // Every text element's letters, one element a line.
    std::string texts;
    for (int i = 1; i < 100; ++i) {
        std::string one = xpath(dir, "string((//*[local-name()='text'])[" + std::to_string(i) + "])");
        if (one.empty()) break;
        texts += one + "\n";
    }
    // The runs of text as the chart draws them, from its token file.
    std::istringstream tokens(run_qxtool(dir, {"tokens", "design.qx"}).out);
    std::vector<std::string> runs;
    for (std::string line; std::getline(tokens, line);)
        if (line.rfind("drawtext", 0) == 0 && line.find('"') != std::string::npos)
            runs.push_back(line.substr(line.find('"') + 1, line.size() - line.find('"') - 2));
    ASSERT_GT(runs.size(), 15u);
    size_t at = 0;
    for (const std::string& run : runs) {
        // The token dump shows the code page's bytes; the title's own letters are checked above.
        if (run.find("\\x") != std::string::npos) continue;
        size_t found = texts.find(run, at);
        EXPECT_NE(found, std::string::npos) << "\"" << run << "\" not found in order in\n" << texts;
        if (found != std::string::npos) at = found;
    }
    EXPECT_NE(texts.find("done & dusted <ok>"), std::string::npos) << texts;
}

// The document style: thin lines the same width across and down, no
// patterns, a call's box with a bar inside each side; the texts as before.
TEST(QxtoolSvg, TheDocumentStyleDrawsThinLinesAndNoPatterns) {
    if (!have(pdftoppm)) GTEST_SKIP() << "needs pdftoppm";
    std::string dir = chart_dir(2, 0);
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "chart.svg", "--style", "document"}).status, 0);
    std::string svg = read_file(dir + "/chart.svg");
    EXPECT_EQ(svg.find("<pattern"), std::string::npos);
    EXPECT_NE(svg.find("stroke-width=\"0.6\""), std::string::npos);
    EXPECT_NE(svg.find(">a_call</text>"), std::string::npos);

    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "print.pdf"}).status, 0);
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "document.pdf", "--style", "document"}).status, 0);
    Bitmap print, document;
    ASSERT_TRUE(rasterise_pdf(dir, "print.pdf", 360, print));
    ASSERT_TRUE(rasterise_pdf(dir, "document.pdf", 360, document));
    // The chart's left side, halfway down: two dots (6 pixels) printed,
    // 0.6 point (3 pixels) in a document.
    auto thickness = [](const Bitmap& b, int y) {
        int x = 0;
        while (x < b.width && !b.pixel(x, y)) ++x;
        int from = x;
        while (x < b.width && b.pixel(x, y)) ++x;
        return x - from;
    };
    EXPECT_EQ(thickness(print, print.height / 2), 6);
    EXPECT_NEAR(thickness(document, document.height / 2), 3, 1);
    // Far less ink: the hatched frames are gone.
    EXPECT_LT(document.dark_count() * 2, print.dark_count());
}

}  // namespace
