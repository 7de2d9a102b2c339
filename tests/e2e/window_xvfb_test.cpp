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
            std::string geometry = std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24";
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
        ASSERT_TRUE(display.start()) << "Xvfb did not start";
        ASSERT_TRUE(x.open(display.name)) << "cannot reach " << display.name;
    }

    Spawned start_window(const std::string& dir) {
        ::mkdir((dir + "/tmp").c_str(), 0700);
        return spawn(dir, {TESSARY_BIN},
                     {{"DISPLAY", display.name}, {"TESSARY_DISPLAY", "window"}, {"TMPDIR", dir + "/tmp"},
                      {"TESSARY_SCREEN_LOG", dir + "/window.log"}, {"TESSARY_PRINTER", dir + "/page.png"}});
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
// prettify starts: the program ends as on Ctrl-C, and the design is the old
// text or the prettified one, whole, with no temporary file beside it.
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
        EXPECT_EQ(WEXITSTATUS(status), 130);
        std::string now = read_file(dir + "/big.qx");
        EXPECT_TRUE(now == big || now == pretty.out) << "the design is neither old nor new: " << now.size() << " bytes";
        EXPECT_EQ(directory_entries(dir + "/tmp"), std::set<std::string>{}) << "scratch files left behind";
        for (const std::string& name : directory_entries(dir))
            EXPECT_NE(name.rfind(".big.qx.", 0), 0u) << "a temporary copy was left: " << name;
    }
}

}  // namespace
}  // namespace window_e2e

#else

TEST(WindowSession, NeedsTheXLibraries) {
    GTEST_SKIP() << "built without the X11 and XTest development files (scripts/setup.sh installs them)";
}

#endif
