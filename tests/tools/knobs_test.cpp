// The chart's knobs: lengths, line widths and styles as the command line
// gives them, and what export and render make of them: the size asked for,
// the options file untouched, and every value they cannot take refused in
// one line with status 2, leaving the old picture whole.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "support/support.h"
#include "tools/knobs.h"

namespace {

// The value and the verdict are tested together: a number with an optional fraction, then straight
// away one of cm, mm, in or pt in small letters.
TEST(ChartKnobs, LengthsAreReadWithTheirUnits) {
    struct Case {
        const char* text;
        bool good;
        double inches;
    };
    // 72pt must come to exactly 1 inch, and 16cm and 160mm to the same 6.299. The refused texts
    // each break one rule: no unit, no number, a blank or a sign, zero, an exponent, capitals, a
    // second point, a word strtod would read as a number, a size out of all reason, letters after
    // the unit, nothing at all.
    const Case cases[] = {
        {"16cm", true, 16 / 2.54},  {"160mm", true, 16 / 2.54}, {"6.3in", true, 6.3}, {"72pt", true, 1.0},
        {"0.5in", true, 0.5},       {".5in", true, 0.5},        {"16", false, 0},     {"cm", false, 0},
        {"16 cm", false, 0},        {"-3cm", false, 0},         {"0cm", false, 0},    {"1e2mm", false, 0},
        {"16CM", false, 0},         {"1.2.3in", false, 0},      {"nancm", false, 0},  {"99999in", false, 0},
        {"16cmx", false, 0},        {"", false, 0},
    };
    for (const Case& c : cases) {
        // No good case expects -1, so a parser that says yes without storing a length fails the
        // check below.
        double inches = -1;
        EXPECT_EQ(parse_length(c.text, inches), c.good) << c.text;
        // What a refused text leaves in the variable is not tested, so callers must go by the
        // returned bool.
        if (c.good) {
            EXPECT_NEAR(inches, c.inches, 1e-9) << c.text;
        }
    }
}

// A bare number counts dots and must be whole; one with a unit is a length, turned into dots at
// the given density and rounded before the range of 1 to 16 is applied.
TEST(ChartKnobs, LineWidthsAreDotsOrLengthsThatComeToOneToSixteenDots) {
    struct Case {
        const char* text;
        int dots_across_inch;
        bool good;
        int16_t dots;
    };
    // 3pt is 3/72 inch: 5 dots at 120 to the inch, 3 dots at 72. 1mm at 120 is 4.72 dots and
    // becomes 5, while 0.1pt is 0.17, rounds to 0 and is refused, as is 1in with its 120 dots.
    const Case cases[] = {
        {"1", 120, true, 1},     {"16", 120, true, 16},   {"0", 120, false, 0},   {"17", 120, false, 0},
        {"2.5", 120, false, 0},  {"0.6pt", 120, true, 1}, {"3pt", 120, true, 5},  {"3pt", 72, true, 3},
        {"1mm", 120, true, 5},   {"0.1pt", 120, false, 0}, {"1in", 120, false, 0}, {"thin", 120, false, 0},
    };
    for (const Case& c : cases) {
        int16_t dots = 0;
        EXPECT_EQ(parse_line_width(c.text, c.dots_across_inch, dots), c.good) << c.text;
        if (c.good) {
            EXPECT_EQ(dots, c.dots) << c.text;
        }
    }
}

TEST(ChartKnobs, PageSizesAreNamedOrMeasured) {
    struct Case {
        const char* text;
        bool good;
        double width, height;   // inches
    };
    // A single unit at the end serves both numbers, as in 210x297mm, or each number carries its
    // own. With no unit, with a side left out or with a third number the text is refused, and the
    // names are taken in small letters only.
    const Case cases[] = {
        {"a4", true, 210 / 25.4, 297 / 25.4}, {"letter", true, 8.5, 11},   {"21cmx29.7cm", true, 21 / 2.54, 29.7 / 2.54},
        {"210x297mm", true, 210 / 25.4, 297 / 25.4}, {"6inx9in", true, 6, 9}, {"A4", false, 0, 0},
        {"210x297", false, 0, 0},             {"x297mm", false, 0, 0},     {"21cmx", false, 0, 0},
        {"1x2x3mm", false, 0, 0},
    };
    for (const Case& c : cases) {
        PageSize page;
        EXPECT_EQ(parse_page_size(c.text, page), c.good) << c.text;
        if (c.good) {
            EXPECT_NEAR(page.width, c.width, 1e-9) << c.text;
            EXPECT_NEAR(page.height, c.height, 1e-9) << c.text;
        }
    }
}

TEST(ChartKnobs, StylesAreNamed) {
    // Starts as the other style, so that the first call has to change it to pass; the second call
    // then has to change it back.
    ChartStyle style = ChartStyle::document;
    EXPECT_TRUE(parse_style("print", style));
    EXPECT_EQ(style, ChartStyle::print);
    EXPECT_TRUE(parse_style("document", style));
    EXPECT_EQ(style, ChartStyle::document);
    // Names must match whole: neither capitals, a shortened name, an empty text nor a trailing
    // blank will do.
    for (const char* bad : {"Print", "doc", "", "print "}) EXPECT_FALSE(parse_style(bad, style)) << bad;
}

const char* const design = R"(title "Knobs"
"open the file"
call "read_header"
for "each record" do
  "check the record"
endfor
)";

// A fresh directory with two files, the design and an options file with a line width of 2, no
// margins and not sideways. Tests below rely on these values and on the number of files.
std::string chart_dir() {
    std::string dir = make_temp_dir();
    write_file(dir + "/design.qx", design);
    write_file(dir + "/qx.dfl", defaults_file({1016, 792, 0, 0, 629, 182, 2, 0, 0}));
    return dir;
}

// Sizes come back in points, 72 to the inch. False means that the line was missing or did not hold
// both numbers, and then w and h are not to be used.
bool pdf_size(const std::string& dir, const std::string& pdf, double& w, double& h) {
    RunResult info = run_program(dir, "/usr/bin/pdfinfo", {pdf});
    size_t at = info.out.find("Page size:");
    return at != std::string::npos && std::sscanf(info.out.c_str() + at, "Page size: %lf x %lf", &w, &h) == 2;
}

TEST(ChartKnobs, ExportDrawsTheSizeAskedForAndLeavesTheOptionsAsTheyWere) {
    std::string dir = chart_dir();
    const std::string options_before = read_file(dir + "/qx.dfl");
    // 16cm is 755.9 dots across, so 756 dots or 453.6 points are drawn where 453.54 were asked
    // for; the tolerance below is one dot.
    RunResult r = run_qxtool(dir, {"export", "design.qx", "chart.pdf", "--width", "16cm", "--height", "3in"});
    ASSERT_EQ(r.status, 0) << r.err;
    double w = 0, h = 0;
    ASSERT_TRUE(pdf_size(dir, "chart.pdf", w, h));
    // To the nearest dot: 1/120 inch across, 1/72 down.
    EXPECT_NEAR(w, 16 / 2.54 * 72, 72.0 / 120);
    EXPECT_NEAR(h, 3 * 72, 1.0);
    // The knobs hold for the one run: the options file is compared byte for byte.
    EXPECT_EQ(read_file(dir + "/qx.dfl"), options_before);

    // Sideways, a dot is 1/72 inch across and 1/60 down; the size asked for stays the size.
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "side.pdf", "--sideways", "--width", "6in"}).status, 0);
    ASSERT_TRUE(pdf_size(dir, "side.pdf", w, h));
    // 6in is 432 dots of 1/72 inch here; reckoned at the normal 120 dots it would come out as 720
    // and fail.
    EXPECT_NEAR(w, 6 * 72, 1.0);
}

// Another face for the texts: named in the SVG, its letters in the PDF.
TEST(ChartKnobs, AFontFamilyIsTakenForTheTexts) {
    std::string dir = chart_dir();
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "chart.svg", "--font", "DejaVu Serif"}).status, 0);
    // The family stands in single quotes inside the attribute, with monospace to fall back on
    // where the face is not installed.
    EXPECT_NE(read_file(dir + "/chart.svg").find("font-family=\"'DejaVu Serif', monospace\""), std::string::npos);
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "serif.pdf", "--font", "DejaVu Serif"}).status, 0);
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "mono.pdf"}).status, 0);
    // Equal designs and options give equal PDF bytes, so a difference here comes from the font.
    EXPECT_NE(read_file(dir + "/serif.pdf"), read_file(dir + "/mono.pdf"));
    RunResult text = run_program(dir, "/usr/bin/pdftotext", {"-raw", "serif.pdf", "-"});
    EXPECT_NE(text.out.find("check the record"), std::string::npos) << text.out;
}

TEST(ChartKnobs, RenderTakesTheKnobsToo) {
    std::string dir = chart_dir();
    ASSERT_EQ(run_qxtool(dir, {"render", "design.qx", "plain.png"}).status, 0);
    RunResult r = run_qxtool(dir, {"render", "design.qx", "wide.png", "--width", "8in", "--line-width", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    Bitmap plain, wide;
    ASSERT_TRUE(read_bitmap(dir + "/plain.png", plain));
    ASSERT_TRUE(read_bitmap(dir + "/wide.png", wide));
    // The width covers the whole picture, frame lines included: 960 dots, not 960 plus the line.
    EXPECT_EQ(wide.width, 8 * 120);
    // The frame's left side is five dots thick.
    int thick = 0;
    while (thick < wide.width && wide.pixel(thick, wide.height / 2)) ++thick;
    // The count starts at the picture's left edge, so it needs the zero left margin of the options
    // file. A result of 2 would mean that the file's line width had won over the command line's.
    EXPECT_EQ(thick, 5);
    EXPECT_GT(wide.dark_count(), plain.dark_count());
}

TEST(ChartKnobs, AValueThatCannotBeTakenIsOneLineStatusTwoAndNoOutput) {
    struct Case {
        std::vector<std::string> args;
        const char* named;   // the value the line must name
    };
    // Each command has its output name third, which the loop relies on. Some values are well
    // formed and fail only later: 1mm is a proper length but too narrow for a chart. The limit on
    // --dpi lies just below 1201, as 1200 is used by the tall picture test of the export tests.
    const Case cases[] = {
        {{"export", "design.qx", "chart.pdf", "--width", "16"}, "--width 16:"},
        {{"export", "design.qx", "chart.pdf", "--height", "tall"}, "--height tall:"},
        {{"export", "design.qx", "chart.pdf", "--width", "1mm"}, "--width 1mm is too narrow"},
        {{"export", "design.qx", "chart.pdf", "--line-width", "40"}, "--line-width 40:"},
        {{"export", "design.qx", "chart.pdf", "--style", "fancy"}, "--style fancy: takes print or document"},
        {{"export", "design.qx", "chart.pdf", "--font", "No Such Family Anywhere"}, "--font No Such Family Anywhere"},
        {{"export", "design.qx", "chart.png", "--dpi", "0"}, "--dpi 0:"},
        {{"export", "design.qx", "chart.png", "--dpi", "1201"}, "--dpi 1201:"},
        {{"render", "design.qx", "chart.png", "--width", "2furlongs"}, "--width 2furlongs:"},
        {{"export", "design.qx", "chart.pdf", "--pages", "b5"}, "--pages b5: takes a4, letter"},
        {{"export", "design.qx", "chart.pdf", "--pages", "10cmx"}, "--pages 10cmx:"},
        {{"export", "design.qx", "chart.pdf", "--pages", "a4", "--margin", "12cm"}, "--margin 12cm: the margins leave"},
        {{"export", "design.qx", "chart.svg", "--pages", "a4"}, "--pages is for .pdf only"},
        {{"render", "design.qx", "chart.png", "--height", "1pt"}, "--height 1pt is too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        std::string dir = chart_dir();
        const std::string out = dir + "/" + c.args[2];
        // An earlier picture is put where the output would go, so that a run which opens or
        // empties its output before checking the knobs is caught.
        ASSERT_TRUE(write_file(out, "the old picture"));
        RunResult r = run_qxtool(dir, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        // Exactly one line end: a usage text after the message would fail here.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(read_file(out), "the old picture");
        // Three are the design, the options file and the old picture; a temporary file left behind
        // would make four.
        EXPECT_EQ(directory_entries(dir).size(), 3u) << "something was left beside the picture";
    }
}

}  // namespace
