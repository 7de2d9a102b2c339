// "draw Chart" through the whole program: the screens of the log show the
// chart as the renderer draws it, the status lines, the markers and the fit
// view's cross, key by key.
#include <set>
#include <utility>
#include "e2e/output_e2e.h"

namespace output_e2e {
namespace {

// The ledger example made 1502 x 2401 dots by the defaults file: max_x 872,
// max_y 2217, fit ratio 2401 / 184.
struct LedgerRun {
    std::string dir = fresh_dir();
    LedgerRun() {
        copy_example(dir, "ledger.qx");
        EXPECT_TRUE(write_defaults(dir, 1500, 2400));
    }
    // The about screen, the file (the only one listed), then the chart.
    RunResult view(const std::string& viewer_keys, const std::string& after = "e") {
        RunResult r = run_tessary({.dir = dir, .keys = "\ns\nc" + viewer_keys + after});
        EXPECT_FALSE(r.timed_out);
        return r;
    }
    // The charts a run that ends normally drew, in order; the run is kept in `last`.
    std::vector<Bitmap> charts(const std::string& viewer_keys) {
        last = view(viewer_keys);
        EXPECT_EQ(last.status, 0) << last.err;
        return graphics_screens(last);
    }
    RunResult last = {};
};

// The chart view's second status line for the ledger: keys, then the file's name.
const std::string status_line_2 =
    " \u25c4\u25b2\u25bc\u25ba \u263c  <ESC> Main Menu  \u263c<N> <E> <R> <F>\u263c  <F1> Help  \u263c  File:  ledger.qx";

bool window_shows(const Bitmap& screen, const Bitmap& chart, int vid_x, int vid_y, int width = 632,
                  int height = 184) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (ink(screen, x, y) != ink(chart, vid_x + x, vid_y + y)) {
                ADD_FAILURE() << "window at " << vid_x << "," << vid_y << " differs at " << x << "," << y;
                return false;
            }
    return true;
}

TEST(OutputViewer, WindowShowsTheRenderedChartWhereTheKeysTakeIt) {
    LedgerRun run;
    Bitmap chart = rendered_chart(run.dir, "ledger.qx");
    ASSERT_EQ(chart.width, 1502);
    ASSERT_EQ(chart.height, 2401);
    std::vector<Bitmap> screens = run.charts("<PgDn><C-End><Home><Esc>");
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_TRUE(window_shows(screens[0], chart, 0, 0));
    EXPECT_TRUE(window_shows(screens[1], chart, 0, 184));
    EXPECT_TRUE(window_shows(screens[2], chart, 872, 2217));
    EXPECT_TRUE(window_shows(screens[3], chart, 872, 0));
    // Back in the main menu after Esc.
    EXPECT_TRUE(screen_contains(run.last.screens.back(), "Tessary Main Menu"));
}

TEST(OutputViewer, MonochromeAdapterShowsTheLargerWindowWithItsStatusLines) {
    LedgerRun run;
    Bitmap chart = rendered_chart(run.dir, "ledger.qx");
    RunResult r = run_tessary(
        {.dir = run.dir, .keys = "\ns\nc<PgDn><Esc>e", .env = {{"TESSARY_ADAPTER", "mono"}}});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Bitmap> screens = graphics_screens(r);
    ASSERT_EQ(screens.size(), 2u);
    ASSERT_EQ(screens[0].width, 720);
    ASSERT_EQ(screens[0].height, 348);
    EXPECT_TRUE(window_shows(screens[0], chart, 0, 0, 712, 332));
    EXPECT_TRUE(window_shows(screens[1], chart, 0, 332, 712, 332));
    // Line 2 has its baseline at 332 + 15; the horizontal marker sits on line 1.
    EXPECT_EQ(screen_text_from(screens[0], 0, 340, cell_count(status_line_2)), status_line_2);
    EXPECT_EQ(screen_text_from(screens[0], 0, 332, 1), "\u2194");
    EXPECT_EQ(screen_text_from(screens[0], 712, 0, 1), "\u2195");
}

TEST(OutputViewer, MonochromeStatusLineShowsTheFileNameUpToTheScreensEdge) {
    std::string dir = fresh_dir();
    const std::string name = "a_design_with_a_name_much_too_long_for_the_line.qx";
    ASSERT_TRUE(write_file(dir + "/" + name, read_file(source_dir() + "/examples/ledger.qx")));
    ASSERT_TRUE(write_defaults(dir, 1500, 2400));
    RunResult r = run_tessary({.dir = dir, .keys = "\ns\nc<Esc>e", .env = {{"TESSARY_ADAPTER", "mono"}}});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Bitmap> screens = graphics_screens(r);
    ASSERT_EQ(screens.size(), 1u);
    // The name starts in column 66 of the 90; its glyphs are drawn, not
    // written through the console, so even the last column carries one.
    EXPECT_EQ(screen_text_from(screens[0], 59 * 8, 340, 31), "File:  " + name.substr(0, 24));
}

// A design whose name holds ESC [2J: the chart window stays whole on both
// adapters, and the name is shown as the files menu shows it.
TEST(OutputViewer, AFileNameWithAnEscapeSequenceIsShownNotObeyed) {
    for (const char* adapter : {"colour", "mono"}) {
        SCOPED_TRACE(adapter);
        std::string dir = fresh_dir();
        const std::string name = "a\x1b[2Jb.qx";
        ASSERT_TRUE(write_file(dir + "/" + name, read_file(source_dir() + "/examples/ledger.qx")));
        ASSERT_TRUE(write_defaults(dir, 1500, 2400));
        Bitmap chart = rendered_chart(dir, name);
        RunResult r = run_tessary({.dir = dir, .keys = "\ns\nc<Esc>e", .env = {{"TESSARY_ADAPTER", adapter}}});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<Bitmap> screens = graphics_screens(r);
        ASSERT_EQ(screens.size(), 1u);
        bool mono = std::string(adapter) == "mono";
        EXPECT_TRUE(window_shows(screens[0], chart, 0, 0, mono ? 712 : 632, mono ? 332 : 184));
        EXPECT_EQ(screen_text_from(screens[0], 59 * 8, mono ? 340 : 192, 18), "File:  a?[2Jb.qx  ");
    }
}

TEST(OutputViewer, StatusLinesAndMarkersSayWhereTheWindowIs) {
    LedgerRun run;
    std::vector<Bitmap> screens = run.charts("<C-End><Esc>");
    ASSERT_EQ(screens.size(), 2u);
    for (const Bitmap& s : screens) EXPECT_EQ(screen_text_at(s, 0, 24, cell_count(status_line_2)), status_line_2);
    // Line 1 is clear of the progress text but for the horizontal marker.
    EXPECT_EQ(screen_text_at(screens[0], 0, 23, 79), "\u2194" + std::string(78, ' '));
    EXPECT_EQ(screen_text_at(screens[1], 0, 23, 79), std::string(78, ' ') + "\u2194");
    // The vertical marker in the column right of the window: top, then bottom.
    EXPECT_EQ(screen_text_at(screens[0], 79, 0, 1), "\u2195");
    EXPECT_EQ(screen_text_at(screens[0], 79, 22, 1), " ");
    EXPECT_EQ(screen_text_at(screens[1], 79, 0, 1), " ");
    EXPECT_EQ(screen_text_at(screens[1], 79, 22, 1), "\u2195");
}

TEST(OutputViewer, FitViewCrossMovesWithTheArrowKeys) {
    LedgerRun run;
    std::vector<Bitmap> screens = run.charts("f<Right><Esc>");
    ASSERT_EQ(screens.size(), 3u);
    const std::string fit_line =
        "\u25c4\u25b2\u25bc\u25ba \u263c  <ESC> Main Menu  \u263c   <N>   <E>   \u263c  <F1> Help  \u263c File:  ledger.qx";
    EXPECT_EQ(screen_text_at(screens[1], 1, 24, cell_count(fit_line)), fit_line);
    // The cross marks the window's centre (316, 92) at the fit ratio 13.05:
    // (24, 7), arms of 39 and 11 pixels each way; Right moves it to (32, 7).
    // Between the two screens exactly the pixels flipped by one cross and
    // not the other differ.
    std::set<std::pair<int, int>> expected = {{24, 7}, {32, 7}};
    for (int x = 63; x < 71; ++x) expected.insert({x, 7});
    for (int y = 0; y < 18; ++y)
        if (y != 7) {
            expected.insert({24, y});
            expected.insert({32, y});
        }
    std::set<std::pair<int, int>> differ;
    for (int y = 0; y < 184; ++y)
        for (int x = 0; x < 632; ++x)
            if (ink(screens[1], x, y) != ink(screens[2], x, y)) differ.insert({x, y});
    EXPECT_EQ(differ, expected);
}

TEST(OutputViewer, PrintScreenInTheChartViewGivesTheNoticeAndPrintsNothing) {
    LedgerRun run;
    RunResult r = run.view("<PrtSc>\n<Esc>");
    EXPECT_EQ(r.status, 0) << r.err;
    bool noticed = false;
    for (const Screen& s : r.screens) noticed = noticed || screen_contains(s, "Graphic screen dump not available.");
    EXPECT_TRUE(noticed);
    EXPECT_EQ(graphics_screens(r).size(), 2u);   // the chart before and after the notice
    EXPECT_EQ(read_file(run.dir + "/tessary.prn"), "");
}

TEST(OutputViewer, ScriptEndingInTheChartViewEndsTheRunInsteadOfWaiting) {
    LedgerRun run;
    RunResult r = run.view("<PgDn>", "");
    EXPECT_EQ(r.status, 3);
    ASSERT_FALSE(r.screens.empty());
    EXPECT_EQ(r.screens.back().kind, Screen::Kind::graphics);
}

}  // namespace
}  // namespace output_e2e
