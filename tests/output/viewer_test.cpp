// The screen viewer key by key on a real chart: the scrolling limits, the
// buffer placed around the window, the acceleration of held arrow keys on
// the virtual clock, the ratios and the fit view with its cross, the markers,
// help and the Print Screen notice.
#include <gtest/gtest.h>
#include <set>
#include <utility>
#include "output/output_fixture.h"
#include "shell/mainloop.h"
#include "support/program_state.h"

namespace output_test {
namespace {

// The ledger example is long; with the chart size raised in the options it
// is wide too: 1502 x 2401 dots, so max_x = 872 (870 rounded up to a
// multiple of 8) and max_y = 2217.
constexpr int16_t max_x_ledger = 872, max_y_ledger = 2217;

struct Viewing : OutputTest {
    void SetUp() override {
        OutputTest::SetUp();
        example("ledger.qx");
        options.chart_width = 1500;
        options.chart_length = 2400;
    }
    // Runs the viewer over the keys pressed so far, then Esc.
    void view() {
        press(esc);
        EXPECT_EQ(ending_status([] { view_chart(); }), -1) << "the viewer ended the program";
        EXPECT_EQ(pc->items.size(), 0u) << "keys left over";
    }
    // The moment after the k-th key (from 1); moment 0 is the first display.
    const Moment& after(size_t k) const { return shown(k); }

    static std::string line_2(const Moment& m, int col, size_t n) { return cga_text(m.cga.data(), col, 24, n); }
    static std::string cell_text(const Moment& m, int col, int row) { return cga_text(m.cga.data(), col, row, 1); }
};

TEST_F(Viewing, KeysMoveTheWindowUpToTheChartsEdgesAndNoFurther) {
    struct Step {
        Key key;
        int16_t x, y;
    } steps[] = {
        {up, 0, 0},
        {left, 0, 0},
        {end_key, 0, max_y_ledger},
        {down, 0, max_y_ledger},
        {pgdn, 0, max_y_ledger},
        {pgup, 0, max_y_ledger - 184},
        {pgdn, 0, max_y_ledger},                 // exactly back to the end
        {pgup, 0, max_y_ledger - 184},
        {pgup, 0, max_y_ledger - 368},
        {pgdn, 0, max_y_ledger - 184},
        {ctrl_end, max_x_ledger, max_y_ledger},
        {right, max_x_ledger, max_y_ledger},
        {ctrl_right, max_x_ledger, max_y_ledger},
        {ctrl_left, max_x_ledger - 632, max_y_ledger},
        {ctrl_left, 0, max_y_ledger},
        {ctrl_right, 632, max_y_ledger},
        {ctrl_right, max_x_ledger, max_y_ledger},  // less than a window left: to the end
        {home, max_x_ledger, 0},
        {ctrl_home, 0, 0},
        {right, 8, 0},
        {down, 8, 8},
    };
    for (const Step& s : steps) press(s.key);
    view();
    ASSERT_EQ(pc->moments.size(), std::size(steps) + 1);
    EXPECT_EQ(after(0).max_x, max_x_ledger);
    EXPECT_EQ(after(0).max_y, max_y_ledger);
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("key " + std::to_string(i + 1));
        const Moment& m = after(i + 1);
        EXPECT_EQ(m.vid_x, steps[i].x);
        EXPECT_EQ(m.vid_y, steps[i].y);
        // The window always lies inside the buffer.
        EXPECT_GE(m.vid_x, m.rect.left);
        EXPECT_LE(m.vid_x + 632, m.rect.right);
        EXPECT_GE(m.vid_y, m.rect.top);
        EXPECT_LE(m.vid_y + 184, m.rect.bottom);
    }
}

TEST_F(Viewing, BufferIsRenderedAgainAroundTheWindowOnlyWhenTheWindowLeavesIt) {
    press({pgdn, pgdn, pgdn, pgdn, end_key, ctrl_end, ctrl_home});
    view();
    struct Expected {
        int16_t left, top, right, bottom;
    } rects[] = {
        {0, 0, 1976, 760},        // the start: margins of 672 and 288 on the far sides
        {0, 0, 1976, 760},        // PgDn to 184
        {0, 0, 1976, 760},        // 368
        {0, 0, 1976, 760},        // 552: the window's foot at 736 is still inside
        {0, 448, 1976, 1208},     // 736: the margin on both sides
        {0, 1641, 1976, 2409},    // the end: the buffer ends 8 dots below the chart
        {0, 1641, 1976, 2409},    // the right edge is inside already
        {0, 0, 1976, 760},        // back to the corner
    };
    ASSERT_EQ(pc->moments.size(), std::size(rects));
    for (size_t i = 0; i < std::size(rects); ++i) {
        SCOPED_TRACE("moment " + std::to_string(i));
        const Rect& r = after(i).rect;
        EXPECT_EQ(r.left, rects[i].left);
        EXPECT_EQ(r.top, rects[i].top);
        EXPECT_EQ(r.right, rects[i].right);
        EXPECT_EQ(r.bottom, rects[i].bottom);
    }
    // After a pass the progress line is gone and line 2 says full size.
    const Moment& rendered = after(4);
    EXPECT_EQ(cga_text(rendered.cga.data(), 6, 23, 50), std::string(50, ' '));
    EXPECT_EQ(line_2(rendered, 6, 21), "\u263c  <ESC> Main Menu  \u263c");
}

struct Timed {
    Key key = {};
    int64_t wait_before = 0;   // ms that pass before the key, beyond its own 100
};

TEST_F(Viewing, HeldArrowKeysSpeedUpAndAPauseSlowsThemDown) {
    auto downs = [](int n) { return std::vector<Timed>(size_t(n), Timed{down, 0}); };
    auto then = [](std::vector<Timed> v, std::initializer_list<Timed> more) {
        v.insert(v.end(), more);
        return v;
    };
    struct Case {
        const char* what;
        std::vector<Timed> keys;
        std::vector<int16_t> y;   // vid_y after each key
    } cases[] = {
        {"every fifth quick repeat doubles the step, also across a whole second", downs(13),
         {8, 16, 24, 32, 48, 64, 80, 96, 128, 160, 192, 224, 288}},
        {"599 ms apart is still quick", then(downs(4), {{down, 499}}), {8, 16, 24, 32, 48}},
        {"600 ms apart is a pause", then(downs(4), {{down, 500}}), {8, 16, 24, 32, 40}},
        {"a pause halves the step", then(downs(5), {{down, 600}}), {8, 16, 24, 32, 48, 56}},
        {"another arrow counts afresh with the same step", then(downs(5), {{up, 0}, {up, 0}}), {8, 16, 24, 32, 48, 32, 16}},
        {"any other key starts again from 8", then(downs(5), {{home, 0}, {down, 0}}), {8, 16, 24, 32, 48, 0, 8}},
        // The 17th key leaves the buffer (608 + 184 > 760): the pass that
        // follows is no pause of the user's, the key after it keeps 128.
        {"after a render pass the first arrow keeps its step", then(downs(17), {{down, 2000}, {down, 2000}}),
         {8, 16, 24, 32, 48, 64, 80, 96, 128, 160, 192, 224, 288, 352, 416, 480, 608, 736, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        for (const Timed& t : c.keys) {
            if (t.wait_before) pass_time(t.wait_before);
            press(t.key);
        }
        view();
        ASSERT_EQ(pc->moments.size(), c.y.size() + 1);
        for (size_t i = 0; i < c.y.size(); ++i) EXPECT_EQ(after(i + 1).vid_y, c.y[i]) << "key " << i + 1;
    }
}

TEST_F(Viewing, RatioKeysStepThroughTheTableToTheFitViewAndBack) {
    press({letter('r'), letter('r'), letter('r'), letter('r'), letter('e'), letter('e'), letter('e'), letter('f'),
           letter('n'), letter('n'), letter('e')});
    view();
    // 2401 / 184 = 13.05 to fit: ratios 1, 2.35, 5.54, 13.05.
    ASSERT_EQ(red.fit_index, 3);
    struct Expected {
        int16_t index;
        bool master;   // the token file is the full-size copy
    } states[] = {
        {0, true},
        {1, false}, {2, false}, {3, false},
        {3, false},   // r in the fit view does nothing
        {2, false}, {1, false},
        {0, true},    // e at index 1 copies the master back instead of reducing
        {3, false},   // f from full size
        {0, true},
        {0, true}, {0, true},   // n and e at full size do nothing
    };
    ASSERT_EQ(pc->moments.size(), std::size(states));
    for (size_t i = 0; i < std::size(states); ++i) {
        SCOPED_TRACE("moment " + std::to_string(i));
        EXPECT_EQ(after(i).index, states[i].index);
        EXPECT_EQ(after(i).tokens_are_master, states[i].master);
        EXPECT_EQ(after(i).mode, VideoMode::cga_graphics);
    }
    // The fit view: the buffer from the chart's corner, the whole reduced
    // chart for the cross to move over, and the reduced status line.
    const Moment& fit = after(3);
    EXPECT_EQ(fit.rect.left, 0);
    EXPECT_EQ(fit.rect.top, 0);
    EXPECT_EQ(fit.rect.right, 632 + 672);
    EXPECT_EQ(fit.rect.bottom, 184 + 288);
    EXPECT_EQ(fit.max_x, int16_t(1502 / red.reduction_ratio[3]));
    EXPECT_EQ(fit.max_y, int16_t(2401 / red.reduction_ratio[3]));
    const std::string fit_line = "\u25c4\u25b2\u25bc\u25ba \u263c  <ESC> Main Menu  \u263c   <N>   <E>   \u263c  <F1> Help  \u263c File:  ledger.qx";
    EXPECT_EQ(line_2(fit, 1, cell_count(fit_line)), fit_line);
    // At full size the key field and the arrows sit in line 2's gaps.
    const std::string full_line =
        " \u25c4\u25b2\u25bc\u25ba \u263c  <ESC> Main Menu  \u263c<N> <E> <R> <F>\u263c  <F1> Help  \u263c  File:  ledger.qx";
    EXPECT_EQ(line_2(after(0), 0, cell_count(full_line)), full_line);
    EXPECT_EQ(line_2(after(7), 0, cell_count(full_line)), full_line);   // e at index 1: back to full size
    EXPECT_EQ(line_2(after(9), 0, cell_count(full_line)), full_line);
}

TEST_F(Viewing, ScrollingOutOfTheBufferAtAReducedRatioRendersTheReducedChartAgain) {
    press({letter('r'), pgdn, pgdn, pgdn, pgdn});
    view();
    ASSERT_EQ(pc->moments.size(), 6u);
    const Moment& zoomed = after(1);
    const Moment& scrolled = after(5);
    EXPECT_EQ(zoomed.rect.top, 0);
    EXPECT_EQ(zoomed.rect.bottom, 760);
    // The window at 736 left the buffer: a pass around it, still reduced.
    EXPECT_EQ(scrolled.vid_y, 736);
    EXPECT_EQ(scrolled.index, 1);
    EXPECT_FALSE(scrolled.tokens_are_master);
    EXPECT_EQ(scrolled.rect.top, 736 - 288);
    EXPECT_EQ(scrolled.rect.bottom, 736 + 184 + 288);
    // A scroll pass writes the full-size line 2, markers in its gaps.
    const std::string line =
        " \u25c4\u25b2\u25bc\u25ba \u263c  <ESC> Main Menu  \u263c<N> <E> <R> <F>\u263c  <F1> Help  \u263c  File:  ledger.qx";
    EXPECT_EQ(line_2(scrolled, 0, cell_count(line)), line);
}

TEST_F(Viewing, LeavingTheFitViewCentresTheFullSizeWindowOnTheCross) {
    press({pgdn, pgdn, letter('f'), down, down, down, right, right, letter('n')});
    view();
    double fit = red.reduction_ratio[red.fit_index];
    const Moment& entered = after(3);
    // The cross marks the centre of the window the user left: (316, 368 + 92).
    EXPECT_EQ(entered.vid_x, int16_t(316 / fit));
    EXPECT_EQ(entered.vid_y, int16_t((368 + 92) / fit));
    const Moment& moved = after(8);
    EXPECT_EQ(moved.vid_x, entered.vid_x + 16);
    EXPECT_EQ(moved.vid_y, entered.vid_y + 24);
    EXPECT_EQ(moved.rect.right, entered.rect.right);   // no render pass in the fit view
    const Moment& back = after(9);
    EXPECT_EQ(back.index, 0);
    EXPECT_EQ(back.vid_x, int16_t(int32_t(moved.vid_x * fit) - 316));
    EXPECT_EQ(back.vid_y, int16_t(int32_t(moved.vid_y * fit) - 92));
}

TEST_F(Viewing, MarkersShowThePlaceOfTheWindowInTheChart) {
    press({ctrl_end, ctrl_home});
    view();
    const std::string horizontal = "\u2194", vertical = "\u2195", blank = " ";
    const Moment& start = after(0);
    EXPECT_EQ(cell_text(start, 0, 23), horizontal);
    EXPECT_EQ(cell_text(start, 79, 0), vertical);
    const Moment& far = after(1);
    // At max_x the horizontal marker stands at view_width - 8; the vertical
    // one at baseline 176 + 7 (text row 22).
    EXPECT_EQ(cell_text(far, 0, 23), blank);
    EXPECT_EQ(cell_text(far, 78, 23), horizontal);
    EXPECT_EQ(cell_text(far, 79, 0), blank);
    EXPECT_EQ(cell_text(far, 79, 22), vertical);
    const Moment& back = after(2);
    EXPECT_EQ(cell_text(back, 78, 23), blank);
    EXPECT_EQ(cell_text(back, 79, 22), blank);
    EXPECT_EQ(cell_text(back, 0, 23), horizontal);
}

TEST_F(Viewing, ChartThatFitsTheWindowHasNothingToMoveOrZoom) {
    reset(options);
    example("sequence.qx");
    press({letter('r'), letter('f'), letter('e'), letter('n'), down, end_key, ctrl_end, pgdn});
    view();
    ASSERT_EQ(red.fit_index, 0);
    for (const Moment& m : pc->moments) {
        EXPECT_EQ(m.index, 0);
        EXPECT_EQ(m.vid_x, 0);
        EXPECT_EQ(m.vid_y, 0);
        EXPECT_EQ(m.max_x, 0);
        EXPECT_EQ(m.max_y, 0);
        EXPECT_EQ(cell_text(m, 0, 23), " ");
        EXPECT_EQ(cell_text(m, 79, 0), " ");
    }
}

TEST_F(Viewing, HelpShowsTheViewersHelpThenTheSameWindowAgain) {
    press({pgdn, f1, letter('x')});
    view();
    ASSERT_EQ(pc->moments.size(), 4u);
    const Moment& help = after(2);
    EXPECT_EQ(help.mode, VideoMode::text);
    std::string first_line = read_file(test_data_dir() + "/qxvideo.hlp");
    first_line = first_line.substr(0, first_line.find('\n'));
    while (!first_line.empty() && (first_line.back() == '\r' || first_line.back() == ' ')) first_line.pop_back();
    ASSERT_FALSE(first_line.empty());
    EXPECT_EQ(screen_row(help.text, 1), first_line);

    const Moment& before = after(1);
    const Moment& again = after(3);
    EXPECT_EQ(again.mode, VideoMode::cga_graphics);
    EXPECT_EQ(again.vid_y, before.vid_y);
    // The window shows the same pixels (the 184 rows above the status lines).
    EXPECT_TRUE(std::equal(before.cga.begin(), before.cga.begin() + 92 * 80, again.cga.begin()));
    EXPECT_TRUE(std::equal(before.cga.begin() + 0x2000, before.cga.begin() + 0x2000 + 92 * 80,
                           again.cga.begin() + 0x2000));
    const std::string help_line =
        " \u25c4\u25b2\u25bc\u25ba \u263c  <ESC> Main Menu  \u263c<N> <E> <R> <F>\u263c  <F1> Help  \u263c  File:  ledger.qx";
    EXPECT_EQ(line_2(again, 0, cell_count(help_line)), help_line);
}

TEST_F(Viewing, MissingHelpFileIsReportedAndTheChartComesBack) {
    // Fonts where the data directory is, but no help files.
    for (const char* name : {"qxfont8.dvc", "qxfont4.dvc", "qxfont2.dvc", "qxfont1.dvc"})
        ASSERT_TRUE(write_file(dir + "/" + name, read_file(test_data_dir() + "/" + name)));
    app.data_dir = dir;
    press({f1, enter});
    view();
    ASSERT_EQ(pc->moments.size(), 3u);
    EXPECT_TRUE(screen_contains(after(1).text, "ALERT"));
    EXPECT_TRUE(screen_contains(after(1).text, "missing qxvideo.hlp"));
    EXPECT_EQ(after(2).mode, VideoMode::cga_graphics);
}

TEST_F(Viewing, PrintScreenGivesTheNoticeAndNoDump) {
    press_print_screen();
    press(enter);
    view();
    ASSERT_EQ(pc->moments.size(), 3u);
    EXPECT_TRUE(screen_contains(after(1).text, "Unimplemented feature!"));
    EXPECT_TRUE(screen_contains(after(1).text, "Graphic screen dump not available."));
    const Moment& again = after(2);
    EXPECT_EQ(again.mode, VideoMode::cga_graphics);
    EXPECT_FALSE(video.print_screen_flag);
    EXPECT_EQ(cell_text(again, 0, 23), "\u2194");   // the markers are back
    EXPECT_EQ(printed(), "");
}

// The viewer returns to the main menu's "draw Chart", which draws the menu again.
void draw_chart_from_the_menu() {
    app.menu_choice = 4;   // "draw Chart"
    perform_action();
}

TEST_F(Viewing, EscFreesTheBufferAndReturnsToTheMainMenu) {
    press(esc);
    EXPECT_EQ(ending_status([] { draw_chart_from_the_menu(); }), -1);
    EXPECT_EQ(vpc.mode, VideoMode::text);
    EXPECT_EQ(app.cur_screen, ScreenId::main_menu);
    EXPECT_FALSE(bb.rows[0]);
    EXPECT_EQ(screen_cells(snapshot(), 30, 2, 17), "Tessary Main Menu");
}

TEST_F(Viewing, DesignThatCannotBeBuiltGoesBackToTheMainMenu) {
    design("bad.qx", "title \"t\" begin \"x\" \n");
    press(enter);   // the syntax error display
    EXPECT_EQ(ending_status([] { draw_chart_from_the_menu(); }), -1);
    for (const Moment& m : pc->moments) EXPECT_EQ(m.mode, VideoMode::text);
    EXPECT_EQ(vpc.mode, VideoMode::text);
    EXPECT_FALSE(bb.rows[0]);
    EXPECT_EQ(screen_cells(snapshot(), 30, 2, 17), "Tessary Main Menu");
}

TEST_F(Viewing, LongFileNameIsCutAtTheLineEndInsteadOfScrollingTheScreen) {
    view();
    const Moment short_name = after(0);
    TearDown();
    SetUp();
    const std::string long_name = "a_design_with_a_name_much_too_long_for_the_line.qx";
    design(long_name, read_file(source_dir() + "/examples/ledger.qx"));
    view();
    const Moment& long_one = after(0);
    // A character in the last column would wrap and scroll the whole
    // graphics screen up by a text row.
    EXPECT_TRUE(std::equal(short_name.cga.begin(), short_name.cga.begin() + 92 * 80, long_one.cga.begin()));
    EXPECT_EQ(cell_text(long_one, 79, 0), "\u2195");
    // The name starts at column 66 and keeps the 13 characters up to column 78.
    EXPECT_EQ(line_2(long_one, 59, 20), "File:  " + long_name.substr(0, 13));
    EXPECT_EQ(line_2(long_one, 79, 1), " ");
}

// A name is shown, never obeyed: ESC [2J in it must not wipe the chart, and
// its percent signs are its own.
TEST_F(Viewing, FileNameWithAnEscapeSequenceIsShownAndNotObeyed) {
    view();
    const Moment plain_name = after(0);
    TearDown();
    SetUp();
    design("a\x1b[2Jb%%.qx", read_file(source_dir() + "/examples/ledger.qx"));
    view();
    const Moment& odd_one = after(0);
    EXPECT_TRUE(std::equal(plain_name.cga.begin(), plain_name.cga.begin() + 92 * 80, odd_one.cga.begin()));
    EXPECT_EQ(line_2(odd_one, 59, 19), "File:  a?[2Jb%%.qx ");
}

TEST(FitCross, TogglingInvertsTheTwoArmsButTheCrossingAndTogglingAgainRestores) {
    reset_program_state();
    ASSERT_EQ(alloc_bbuff(), 1);
    struct Case {
        int16_t x, y;
        size_t changed;
    } cases[] = {
        {300, 100, 77 + 21},
        {5, 3, 43 + 13},   // the arms are cut at the buffer's edges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // A pattern the cross can be told from.
        for (int r = 0; r < bb.bb_rows; ++r)
            for (int b = 0; b < bb.bb_rowbytes; ++b) bb.rows[r][b] = uint8_t(r * 7 + b * 3);
        auto pixel = [](int x, int y) { return (bb.rows[y][x >> 3] >> (7 - (x & 7))) & 1; };
        std::vector<int> before;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 640; ++x) before.push_back(pixel(x, y));
        bb.vid_x = c.x;
        bb.vid_y = c.y;
        toggle_cross();
        std::set<std::pair<int, int>> changed;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 640; ++x)
                if (pixel(x, y) != before[size_t(y * 640 + x)]) changed.insert({x, y});
        EXPECT_EQ(changed.size(), c.changed);
        for (auto [x, y] : changed) {
            bool on_horizontal_arm = y == c.y && x >= c.x - 39 && x < c.x + 39;
            bool on_vertical_arm = x == c.x && y >= c.y - 11 && y < c.y + 11;
            EXPECT_TRUE(on_horizontal_arm != on_vertical_arm) << x << "," << y;
        }
        // The screen shows the buffer from its corner, cross and all.
        for (int y = 0; y < 184; ++y)
            for (int x = 0; x < 632; ++x) {
                bool lit = (vpc.cga[size_t((y & 1) * 0x2000 + (y >> 1) * 80 + x / 8)] >> (7 - x % 8)) & 1;
                ASSERT_EQ(lit, pixel(x, y) != 0) << x << "," << y;
            }
        toggle_cross();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 640; ++x) ASSERT_EQ(pixel(x, y), before[size_t(y * 640 + x)]);
    }
    free_bbuff();
}

// A key is its character first: only a key without one (character 0) is
// told by its scan code, so the keypad's digits, which carry the arrows' scan
// codes, and a letter's scan code alone move nothing.
TEST(ViewerCommands, ACharacterKeyIsNeverTakenForTheExtendedKeyWithItsScanCode) {
    const struct {
        uint8_t c;
        uint8_t scan;
        ViewerCommand command;
    } cases[] = {
        {27, 1, ViewerCommand::leave},        {'f', 33, ViewerCommand::fit_view},
        {0, 33, ViewerCommand::none},         {0, 75, ViewerCommand::left},
        {'4', 75, ViewerCommand::none},       {0, 59, ViewerCommand::help},
        {'F', 33, ViewerCommand::none},       // the viewer is handed lower-cased characters
        {0, 119, ViewerCommand::top_left},    {'x', 45, ViewerCommand::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.c) + "/" + std::to_string(c.scan));
        EXPECT_EQ(viewer_command(c.c, c.scan), c.command);
    }
}

}  // namespace
}  // namespace output_test
