// Tessary on a pseudo-terminal of its own, its output read back byte for
// byte: for what a capture of the screen cannot catch, such as a screen that
// is shown for less than a frame, or what the program does when its
// standard output is no terminal.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include "support/support.h"

namespace {

constexpr auto wait_limit = std::chrono::seconds(20);   // a safety net, not a measure

// The size of a pty: cells, and the pixels of the whole window (0: unknown).
struct PtySize {
    unsigned short cols = 80, rows = 25, width_px = 0, height_px = 0;
};

// The program on a pty (80 x 25 unless asked) in dir, with these variables set.
struct PtyProgram {
    pid_t pid = -1;
    int master = -1;
    std::string output = {};
    int status = -1;

    // stdout_path: where standard output goes instead of the pty (standard
    // error stays on it).
    PtyProgram(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& env,
               const std::string& stdout_path = "", PtySize pty = {}) {
        winsize size{};
        size.ws_col = pty.cols;
        size.ws_row = pty.rows;
        size.ws_xpixel = pty.width_px;
        size.ws_ypixel = pty.height_px;
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(120);
            for (const char* name : {"TESSARY_DISPLAY", "TESSARY_KEYS", "TESSARY_SCREEN_LOG", "TESSARY_GRAPHICS",
                                     "TESSARY_ADAPTER", "TMUX", "STY"})
                unsetenv(name);
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            setenv("TMPDIR", dir.c_str(), 1);
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            if (!stdout_path.empty()) {
                int fd = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 || dup2(fd, 1) < 0) _exit(121);
                close(fd);
            }
            execl(TESSARY_BIN, TESSARY_BIN, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~PtyProgram() {
        if (status < 0 && pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }

    // Reads what comes until the output holds text (from `from` on) or the program ends.
    bool read_until(const std::string& text, size_t from = 0) {
        auto until = std::chrono::steady_clock::now() + wait_limit;
        while (std::chrono::steady_clock::now() < until) {
            if (output.find(text, from) != std::string::npos) return true;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buf[8192];
                ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) output.append(buf, size_t(n));
                else if (n < 0 && errno != EINTR) return false;
            }
        }
        return false;
    }
    // Reads until the text comes; a failure names it and shows the output read.
    ::testing::AssertionResult shows(const std::string& text, size_t from = 0) {
        if (read_until(text, from)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << text << "\" in the output:\n" << output;
    }
    // From the about screen through the files menu, the design taken (the
    // only one listed), back to the main menu.
    ::testing::AssertionResult take_the_design(const std::string& name) {
        if (auto about = shows("Type <CR> to continue."); !about) return about;
        type("\r");
        if (auto menu = shows("Help"); !menu) return menu;
        type("s");
        if (auto listed = shows(name); !listed) return listed;
        size_t before_choice = output.size();
        type("\r");
        return shows("Input file:", before_choice);
    }
    void type(const std::string& keys) { EXPECT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size())); }
    int wait_end() {
        auto until = std::chrono::steady_clock::now() + wait_limit;
        while (std::chrono::steady_clock::now() < until) {
            read_until("\x01\x02\x03 never", output.size());   // drains the output a while
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid) return status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        return -1;
    }
};

// A print shorter than a frame still shows the printing screen with its
// page counter once (in the mosaic its status line comes as letters), and
// the program is back at the menu at once.
TEST(TtyPty, AShortPrintShowsThePrintingScreenOnce) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/if.qx", read_file(source_dir() + "/examples/if.qx")));
    PtyProgram run(dir, {{"TESSARY_GRAPHICS", "symbols"}, {"TESSARY_PRINTER", dir + "/out.prn"}});
    ASSERT_TRUE(run.take_the_design("if.qx"));
    size_t before_print = run.output.size();
    run.type("h");
    ASSERT_TRUE(run.read_until("Tessary Main Menu", before_print)) << run.output.substr(before_print);
    std::string during = run.output.substr(before_print);
    EXPECT_NE(during.find("pause"), std::string::npos) << "the printing screen was never shown";
    EXPECT_NE(during.find("Page"), std::string::npos) << "nor its page counter";
    EXPECT_LT(during.find("Page"), during.find("Tessary Main Menu"));
    size_t before_end = run.output.size();
    run.type("e");
    EXPECT_EQ(run.wait_end(), 0);
    EXPECT_FALSE(read_file(dir + "/out.prn").empty());
    // The cursor gets the terminal's default shape back, not a fixed one.
    std::string end = run.output.substr(before_end);
    EXPECT_NE(end.find("\x1b[0 q"), std::string::npos);
    EXPECT_EQ(end.find("\x1b[2 q"), std::string::npos);
}

// With the keyboard on a terminal but standard output elsewhere there is
// no screen, and the keyboard is no key script: the program says so and
// ends at once instead of waiting. A key script given still runs.
TEST(TtyPty, OutputElsewhereWithoutAKeyScriptIsRefused) {
    std::string dir = make_temp_dir();
    PtyProgram run(dir, {{"TESSARY_PRINTER", dir + "/out.prn"}}, dir + "/stdout.txt");
    EXPECT_EQ(run.wait_end(), 1);
    EXPECT_NE(run.output.find("standard output is not a terminal"), std::string::npos) << run.output;
    EXPECT_FALSE(file_exists(dir + "/qx.dfl")) << "it ended before the start-up made anything";

    PtyProgram scripted(dir, {{"TESSARY_PRINTER", dir + "/out.prn"}, {"TESSARY_KEYS", "<Enter>e"}}, dir + "/stdout.txt");
    EXPECT_EQ(scripted.wait_end(), 0) << scripted.output;
}

// The size a sixel image really paints (its columns and its bands of six
// rows), read from its data rather than from what it says of itself.
struct ImageSize {
    int width = 0, height = 0;
    bool operator==(const ImageSize&) const = default;
};
std::ostream& operator<<(std::ostream& os, const ImageSize& s) { return os << s.width << " x " << s.height; }

ImageSize measured_sixel(const std::string& dcs) {
    ImageSize size;
    size_t q = dcs.find('q');
    if (q == std::string::npos) return size;
    int x = 0, bands = 0, repeat = 1;
    bool band_painted = false;
    for (size_t i = q + 1; i < dcs.size() && dcs[i] != '\x1b'; ++i) {
        char c = dcs[i];
        if (c == '"' || c == '#') {   // raster attributes and colours: numbers and semicolons
            while (i + 1 < dcs.size() && (std::isdigit(uint8_t(dcs[i + 1])) || dcs[i + 1] == ';')) ++i;
        } else if (c == '!') {
            size_t end = i + 1;
            while (end < dcs.size() && std::isdigit(uint8_t(dcs[end]))) ++end;
            repeat = std::stoi(dcs.substr(i + 1, end - i - 1));
            i = end - 1;
        } else if (c == '$') {
            x = 0;
        } else if (c == '-') {
            bands += band_painted;
            band_painted = false;
            x = 0;
        } else if (c >= '?' && c <= '~') {
            x += repeat;
            repeat = 1;
            band_painted = true;
            size.width = std::max(size.width, x);
        }
    }
    size.height = (bands + band_painted) * 6;
    return size;
}

// A sixel terminal of 200 x 60 cells of 10 x 20 pixels. One that answers
// the graphics-limit question with a limit that leaves room gets the chart
// at twice the screen's size (1280 x 800, in 134 bands), its top left corner
// where the centred box of 128 x 41 cells begins; one that does not answer
// gets no more than 1000 x 1000: the chart as large as that takes
// (1000 x 625, in 105 bands), in the middle; Ctrl-L
// sends it again. Either way the question costs no key: the about screen's
// Enter is the first key the program sees.
TEST(TtyPty, TheSixelImageKeepsWithinTheTerminalsLimitAndIsDrawnAgainOnCtrlL) {
    struct Case {
        const char* what;
        const char* setting;
        std::string answers;
        std::string image_start;
        ImageSize painted;
    };
    const Case cases[] = {
        {"a limit of 2000 x 1200 answered, sixel from the attributes", "",
         "\x1b[?1;0;256S\x1b[?2;0;2000;1200S\x1b[?63;1;4;22c", "\x1b[10;37H\x1bP0;1;0q\"1;1;1280;804", {1280, 804}},
        {"no answer: 1000 x 1000 assumed", "sixel", "", "\x1b[14;51H\x1bP0;1;0q\"1;1;1000;630", {1000, 630}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file(dir + "/if.qx", read_file(source_dir() + "/examples/if.qx")));
        PtyProgram run(dir, {{"TESSARY_GRAPHICS", c.setting}, {"TESSARY_PRINTER", dir + "/out.prn"}}, "",
                       PtySize{200, 60, 2000, 1200});
        ASSERT_TRUE(run.shows("\x1b[c")) << "the terminal is asked what it shows";
        EXPECT_NE(run.output.find("\x1b[?2;1S"), std::string::npos) << "and how large";
        if (!c.answers.empty()) run.type(c.answers);
        ASSERT_TRUE(run.take_the_design("if.qx"));
        size_t before_chart = run.output.size();
        run.type("c");
        ASSERT_TRUE(run.read_until(c.image_start, before_chart)) << run.output.substr(before_chart, 400);
        size_t at = run.output.find(c.image_start, before_chart);
        ASSERT_TRUE(run.read_until("\x1b\\", at));
        std::string dcs = run.output.substr(at, run.output.find("\x1b\\", at) - at);
        EXPECT_EQ(measured_sixel(dcs), c.painted);
        size_t before_repaint = run.output.size();
        run.type("\x0c");
        EXPECT_TRUE(run.read_until(c.image_start, before_repaint)) << "Ctrl-L sends the picture again";
        run.type("\x1b");
        ASSERT_TRUE(run.read_until("Tessary Main Menu", before_repaint));
        run.type("e");
        EXPECT_EQ(run.wait_end(), 0);
    }
}

}  // namespace
