// qxtool export from outside: the PDF rasterised back by poppler against
// qxtool render, its text found by pdftotext, the SVG read as XML, the PNG's
// size and density, and every way the command can fail without leaving a
// file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include "support/support.h"

namespace {

// Nests a loop, a case and a goto inside a condition and ends with a repeat, so the chart has many
// kinds of symbol and line. The tests compare two outputs of the tool with each other, so the
// design can change without new expected pictures.
const char* const design = R"(title "Export check"
"open the file"
call "read_header"
if "header valid" then
  for "each record" do
    "check the record"
    case "kind" of
      "a" :
        "keep it"
      "b" :
        goto "skip_record"
      "other" :
        "count it"
    endcase
  endfor
else
  "report the bad header"
endif
repeat
  "close the file"
until "closed"
)";

// A chart in a directory of its own, with the options given.
std::string chart_dir(int16_t line_width, int16_t sideways) {
    // A fresh directory for each call keeps the outputs of one shape from being mistaken for those
    // of another.
    std::string dir = make_temp_dir();
    write_file(dir + "/design.qx", design);
    write_file(dir + "/qx.dfl", defaults_file({1016, 792, 0, 0, 629, 182, line_width, sideways, 0}));
    return dir;
}

// One record of qxtool tokens, as far as these tests need it.
struct TracedText {
    // The point where the text starts, in dots: h is the left edge of the first character cell and
    // v its bottom row.
    int h, v;
    int count;
    std::string text;
};
// What the comparison needs to know about where the chart may differ: the text cells and the boxes
// around sloped lines.
struct Traced {
    std::vector<TracedText> texts;
    std::vector<std::array<int, 4>> sloped;   // left, top, right, bottom, with room for the widest pen
};

// Follows the pen through the dump: moveto sets the position, while lineto and drawtext start from
// it and move it on. Lines of other kinds are passed over.
Traced trace_tokens(const std::string& dump) {
    Traced t;
    std::istringstream in(dump);
    std::string line;
    int h = 0, v = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "moveto") {
            words >> h >> v;
        } else if (kind == "lineto") {
            int nh = 0, nv = 0;
            words >> nh >> nv;
            // Only a line that changes in both directions is sloped; horizontal and vertical ones
            // get no box and must match exactly. The box reaches 17 dots right and down for a pen
            // up to 16 wide: a line from 10,10 to 30,20 gives 9,9 to 47,37.
            if (nh != h && nv != v)
                t.sloped.push_back({std::min(h, nh) - 1, std::min(v, nv) - 1, std::max(h, nh) + 17, std::max(v, nv) + 17});
            h = nh;
            v = nv;
        } else if (kind == "drawtext") {
            int start = 0, count = 0;
            words >> start >> count;
            size_t q = line.find('"');
            // Takes what lies between the first quote and the last character, which is the closing
            // quote, so quotes within the text survive. For drawtext 0 3 "abc" the quote is at 13
            // and the size is 18, leaving 18 - 13 - 2 = 3 characters.
            std::string text = q == std::string::npos ? "" : line.substr(q + 1, line.size() - q - 2);
            t.texts.push_back({h, v, count, text});
            // Each character is 10 dots wide, so a second drawtext with no moveto between them
            // starts where the first one ended.
            h += 10 * count;
        }
    }
    return t;
}

bool in_text_cell(const Traced& t, int x, int y) {
    return std::any_of(t.texts.begin(), t.texts.end(), [&](const TracedText& r) {
        // A cell is 10 dots wide and 8 high, from v - 7 down to v inclusive; the right edge is
        // exclusive so that adjoining runs do not overlap.
        return x >= r.h && x < r.h + 10 * r.count && y >= r.v - 7 && y <= r.v;
    });
}

bool near_sloped(const Traced& t, int x, int y) {
    return std::any_of(t.sloped.begin(), t.sloped.end(),
                       [&](const std::array<int, 4>& b) { return x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3]; });
}

// Looks at the eight neighbours but not at the dot itself, and skips those outside the picture, so
// it may be called for dots on the edge.
bool ink_beside(const Bitmap& b, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if ((dx || dy) && nx >= 0 && ny >= 0 && nx < b.width && ny < b.height && b.pixel(nx, ny)) return true;
        }
    return false;
}

// Every dot the same, but a sloped line's dots may lie one dot off, and
// text cells are passed over when asked.
std::string differences(const Bitmap& want, const Bitmap& got, const Traced& t, bool skip_text) {
    // Must come first, since the loops below use the size of want to read dots from got.
    if (want.width != got.width || want.height != got.height)
        return "sizes differ: " + std::to_string(want.width) + "x" + std::to_string(want.height) + " and " +
               std::to_string(got.width) + "x" + std::to_string(got.height);
    int count = 0;
    std::string first;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            bool w = want.pixel(x, y), g = got.pixel(x, y);
            if (w == g || (skip_text && in_text_cell(t, x, y))) continue;
            // Looks in the picture that lacks the dot: one missing from got is excused if got has
            // ink next to it, and an extra one if want has. Ink with no counterpart nearby still
            // counts, even inside the box of a sloped line.
            if (near_sloped(t, x, y) && ink_beside(w ? got : want, x, y)) continue;
            // The count goes on, but only the first five positions are listed, to keep the failure
            // message short.
            if (count++ < 5) first += " " + std::to_string(x) + "," + std::to_string(y) + (w ? " missing" : " extra");
        }
    // An empty string means the pictures agree, so callers compare with "" and a failure prints
    // the details.
    return count ? std::to_string(count) + " dots differ:" + first : "";
}

// The one page of a PDF at one pixel per dot, unsmoothed, dark where more than half is ink.
bool rasterise(const std::string& dir, const std::string& pdf, int across_dpi, int down_dpi, Bitmap& out) {
    // Without -antialias none the edges would come out grey, and one dot could no longer be
    // compared with one pixel. With -singlefile the output is raster.png, with no page number in
    // its name.
    RunResult r = run_program(dir, "/usr/bin/pdftocairo",
                              {"-png", "-gray", "-singlefile", "-antialias", "none", "-rx", std::to_string(across_dpi),
                               "-ry", std::to_string(down_dpi), pdf, dir + "/raster"});
    return r.status == 0 && read_bitmap(dir + "/raster.png", out);
}

struct Shape {
    int16_t line_width;
    int16_t sideways;
};
// Pen widths from 1 to 16 dots, each in both orientations; 16 is the widest that the boxes in
// trace_tokens allow for.
constexpr Shape shapes[] = {{1, 0}, {2, 0}, {5, 0}, {16, 0}, {1, 1}, {2, 1}, {5, 1}, {16, 1}};

// Three runs on the same directory: the export under test, the render as the reference, and the
// token dump that tells where text and sloped lines lie.
void compare_pdf_with_render(bool pixel_font) {
    for (const Shape& s : shapes) {
        SCOPED_TRACE("line width " + std::to_string(s.line_width) + (s.sideways ? " sideways" : " normal"));
        std::string dir = chart_dir(s.line_width, s.sideways);
        std::vector<std::string> args = {"export", "design.qx", "chart.pdf"};
        if (pixel_font) args.push_back("--pixel-font");
        RunResult e = run_qxtool(dir, args);
        ASSERT_EQ(e.status, 0) << e.err;
        ASSERT_EQ(run_qxtool(dir, {"render", "design.qx", "render.png"}).status, 0);
        RunResult tokens = run_qxtool(dir, {"tokens", "design.qx"});
        Bitmap want, got;
        ASSERT_TRUE(read_bitmap(dir + "/render.png", want));
        // The resolution must equal the dot density, or a pixel would not be a dot: 120 by 72 per
        // inch normally, 72 by 60 sideways.
        ASSERT_TRUE(rasterise(dir, "chart.pdf", s.sideways ? 72 : 120, s.sideways ? 60 : 72, got));
        // Without the pixel font the letters have other shapes than the drawn ones, so the text
        // cells are left out; everything around them must still match.
        EXPECT_EQ(differences(want, got, trace_tokens(tokens.out), !pixel_font), "");
    }
}

TEST(QxtoolExport, PdfWithThePixelFontIsTheRenderedChartDotForDot) { compare_pdf_with_render(true); }

TEST(QxtoolExport, PdfWithTextDiffersFromTheRenderedChartOnlyInTextCells) { compare_pdf_with_render(false); }

TEST(QxtoolExport, PdfTextIsFoundInTheOrderOfTheDesign) {
    std::string dir = chart_dir(2, 0);
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "chart.pdf"}).status, 0);
    // -raw keeps the order in which the text was written to the page, where the default would
    // rearrange it by layout. The final - sends it to standard output.
    RunResult text = run_program(dir, "/usr/bin/pdftotext", {"-raw", "chart.pdf", "-"});
    ASSERT_EQ(text.status, 0) << text.err;
    Traced t = trace_tokens(run_qxtool(dir, {"tokens", "design.qx"}).out);
    // With no runs the loop below would check nothing and the test would pass.
    ASSERT_FALSE(t.texts.empty());
    size_t at = 0;
    for (const TracedText& run : t.texts) {
        // Each search starts after the previous match, so a text that is present but out of order
        // is reported too.
        size_t found = text.out.find(run.text, at);
        EXPECT_NE(found, std::string::npos) << "\"" << run.text << "\" not found after offset " << at << " in\n"
                                            << text.out;
        // After a miss the position stays put, so one missing text does not make the later ones
        // fail as well.
        if (found != std::string::npos) at = found + run.text.size();
    }
}

// A design saved in UTF-8 is searchable in its own letters: the accented ones
// the code page has, and those it lacks, which the chart draws as squares
// but the document writes as the file has them.
TEST(QxtoolExport, PdfTextOfAUtf8DesignIsItsOwnLetters) {
    std::string dir = make_temp_dir();
    // The literals are split after some escapes because a hex escape takes in every hex digit that
    // follows: \x9f directly before an e would be read as one longer number.
    ASSERT_TRUE(write_file(dir + "/design.qx",
                           "title \"Gr\xc3\xb6\xc3\x9f" "e pr\xc3\xbc" "fen\"\n\"\xc5\x81\xc3\xb3" "d\xc5\xba: 5 \xe2\x82\xac\"\n"));
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "chart.pdf"}).status, 0);
    RunResult text = run_program(dir, "/usr/bin/pdftotext", {"-raw", "chart.pdf", "-"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Gr\xc3\xb6\xc3\x9f" "e pr\xc3\xbc" "fen"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\xc5\x81\xc3\xb3" "d\xc5\xba: 5 \xe2\x82\xac"), std::string::npos) << text.out;
}

// The size of the chart qxtool render draws, in dots.
Bitmap rendered(const std::string& dir) {
    Bitmap b;
    run_qxtool(dir, {"render", "design.qx", "render.png"});
    read_bitmap(dir + "/render.png", b);
    return b;
}

// The PDF page and the SVG name the chart's own size: a dot is 1/120 inch
// across and 1/72 down, 1/72 and 1/60 sideways.
TEST(QxtoolExport, DocumentsHaveTheChartsTrueSize) {
    struct Case {
        int16_t sideways;
        double across, down;
    };
    const Case cases[] = {{0, 120, 72}, {1, 72, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sideways ? "sideways" : "normal");
        std::string dir = chart_dir(2, c.sideways);
        Bitmap chart = rendered(dir);
        // The helper does not report a failed render, so an empty picture is caught here before it
        // becomes the expected size.
        ASSERT_GT(chart.width, 0);
        double width_in = chart.width / c.across, height_in = chart.height / c.down;
        ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "chart.pdf"}).status, 0);
        ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "chart.svg"}).status, 0);
        RunResult info = run_program(dir, "/usr/bin/pdfinfo", {"chart.pdf"});
        double w = 0, h = 0;
        size_t at = info.out.find("Page size:");
        ASSERT_NE(at, std::string::npos) << info.out;
        ASSERT_EQ(std::sscanf(info.out.c_str() + at, "Page size: %lf x %lf", &w, &h), 2);
        // pdfinfo gives the page in points, 72 to the inch.
        EXPECT_NEAR(w / 72, width_in, 0.01);
        EXPECT_NEAR(h / 72, height_in, 0.01);
        // The newline belongs to the search text, so a count such as 11 does not match.
        EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;

        // Checks only that the file is well-formed XML; --noout suppresses the copy it would
        // otherwise print.
        RunResult xml = run_program(dir, "/usr/bin/xmllint", {"--noout", "chart.svg"});
        EXPECT_EQ(xml.status, 0) << xml.err;
        std::string svg = read_file(dir + "/chart.svg");
        double sw = 0, sh = 0;
        at = svg.find("<svg ");
        ASSERT_NE(at, std::string::npos);
        // The search starts at the svg tag, so the size is read from the root element and not from
        // anything before it.
        size_t wa = svg.find("width=\"", at), ha = svg.find("height=\"", at);
        ASSERT_NE(wa, std::string::npos);
        ASSERT_NE(ha, std::string::npos);
        ASSERT_EQ(std::sscanf(svg.c_str() + wa, "width=\"%lfin\"", &sw), 1);
        ASSERT_EQ(std::sscanf(svg.c_str() + ha, "height=\"%lfin\"", &sh), 1);
        // sscanf reports 1 as soon as the number is read, whether or not "in" follows, so the unit
        // is checked separately as the two characters before the closing quote. The 7 skips
        // width=" itself.
        EXPECT_EQ(svg.compare(svg.find('"', wa + 7) - 2, 2, "in"), 0);
        EXPECT_NEAR(sw, width_in, 0.01);
        EXPECT_NEAR(sh, height_in, 0.01);
        EXPECT_NE(svg.find("viewBox=\"0 0 "), std::string::npos);
    }
}

// The pHYs chunk of a PNG: pixels per metre across and down, and the unit.
bool png_density(const std::string& bytes, uint32_t& x, uint32_t& y) {
    size_t at = bytes.find("pHYs");
    // From its name the chunk needs 4 bytes of type, 4 + 4 of density and 1 of unit, 13 in all; a
    // shorter rest would be read past its end.
    if (at == std::string::npos || at + 13 > bytes.size()) return false;
    // PNG stores numbers with the high byte first. The cast to uint8_t stops a byte above 127 from
    // being sign-extended into the other bits.
    auto word = [&](size_t i) {
        return uint32_t(uint8_t(bytes[i])) << 24 | uint32_t(uint8_t(bytes[i + 1])) << 16 |
               uint32_t(uint8_t(bytes[i + 2])) << 8 | uint32_t(uint8_t(bytes[i + 3]));
    };
    x = word(at + 4);
    y = word(at + 8);
    // Unit 1 is the metre; with 0 the numbers would only give the pixel shape and not a density.
    return bytes[at + 12] == 1;
}

TEST(QxtoolExport, PngHasTheDensityAskedForAndTheSizeThatGives) {
    struct Case {
        std::vector<std::string> dpi;
        int density;
    };
    // With no option the density is 300.
    const Case cases[] = {{{}, 300}, {{"--dpi", "120"}, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.density);
        std::string dir = chart_dir(2, 0);
        Bitmap chart = rendered(dir);
        std::vector<std::string> args = {"export", "design.qx", "chart.png"};
        args.insert(args.end(), c.dpi.begin(), c.dpi.end());
        RunResult r = run_qxtool(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        Bitmap b;
        ASSERT_TRUE(read_bitmap(dir + "/chart.png", b));
        // A dot is 1/120 inch across but 1/72 down, so the two directions scale differently. At
        // 300 a chart of 600 x 144 dots becomes 1500 x 600 pixels, and the pixels are square.
        EXPECT_EQ(b.width, int(std::lround(chart.width * c.density / 120.0)));
        EXPECT_EQ(b.height, int(std::lround(chart.height * c.density / 72.0)));
        uint32_t x = 0, y = 0;
        ASSERT_TRUE(png_density(read_file(dir + "/chart.png"), x, y));
        // Dots per inch become pixels per metre: 300 / 0.0254 = 11811.02, stored as 11811.
        EXPECT_EQ(x, uint32_t(std::lround(c.density / 0.0254)));
        EXPECT_EQ(y, x);
        EXPECT_GT(b.dark_count(), 0);
    }
}

// Nothing but the files the test put there, and OUT when it is named.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // The directory is listed in no defined order, so the names are sorted to make two listings
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(QxtoolExport, FailuresSayWhyEndWithStatusOneAndLeaveNoFile) {
    struct Case {
        const char* what;
        std::string design;
        std::string out;
        const char* says;
    };
    const Case cases[] = {
        {"unknown kind", design, "chart.eps", "unknown kind of file"},
        {"directory missing", design, "missing/chart.pdf", "cannot write missing/chart.pdf: No such file or directory"},
        {"a directory", design, "sub.svg", "cannot write sub.svg: Is a directory"},
        {"refused design", "if \"x\" then\n", "chart.pdf", "design.qx:2:1: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        write_file(dir + "/design.qx", c.design);
        ::mkdir((dir + "/sub.svg").c_str(), 0755);
        std::vector<std::string> before = names_in(dir);
        RunResult r = run_qxtool(dir, {"export", "design.qx", c.out});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(names_in(dir), before);
    }
}

TEST(QxtoolExport, AFullDiskIsReportedNotTakenForSuccess) {
    // /dev/full takes no byte: the device is written as it is, never renamed over.
    std::string dir = chart_dir(2, 0);
    for (const char* kind : {"pdf", "svg", "png"}) {
        SCOPED_TRACE(kind);
        std::string link = dir + std::string("/full.") + kind;
        // The link carries the extension, from which the tool picks the format, while the bytes go
        // to the device.
        ASSERT_EQ(::symlink("/dev/full", link.c_str()), 0);
        RunResult r = run_qxtool(dir, {"export", "design.qx", link});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        struct stat st {};
        EXPECT_EQ(::stat("/dev/full", &st), 0);
        // Still a character device: had the tool written a temporary file and renamed it over the
        // target, a regular file would stand here.
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

TEST(QxtoolExport, ARefusedDesignLeavesTheOldFileAsItWas) {
    std::string dir = make_temp_dir();
    // The while is never closed, so the design is refused. The old chart survives only if the
    // output is not opened for writing before the design has been accepted.
    write_file(dir + "/design.qx", "while \"x\" do\n");
    write_file(dir + "/chart.pdf", "the old chart");
    EXPECT_EQ(run_qxtool(dir, {"export", "design.qx", "chart.pdf"}).status, 1);
    EXPECT_EQ(read_file(dir + "/chart.pdf"), "the old chart");
}

TEST(QxtoolExport, WrongUseIsStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"export", "design.qx"},
        {"export", "design.qx", "chart.svg", "--dpi", "300"},
        {"export", "design.qx", "chart.png", "--dpi"},
        {"export", "design.qx", "chart.png", "--colour"},
    };
    std::string dir = chart_dir(2, 0);
    for (const auto& args : cases) {
        RunResult r = run_qxtool(dir, args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_NE(r.err.find("usage: qxtool export"), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists(dir + "/chart.svg"));
        EXPECT_FALSE(file_exists(dir + "/chart.png"));
    }
}

std::string pdf_info(const std::string& dir, const std::string& pdf, const std::string& field) {
    RunResult info = run_program(dir, "/usr/bin/pdfinfo", {"-isodates", pdf});
    size_t at = info.out.find(field + ":");
    if (at == std::string::npos) return "";
    size_t from = info.out.find_first_not_of(' ', at + field.size() + 1);
    return info.out.substr(from, info.out.find('\n', from) - from);
}

// The document's title is the chart's, else the design's file name without its folder.
TEST(QxtoolExport, PdfTitleIsTheChartsTitleElseTheFileName) {
    std::string dir = chart_dir(2, 0);
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "chart.pdf"}).status, 0);
    EXPECT_EQ(pdf_info(dir, "chart.pdf", "Title"), "Export check");
    ASSERT_TRUE(write_file(dir + "/untitled.qx", "\"just one box\"\n"));
    ASSERT_EQ(run_qxtool(dir, {"export", dir + "/untitled.qx", "chart.pdf"}).status, 0);
    EXPECT_EQ(pdf_info(dir, "chart.pdf", "Title"), "untitled.qx");
}

// The same design gives the same bytes, at any time; SOURCE_DATE_EPOCH sets the date.
TEST(QxtoolExport, PdfBytesAreReproducible) {
    std::string dir = chart_dir(2, 0);
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "one.pdf"}).status, 0);
    sleep(1);
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "two.pdf"}).status, 0);
    EXPECT_EQ(read_file(dir + "/one.pdf"), read_file(dir + "/two.pdf"));
    const std::vector<std::pair<std::string, std::string>> epoch = {{"SOURCE_DATE_EPOCH", "1700000000"}};
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "dated.pdf"}, epoch).status, 0);
    EXPECT_EQ(pdf_info(dir, "dated.pdf", "CreationDate"), "2023-11-14T22:13:20Z");
    ASSERT_EQ(run_qxtool(dir, {"export", "design.qx", "dated2.pdf"}, epoch).status, 0);
    EXPECT_EQ(read_file(dir + "/dated.pdf"), read_file(dir + "/dated2.pdf"));
    RunResult bad = run_qxtool(dir, {"export", "design.qx", "bad.pdf"}, {{"SOURCE_DATE_EPOCH", "yesterday"}});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("SOURCE_DATE_EPOCH yesterday"), std::string::npos) << bad.err;
    EXPECT_FALSE(file_exists(dir + "/bad.pdf"));
}

// A long chart on A4 pages: as many as it needs, each A4, every text found,
// each page after the first headed with the chart's title and its number.
TEST(QxtoolExport, ALongChartGoesOntoPages) {
    std::string dir = make_temp_dir();
    const std::string ledger = std::string(TESSARY_SOURCE_DIR) + "/examples/ledger.qx";
    RunResult r = run_qxtool(dir, {"export", ledger, "pages.pdf", "--pages", "a4", "--style", "document"});
    ASSERT_EQ(r.status, 0) << r.err;
    RunResult info = run_program(dir, "/usr/bin/pdfinfo", {"pages.pdf"});
    int pages = 0;
    size_t at = info.out.find("Pages:");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(info.out.c_str() + at, "Pages: %d", &pages), 1);
    EXPECT_GT(pages, 1);
    EXPECT_NE(info.out.find("(A4)"), std::string::npos) << info.out;
    const std::string title = pdf_info(dir, "pages.pdf", "Title");
    RunResult second = run_program(dir, "/usr/bin/pdftotext", {"-f", "2", "-l", "2", "-raw", "pages.pdf", "-"});
    EXPECT_NE(second.out.find(title + ", page 2 of " + std::to_string(pages)), std::string::npos) << second.out;
    RunResult first = run_program(dir, "/usr/bin/pdftotext", {"-f", "1", "-l", "1", "-raw", "pages.pdf", "-"});
    EXPECT_EQ(first.out.find(", page 1 of"), std::string::npos) << first.out;
    // Every text of the chart, in the order drawn, across the pages.
    RunResult all = run_program(dir, "/usr/bin/pdftotext", {"-raw", "pages.pdf", "-"});
    Traced t = trace_tokens(run_qxtool(dir, {"tokens", ledger}).out);
    for (const TracedText& run : t.texts) {
        if (run.text.find("\\x") != std::string::npos) continue;
        EXPECT_NE(all.out.find(run.text), std::string::npos) << "\"" << run.text << "\"";
    }
}

// A picture far larger than the memory the run may have: drawn a band at a
// time and written as it goes, so that a tall chart at a high density still
// comes out whole, past the 66,000 rows that once ran out of memory. The
// address space is limited to 200 MB; the picture is some 550 MB of pixels.
TEST(QxtoolExport, ATallPictureIsWrittenWithinBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own memory cannot be limited";
#endif
    std::string dir = make_temp_dir();
    std::string tall = "title \"Tall\"\n";
    for (int i = 0; i < 400; ++i) tall += "\"statement " + std::to_string(i) + "\"\n";
    ASSERT_TRUE(write_file(dir + "/tall.qx", tall));
    RunResult r = run_program(dir, "/bin/sh",
                              {"-c", std::string("ulimit -v 200000 && exec '") + QXTOOL_BIN +
                                         "' export tall.qx tall.png --dpi 1200"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The size from the header alone: the picture itself is more than a test should hold.
    const std::string bytes = read_file(dir + "/tall.png");
    ASSERT_GT(bytes.size(), 100u);
    std::string head = bytes.substr(0, 24);
    ASSERT_EQ(head.compare(12, 4, "IHDR"), 0);
    auto word = [&](size_t i) {
        return uint32_t(uint8_t(head[i])) << 24 | uint32_t(uint8_t(head[i + 1])) << 16 |
               uint32_t(uint8_t(head[i + 2])) << 8 | uint32_t(uint8_t(head[i + 3]));
    };
    EXPECT_GT(uint64_t(word(16)) * word(20), uint64_t(500'000'000));
    // Written to its end.
    EXPECT_EQ(bytes.compare(bytes.size() - 8, 4, "IEND"), 0);
}

}  // namespace
