// Tessary in a real terminal: the program runs in a shell inside a private
// tmux server at 80 x 25; keys are typed with send-keys and the screen is
// read with capture-pane. Each run records the terminal's modes before and
// after (stty -a) and its exit status, so a terminal left raw, a lost prompt
// or a wrong status shows. Every wait is a bounded poll for expected text.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "support/support.h"

namespace {

constexpr auto wait_limit = std::chrono::seconds(20);   // a safety net, not a measure
constexpr auto poll_every = std::chrono::milliseconds(40);
constexpr int server_life_s = 300;   // a server left behind by a killed test ends by itself

// Runs a program with these arguments and waits for it; its standard output
// goes through a file, since a tmux server it starts keeps its descriptors.
struct Ran {
    bool ok = false;
    std::string out = {};
};

Ran run(const std::vector<std::string>& args) {
    char out_path[] = "/tmp/tessary-tty-run-XXXXXX";
    int out_fd = ::mkstemp(out_path);
    if (out_fd < 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out_fd, 1);
        int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 2);
        ::close(out_fd);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out_fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Ran r;
    r.out = read_file(out_path);
    ::unlink(out_path);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

bool have_tmux() { return run({"tmux", "-V"}).ok; }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string trimmed_right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Row r (1..25) of a captured screen, without trailing blanks.
std::string row_of(const std::string& screen, int r) {
    std::vector<std::string> rows = lines_of(screen);
    return size_t(r) <= rows.size() ? trimmed_right(rows[size_t(r - 1)]) : "";
}

// Whether the line of a capture with attributes holding this item shows it in reverse video.
bool shown_reversed(const std::string& screen, const std::string& item) {
    for (const std::string& line : lines_of(screen)) {
        size_t at = line.find(item);
        if (at == std::string::npos) continue;
        return at >= 4 && line.compare(at - 4, 4, "\x1b[7m") == 0;
    }
    return false;
}

bool has_braille(const std::string& s) {
    // U+2800 .. U+28FF are E2 A0 80 .. E2 A3 BF in UTF-8.
    for (size_t i = 0; i + 2 < s.size(); ++i)
        if (uint8_t(s[i]) == 0xE2 && (uint8_t(s[i + 1]) & 0xFC) == 0xA0) return true;
    return false;
}

// The chart of if.qx as braille dots under its status line, read back as text.
bool chart_shown(const std::string& s) {
    return has_braille(s) && s.find("<ESC> Main Menu") != std::string::npos && s.find("File:  if.qx") != std::string::npos;
}

// Rows of the main menu on a screen of 80 x 25: its title, and its key line at the bottom.
const std::string main_menu_title = std::string(29, ' ') + "Tessary Main Menu";
const std::string main_menu_keys =
    "  \u25b2\u25bc   \u263c" + std::string(18, ' ') + "\u263c  <CR> Select  \u263c  <F1> Help  \u263c";

// One private tmux server with one window (80 x 25 unless asked) running an
// interactive shell with job control.
struct TmuxTerminal {
    std::string socket;
    std::string dir;
    bool started = false;
    int window_cols = 80, window_rows = 25;

    explicit TmuxTerminal(const std::string& work_dir, int cols = 80, int rows = 25)
        : dir(work_dir), window_cols(cols), window_rows(rows) {
        static int serial = 0;
        socket = "tessary-tty-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    }
    ~TmuxTerminal() {
        if (started) tmux({"kill-server"});
    }

    Ran tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"tmux", "-u", "-L", socket, "-f", "/dev/null"});
        return run(args);
    }

    // The first line tmux prints for a format of the pane ("#{pane_pid}"), or "".
    std::string pane_value(const std::string& format) {
        std::vector<std::string> lines = lines_of(tmux({"display", "-p", "-t", "main", format}).out);
        return lines.empty() ? "" : lines.front();
    }

    bool start() {
        std::string shell = "cd '" + dir + "' && exec env -u TESSARY_DISPLAY -u TESSARY_KEYS -u TESSARY_SCREEN_LOG"
                            " -u TESSARY_GRAPHICS -u TESSARY_ADAPTER LANG=C.UTF-8 TMPDIR='" + dir + "/tmp'"
                            " TESSARY_PRINTER='" + dir + "/tessary.prn' PS1='tx$ '"
                            " timeout --foreground " + std::to_string(server_life_s) + " sh";
        started = tmux({"new-session", "-d", "-s", "main", "-x", std::to_string(window_cols), "-y", std::to_string(window_rows), shell}).ok;
        if (!started) return false;
        tmux({"set", "-g", "status", "off"});
        tmux({"set", "-s", "escape-time", "0"});
        return wait_for([](const std::string& s) { return s.find("tx$") != std::string::npos; });
    }

    // Types a line into the shell and ends it.
    void enter_line(const std::string& text) {
        type_text(text);
        keys({"Enter"});
    }

    // Types a command line into the shell: the program between two stty -a,
    // with settings before it and arguments after it.
    void run_tessary(const std::string& settings = "", const std::string& arguments = "") {
        enter_line("stty -a > before.txt; " + settings + (settings.empty() ? "" : " ") + std::string(TESSARY_BIN) +
                   (arguments.empty() ? "" : " ") + arguments +
                   "; echo \"status=$?\" > status.txt; stty -a > after.txt");
    }

    // Runs a command line in the shell and waits until it has written the
    // file it names.
    bool shell_writes(const std::string& command, const std::string& file) {
        ::unlink((dir + "/" + file).c_str());
        enter_line(command);
        auto until = std::chrono::steady_clock::now() + wait_limit;
        while (std::chrono::steady_clock::now() < until) {
            if (!read_file(dir + "/" + file).empty()) return true;
            std::this_thread::sleep_for(poll_every);
        }
        return false;
    }

    // The program alone on its command line, the terminal's modes saved
    // before it: a shell goes on with the rest of a list when a job stops.
    ::testing::AssertionResult run_tessary_alone() {
        if (!shell_writes("stty -a > before.txt", "before.txt"))
            return ::testing::AssertionFailure() << "the shell wrote no before.txt:\n" << screen();
        enter_line(TESSARY_BIN);
        return ::testing::AssertionSuccess();
    }

    // After a run of run_tessary_alone() has ended: the prompt, then its
    // status and the terminal's modes written as run_tessary() writes them.
    ::testing::AssertionResult note_the_end_of_a_run_alone() {
        if (!wait_prompt()) return ::testing::AssertionFailure() << "no prompt after the end:\n" << screen();
        if (!shell_writes("echo \"status=$?\" > status.txt; stty -a > after.txt", "after.txt"))
            return ::testing::AssertionFailure() << "the shell wrote no after.txt:\n" << screen();
        return ::testing::AssertionSuccess();
    }

    // The shell's prompt on the last line that holds anything.
    bool wait_prompt() {
        return wait_for([](const std::string& s) {
            std::vector<std::string> lines = lines_of(s);
            while (!lines.empty() && trimmed_right(lines.back()).empty()) lines.pop_back();
            return !lines.empty() && trimmed_right(lines.back()) == "tx$";
        });
    }

    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> args = {"send-keys", "-t", "main"};
        args.insert(args.end(), names.begin(), names.end());
        tmux(args);
    }
    void type_text(const std::string& text) { tmux({"send-keys", "-t", "main", "-l", text}); }

    std::string screen() { return tmux({"capture-pane", "-p", "-t", "main"}).out; }
    std::string screen_with_attributes() { return tmux({"capture-pane", "-p", "-e", "-t", "main"}).out; }

    template <typename Pred>
    bool wait_for(Pred pred, bool with_attributes = false) {
        auto until = std::chrono::steady_clock::now() + wait_limit;
        while (std::chrono::steady_clock::now() < until) {
            if (pred(with_attributes ? screen_with_attributes() : screen())) return true;
            std::this_thread::sleep_for(poll_every);
        }
        return false;
    }
    bool wait_text(const std::string& text) {
        return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }
    // Waits for the text; a failure names it and shows the screen.
    ::testing::AssertionResult shows(const std::string& text) {
        if (wait_text(text)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no \"" << text << "\" on the screen:\n" << screen();
    }

    // From the about screen to the main menu.
    ::testing::AssertionResult past_the_about_screen() {
        if (auto about = shows("Type <CR> to continue."); !about) return about;
        keys({"Enter"});
        return shows("<F1> Help");
    }

    // From the main menu: the files menu, the design taken (the only one
    // listed), then "draw Chart".
    ::testing::AssertionResult draw_the_chart_of(const std::string& name) {
        keys({"s"});
        for (const std::string& text : {std::string("Tessary Files Menu"), std::string("Mask:")})
            if (auto shown = shows(text); !shown) return shown;
        keys({"Enter"});
        if (auto taken = shows("Input file:   " + name); !taken) return taken;
        if (auto menu = shows("<F1> Help"); !menu) return menu;
        keys({"c"});
        return ::testing::AssertionSuccess();
    }

    // From the chart (or any screen Esc leaves) back to the whole main menu.
    ::testing::AssertionResult back_to_the_main_menu() {
        keys({"Escape"});
        if (auto title = shows("Tessary Main Menu"); !title) return title;
        return shows("<F1> Help");
    }

    // The status line the shell wrote after the program ended, or "" while it runs.
    std::string wait_status() {
        std::string path = dir + "/status.txt";
        auto until = std::chrono::steady_clock::now() + wait_limit;
        while (std::chrono::steady_clock::now() < until) {
            std::string s = read_file(path);
            if (s.find('\n') != std::string::npos && file_exists(dir + "/after.txt") &&
                !read_file(dir + "/after.txt").empty())
                return s.substr(0, s.find('\n'));
            std::this_thread::sleep_for(poll_every);
        }
        return "";
    }

    // The program runs in the shell of the pane; its process id, or 0.
    pid_t tessary_pid() {
        pid_t pane = pid_t(std::atoi(pane_value("#{pane_pid}").c_str()));
        DIR* proc = ::opendir("/proc");
        pid_t found = 0;
        while (dirent* e = proc ? ::readdir(proc) : nullptr) {
            pid_t pid = pid_t(std::atoi(e->d_name));
            if (pid > 0 && command_of(pid) == "tessary" && descends_from(pid, pane)) found = pid;
        }
        if (proc) ::closedir(proc);
        return found;
    }

    static std::string command_of(pid_t pid) {
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        size_t open = stat.find('('), close = stat.rfind(')');
        return open == std::string::npos || close == std::string::npos ? "" : stat.substr(open + 1, close - open - 1);
    }
    static pid_t parent_of(pid_t pid) {
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        return pid_t(ppid);
    }
    static bool descends_from(pid_t pid, pid_t ancestor) {
        for (int depth = 0; depth < 4 && pid > 1; ++depth) {
            pid = parent_of(pid);
            if (pid == ancestor) return true;
        }
        return false;
    }

    // After the end: the shell prompt is back and the terminal's modes are as before.
    void expect_terminal_given_back(const std::string& after = "after.txt") {
        EXPECT_EQ(read_file(dir + "/before.txt"), read_file(dir + "/" + after)) << after;
        EXPECT_FALSE(read_file(dir + "/before.txt").empty());
        EXPECT_TRUE(wait_prompt()) << screen();
    }

    // The run ended with this status line, and the terminal is given back.
    void expect_ended_with(const std::string& status) {
        EXPECT_EQ(wait_status(), status);
        expect_terminal_given_back();
    }

    bool scratch_left() {
        DIR* d = ::opendir((dir + "/tmp").c_str());
        bool any = false;
        while (dirent* e = d ? ::readdir(d) : nullptr)
            if (std::string(e->d_name).rfind("tessary-", 0) == 0) any = true;
        if (d) ::closedir(d);
        return any;
    }
};

// A directory for one terminal: the shell's TMPDIR is its tmp/.
std::string terminal_dir() {
    std::string dir = make_temp_dir();
    ::mkdir((dir + "/tmp").c_str(), 0700);
    return dir;
}

struct TtyTmux : ::testing::Test {
    std::string dir = terminal_dir();
    void SetUp() override {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    }
    std::string help_title(const std::string& name) {
        return trimmed_right(lines_of(read_file(test_data_dir() + "/" + name)).front());
    }
    bool copy_example(const std::string& name) {
        return write_file(dir + "/" + name, read_file(source_dir() + "/examples/" + name));
    }
    // A chart of many pages (if.qx as a.qx, made 1600 x 4000 dots by the
    // defaults file) and the pipe it is printed into, dir/printer.fifo; the
    // descriptor of the pipe's reader, or -1.
    std::string printer_pipe() const { return dir + "/printer.fifo"; }
    int long_chart_with_printer_pipe() {
        if (!write_file(dir + "/qx.dfl", defaults_file({1016, 792, 0, 0, 1600, 4000, 2, 0, 0})) ||
            !write_file(dir + "/a.qx", read_file(source_dir() + "/examples/if.qx")) ||
            ::mkfifo(printer_pipe().c_str(), 0600) != 0)
            return -1;
        return ::open(printer_pipe().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
};

TEST_F(TtyTmux, MenusDialogsAndHelpInTheTerminal) {
    TmuxTerminal t(dir);
    ASSERT_TRUE(t.start());
    t.run_tessary();
    ASSERT_TRUE(t.past_the_about_screen());
    ASSERT_TRUE(t.shows("Tessary Main Menu"));
    std::string menu = t.screen();
    EXPECT_EQ(row_of(menu, 2), main_menu_title);
    EXPECT_EQ(row_of(menu, 25), main_menu_keys);
    EXPECT_TRUE(t.wait_for([](const std::string& s) { return shown_reversed(s, "change Directory"); }, true));

    t.keys({"Down"});
    EXPECT_TRUE(t.wait_for([](const std::string& s) {
        return shown_reversed(s, "file Mask") && !shown_reversed(s, "change Directory");
    }, true)) << t.screen_with_attributes();

    t.keys({"d"});
    ASSERT_TRUE(t.shows("Enter new directory:"));
    std::string dialog = t.screen();
    EXPECT_EQ(row_of(dialog, 6), std::string(14, ' ') + "\u250c" + [] {
        std::string line;
        for (int i = 0; i < 48; ++i) line += "\u2500";
        return line;
    }() + "\u2510");
    EXPECT_EQ(row_of(dialog, 12).substr(0, 15 + 2), std::string(14, ' ') + "\u2502");

    // A partial entry with a character of the PC's set typed as UTF-8.
    t.type_text("a\u00e9");
    ASSERT_TRUE(t.shows("Enter new directory:  a\u00e9"));
    t.keys({"F1"});
    ASSERT_TRUE(t.shows(help_title("qxdir.hlp")));
    t.keys({"Enter"});
    ASSERT_TRUE(t.shows("Enter new directory:  a\u00e9"));   // the entry goes on
    t.keys({"BSpace"});
    ASSERT_TRUE(t.wait_for([](const std::string& s) {
        return s.find("Enter new directory:  a ") != std::string::npos && s.find("\u00e9") == std::string::npos;
    })) << t.screen();
    t.keys({"C-u", "Enter"});   // an empty entry keeps the directory
    ASSERT_TRUE(t.shows("Tessary Main Menu"));

    t.keys({"e"});
    t.expect_ended_with("status=0");
}

TEST_F(TtyTmux, ChartShownAsMosaicThenCtrlCEndsCleanly) {
    ASSERT_TRUE(copy_example("if.qx"));
    TmuxTerminal t(dir);
    ASSERT_TRUE(t.start());
    t.run_tessary();
    ASSERT_TRUE(t.past_the_about_screen());
    ASSERT_TRUE(t.draw_the_chart_of("if.qx"));
    // The picture fills the screen as braille dots; its status line is read back as text.
    ASSERT_TRUE(t.wait_for(chart_shown)) << t.screen();
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for([](const std::string& s) {
        return s.find("Tessary Main Menu") != std::string::npos && s.find("<F1> Help") != std::string::npos;
    })) << t.screen();
    EXPECT_FALSE(has_braille(t.screen())) << "the picture is cleared on the way back to text";
    EXPECT_TRUE(t.scratch_left());   // the token files exist until the end

    t.keys({"C-c"});
    t.expect_ended_with("status=130");
    EXPECT_FALSE(t.scratch_left());
}

TEST_F(TtyTmux, SignalsEndTheRunWithTheTerminalGivenBack) {
    struct Case {
        int sig;
        const char* status;
    };
    // Requests to end are clean ends with 128 + signal; a crash is re-raised after the terminal is restored.
    const Case cases[] = {{SIGTERM, "status=143"}, {SIGHUP, "status=129"}, {SIGSEGV, "status=139"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.sig));
        TmuxTerminal t(terminal_dir());
        ASSERT_TRUE(t.start());
        t.run_tessary();
        ASSERT_TRUE(t.past_the_about_screen());
        pid_t pid = t.tessary_pid();
        ASSERT_GT(pid, 0);
        ::kill(pid, c.sig);
        t.expect_ended_with(c.status);
        EXPECT_FALSE(t.scratch_left());
    }
}

TEST_F(TtyTmux, ASmallWindowAsksForRoomAndTheScreenComesBack) {
    TmuxTerminal t(dir);
    ASSERT_TRUE(t.start());
    t.run_tessary();
    ASSERT_TRUE(t.past_the_about_screen());
    t.tmux({"resize-window", "-t", "main", "-x", "60", "-y", "20"});
    ASSERT_TRUE(t.shows("Tessary needs a terminal of 80 x 25;"));
    EXPECT_TRUE(t.wait_text("this one is 60 x 20."));
    // Keys typed while the screen cannot be seen are dropped, not carried out blind.
    t.keys({"Down", "Down", "d"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.tmux({"resize-window", "-t", "main", "-x", "80", "-y", "25"});
    ASSERT_TRUE(t.shows("<F1> Help"));
    EXPECT_EQ(row_of(t.screen(), 2), main_menu_title);
    EXPECT_TRUE(shown_reversed(t.screen_with_attributes(), "change Directory")) << t.screen_with_attributes();
    EXPECT_EQ(t.screen().find("Enter new directory"), std::string::npos);
    t.keys({"Down", "Down"});   // keys still work after the resize
    EXPECT_TRUE(t.wait_for([](const std::string& s) { return shown_reversed(s, "Select input file"); }, true));
    t.keys({"e"});
    t.expect_ended_with("status=0");
}

// A batch run in a terminal asked to end (a signal, Ctrl-C) finishes the
// file under way, writes it, and ends there: every design is the old text
// or the new one, and the files not reached stay as they were.
TEST_F(TtyTmux, ABatchPrettifyEndsAfterTheFileUnderWay) {
    const std::string untidy = "title \"t\"\r\nbegin   \"x\"\r\n  if \"c\" then \"y\" else \"z\" endif\r\n \"w\" end\r\n";
    constexpr int file_count = 600;
    struct Ask {
        const char* how;
        const char* status;
    };
    for (const Ask& ask : {Ask{"SIGTERM", "status=143"}, Ask{"C-c", "status=130"}}) {
        SCOPED_TRACE(ask.how);
        std::string run_dir = terminal_dir();
        for (int i = 1; i <= file_count; ++i)
            ASSERT_TRUE(write_file(run_dir + "/f" + std::to_string(i) + ".qx", untidy));
        TmuxTerminal t(run_dir);
        ASSERT_TRUE(t.start());
        // The shell names the files: a terminal's line holds no more than 4095 characters.
        t.run_tessary("", "-P f*.qx");
        ASSERT_TRUE(t.shows("Type <CR> to continue."));
        pid_t pid = t.tessary_pid();
        ASSERT_GT(pid, 0);
        t.keys({"Enter"});
        // As soon as the first design is rewritten, the run is asked to end.
        auto until = std::chrono::steady_clock::now() + wait_limit;
        while (read_file(run_dir + "/f1.qx") == untidy && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (std::string(ask.how) == "SIGTERM")
            ::kill(pid, SIGTERM);
        else
            t.keys({"C-c"});
        t.expect_ended_with(ask.status);
        EXPECT_FALSE(t.scratch_left()) << ask.how;
        const std::string tidy = read_file(run_dir + "/f1.qx");
        ASSERT_NE(tidy, untidy) << ask.how;
        int rewritten = 0;
        for (int i = 1; i <= file_count; ++i) {
            std::string now = read_file(run_dir + "/f" + std::to_string(i) + ".qx");
            EXPECT_TRUE(now == untidy || now == tidy) << ask.how << " f" << i << ".qx";
            rewritten += now == tidy;
        }
        EXPECT_LT(rewritten, file_count) << ask.how << ": the run did not end when asked";
    }
}

TEST_F(TtyTmux, ABatchPrintEndsAfterTheChartUnderWay) {
    // A chart of many pages, more than the printer's pipe holds: the run
    // waits for the reader in the middle of the chart when the signal comes.
    int reader = long_chart_with_printer_pipe();
    ASSERT_GE(reader, 0) << printer_pipe();
    TmuxTerminal t(dir);
    ASSERT_TRUE(t.start());
    t.run_tessary("TESSARY_PRINTER='" + printer_pipe() + "'", "a.qx a.qx a.qx");
    ASSERT_TRUE(t.shows("Type <CR> to continue."));
    pid_t pid = t.tessary_pid();
    ASSERT_GT(pid, 0);
    t.keys({"Enter"});
    // The pipe fills with the first pages; the run waits for the reader.
    auto full_by = std::chrono::steady_clock::now() + wait_limit;
    int waiting = 0;
    while ((::ioctl(reader, FIONREAD, &waiting) != 0 || waiting < 60000) && std::chrono::steady_clock::now() < full_by)
        std::this_thread::sleep_for(poll_every);
    ASSERT_GE(waiting, 60000) << t.screen();
    ::kill(pid, SIGTERM);
    // Everything the run prints, to the end: the reader's side closes when it does.
    std::string printed;
    auto until = std::chrono::steady_clock::now() + wait_limit;
    ::fcntl(reader, F_SETFL, 0);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{reader, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[65536];
        ssize_t n = ::read(reader, buf, sizeof buf);
        if (n <= 0) break;
        printed.append(buf, size_t(n));
    }
    ::close(reader);
    t.expect_ended_with("status=143");
    EXPECT_FALSE(t.scratch_left());
    // One whole chart: its start, and its end after the last page.
    const std::string start = "\x1b\x33\x18", end = "\x1b\x32";
    size_t starts = 0;
    for (size_t at = printed.find(start); at != std::string::npos; at = printed.find(start, at + 1)) ++starts;
    EXPECT_EQ(starts, 1u);
    ASSERT_GE(printed.size(), end.size());
    EXPECT_EQ(printed.substr(printed.size() - end.size()), end) << "the chart was cut off";
}

// The printer's pipe closed by its reader half-way: the run ends with
// status 1, the terminal as it was, the reason said after the end.
TEST_F(TtyTmux, APrinterPipeClosedEarlyEndsTheRunWithTheTerminalGivenBack) {
    int reader = long_chart_with_printer_pipe();
    ASSERT_GE(reader, 0) << printer_pipe();
    TmuxTerminal t(dir);
    ASSERT_TRUE(t.start());
    t.run_tessary("TESSARY_PRINTER='" + printer_pipe() + "'", "a.qx a.qx");
    ASSERT_TRUE(t.shows("Type <CR> to continue."));
    t.keys({"Enter"});
    // The first bytes are taken, then the reader goes.
    auto until = std::chrono::steady_clock::now() + wait_limit;
    int waiting = 0;
    while ((::ioctl(reader, FIONREAD, &waiting) != 0 || waiting == 0) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(poll_every);
    ASSERT_GT(waiting, 0) << t.screen();
    ::close(reader);
    t.expect_ended_with("status=1");
    EXPECT_FALSE(t.scratch_left());
    EXPECT_TRUE(t.wait_text("the printer's pipe was closed by its reader")) << t.screen();
}

// Ctrl-Z in a menu and in the chart view, and a stop sent from outside:
// each time the shell gets its prompt with the terminal as it was (stty -a
// the same as before the start), and fg brings back the whole screen, drawn
// anew on the terminal's fresh alternate screen, with the keys read raw again.
TEST_F(TtyTmux, SuspendGivesTheShellItsTerminalAndFgRedrawsTheScreen) {
    ASSERT_TRUE(copy_example("if.qx"));
    TmuxTerminal t(dir);
    ASSERT_TRUE(t.start());
    // The shell has the stopped program's terminal: its modes, saved into
    // the file, are those before the start; then fg.
    auto shell_has_the_terminal_then_fg = [&t](const std::string& modes_file) {
        ASSERT_TRUE(t.shell_writes("stty -a > " + modes_file, modes_file));
        t.expect_terminal_given_back(modes_file);
        t.enter_line("fg");
    };
    ASSERT_TRUE(t.run_tessary_alone());
    ASSERT_TRUE(t.past_the_about_screen());
    t.keys({"Down"});
    ASSERT_TRUE(t.wait_for([](const std::string& s) { return shown_reversed(s, "file Mask"); }, true));

    t.keys({"C-z"});
    ASSERT_TRUE(t.shows("Stopped"));
    ASSERT_TRUE(t.wait_prompt()) << t.screen();
    EXPECT_EQ(t.screen().find("Tessary Main Menu"), std::string::npos) << "the shell's own screen is back";
    ASSERT_NO_FATAL_FAILURE(shell_has_the_terminal_then_fg("menu.txt"));
    ASSERT_TRUE(t.wait_for([](const std::string& s) { return shown_reversed(s, "file Mask"); }, true))
        << t.screen();
    EXPECT_EQ(row_of(t.screen(), 2), main_menu_title);
    EXPECT_TRUE(t.wait_text("<F1> Help"));
    t.keys({"Down"});   // read at once, not echoed, no Enter needed
    ASSERT_TRUE(t.wait_for([](const std::string& s) { return shown_reversed(s, "Select input file"); }, true))
        << t.screen();
    t.keys({"Escape"});

    // The same in the chart view, where the picture must come back as well.
    t.keys({"Up", "Up"});
    ASSERT_TRUE(t.wait_for([](const std::string& s) { return shown_reversed(s, "change Directory"); }, true));
    ASSERT_TRUE(t.draw_the_chart_of("if.qx"));
    ASSERT_TRUE(t.wait_for(chart_shown)) << t.screen();
    t.keys({"C-z"});
    ASSERT_TRUE(t.wait_prompt()) << t.screen();
    EXPECT_FALSE(has_braille(t.screen()));
    ASSERT_NO_FATAL_FAILURE(shell_has_the_terminal_then_fg("chart.txt"));
    ASSERT_TRUE(t.wait_for(chart_shown)) << t.screen();

    // A stop from outside (kill -TSTP) gives the terminal back the same way.
    pid_t pid = t.tessary_pid();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTSTP);
    ASSERT_TRUE(t.wait_prompt()) << t.screen();
    ASSERT_NO_FATAL_FAILURE(shell_has_the_terminal_then_fg("outside.txt"));
    ASSERT_TRUE(t.wait_for(chart_shown)) << t.screen();

    ASSERT_TRUE(t.back_to_the_main_menu());
    t.keys({"e"});
    ASSERT_TRUE(t.note_the_end_of_a_run_alone());
    t.expect_ended_with("status=0");
    EXPECT_FALSE(t.scratch_left());
}

// A stop the program cannot see (SIGSTOP) leaves the terminal as it was;
// when the program goes on it draws the whole screen again.
TEST_F(TtyTmux, AfterAStopFromOutsideTheScreenIsDrawnAgain) {
    ASSERT_TRUE(copy_example("if.qx"));
    TmuxTerminal t(dir);
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.run_tessary_alone());
    ASSERT_TRUE(t.past_the_about_screen());
    ASSERT_TRUE(t.draw_the_chart_of("if.qx"));
    ASSERT_TRUE(t.wait_for(chart_shown)) << t.screen();
    pid_t pid = t.tessary_pid();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGSTOP);
    // The shell says so over the picture, and reads its line raw: Ctrl-J ends it.
    ASSERT_TRUE(t.shows("Stopped"));
    t.type_text("fg");
    t.keys({"C-j"});
    ASSERT_TRUE(t.wait_for([](const std::string& s) {
        return chart_shown(s) && s.find("Stopped") == std::string::npos && s.find("tx$") == std::string::npos;
    })) << t.screen();
    ASSERT_TRUE(t.back_to_the_main_menu());
    t.keys({"e"});
    ASSERT_TRUE(t.note_the_end_of_a_run_alone());
    t.expect_ended_with("status=0");
}

// Output of another program written straight to the terminal stays until
// Ctrl-L, which draws the whole screen from the virtual PC again; Ctrl-L is
// no key of the program (the menu does not move, no entry gets it).
TEST_F(TtyTmux, CtrlLRedrawsOverForeignOutput) {
    ASSERT_TRUE(copy_example("if.qx"));
    TmuxTerminal t(dir);
    ASSERT_TRUE(t.start());
    t.run_tessary();
    ASSERT_TRUE(t.past_the_about_screen());
    std::string tty = t.pane_value("#{pane_tty}");
    auto write_foreign = [&] {
        int fd = ::open(tty.c_str(), O_WRONLY | O_NOCTTY);
        ASSERT_GE(fd, 0) << tty;
        const char text[] = "\r\nBroadcast message: the machine goes down\r\n";
        EXPECT_EQ(::write(fd, text, sizeof text - 1), ssize_t(sizeof text - 1));
        ::close(fd);
    };
    write_foreign();
    ASSERT_TRUE(t.shows("Broadcast message"));
    t.keys({"C-l"});
    ASSERT_TRUE(t.wait_for([](const std::string& s) {
        return s.find("Broadcast message") == std::string::npos && s.find("<F1> Help") != std::string::npos;
    })) << t.screen();
    std::string menu = t.screen();
    EXPECT_EQ(row_of(menu, 2), main_menu_title);
    EXPECT_TRUE(shown_reversed(t.screen_with_attributes(), "change Directory"));

    // In the chart view the picture is drawn again as well.
    ASSERT_TRUE(t.draw_the_chart_of("if.qx"));
    ASSERT_TRUE(t.wait_for(chart_shown)) << t.screen();
    std::string chart = t.screen();
    write_foreign();
    ASSERT_TRUE(t.shows("Broadcast message"));
    t.keys({"C-l"});
    ASSERT_TRUE(t.wait_for([&](const std::string& s) { return s == chart; })) << t.screen();

    ASSERT_TRUE(t.back_to_the_main_menu());
    t.keys({"e"});
    t.expect_ended_with("status=0");
}

// A terminal without an alternate screen keeps whatever was last drawn:
// the program clears it at the end, so the prompt stands at the top of an
// empty screen instead of over the last menu.
TEST_F(TtyTmux, ATerminalWithoutAnAlternateScreenIsClearedAtTheEnd) {
    TmuxTerminal t(dir);
    ASSERT_TRUE(t.start());
    t.run_tessary("TERM=linux");
    ASSERT_TRUE(t.past_the_about_screen());
    t.keys({"e"});
    t.expect_ended_with("status=0");
    std::string after = t.screen();
    EXPECT_EQ(after.find("Tessary"), std::string::npos) << after;
    EXPECT_EQ(after.find("<F1> Help"), std::string::npos) << after;
    EXPECT_EQ(row_of(after, 1), "tx$") << after;
}

// The column (counted in characters) where text begins in a line of a capture.
int column_of(const std::string& line, const std::string& text) {
    size_t at = line.find(text);
    if (at == std::string::npos) return -1;
    int col = 0;
    for (size_t i = 0; i < at; ++i) col += (uint8_t(line[i]) & 0xC0) != 0x80;
    return col;
}

// Where a line of a capture holds braille dots: the first and one past the
// last column (counted in characters), or {-1, -1}.
std::pair<int, int> braille_span(const std::string& line) {
    int first = -1, last = -1, col = 0;
    for (size_t i = 0; i < line.size(); ++col) {
        uint8_t b = uint8_t(line[i]);
        size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (len == 3 && i + 2 < line.size() && b == 0xE2 && (uint8_t(line[i + 1]) & 0xFC) == 0xA0) {
            if (first < 0) first = col;
            last = col + 1;
        }
        i += len;
    }
    return {first, last};
}

// A window of 200 x 60: the 80 x 25 screen stands in its middle, and the
// chart's mosaic takes the largest box in the screen's proportions there.
TEST_F(TtyTmux, ALargeWindowCentresTheScreenAndEnlargesTheChart) {
    ASSERT_TRUE(copy_example("if.qx"));
    TmuxTerminal t(dir, 200, 60);
    ASSERT_TRUE(t.start());
    t.run_tessary();
    ASSERT_TRUE(t.past_the_about_screen());
    const int top = (60 - 25) / 2, left = (200 - 80) / 2;
    std::string menu = t.screen();
    for (int r = 1; r <= top; ++r) EXPECT_EQ(row_of(menu, r), "") << "row " << r;
    EXPECT_EQ(row_of(menu, top + 2), std::string(size_t(left), ' ') + main_menu_title);
    EXPECT_EQ(row_of(menu, top + 25), std::string(size_t(left), ' ') + main_menu_keys);
    for (int r = top + 26; r <= 60; ++r) EXPECT_EQ(row_of(menu, r), "") << "row " << r;

    // The cursor of a dialog's entry stands where its text is, in the middle too.
    t.keys({"d"});
    ASSERT_TRUE(t.shows("Enter new directory:"));
    t.type_text("x");
    ASSERT_TRUE(t.shows("Enter new directory:  x"));
    int cx = 0, cy = 0;
    ASSERT_EQ(std::sscanf(t.pane_value("#{cursor_x} #{cursor_y}").c_str(), "%d %d", &cx, &cy), 2);
    std::string entry_row = row_of(t.screen(), cy + 1);
    EXPECT_NE(entry_row.find("Enter new directory:  x"), std::string::npos) << "cursor row " << cy << ": " << entry_row;
    EXPECT_EQ(cx, column_of(entry_row, "  x") + 3) << "just after the typed x: " << entry_row;
    t.keys({"C-u", "Enter"});
    ASSERT_TRUE(t.shows("<F1> Help"));

    ASSERT_TRUE(t.draw_the_chart_of("if.qx"));
    ASSERT_TRUE(t.wait_for(chart_shown)) << t.screen();
    // The dots span 192 columns from column 4 (the colour screen's 16:10 in cells of 1:2).
    int widest_first = 1000, widest_last = -1;
    for (const std::string& line : lines_of(t.screen())) {
        auto [first, last] = braille_span(line);
        if (first < 0) continue;
        widest_first = std::min(widest_first, first);
        widest_last = std::max(widest_last, last);
    }
    EXPECT_EQ(widest_first, 4) << t.screen();
    EXPECT_GT(widest_last, 180) << t.screen();
    EXPECT_LE(widest_last, 196) << t.screen();

    ASSERT_TRUE(t.back_to_the_main_menu());
    t.keys({"e"});
    t.expect_ended_with("status=0");
}

// The mouse wheel moves the chart as Up and Down do. Mouse reports are
// asked of the terminal only while the chart is shown (elsewhere the
// terminal's own selection works), and never left on after the end.
TEST_F(TtyTmux, TheWheelMovesTheChartAndTheMouseIsLeftAloneElsewhere) {
    ASSERT_TRUE(copy_example("login.qx"));
    TmuxTerminal t(dir);
    ASSERT_TRUE(t.start());
    t.run_tessary();
    ASSERT_TRUE(t.past_the_about_screen());
    auto mouse_asked = [&t] { return t.pane_value("#{mouse_any_flag}"); };
    EXPECT_EQ(mouse_asked(), "0") << "the menus leave the mouse to the terminal";
    ASSERT_TRUE(t.draw_the_chart_of("login.qx"));
    // The chart is longer than the options allow: the question comes first.
    ASSERT_TRUE(t.shows("Do you want it expanded?"));
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([](const std::string& s) {
        return has_braille(s) && s.find("File:  login.qx") != std::string::npos;
    })) << t.screen();
    ASSERT_TRUE(t.wait_for([&](const std::string&) { return mouse_asked() == "1"; }));
    std::string top = t.screen();
    ASSERT_NE(row_of(top, 1).find("Log a user in"), std::string::npos) << top;
    // The reports as the terminal sends them for this pane: button 65 down, 64 up.
    t.type_text("\x1b[Ma**");
    ASSERT_TRUE(t.wait_for([](const std::string& s) { return row_of(s, 1).find("Log a user in") == std::string::npos; }))
        << t.screen();
    t.type_text("\x1b[M`**");
    ASSERT_TRUE(t.wait_for([&](const std::string& s) { return s == top; })) << t.screen();
    ASSERT_TRUE(t.back_to_the_main_menu());
    EXPECT_TRUE(t.wait_for([&](const std::string&) { return mouse_asked() == "0"; }));
    t.keys({"e"});
    ASSERT_TRUE(t.shows("update permanent defaults"));
    t.keys({"Escape"});
    t.expect_ended_with("status=0");
    EXPECT_EQ(mouse_asked(), "0");
}

}  // namespace

namespace {

// tessary --watch in one pane of a split, a shell in the other that saves
// the design: each save is drawn in the terminal, a typo's place shows on
// the status line over the last good chart, and the next save brings the
// chart back.
TEST_F(TtyTmux, ASplitWithAShellSavingTheDesignAndTheChartFollowingIt) {
    ASSERT_TRUE(copy_example("if.qx"));
    ASSERT_EQ(::rename((dir + "/if.qx").c_str(), (dir + "/plan.qx").c_str()), 0);
    TmuxTerminal t(dir, 170, 30);
    ASSERT_TRUE(t.start());
    // The shell beside the program's, which keeps the keys.
    ASSERT_TRUE(t.tmux({"split-window", "-h", "-d", "-t", "main", "-c", dir, "sh"}).ok);
    t.run_tessary("", "--watch plan.qx");
    ASSERT_TRUE(t.shows("Type <CR> to continue."));
    t.keys({"Enter"});
    auto following = [](const std::string& s) { return has_braille(s) && s.find("Follows: plan.qx") != std::string::npos; };
    ASSERT_TRUE(t.wait_for(following)) << t.screen();
    const std::string first = t.screen();
    auto shell_saves = [&](const std::string& text) {
        t.tmux({"send-keys", "-t", "main:0.1", "-l", "printf '" + text + "' > plan.qx"});
        t.tmux({"send-keys", "-t", "main:0.1", "Enter"});
    };
    shell_saves("title \"Greet\"\\n\"read the hour\"\\nread the minute\\n");
    ASSERT_TRUE(t.shows("3:3: The keyword"));
    EXPECT_TRUE(has_braille(t.screen()));
    shell_saves("title \"Count\"\\nfor \"i in 1..3\" do\\n  \"say i\"\\nendfor\\n");
    ASSERT_TRUE(t.wait_for([&](const std::string& s) { return following(s) && s != first; })) << t.screen();
    t.keys({"Escape"});
    ASSERT_TRUE(t.shows("Tessary Main Menu"));
    t.keys({"e"});
    t.expect_ended_with("status=0");
}

}  // namespace
