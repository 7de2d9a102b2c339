// The whole program in a window on SDL's offscreen driver (no display
// needed), the key script typed into the window: every screen the window
// showed before a key wait is compared, pixel by pixel through the window's
// placement, with the headless backend's screen of the same script.
#include "e2e/output_e2e.h"
#include "e2e/window_e2e.h"

namespace window_e2e {
namespace {

struct Pair {
    RunResult headless;
    RunResult window;
    std::vector<Bitmap> window_pictures;
};

Pair run_both(const std::string& keys, const std::vector<std::pair<std::string, std::string>>& env = {}) {
    // One directory for both, since the screens show it; each run starts
    // from the same design and defaults file.
    Pair p;
    std::string dir = output_e2e::fresh_dir();
    auto lay_out = [&] {
        output_e2e::copy_example(dir, "ledger.qx");
        EXPECT_TRUE(output_e2e::write_defaults(dir, 1500, 2400));
    };
    lay_out();
    p.headless = run_tessary({.dir = dir, .keys = keys, .env = env});
    lay_out();
    std::vector<std::pair<std::string, std::string>> wenv = env;
    wenv.push_back({"TESSARY_DISPLAY", "window"});
    wenv.push_back({"SDL_VIDEODRIVER", "offscreen"});
    wenv.push_back({"TESSARY_SCREEN_LOG", dir + "/window.log"});
    p.window = run_tessary({.dir = dir, .keys = keys, .env = wenv});
    p.window_pictures = window_screens(dir, "window.log");
    return p;
}

void expect_same_screens(const Pair& p) {
    EXPECT_EQ(p.headless.status, 0) << p.headless.err;
    EXPECT_EQ(p.window.status, p.headless.status) << p.window.err;
    ASSERT_EQ(p.window_pictures.size(), p.headless.screens.size());
    for (size_t i = 0; i < p.window_pictures.size(); ++i) {
        const Screen& s = p.headless.screens[i];
        std::string what = "screen " + std::to_string(i + 1);
        if (s.kind == Screen::Kind::text) {
            EXPECT_TRUE(window_shows(p.window_pictures[i], expected_text(s), what)) << screen_text(s);
        } else {
            Bitmap b;
            ASSERT_TRUE(read_bitmap(s.png, b));
            EXPECT_TRUE(window_shows(p.window_pictures[i], expected_graphics(b), what));
        }
    }
}

// About screen, main menu, the file list, the chart at full size and a page
// down, the fit view with its cross, the menu again.
TEST(WindowRun, EveryScreenOnTheColourAdapterIsTheHeadlessScreen) {
    Pair p = run_both("\ns\nc<PgDn>f<Right><Esc>e");
    int graphics = 0;
    for (const Screen& s : p.headless.screens) graphics += s.kind == Screen::Kind::graphics;
    EXPECT_EQ(graphics, 4);
    expect_same_screens(p);
}

TEST(WindowRun, EveryScreenOnTheMonochromeCardIsTheHeadlessScreen) {
    Pair p = run_both("\ns\nc<PgDn>r<Esc>e", {{"TESSARY_ADAPTER", "mono"}});
    expect_same_screens(p);
}

// Help over the chart and the options menu with a typed entry: text screens
// with reverse and blinking cells.
TEST(WindowRun, HelpAndOptionScreensAreTheHeadlessScreens) {
    Pair p = run_both("\no<Down>\n9<BS>12\n<F1><Esc><Esc>e<Esc>");
    expect_same_screens(p);
}

}  // namespace
}  // namespace window_e2e
