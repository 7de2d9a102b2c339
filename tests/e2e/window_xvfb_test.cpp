// A whole session in a window on a virtual X display (Xvfb): the keys are
// typed through the X server's test extension, as a keyboard would type
// them, each once the window has shown the screen before it; the chart view
// is read back from the X server and compared with the headless picture of
// the same screen. Skipped, saying why, where Xvfb or the X libraries are
// missing (scripts/setup.sh installs them).
#include <gtest/gtest.h>
#include "e2e/output_e2e.h"
#include "e2e/window_e2e.h"
#include "e2e/window_spawn.h"

#ifdef TESSARY_HAVE_XTEST
#include "e2e/window_x11.h"
#include <sys/stat.h>
#include <cstdio>
#include <fstream>
#include <set>
#include <algorithm>
#include <thread>
#include <gtest/gtest-spi.h>

namespace window_e2e {
namespace {

constexpr int screen_width = 1600, screen_height = 1200;

bool program_on_path(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// One Xvfb server for the test, on a display number it picks itself.
struct VirtualDisplay {
    pid_t pid = -1;
    std::string name = {};
    int width = screen_width, height = screen_height;

    bool start() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            int null_fd = ::open("/dev/null", O_RDWR);
            ::dup2(null_fd, 0);
            ::dup2(null_fd, 1);
            ::dup2(null_fd, 2);
            std::string fd = std::to_string(fds[1]);
            std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return false;
        name = ":" + number;
        return true;
    }
    // The server gone at once, as when it crashes.
    void kill_now() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~VirtualDisplay() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The window as the X server shows it, dark where bright as in the pictures of the logs.
Bitmap window_on_screen(XClient& x) {
    Bitmap b;
    EXPECT_TRUE(x.read_window(b.width, b.height, b.pixels));
    return b;
}

int log_entries(const std::string& path) {
    std::string log = read_file(path);
    int n = 0;
    for (size_t at = log.find("--- screen "); at != std::string::npos; at = log.find("--- screen ", at + 1)) ++n;
    return n;
}

bool wait_for_entries(const std::string& path, int n) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        if (log_entries(path) >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class WindowSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (!program_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
        display.width = screen_width_wanted();
        display.height = screen_height_wanted();
        ASSERT_TRUE(display.start()) << "Xvfb did not start";
        ASSERT_TRUE(x.open(display.name)) << "cannot reach " << display.name;
    }

    virtual int screen_width_wanted() const { return screen_width; }
    virtual int screen_height_wanted() const { return screen_height; }

    Spawned start_window(const std::string& dir, std::vector<std::pair<std::string, std::string>> env = {}) {
        ::mkdir((dir + "/tmp").c_str(), 0700);
        env.insert(env.begin(), {{"DISPLAY", display.name}, {"TESSARY_DISPLAY", "window"}, {"TMPDIR", dir + "/tmp"},
                                 {"TESSARY_SCREEN_LOG", dir + "/window.log"}, {"TESSARY_PRINTER", dir + "/page.png"}});
        return spawn(dir, {TESSARY_BIN}, env);
    }

    VirtualDisplay display;
    XClient x;
};

struct Step {
    const char* key;   // its X name
    char script;   // the same key in a key script
};

TEST_F(WindowSession, ChooseDrawZoomPrintAndExitAsAPersonWould) {
    // About, select the file, draw, fit view, full size again, back, hard copy, exit.
    const Step steps[] = {{"Return", '\n'}, {"s", 's'}, {"Return", '\n'}, {"c", 'c'}, {"f", 'f'},
                          {"n", 'n'},        {"Escape", 0}, {"h", 'h'},        {"e", 'e'}};
    std::string script;
    for (const Step& s : steps) script += s.script ? std::string(1, s.script) : std::string("<Esc>");

    // One directory for both runs, since the screens show it; each starts
    // from the same design and defaults file.
    std::string wdir = output_e2e::fresh_dir();
    auto lay_out = [&] {
        output_e2e::copy_example(wdir, "ledger.qx");
        ASSERT_TRUE(output_e2e::write_defaults(wdir, 1500, 2400));
    };
    lay_out();
    RunResult headless = run_tessary({.dir = wdir, .keys = script, .env = {{"TESSARY_PRINTER", wdir + "/page.png"}}});
    ASSERT_EQ(headless.status, 0) << headless.err;
    int pages = 0;
    for (; file_exists(wdir + "/page-" + std::to_string(pages + 1) + ".png"); ++pages) {
        std::string n = std::to_string(pages + 1);
        ASSERT_EQ(::rename((wdir + "/page-" + n + ".png").c_str(), (wdir + "/headless-page-" + n + ".png").c_str()), 0);
    }
    lay_out();

    Spawned s = start_window(wdir);
    ASSERT_TRUE(x.find_window("Tessary")) << read_file(wdir + "/err.txt");
    int chart_screen = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        ASSERT_TRUE(wait_for_entries(wdir + "/window.log", int(i) + 1)) << "step " << i << read_file(wdir + "/err.txt");
        if (std::string(steps[i].key) == "f") {
            // The chart view at full size, as the X server shows it.
            chart_screen = int(i);
            Bitmap shot = window_on_screen(x);
            const Screen& expected = headless.screens[i];
            ASSERT_EQ(expected.kind, Screen::Kind::graphics);
            Bitmap b;
            ASSERT_TRUE(read_bitmap(expected.png, b));
            EXPECT_TRUE(window_shows(shot, expected_graphics(b), "the chart view on the X display"));
            EXPECT_EQ(shot.width, 1280);   // the first window on a 1600 x 1200 desktop
            // The viewer waits for a key a little at a time; a pause there
            // is still one screen of the log.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        x.type_key(steps[i].key);
    }
    int status = wait_for_end(s);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(wdir + "/err.txt");
    EXPECT_GT(chart_screen, 0);
    EXPECT_EQ(directory_entries(wdir + "/tmp"), std::set<std::string>{});
    // The same pages as the headless run printed.
    EXPECT_GT(pages, 0);
    for (int page = 1; page <= pages; ++page) {
        std::string n = std::to_string(page);
        EXPECT_EQ(read_file(wdir + "/page-" + n + ".png"), read_file(wdir + "/headless-page-" + n + ".png")) << n;
    }
    EXPECT_FALSE(file_exists(wdir + "/page-" + std::to_string(pages + 1) + ".png"));
    // Every screen the window logged is the headless one.
    std::vector<Bitmap> pictures = window_screens(wdir, "window.log");
    ASSERT_EQ(pictures.size(), headless.screens.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Screen& hs = headless.screens[i];
        if (hs.kind == Screen::Kind::text) {
            EXPECT_TRUE(window_shows(pictures[i], expected_text(hs), "screen " + std::to_string(i + 1)));
        } else {
            Bitmap b;
            ASSERT_TRUE(read_bitmap(hs.png, b));
            EXPECT_TRUE(window_shows(pictures[i], expected_graphics(b), "screen " + std::to_string(i + 1)));
        }
    }
}

// The window is closed (as a window manager asks it to close) right after
// prettify starts: the prettifier finishes, the program leaves as from
// the main menu, and the design is the old text or the prettified one,
// whole, with no temporary file beside it.
// The window follows a watched file as the headless screen does: the
// chart after a save, dot for dot, status line and all.
TEST_F(WindowSession, AWatchedFileIsDrawnAgainInTheWindowAtItsSave) {
    const std::string first = "title \"Greet\"\n\"read the hour\"\n";
    const std::string saved = "title \"Count\"\nfor \"i in 1..3\" do\n  \"say i\"\nendfor\n";
    const std::string script = "<Enter><wait-change><Esc>e";
    auto save_when = [](const std::string& log, const std::string& plan, const std::string& text) {
        for (int tries = 0; tries < 10000 && read_file(log).find("--- screen 2 ") == std::string::npos; ++tries)
            ::usleep(2000);
        ASSERT_TRUE(write_file(plan + ".new~", text));
        ASSERT_EQ(::rename((plan + ".new~").c_str(), plan.c_str()), 0);
    };
    const std::string hdir = output_e2e::fresh_dir();
    ASSERT_TRUE(write_file(hdir + "/plan.qx", first));
    RunResult headless;
    std::thread run([&] { headless = run_tessary({.dir = hdir, .args = {"--watch", "plan.qx"}, .keys = script}); });
    save_when(hdir + "/screens.log", hdir + "/plan.qx", saved);
    run.join();
    ASSERT_EQ(headless.status, 0) << headless.err;
    std::vector<Bitmap> expected = output_e2e::graphics_screens(headless);
    ASSERT_EQ(expected.size(), 2u);

    const std::string wdir = output_e2e::fresh_dir();
    ASSERT_TRUE(write_file(wdir + "/plan.qx", first));
    ::mkdir((wdir + "/tmp").c_str(), 0700);
    Spawned p = spawn(wdir, {TESSARY_BIN, "--watch", "plan.qx"},
                      {{"DISPLAY", display.name}, {"TESSARY_DISPLAY", "window"}, {"TMPDIR", wdir + "/tmp"},
                       {"TESSARY_SCREEN_LOG", wdir + "/window.log"}, {"TESSARY_KEYS", script}});
    ASSERT_GT(p.pid, 0);
    save_when(wdir + "/window.log", wdir + "/plan.qx", saved);
    int status = 0;
    ASSERT_EQ(::waitpid(p.pid, &status, 0), p.pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(wdir + "/err.txt");
    std::vector<Bitmap> shown = window_screens(wdir, "window.log");
    // The about screen, the first chart, the chart after the save, the menu.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_TRUE(window_shows(shown[1], expected_graphics(expected[0]), "the first chart"));
    EXPECT_TRUE(window_shows(shown[2], expected_graphics(expected[1]), "the chart after the save"));
}

TEST_F(WindowSession, ClosingTheWindowDuringPrettifyLeavesTheDesignWhole) {
    // A design near the loader's limit, laid out untidily, gives the
    // prettifier something to do.
    std::string big = "title   \"a long design\"\n";
    for (int i = 0; big.size() < 27000; ++i)
        big += "if \"test " + std::to_string(i) + "\"   then \"yes\" :\n     \"step " + std::to_string(i) +
               "\"\n  else \"no\" :   \"other " + std::to_string(i) + "\" endif\n";
    for (int delay_ms : {0, 1, 3, 10, 30}) {
        SCOPED_TRACE(delay_ms);
        std::string dir = output_e2e::fresh_dir();
        ASSERT_TRUE(write_file(dir + "/big.qx", big));
        RunResult pretty = run_qxtool(dir, {"prettify", "big.qx"});
        ASSERT_EQ(pretty.status, 0) << pretty.err;
        Spawned s = start_window(dir);
        ASSERT_TRUE(x.find_window("Tessary"));
        const char* keys[] = {"Return", "s", "Return"};
        for (size_t i = 0; i < std::size(keys); ++i) {
            ASSERT_TRUE(wait_for_entries(dir + "/window.log", int(i) + 1));
            x.type_key(keys[i]);
        }
        ASSERT_TRUE(wait_for_entries(dir + "/window.log", 4));
        x.type_key("p");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        x.ask_to_close();
        int status = wait_for_end(s);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::string now = read_file(dir + "/big.qx");
        EXPECT_TRUE(now == big || now == pretty.out) << "the design is neither old nor new: " << now.size() << " bytes";
        EXPECT_EQ(directory_entries(dir + "/tmp"), std::set<std::string>{}) << "scratch files left behind";
        for (const std::string& name : directory_entries(dir))
            EXPECT_NE(name.rfind(".big.qx.", 0), 0u) << "a temporary copy was left: " << name;
    }
}

// ---- a laptop's screen --------------------------------------------------------

class LaptopWindow : public WindowSession {
protected:
    int screen_width_wanted() const override { return 1366; }
    int screen_height_wanted() const override { return 768; }

    // The headless screens of a key script, in a folder like the window's.
    static RunResult headless_run(const std::string& dir, const std::string& keys,
                                  std::vector<std::pair<std::string, std::string>> env = {}) {
        env.push_back({"TESSARY_PRINTER", dir + "/page.png"});
        return run_tessary({.dir = dir, .keys = keys, .env = env});
    }

    // Types the keys, each once the window has shown the screen before it.
    ::testing::AssertionResult type_steps(const std::string& dir, const std::vector<std::string>& keys) {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!wait_for_entries(dir + "/window.log", int(i) + 1))
                return ::testing::AssertionFailure() << "no screen before step " << i << ": " << read_file(dir + "/err.txt");
            x.type_key(keys[i]);
        }
        if (!wait_for_entries(dir + "/window.log", int(keys.size()) + 1))
            return ::testing::AssertionFailure() << "no screen after the last step";
        return ::testing::AssertionSuccess();
    }

    // Types a key once the window has shown the next screen of its log.
    ::testing::AssertionResult type_after_next_screen(const std::string& dir, int& screens, const std::string& key) {
        if (!wait_for_entries(dir + "/window.log", ++screens)) return ::testing::AssertionFailure() << "no screen " << screens;
        x.type_key(key);
        return ::testing::AssertionSuccess();
    }

    // Waits until the window shows the screen (a little longer than a frame).
    ::testing::AssertionResult shows_soon(const Expected& e, const std::string& what) {
        for (int tries = 0; tries < 100; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            Bitmap shot = window_on_screen(x);
            ::testing::TestPartResultArray quiet;
            bool same = false;
            {
                using Reporter = ::testing::ScopedFakeTestPartResultReporter;
                Reporter hush(Reporter::INTERCEPT_ONLY_CURRENT_THREAD, &quiet);
                same = window_shows(shot, e, what);
            }
            if (same) return ::testing::AssertionSuccess();
        }
        Bitmap shot = window_on_screen(x);
        window_shows(shot, e, what);
        return ::testing::AssertionFailure() << what << ": not shown";
    }
};

// On a 1366 x 768 screen the first window fills most of it (not 640 x 400),
// the chart in it is the headless chart at a fractional size; a window
// made a size that is no whole multiple shows it filling the room, and the
// monochrome card's screen at its true 4:3.
TEST_F(LaptopWindow, OpensLargeAndFillsAnyRoomSharplyInTheScreensTrueShape) {
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "monochrome" : "colour");
        std::vector<std::pair<std::string, std::string>> env;
        if (mono) env.push_back({"TESSARY_ADAPTER", "mono"});
        std::string dir = output_e2e::fresh_dir();
        output_e2e::copy_example(dir, "if.qx");
        RunResult headless = headless_run(dir, "\ns\nc<Esc>e", env);
        ASSERT_EQ(headless.status, 0) << headless.err;
        ASSERT_GE(headless.screens.size(), 5u);
        const Screen& chart = headless.screens[4];   // about, menu, files, menu, chart
        ASSERT_EQ(chart.kind, Screen::Kind::graphics);
        Bitmap b;
        ASSERT_TRUE(read_bitmap(chart.png, b));
        Expected want = expected_graphics(b);

        Spawned s = start_window(dir, env);
        ASSERT_TRUE(x.find_window("Tessary")) << read_file(dir + "/err.txt");
        int w = 0, h = 0;
        ASSERT_TRUE(x.window_size(w, h));
        EXPECT_GE(h, 768 * 9 / 10) << w << " x " << h;
        EXPECT_LE(std::abs(w * 10 - h * 16), 16) << "the text screen's shape, 16:10: " << w << " x " << h;
        ASSERT_TRUE(type_steps(dir, {"Return", "s", "Return", "c"}));
        EXPECT_TRUE(shows_soon(want, "the chart in the first window"));
        Placement first = place_screen(want.width, want.height, want.num, want.den, w, h);
        EXPECT_EQ(first.scale_x, 0) << "a fractional size";
        if (mono) {
            EXPECT_NEAR(double(first.width) / first.height, 4.0 / 3.0, 0.01);
        }

        x.resize(1000, 700);
        EXPECT_TRUE(shows_soon(want, "the chart in a window of 1000 x 700"));
        Bitmap shot = window_on_screen(x);
        EXPECT_EQ(shot.width, 1000);
        EXPECT_EQ(shot.height, 700);
        Placement p = place_screen(want.width, want.height, want.num, want.den, 1000, 700);
        EXPECT_TRUE(p.width == 1000 || p.height == 700) << "the room filled";
        // Counted before Escape is typed: the menu's screen may be logged at once.
        int screens = log_entries(dir + "/window.log");
        x.type_key("Escape");
        EXPECT_TRUE(type_after_next_screen(dir, screens, "e"));
        int status = wait_for_end(s);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(dir + "/err.txt");
    }
}

// The wheel turned down on the chart moves it as Down does.
TEST_F(LaptopWindow, TheWheelScrollsTheChartAsDownDoes) {
    std::string dir = output_e2e::fresh_dir();
    output_e2e::copy_example(dir, "ledger.qx");
    ASSERT_TRUE(output_e2e::write_defaults(dir, 1500, 2400));   // room for the chart: no question
    RunResult headless = headless_run(dir, "\ns\nc<Down><Esc>e");
    ASSERT_EQ(headless.status, 0) << headless.err;
    ASSERT_GE(headless.screens.size(), 6u);
    Bitmap before, after;
    ASSERT_TRUE(read_bitmap(headless.screens[4].png, before));
    ASSERT_TRUE(read_bitmap(headless.screens[5].png, after));
    ASSERT_NE(before.pixels, after.pixels) << "Down moves this chart";

    Spawned s = start_window(dir);
    ASSERT_TRUE(x.find_window("Tessary"));
    ASSERT_TRUE(type_steps(dir, {"Return", "s", "Return", "c"}));
    EXPECT_TRUE(shows_soon(expected_graphics(before), "the chart"));
    x.click(5);
    EXPECT_TRUE(shows_soon(expected_graphics(after), "the chart after the wheel"));
    // The wheel's step is a key wait of its own, logged as the sixth screen;
    // the count is taken before Escape is typed, as the menu's screen may be
    // logged at once.
    EXPECT_TRUE(wait_for_entries(dir + "/window.log", 6));
    int screens = log_entries(dir + "/window.log");
    x.type_key("Escape");
    EXPECT_TRUE(type_after_next_screen(dir, screens, "e"));
    int status = wait_for_end(s);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Ctrl-V and Shift-Insert type the clipboard into an entry, the middle
// button the selection; as typed, the entry shows what the headless run
// shows for the same characters typed.
TEST_F(LaptopWindow, PasteTypesIntoAnEntry) {
    if (!program_on_path("xsel")) GTEST_SKIP() << "xsel is not installed (scripts/setup.sh installs it)";
    struct Case {
        const char* what;
        const char* selection;   // xsel's option
        std::vector<const char*> keys;   // held, key; or the middle button
    };
    const Case cases[] = {
        {"Ctrl-V", "--clipboard", {"Control_L", "v"}},
        {"Shift-Insert", "--clipboard", {"Shift_L", "Insert"}},
        {"the middle button", "--primary", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = output_e2e::fresh_dir();
        RunResult headless = headless_run(dir, "\nm*.txt");
        ASSERT_FALSE(headless.screens.empty());
        Spawned s = start_window(dir);
        ASSERT_TRUE(x.find_window("Tessary"));
        ASSERT_TRUE(type_steps(dir, {"Return", "m"}));
        std::string set = "printf '*.txt\\nsecond line' | DISPLAY=" + display.name + " xsel " + c.selection + " --input";
        ASSERT_EQ(std::system(set.c_str()), 0);
        // xsel serves the selection from a process of its own, which may take a moment to own it.
        std::string check = "DISPLAY=" + display.name + " xsel " + c.selection + " --output | grep -q 'second line'";
        for (int tries = 0; tries < 100 && std::system(check.c_str()) != 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (c.keys.empty()) x.click(2);
        else x.type_key_with(c.keys[0], c.keys[1]);
        EXPECT_TRUE(shows_soon(expected_text(headless.screens.back()), "the entry after the paste"));
        x.ask_to_close();
        x.type_key("Escape");
        int status = wait_for_end(s);
        EXPECT_TRUE(WIFEXITED(status)) << status;
    }
}

// The close button with changed options: the way to the main menu, its
// Exit and its question; the answer keeps the options.
TEST_F(LaptopWindow, TheCloseButtonAsksAboutChangedOptions) {
    std::string dir = output_e2e::fresh_dir();
    RunResult headless = headless_run(dir, "\no\n9\n<Esc>e");
    const Screen* question = nullptr;
    for (const Screen& screen : headless.screens)
        for (const std::string& row : screen.rows)
            if (row.find("update permanent defaults from new options?") != std::string::npos) question = &screen;
    ASSERT_NE(question, nullptr);
    ::unlink((dir + "/qx.dfl").c_str());

    Spawned s = start_window(dir);
    ASSERT_TRUE(x.find_window("Tessary"));
    ASSERT_TRUE(type_steps(dir, {"Return", "o", "Return", "9", "Return"}));
    x.ask_to_close();
    EXPECT_TRUE(shows_soon(expected_text(*question), "the question about the options"));
    x.type_key("Return");
    int status = wait_for_end(s);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(dir + "/err.txt");
    std::string kept = read_file(dir + "/qx.dfl");
    ASSERT_EQ(kept.size(), 18u);
    EXPECT_EQ(uint8_t(kept[0]) | uint8_t(kept[1]) << 8, 1080) << "the paper width typed";
}

// The display gone in the middle of a run, three ways: the X server
// killed, the window destroyed by another client, the program's connection
// cut by one. The program ends at once (well within a second), with one
// line saying why and status 1, its scratch files gone and the design as
// it was.
TEST_F(LaptopWindow, TheProgramEndsWhenItsDisplayIsGone) {
    for (const char* how : {"the server killed", "the window destroyed", "the connection cut"}) {
        SCOPED_TRACE(how);
        if (display.pid < 0) {
            ASSERT_TRUE(display.start());
            ASSERT_TRUE(x.open(display.name));
        }
        std::string dir = output_e2e::fresh_dir();
        output_e2e::copy_example(dir, "ledger.qx");
        std::string design = read_file(dir + "/ledger.qx");
        Spawned s = start_window(dir);
        ASSERT_TRUE(x.find_window("Tessary"));
        // In the chart view, with its scratch files made.
        ASSERT_TRUE(type_steps(dir, {"Return", "s", "Return", "c"}));
        EXPECT_FALSE(directory_entries(dir + "/tmp").empty());
        if (std::string(how) == "the window destroyed") {
            x.destroy_window();
        } else if (std::string(how) == "the connection cut") {
            x.kill_its_client();
        } else {
            x.close();   // this process would end with the server otherwise
            display.kill_now();
        }
        int status = wait_for_end(s, std::chrono::seconds(1));
        ASSERT_TRUE(WIFEXITED(status)) << "still running a second later: " << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::string err = read_file(dir + "/err.txt");
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("display"), std::string::npos) << err;
        EXPECT_EQ(directory_entries(dir + "/tmp"), std::set<std::string>{}) << "scratch files left behind";
        EXPECT_EQ(read_file(dir + "/ledger.qx"), design);
    }
}

// No display at all, or one that cannot be reached: one line, status 1,
// never a hang.
TEST(WindowWithoutDisplay, SaysSoAndEnds) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> env;
        const char* said;
    };
    const Case cases[] = {
        {{{"TESSARY_DISPLAY", "window"}}, "no display"},
        {{{"TESSARY_DISPLAY", "window"}, {"DISPLAY", ":987"}}, "the display :987 cannot be reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::string dir = output_e2e::fresh_dir();
        Spawned s = spawn(dir, {TESSARY_BIN}, c.env);
        int status = wait_for_end(s, std::chrono::seconds(10));
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::string err = read_file(dir + "/err.txt");
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace window_e2e

#else

TEST(WindowSession, NeedsTheXLibraries) {
    GTEST_SKIP() << "built without the X11 and XTest development files (scripts/setup.sh installs them)";
}

#endif
