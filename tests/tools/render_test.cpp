// qxtool ratios and render from outside: the ratios the viewer would offer,
// whole-chart pictures against golden ones, and pictures of charts larger
// than the bit buffer, which are drawn piece by piece. When an intended
// change moves the goldens, scripts/regen_render_goldens.sh writes them anew.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>
#include "support/support.h"

namespace {

std::string golden_dir() { return source_dir() + "/tests/tools/golden"; }

const char* const small_design = "title \"t\" \"one\" \"two\"\n";

// Where two pictures differ, for a message that says more than "not equal".
std::string first_difference(const Bitmap& a, const Bitmap& b, int dx = 0, int dy = 0) {
    int64_t count = 0;
    std::string first;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.pixel(x, y) != b.pixel(x + dx, y + dy)) {
                if (!count) first = " first at " + std::to_string(x) + "," + std::to_string(y);
                ++count;
            }
    return count ? std::to_string(count) + " pixels differ," + first : "";
}

TEST(QxtoolRatios, PrintsTheViewersRatiosWithFourDecimals) {
    struct Case {
        const char* what;
        int16_t chart_width, chart_length;
        const char* ratios;
    };
    const Case cases[] = {
        // 1998 + the 2-dot line, 999 + the 1-dot row.
        {"a chart of 2000 x 1000 dots", 1998, 999, "1.0000\n2.3313\n5.4348\n"},
        {"a chart that fits the window has only full size", 630, 183, "1.0000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file(dir + "/a.qx", small_design));
        ASSERT_TRUE(
            write_file(dir + "/qx.dfl", defaults_file({1016, 792, 0, 0, c.chart_width, c.chart_length, 2, 0, 0})));
        RunResult r = run_qxtool(dir, {"ratios", "a.qx"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.ratios);
    }
}

TEST(QxtoolRender, ChartsMatchTheirGoldenPictures) {
    // The nested design under the option sets of its golden token dumps:
    // line widths, margins, sideways.
    const std::vector<int16_t> lw2 = {1016, 792, 0, 0, 629, 182, 2, 0, 0},
                               lw1_sideways_margins = {1016, 792, 30, 12, 629, 182, 1, 1, 0},
                               lw7_sideways = {1016, 792, 0, 0, 629, 182, 7, 1, 0},
                               lw16_margins = {1016, 792, 100, 40, 629, 182, 16, 0, 0};
    const std::string nested = source_dir() + "/tests/construct/golden/nested.qx";
    struct Case {
        const char* golden;
        std::string design;
        std::vector<int16_t> options;   // none: the built-in ones
        std::vector<std::string> ratio;
    };
    const Case cases[] = {
        {"render-1.png", golden_dir() + "/render.qx", {}, {}},
        {"render-2.5.png", golden_dir() + "/render.qx", {}, {"2.5"}},
        {"nested-lw2.png", nested, lw2, {}},
        {"nested-lw1-sideways-margins.png", nested, lw1_sideways_margins, {}},
        {"nested-lw7-sideways.png", nested, lw7_sideways, {}},
        {"nested-lw16-margins.png", nested, lw16_margins, {}},
        {"nested-lw16-margins-3.png", nested, lw16_margins, {"3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        std::string dir = make_temp_dir();
        if (!c.options.empty()) {
            ASSERT_TRUE(write_file(dir + "/qx.dfl", defaults_file(c.options)));
        }
        std::vector<std::string> args = {"render", c.design, dir + "/out.png"};
        args.insert(args.end(), c.ratio.begin(), c.ratio.end());
        RunResult r = run_qxtool(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        Bitmap got, want;
        ASSERT_TRUE(read_bitmap(dir + "/out.png", got));
        ASSERT_TRUE(read_bitmap(golden_dir() + "/" + c.golden, want));
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        EXPECT_EQ(first_difference(got, want), "");
    }
}

// Every character of the upper half but the no-break space has a glyph in
// each of the four fonts: a chart of them holds more ink than the same
// chart with no-break spaces in their places, whichever font draws it.
TEST(QxtoolRender, UpperHalfCharactersShowInkInEveryFont) {
    constexpr int first_upper = 128, no_break_space = 255, per_statement = 16;
    std::string letters, blanks;
    for (int code = first_upper; code < no_break_space; ++code) {
        if ((code - first_upper) % per_statement == 0) {
            letters += "\"\n\"";
            blanks += "\"\n\"";
        }
        letters += char(code);
        blanks += char(no_break_space);
    }
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/letters.qx", "title \"t" + letters + "\"\n"));
    ASSERT_TRUE(write_file(dir + "/blanks.qx", "title \"t" + blanks + "\"\n"));
    // At least a dot a character; at ratio 8, where characters stand little
    // more than a dot apart and their dots may fall on lines, some ink.
    struct Case {
        const char* ratio;
        int64_t least;
    };
    const int64_t characters = no_break_space - first_upper;
    for (const Case& c : {Case{"1", characters}, Case{"2", characters}, Case{"4", characters}, Case{"8", 1}}) {
        const char* ratio = c.ratio;
        SCOPED_TRACE(std::string("ratio ") + ratio);
        Bitmap pics[2];
        const char* names[] = {"letters", "blanks"};
        for (int i = 0; i < 2; ++i) {
            std::string name = names[i];
            RunResult r = run_qxtool(dir, {"render", name + ".qx", name + ".png", ratio});
            ASSERT_EQ(r.status, 0) << r.err;
            ASSERT_TRUE(read_bitmap(dir + "/" + name + ".png", pics[i]));
        }
        ASSERT_EQ(pics[0].width, pics[1].width);
        ASSERT_EQ(pics[0].height, pics[1].height);
        EXPECT_GE(pics[0].dark_count() - pics[1].dark_count(), c.least);
    }
}

// The same design saved in code page 437 and in UTF-8 (every character of
// the upper half, the square and the no-break space too) is the same chart:
// the same token file, with its upper-half codes written \xHH, and the same
// picture, kept as a golden one.
TEST(QxtoolRender, UpperHalfInUtf8AndInTheCodePageIsOneChart) {
    std::string dir = make_temp_dir();
    const std::string utf8 = golden_dir() + "/upper-half-utf8.qx", code_page = golden_dir() + "/upper-half-cp437.qx";
    ASSERT_NE(read_file(utf8), read_file(code_page));
    RunResult from_utf8 = run_qxtool(dir, {"tokens", utf8});
    RunResult from_code_page = run_qxtool(dir, {"tokens", code_page});
    ASSERT_EQ(from_utf8.status, 0) << from_utf8.err;
    ASSERT_EQ(from_code_page.status, 0) << from_code_page.err;
    EXPECT_EQ(from_utf8.out, from_code_page.out);
    EXPECT_NE(from_utf8.out.find("\"\\xe0\\xe1\\xe2\\xe3"), std::string::npos) << from_utf8.out;
    EXPECT_NE(from_utf8.out.find("\\xfe\\xff\"\n"), std::string::npos) << from_utf8.out;

    Bitmap want;
    ASSERT_TRUE(read_bitmap(golden_dir() + "/upper-half.png", want));
    for (const std::string& design : {utf8, code_page}) {
        SCOPED_TRACE(design);
        ASSERT_EQ(run_qxtool(dir, {"render", design, dir + "/out.png"}).status, 0);
        Bitmap got;
        ASSERT_TRUE(read_bitmap(dir + "/out.png", got));
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        EXPECT_EQ(first_difference(got, want), "");
    }
}

TEST(QxtoolRender, PictureIsTheChartExtentAtTheRatio) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", small_design));
    ASSERT_TRUE(write_file(dir + "/qx.dfl", defaults_file({1016, 792, 0, 0, 998, 399, 2, 0, 0})));
    struct Case {
        const char* ratio;
        int width, height;
    };
    const Case cases[] = {{"1", 1000, 400}, {"3", 334, 134}, {"1.6", 625, 250}};
    for (const Case& c : cases) {
        RunResult r = run_qxtool(dir, {"render", "a.qx", "out.png", c.ratio});
        ASSERT_EQ(r.status, 0) << r.err;
        Bitmap got;
        ASSERT_TRUE(read_bitmap(dir + "/out.png", got));
        EXPECT_EQ(got.width, c.width) << c.ratio;
        EXPECT_EQ(got.height, c.height) << c.ratio;
        EXPECT_GT(got.dark_count(), 0);
        // Every pixel is ink or paper: the file holds one bit a pixel of grey.
        std::string png = read_file(dir + "/out.png");
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(int(png[24]), 1) << "bit depth, ratio " << c.ratio;
        EXPECT_EQ(int(png[25]), 0) << "colour type grey, ratio " << c.ratio;
    }
}

TEST(QxtoolRender, ChartLargerThanTheBufferShowsNoSeams) {
    // A chart of several buffer pieces each way, drawn twice: the second time
    // moved by margins (multiples of 8, so the patterns stay in step), which
    // moves every seam to another place of the chart. The chart is as wide as
    // two pieces, so its centred texts cross the seam between them. Both
    // pictures must hold the same chart.
    std::string dir = make_temp_dir();
    std::string design = "title \"long\"\n";
    for (int i = 0; i < 150; ++i) design += "\"statement number " + std::to_string(i) + "\"\n";
    design += "if \"a condition\" then \"x\" else \"y\" endif\ncall \"a_procedure\"\n";
    ASSERT_TRUE(write_file(dir + "/a.qx", design));
    const std::pair<int16_t, int16_t> margins[] = {{0, 0}, {104, 48}};
    Bitmap pics[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(write_file(dir + "/qx.dfl",
                               defaults_file({1016, 792, margins[i].first, margins[i].second, 3900, 182, 2, 0, 0})));
        RunResult r = run_qxtool(dir, {"render", "a.qx", "out" + std::to_string(i) + ".png"});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(read_bitmap(dir + "/out" + std::to_string(i) + ".png", pics[i]));
    }
    ASSERT_GT(pics[0].width, 1968);          // two pieces across
    ASSERT_GT(pics[0].height, 2 * 760);      // three down
    ASSERT_EQ(pics[1].width, pics[0].width + 104);
    ASSERT_EQ(pics[1].height, pics[0].height + 48);
    EXPECT_EQ(first_difference(pics[0], pics[1], 104, 48), "");
    EXPECT_GT(pics[0].dark_count(), 0);
}

TEST(QxtoolRender, RefusesWhatItCannotRender) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", small_design));
    ASSERT_TRUE(write_file(dir + "/bad.qx", "title \"t\" if\n"));
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"render", "a.qx"}, 2},
        {{"render", "a.qx", "out.png", "0.5"}, 2},
        {{"render", "a.qx", "out.png", "two"}, 2},
        {{"render", "a.qx", "out.png", "2", "extra"}, 2},
        {{"render", "missing.qx", "out.png"}, 1},
        {{"render", "bad.qx", "out.png"}, 1},
        {{"render", "a.qx", dir + "/no/such/dir/out.png"}, 1},
        {{"ratios"}, 2},
        {{"ratios", "bad.qx"}, 1},
    };
    for (const Case& c : cases) {
        RunResult r = run_qxtool(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        EXPECT_FALSE(r.err.empty()) << c.args.back();
    }
    EXPECT_FALSE(file_exists(dir + "/out.png"));
}

// The picture is cut short over an earlier one by a file size limit: a run
// the limit's signal kills leaves the earlier picture whole (and the
// temporary file it was writing); a run whose write fails says so, exits 1
// and leaves the earlier picture and nothing beside it.
TEST(QxtoolRender, APictureCutShortLeavesTheEarlierOneWhole) {
    constexpr long size_limit = 200;
    struct Case {
        const char* what;
        bool signal_kills;
        int status;
        size_t temporary_files;
    };
    // The tool ignores the signal a write past the limit sends, so the
    // write fails whether the signal was left to kill or not.
    const Case cases[] = {
        {"the signal ignored", false, 1, 0},
        {"the signal left as it is", true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file(dir + "/a.qx", small_design));
        ASSERT_TRUE(write_file(dir + "/earlier.qx", "title \"an earlier chart\" \"of other lines\"\n"));
        ASSERT_EQ(run_qxtool(dir, {"render", "earlier.qx", "out.png"}).status, 0);
        const std::string earlier = read_file(dir + "/out.png");
        ASSERT_GT(earlier.size(), size_t(size_limit));
        RunOptions o;
        o.dir = dir;
        o.program = QXTOOL_BIN;
        o.args = {"render", "a.qx", "out.png"};
        o.screen_log = false;
        if (!limit_file_size(o, size_limit, c.signal_kills)) GTEST_SKIP() << "no prlimit here";
        RunResult r = run_tessary(o);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, "qxtool: cannot write out.png\n");
        EXPECT_EQ(read_file(dir + "/out.png"), earlier);
        EXPECT_EQ(hidden_entries(dir).size(), c.temporary_files);
    }
}

}  // namespace
