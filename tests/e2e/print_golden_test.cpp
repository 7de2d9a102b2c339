// Batch printing against golden runs: each case of golden/cases.txt (the
// examples, the golden charts, both orientations, margins, line widths 1 to
// 16, the file name, paper smaller than the chart) is printed into the
// printer stream, which must be the golden stream byte for byte, and, where
// the case keeps pages, into PNG pages, which must show the golden pages
// pixel for pixel. After an intended change to what is printed,
// tests/e2e/golden/regenerate.sh writes the goldens anew.
#include <gtest/gtest.h>
#include <zlib.h>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "support/support.h"

namespace {

struct GoldenCase {
    std::string name = {};
    std::string design = {};            // from the top of the source tree
    bool pages = false;                 // golden pages are kept as well
    std::vector<int16_t> options = {};  // the nine of qx.dfl; none: the built-in ones
};

// Shown by the test framework in place of the record's bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

std::string golden_dir() { return source_dir() + "/tests/e2e/golden"; }

std::vector<GoldenCase> golden_cases() {
    std::vector<GoldenCase> cases;
    std::ifstream in(golden_dir() + "/cases.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        GoldenCase c;
        std::string kind, first_option;
        fields >> c.name >> c.design >> kind >> first_option;
        c.pages = kind == "pages";
        if (first_option != "-") {
            c.options.push_back(int16_t(std::stoi(first_option)));
            for (int v; fields >> v;) c.options.push_back(int16_t(v));
        }
        cases.push_back(c);
    }
    return cases;
}

std::vector<GoldenCase> cases_with_pages() {
    std::vector<GoldenCase> cases;
    for (const GoldenCase& c : golden_cases())
        if (c.pages) cases.push_back(c);
    return cases;
}

std::string test_name(const ::testing::TestParamInfo<GoldenCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (ch == '-') ch = '_';
    return name;
}

// A gzip file's contents; empty when it cannot be read.
std::string gunzip(const std::string& path) {
    std::string out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return out;
    char block[1 << 16];
    for (int n; (n = gzread(f, block, sizeof block)) > 0;) out.append(block, size_t(n));
    gzclose(f);
    return out;
}

// Where two streams part, for a message shorter than the streams.
std::string stream_difference(const std::string& got, const std::string& want) {
    if (got == want) return "";
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return std::to_string(got.size()) + " bytes against the golden " + std::to_string(want.size()) +
           ", first difference at byte " + std::to_string(at);
}

// A run directory holding the design and, where the case has options, qx.dfl.
std::string prepare_run(const GoldenCase& c) {
    std::string dir = make_temp_dir();
    std::string text = read_file(source_dir() + "/" + c.design);
    EXPECT_FALSE(text.empty()) << c.design;
    EXPECT_TRUE(write_file(dir + "/" + c.design.substr(c.design.rfind('/') + 1), text));
    if (!c.options.empty()) {
        EXPECT_TRUE(write_file(dir + "/qx.dfl", defaults_file(c.options)));
    }
    return dir;
}

RunResult print_case(const GoldenCase& c, const std::string& dir, const std::string& printer) {
    return run_tessary({.dir = dir,
                        .args = {c.design.substr(c.design.rfind('/') + 1)},
                        .keys = "\n",
                        .env = {{"TESSARY_PRINTER", printer}},
                        .screen_log = false});
}

class PrintedStream : public ::testing::TestWithParam<GoldenCase> {};
class PrintedPages : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(PrintedStream, IsTheGoldenStreamByteForByte) {
    const GoldenCase& c = GetParam();
    std::string want = gunzip(golden_dir() + "/print/" + c.name + ".prn.gz");
    ASSERT_FALSE(want.empty()) << "no golden stream for " << c.name;
    std::string dir = prepare_run(c);
    RunResult r = print_case(c, dir, dir + "/out.prn");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(stream_difference(read_file(dir + "/out.prn"), want), "");
}

TEST_P(PrintedPages, ShowTheGoldenPagesPixelForPixel) {
    const GoldenCase& c = GetParam();
    auto golden_page = [&](int n) { return golden_dir() + "/print/" + c.name + "-" + std::to_string(n) + ".png"; };
    int pages = 0;
    while (file_exists(golden_page(pages + 1))) ++pages;
    ASSERT_GT(pages, 0) << "no golden pages for " << c.name;
    std::string dir = prepare_run(c);
    RunResult r = print_case(c, dir, dir + "/page.png");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int n = 1; n <= pages; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        Bitmap got, want;
        ASSERT_TRUE(read_bitmap(dir + "/page-" + std::to_string(n) + ".png", got));
        ASSERT_TRUE(read_bitmap(golden_page(n), want));
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        int64_t differ = 0;
        for (size_t i = 0; i < got.pixels.size(); ++i) differ += (got.pixels[i] != 0) != (want.pixels[i] != 0);
        EXPECT_EQ(differ, 0) << "pixels differ";
    }
    EXPECT_FALSE(file_exists(dir + "/page-" + std::to_string(pages + 1) + ".png")) << "more pages than the golden run";
}

INSTANTIATE_TEST_SUITE_P(Golden, PrintedStream, ::testing::ValuesIn(golden_cases()), test_name);
INSTANTIATE_TEST_SUITE_P(Golden, PrintedPages, ::testing::ValuesIn(cases_with_pages()), test_name);

}  // namespace
