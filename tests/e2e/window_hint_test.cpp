// After a run in a terminal that could show the chart only as a mosaic of
// symbols (tmux passes no pictures), on a desktop, one line on standard
// error points at the window; without a chart shown, or without a desktop,
// nothing is said.
#include <chrono>
#include <thread>
#include "e2e/output_e2e.h"
#include "e2e/window_spawn.h"

namespace window_e2e {
namespace {

const char* const hint = "TESSARY_DISPLAY=window shows it as a picture in a window of its own";

struct Tmux {
    std::string socket, dir;
    bool started = false;
    explicit Tmux(std::string d) : dir(std::move(d)) {
        static int serial = 0;
        socket = "tessary-hint-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    }
    ~Tmux() {
        if (started) run({"kill-server"});
    }
    std::string run(std::vector<std::string> args) {
        args.insert(args.begin(), {"tmux", "-u", "-L", socket, "-f", "/dev/null"});
        std::string out_path = dir + "/tmux-out.txt";
        std::string cmd;
        for (const std::string& a : args) cmd += "'" + a + "' ";
        cmd += "> '" + out_path + "' 2>/dev/null </dev/null";
        if (std::system(cmd.c_str()) != 0) return "";
        return read_file(out_path);
    }
    // The program runs from a script in the directory, so that no quoting
    // passes through the shell that starts tmux.
    bool start(const std::string& display) {
        std::string script = "cd '" + dir + "' || exit 1\n" +
                             "unset TESSARY_DISPLAY TESSARY_KEYS TESSARY_SCREEN_LOG TESSARY_GRAPHICS TESSARY_ADAPTER"
                             " WAYLAND_DISPLAY DISPLAY\n" +
                             "export LANG=C.UTF-8 TMPDIR='" + dir + "' TESSARY_PRINTER='" + dir + "/tessary.prn'\n" +
                             (display.empty() ? "" : "export DISPLAY=" + display + "\n") + "'" + TESSARY_BIN +
                             "' 2> err.txt\necho done > status.txt\nsleep 60\n";
        if (!write_file(dir + "/run.sh", script)) return false;
        run({"new-session", "-d", "-s", "main", "-x", "80", "-y", "25", "timeout 120 sh " + dir + "/run.sh"});
        started = true;
        return wait_text("CR");
    }
    std::string screen() { return run({"capture-pane", "-p", "-t", "main"}); }
    bool wait_text(const std::string& text) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return false;
    }
    void key(const std::string& k) { run({"send-keys", "-t", "main", k}); }
};

bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// The program in tmux: the menu, optionally the chart, then Exit; what it
// wrote on standard error.
std::string run_in_terminal(const std::string& display, bool draw_chart) {
    std::string dir = output_e2e::fresh_dir();
    output_e2e::copy_example(dir, "ledger.qx");
    EXPECT_TRUE(output_e2e::write_defaults(dir, 1500, 2400));
    Tmux t(dir);
    EXPECT_TRUE(t.start(display)) << t.screen();
    t.key("Enter");
    EXPECT_TRUE(t.wait_text("Main Menu")) << t.screen();
    if (draw_chart) {
        t.key("s");
        EXPECT_TRUE(t.wait_text("Files Menu")) << t.screen();
        t.key("Enter");
        EXPECT_TRUE(t.wait_text("Input file")) << t.screen();
        t.key("c");
        EXPECT_TRUE(t.wait_text("Help")) << t.screen();
        EXPECT_TRUE(t.wait_text("ledger.qx")) << t.screen();
        t.key("Escape");
        EXPECT_TRUE(t.wait_text("Current directory")) << t.screen();
    }
    // Exit; a key typed while a screen is still being drawn may be
    // discarded as type-ahead, so it is typed again until the program ends.
    bool ended = false;
    for (int tries = 0; tries < 20 && !ended; ++tries) {
        t.key("e");
        ended = wait_for_text(dir + "/status.txt", "done", std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(ended) << t.screen();
    return read_file(dir + "/err.txt");
}

TEST(WindowHint, AMosaicOnADesktopEndsWithOneLinePointingAtTheWindow) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
    std::string err = run_in_terminal(":97", true);
    EXPECT_NE(err.find(hint), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(WindowHint, NoChartOrNoDesktopSaysNothing) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
    EXPECT_EQ(run_in_terminal(":97", false), "");
    EXPECT_EQ(run_in_terminal("", true), "");
}

}  // namespace
}  // namespace window_e2e
