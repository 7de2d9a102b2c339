// The virtual printer's PDF: a batch print into NAME.pdf has as many pages
// as the same print into PNG pages, each page the paper's size with the
// same dots, normally, sideways and on short paper; the dots are embedded on
// the printer's own grid, 120 an inch across and 72 down.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>
#include "support/support.h"

namespace {

// Prints design.qx, which the caller must already have written into dir. The ending of the printer
// name picks the output: "pages.png" gives numbered pictures such as pages-1.png, "chart.pdf" a
// single file. The status is left for the caller to check.
RunResult print_into(const std::string& dir, const std::string& printer) {
    RunOptions o;
    o.dir = dir;
    o.args = {"design.qx"};
    o.keys = "\n";
    o.screen_log = false;
    o.env = {{"TESSARY_PRINTER", dir + "/" + printer}};
    return run_tessary(o);
}

struct PdfPage {
    double width = 0, height = 0;   // points
};

// Asking for a page range makes pdfinfo give a size line for each page, such as "Page 1 size: 610
// x 792 pts". Other lines fail to match all three values and are passed over, so a pdfinfo that
// fails yields an empty list, not an error.
std::vector<PdfPage> pdf_pages(const std::string& dir, const std::string& pdf) {
    RunResult info = run_program(dir, "/usr/bin/pdfinfo", {"-f", "1", "-l", "9999", pdf});
    std::vector<PdfPage> pages;
    std::istringstream in(info.out);
    std::string line;
    while (std::getline(in, line)) {
        int n = 0;
        PdfPage p;
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &n, &p.width, &p.height) == 3) pages.push_back(p);
    }
    return pages;
}

struct PdfImage {
    int width = 0, height = 0;   // pixels
    int x_ppi = 0, y_ppi = 0;
};

// The images each page embeds, as pdfimages lists them.
std::vector<PdfImage> pdf_images(const std::string& dir, const std::string& pdf) {
    RunResult list = run_program(dir, "/usr/bin/pdfimages", {"-list", pdf});
    std::vector<PdfImage> images;
    std::istringstream in(list.out);
    std::string line;
    while (std::getline(in, line)) {
        int page = 0, num = 0, comp = 0, bpc = 0, object = 0, generation = 0;
        char type[32], color[32], enc[32], interp[32];
        PdfImage i;
        if (std::sscanf(line.c_str(), "%d %d %31s %d %d %31s %d %d %31s %31s %d %d %d %d", &page, &num, type, &i.width,
                        &i.height, color, &comp, &bpc, enc, interp, &object, &generation, &i.x_ppi, &i.y_ppi) == 14)
            images.push_back(i);
    }
    return images;
}

// Dots a page at 120 rows an inch and one at 72 do not share, the 72's
// rows stretched: a 1/72-inch dot row covers the 120's rows from 5k / 3
// on, paper beyond either counted as blank.
int64_t dots_apart(const Bitmap& square, const Bitmap& pins) {
    int64_t n = 0;
    for (int y = 0; y < std::max(square.height, pins.height * 5 / 3); ++y) {
        const int k = (3 * y + 2) / 5;   // the dot row whose rows hold y
        for (int x = 0; x < std::max(square.width, pins.width); ++x) {
            bool a = x < square.width && y < square.height && square.pixel(x, y);
            bool b = x < pins.width && k < pins.height && pins.pixel(x, k);
            if (a != b) ++n;
        }
    }
    return n;
}

// Rows whose long runs of ink (a rule of the chart) go on in the row below:
// a line two rows thick.
int thick_rules(const Bitmap& page) {
    int n = 0;
    for (int y = 0; y + 1 < page.height; ++y) {
        int run = 0, both = 0;
        for (int x = 0; x < page.width; ++x) {
            run = page.pixel(x, y) ? run + 1 : 0;
            both = run > 0 && page.pixel(x, y + 1) ? both + 1 : 0;
            if (run >= 200 && both >= 200) {
                ++n;
                break;
            }
        }
    }
    return n;
}

TEST(PdfPrinter, PagesAreThePngPrintersPagesOnTheOptionsPaper) {
    struct Case {
        const char* what;
        std::vector<int16_t> options;
        double width_in, length_in;
        size_t least_pages;
        bool one_dot_rules;   // the chart's rules across the paper are one dot row (not sideways)
    };
    const Case cases[] = {
        {"normal", {1016, 792, 0, 0, 629, 900, 2, 0, 1}, 1016 / 120.0, 11.0, 2, true},
        {"sideways", {808, 792, 0, 0, 900, 182, 2, 1, 0}, 808 / 60.0, 11.0, 2, false},
        {"short paper", {1016, 500, 0, 0, 629, 600, 2, 0, 0}, 1016 / 120.0, 500 / 72.0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        write_file(dir + "/design.qx", read_file(source_dir() + "/examples/orders.qx"));
        write_file(dir + "/qx.dfl", defaults_file(c.options));
        ASSERT_EQ(print_into(dir, "pages.png").status, 0);
        RunResult r = print_into(dir, "chart.pdf");
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<PdfPage> pages = pdf_pages(dir, "chart.pdf");
        ASSERT_GE(pages.size(), c.least_pages);
        EXPECT_FALSE(file_exists(dir + "/pages-" + std::to_string(pages.size() + 1) + ".png"));
        std::vector<PdfImage> images = pdf_images(dir, "chart.pdf");
        ASSERT_EQ(images.size(), pages.size());
        // Each dot row of the pins one row of the picture, and one column
        // of it a double-density dot.
        ASSERT_EQ(run_program(dir, "/usr/bin/pdftocairo",
                              {"-png", "-gray", "-rx", "120", "-ry", "72", "-antialias", "none", "chart.pdf", dir + "/pdf"})
                      .status,
                  0);
        for (size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            // The paper's size, to the next whole point.
            EXPECT_NEAR(pages[i].width / 72, c.width_in, 1 / 72.0);
            EXPECT_NEAR(pages[i].height / 72, c.length_in, 1 / 72.0);
            std::string number = std::to_string(i + 1);
            Bitmap png, pdf;
            ASSERT_TRUE(read_bitmap(dir + "/pages-" + number + ".png", png));
            std::string raster = dir + "/pdf-" + number + ".png";
            if (!file_exists(raster)) raster = dir + "/pdf-0" + number + ".png";
            ASSERT_TRUE(read_bitmap(raster, pdf)) << raster;
            EXPECT_EQ(images[i].x_ppi, 120);
            EXPECT_EQ(images[i].y_ppi, 72);
            EXPECT_EQ(images[i].width, png.width);
            EXPECT_EQ(images[i].height, int(pages[i].height));
            EXPECT_GT(png.dark_count(), 0);
            EXPECT_EQ(dots_apart(png, pdf), 0);
            if (c.one_dot_rules) {
                EXPECT_GT(thick_rules(png), 0) << "the PNG page draws some one-dot rules two rows thick";
                EXPECT_EQ(thick_rules(pdf), 0) << "a one-dot rule is one row of the PDF's picture";
            }
        }
    }
}

TEST(PdfPrinter, ARunThatPrintsNothingWritesNoFile) {
    std::string dir = make_temp_dir();
    RunOptions o;
    o.dir = dir;
    // With no design named, the keys go through the menu and leave without printing.
    o.keys = "\ne";
    o.screen_log = false;
    o.env = {{"TESSARY_PRINTER", dir + "/chart.pdf"}};
    RunResult r = run_tessary(o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(file_exists(dir + "/chart.pdf"));
}

TEST(PdfPrinter, APdfThatCannotBeWrittenIsReported) {
    std::string dir = make_temp_dir();
    write_file(dir + "/design.qx", "\"one statement\"\n");
    // The directory "missing" is never made, so the PDF cannot be created there.
    RunResult r = print_into(dir, "missing/chart.pdf");
    EXPECT_NE(r.out.find("cannot write"), std::string::npos) << r.out << r.err;
}

// With SOURCE_DATE_EPOCH set, the same printed stream gives the same bytes, dated then.
TEST(PdfPrinter, SourceDateEpochMakesThePdfReproducible) {
    std::string dir = make_temp_dir();
    write_file(dir + "/design.qx", read_file(source_dir() + "/examples/loops.qx"));
    std::vector<std::string> bytes;
    for (int run = 0; run < 2; ++run) {
        const char* name = "chart.pdf";
        RunOptions o;
        o.dir = dir;
        o.args = {"design.qx"};
        o.keys = "\n";
        o.screen_log = false;
        o.env = {{"TESSARY_PRINTER", dir + "/" + name}, {"SOURCE_DATE_EPOCH", "1700000000"}};
        ASSERT_EQ(run_tessary(o).status, 0);
        bytes.push_back(read_file(dir + "/" + name));
        if (bytes.size() == 1) sleep(1);
    }
    EXPECT_EQ(bytes[0], bytes[1]);
    RunResult info = run_program(dir, "/usr/bin/pdfinfo", {"-isodates", "chart.pdf"});
    EXPECT_NE(info.out.find("2023-11-14T22:13:20"), std::string::npos) << info.out;
}

// TESSARY_PAPER puts every page on an A4 or letter sheet; another name is refused.
// examples/loops.qx printed into chart.pdf in a folder of its own, on the sheet named.
RunResult print_loops_on(const std::string& dir, const char* paper) {
    write_file(dir + "/design.qx", read_file(source_dir() + "/examples/loops.qx"));
    RunOptions o;
    o.dir = dir;
    o.args = {"design.qx"};
    o.keys = "\n";
    o.screen_log = false;
    o.env = {{"TESSARY_PRINTER", dir + "/chart.pdf"}, {"TESSARY_PAPER", paper}};
    return run_tessary(o);
}

TEST(PdfPrinter, TessaryPaperNamesTheSheet) {
    struct Case {
        const char* paper;
        double width_in, length_in;
    };
    for (const Case& c : {Case{"a4", 210 / 25.4, 297 / 25.4}, Case{"letter", 8.5, 11}}) {
        SCOPED_TRACE(c.paper);
        std::string dir = make_temp_dir();
        ASSERT_EQ(print_loops_on(dir, c.paper).status, 0);
        std::vector<PdfPage> pages = pdf_pages(dir, "chart.pdf");
        ASSERT_FALSE(pages.empty());
        EXPECT_NEAR(pages[0].width / 72, c.width_in, 1 / 72.0);
        EXPECT_NEAR(pages[0].height / 72, c.length_in, 1 / 72.0);
    }
    std::string dir = make_temp_dir();
    RunResult r = print_loops_on(dir, "b5");
    EXPECT_NE((r.out + r.err).find("TESSARY_PAPER b5: takes a4 or letter"), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(file_exists(dir + "/chart.pdf"));
}

}  // namespace
