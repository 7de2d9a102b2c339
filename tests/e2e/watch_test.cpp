// The chart that follows its file: tessary --watch FILE redraws at every
// save, whichever way an editor saves, keeps the last good chart through a
// save that cannot be drawn, and keeps the place; qxtool export --watch
// writes OUT again at every save and is never caught with half a file.
//
// The edits are made while the program runs, each once the screen log
// shows that the program has drawn what came before, so nothing here
// depends on how fast the machine is.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>
#include "e2e/output_e2e.h"

extern char** environ;

namespace output_e2e {
namespace {

constexpr int window_width = 632, window_height = 184;
constexpr int status_row = 24;  // line 2's text cells on the colour screen
constexpr int64_t patience_ms = 20000;

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Waits until the file holds `what` at least n times.
bool wait_for(const std::string& path, const std::string& what, size_t n) {
    for (const int64_t until = now_ms() + patience_ms; now_ms() < until;) {
        if (count_of(read_file(path), what) >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << path << " never held " << n << " times " << what;
    return false;
}

// One edit: made once the screen log holds this many screens.
struct Edit {
    size_t after_screens;
    std::function<void()> make;
};

// tessary --watch plan.qx in dir: the about screen, the chart, then a
// <wait-change> for each change, Esc to the main menu and Exit.
RunResult watch_run(const std::string& dir, const std::string& viewer_keys, const std::vector<Edit>& edits) {
    RunResult r;
    std::thread program([&] { r = run_tessary({.dir = dir, .args = {"--watch", "plan.qx"}, .keys = viewer_keys}); });
    for (const Edit& e : edits)
        if (wait_for(dir + "/screens.log", "--- screen ", e.after_screens)) e.make();
    program.join();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
}

// The chart of text as --view draws it afresh, in a folder of its own.
Bitmap fresh_view(const std::string& text, const std::string& defaults = "") {
    const std::string dir = fresh_dir();
    EXPECT_TRUE(write_file(dir + "/plan.qx", text));
    if (!defaults.empty()) {
        EXPECT_TRUE(write_file(dir + "/qx.dfl", defaults));
    }
    RunResult r = run_tessary({.dir = dir, .args = {"--view", "plan.qx"}, .keys = "<Enter><Esc>e"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Bitmap> charts = graphics_screens(r);
    EXPECT_FALSE(charts.empty());
    return charts.empty() ? Bitmap{} : charts[0];
}

// The chart windows of two screens are the same, dot for dot.
bool same_window(const Bitmap& a, const Bitmap& b) {
    for (int y = 0; y < window_height; ++y)
        for (int x = 0; x < window_width; ++x)
            if (ink(a, x, y) != ink(b, x, y)) {
                ADD_FAILURE() << "the windows differ at " << x << "," << y;
                return false;
            }
    return true;
}

std::string status_text(const Bitmap& screen) { return screen_text_at(screen, 0, status_row, 80); }

const std::string design_a = "title \"Greet\"\n\"read the hour\"\nif \"hour < 12\" then \"morning\" else \"evening\" endif\n";
const std::string design_b = "title \"Count\"\nfor \"i in 1..3\" do\n  \"say i\"\nendfor\n\"done\"\n";
const std::string design_c = "title \"Three\"\n\"one\"\n\"two\"\n\"three\"\n";

void write_in_place(const std::string& path, const std::string& text) { ASSERT_TRUE(write_file(path, text)); }

// The program running in dir (found by its working directory), or -1.
pid_t program_in(const std::string& dir) {
    std::error_code ignored;
    const std::filesystem::path want = std::filesystem::canonical(dir, ignored);
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (read_file(entry.path().string() + "/comm") != "tessary\n") continue;
        if (std::filesystem::read_symlink(entry.path() / "cwd", ignored) == want) return pid_t(std::stoi(name));
    }
    return -1;
}

// The saves of a burst, made while the program is stopped: it then finds
// them all when it goes on, as it would on a quick machine, however long
// this thread was held up between two of them.
void burst_while_stopped(const std::string& dir, const std::function<void()>& saves) {
    const pid_t program = program_in(dir);
    ASSERT_GT(program, 0) << "no program runs in " << dir;
    ASSERT_EQ(::kill(program, SIGSTOP), 0);
    saves();
    ASSERT_EQ(::kill(program, SIGCONT), 0);
}

// As most editors save: a new file beside the old one, renamed over it.
void write_and_rename(const std::string& path, const std::string& text) {
    ASSERT_TRUE(write_file(path + ".new~", text));
    ASSERT_EQ(::rename((path + ".new~").c_str(), path.c_str()), 0);
}

void delete_and_create(const std::string& path, const std::string& text) {
    ASSERT_EQ(::unlink(path.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(write_file(path, text));
}

struct SaveStyle {
    const char* name;
    bool through_link;  // plan.qx is a link to a file in another folder, which is saved
    std::function<void(const std::string& path)> save;
};

TEST(Watch, EverySaveStyleOfAnEditorRedrawsTheChartAsAFreshDrawWould) {
    const SaveStyle styles[] = {
        {"in place", false, [](const std::string& p) { write_in_place(p, design_b); }},
        {"new file renamed over the old", false, [](const std::string& p) { write_and_rename(p, design_b); }},
        {"deleted and made again", false, [](const std::string& p) { delete_and_create(p, design_b); }},
        {"through a link, in place", true, [](const std::string& p) { write_in_place(p, design_b); }},
        {"through a link, by rename", true, [](const std::string& p) { write_and_rename(p, design_b); }},
        {"a burst of saves, the last one wins", false,
         [](const std::string& p) {
             burst_while_stopped(p.substr(0, p.rfind('/')), [&] {
                 for (const std::string* text : {&design_c, &design_a, &design_c})
                     write_and_rename(p, *text);
                 write_in_place(p, design_b);
             });
         }},
    };
    const Bitmap expected = fresh_view(design_b);
    for (const SaveStyle& style : styles) {
        SCOPED_TRACE(style.name);
        const std::string dir = fresh_dir();
        std::string saved = dir + "/plan.qx";
        if (style.through_link) {
            const std::string elsewhere = fresh_dir();
            saved = elsewhere + "/target.qx";
            ASSERT_TRUE(write_file(saved, design_a));
            ASSERT_EQ(::symlink(saved.c_str(), (dir + "/plan.qx").c_str()), 0);
        } else {
            ASSERT_TRUE(write_file(saved, design_a));
        }
        RunResult r = watch_run(dir, "<Enter><wait-change><Esc>e", {{2, [&] { style.save(saved); }}});
        std::vector<Bitmap> charts = graphics_screens(r);
        // The first chart, and one more for the save; a burst is one as well.
        ASSERT_EQ(charts.size(), 2u);
        EXPECT_TRUE(same_window(charts[0], fresh_view(design_a)));
        EXPECT_TRUE(same_window(charts.back(), expected));
        EXPECT_NE(status_text(charts.back()).find("Follows: plan.qx"), std::string::npos) << status_text(charts.back());
    }
}

TEST(Watch, AFileSeenHalfWrittenIsReadAgainOnceItIsWhole) {
    const std::string dir = fresh_dir();
    const std::string path = dir + "/plan.qx";
    ASSERT_TRUE(write_file(path, design_a));
    int fd = -1;
    const size_t half = design_b.size() / 2;
    RunResult r = watch_run(dir, "<Enter><wait-change><wait-change><Esc>e",
                            {{2,
                              [&] {
                                  fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
                                  ASSERT_GE(fd, 0);
                                  ASSERT_EQ(::write(fd, design_b.data(), half), ssize_t(half));
                              }},
                             {3, [&] {
                                  ASSERT_EQ(::write(fd, design_b.data() + half, design_b.size() - half),
                                            ssize_t(design_b.size() - half));
                                  ::close(fd);
                              }}});
    std::vector<Bitmap> charts = graphics_screens(r);
    ASSERT_EQ(charts.size(), 3u);
    EXPECT_TRUE(same_window(charts[1], charts[0])) << "half a design is not drawn";
    EXPECT_TRUE(same_window(charts[2], fresh_view(design_b)));
}

TEST(Watch, ASaveThatCannotBeDrawnSaysWhyAndTheLastGoodChartStaysUntilTheNextGoodSave) {
    const std::string dir = fresh_dir();
    const std::string path = dir + "/plan.qx";
    ASSERT_TRUE(write_file(path, design_a));
    // Line 3 begins with a word the parser takes for a misspelt keyword.
    const std::string broken = "title \"Greet\"\n\"read the hour\"\nread the minute\n";
    const std::string too_large = "title \"Big\"\n" + std::string(28000, ' ') + "\"x\"\n";
    RunResult r = watch_run(dir, "<Enter><wait-change><wait-change><wait-change><wait-change><Esc>e",
                            {{2, [&] { write_in_place(path, broken); }},
                             {3, [&] { write_in_place(path, too_large); }},
                             {4, [&] { ASSERT_EQ(::unlink(path.c_str()), 0); }},
                             {5, [&] { write_in_place(path, design_b); }}});
    std::vector<Bitmap> charts = graphics_screens(r);
    ASSERT_EQ(charts.size(), 5u);
    EXPECT_TRUE(same_window(charts[1], charts[0]));
    EXPECT_NE(status_text(charts[1]).find("<ESC> Main Menu  \u263c  3:3: The keyword \"repeat\" is misspelled."), std::string::npos) << status_text(charts[1]);
    EXPECT_TRUE(same_window(charts[2], charts[0]));
    EXPECT_NE(status_text(charts[2]).find("over 27999 bytes: too large"), std::string::npos)
        << status_text(charts[2]);
    EXPECT_TRUE(same_window(charts[3], charts[0]));
    EXPECT_NE(status_text(charts[3]).find("\u263c  cannot open the file"), std::string::npos) << status_text(charts[3]);
    EXPECT_TRUE(same_window(charts[4], fresh_view(design_b)));
    EXPECT_NE(status_text(charts[4]).find("<F1> Help  \u263c  Follows: plan.qx"), std::string::npos)
        << status_text(charts[4]);
    // Followed, never written.
    EXPECT_EQ(read_file(path), design_b);
}

// A design that cannot be drawn when the watch starts shows the error
// screen; the next save draws the chart, and the watch goes on from there.
// A key on the error screen leaves as from a view.
TEST(Watch, ADesignBrokenAtTheStartIsDrawnAtItsNextSave) {
    const std::string broken = "title \"Greet\"\n\"read the hour\"\nread the minute\n";
    {
        const std::string dir = fresh_dir();
        const std::string path = dir + "/plan.qx";
        ASSERT_TRUE(write_file(path, broken));
        RunResult r = watch_run(dir, "<Enter><wait-change><Esc>e", {{2, [&] { write_in_place(path, design_a); }}});
        ASSERT_GE(r.screens.size(), 2u);
        EXPECT_TRUE(screen_contains(r.screens[1], "<CR> to exit")) << "the error screen first";
        std::vector<Bitmap> charts = graphics_screens(r);
        ASSERT_EQ(charts.size(), 1u);
        EXPECT_TRUE(same_window(charts[0], fresh_view(design_a)));
        EXPECT_NE(status_text(charts[0]).find("Follows: plan.qx"), std::string::npos) << status_text(charts[0]);
    }
    {
        const std::string dir = fresh_dir();
        ASSERT_TRUE(write_file(dir + "/plan.qx", broken));
        RunResult r = watch_run(dir, "<Enter><Enter>e", {});
        EXPECT_TRUE(graphics_screens(r).empty());
        EXPECT_TRUE(screen_contains(r.screens.back(), "Current directory:")) << "the main menu at the end";
    }
}

TEST(Watch, TheWindowStaysWhereItWasAfterAChangeAboveAndBelowIt) {
    const std::string dir = fresh_dir();
    copy_example(dir, "ledger.qx");
    ASSERT_EQ(::rename((dir + "/ledger.qx").c_str(), (dir + "/plan.qx").c_str()), 0);
    ASSERT_TRUE(write_defaults(dir, 1500, 2400));
    const std::string ledger = read_file(dir + "/plan.qx");
    // A step more above the window (after the title line), which moves
    // everything below it, and a longer last step below the window.
    std::string above = ledger, below = ledger;
    above.insert(above.find('\n') + 1, "\"a step more at the top\"\n");
    below.replace(below.rfind('"'), 0, " again");
    RunResult r = watch_run(dir, "<Enter><PgDn><PgDn><wait-change><wait-change><Esc>e",
                            {{4, [&] { write_and_rename(dir + "/plan.qx", above); }},
                             {5, [&] { write_and_rename(dir + "/plan.qx", below); }}});
    std::vector<Bitmap> charts = graphics_screens(r);
    ASSERT_EQ(charts.size(), 5u);
    const std::string other = fresh_dir();
    ASSERT_TRUE(write_defaults(other, 1500, 2400));
    ASSERT_TRUE(write_file(other + "/plan.qx", above));
    const Bitmap above_chart = rendered_chart(other, "plan.qx");
    ASSERT_TRUE(write_file(other + "/plan.qx", below));
    const Bitmap below_chart = rendered_chart(other, "plan.qx");
    for (int y = 0; y < window_height; ++y)
        for (int x = 0; x < window_width; ++x) {
            ASSERT_EQ(ink(charts[3], x, y), ink(above_chart, x, 2 * window_height + y)) << x << "," << y;
            ASSERT_EQ(ink(charts[4], x, y), ink(below_chart, x, 2 * window_height + y)) << x << "," << y;
        }
}

// qxtool export --watch in the background, its standard error in a file.
struct WatchingTool {
    pid_t pid = -1;
    WatchingTool(const std::string& dir, const std::vector<std::string>& args) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<std::string> all = {QXTOOL_BIN};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string old_dir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        EXPECT_EQ(posix_spawn(&pid, QXTOOL_BIN, &actions, nullptr, argv.data(), environ), 0);
        std::filesystem::current_path(old_dir);
        posix_spawn_file_actions_destroy(&actions);
    }
    // The exit status after sig; -1 when it did not end normally.
    int end_with(int sig) {
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

bool whole_pdf(const std::string& bytes) {
    if (bytes.rfind("%PDF-", 0) != 0) return false;
    const size_t end = bytes.rfind("%%EOF");
    return end != std::string::npos && bytes.find_first_not_of("\r\n", end + 5) == std::string::npos;
}

TEST(Watch, ExportWritesOutAgainAtEverySaveOneLineEach) {
    const std::string dir = fresh_dir();
    ASSERT_TRUE(write_file(dir + "/plan.qx", design_a));
    WatchingTool tool(dir, {"export", "plan.qx", "plan.png", "--watch"});
    const std::string err = dir + "/err.txt";
    ASSERT_TRUE(wait_for(err, " written (", 1));
    // The burst is made while the tool is stopped, so that it finds the
    // saves together however long this thread is held up between them.
    ASSERT_EQ(::kill(tool.pid, SIGSTOP), 0);
    for (const std::string* text : {&design_c, &design_a, &design_b}) write_and_rename(dir + "/plan.qx", *text);
    ASSERT_EQ(::kill(tool.pid, SIGCONT), 0);
    ASSERT_TRUE(wait_for(err, " written (", 2));
    write_in_place(dir + "/plan.qx", "title \"t\"\n\"a\" if\n");
    ASSERT_TRUE(wait_for(err, "plan.qx:", 1));
    const std::string after_burst = read_file(dir + "/plan.png");
    EXPECT_EQ(tool.end_with(SIGINT), 0);
    // One line for the first write, one for the burst, the error line;
    // nothing else.
    const std::string said = read_file(err);
    const size_t writes = count_of(said, "qxtool: plan.png written (");
    EXPECT_EQ(writes, 2u) << said;
    EXPECT_NE(said.find("\nplan.qx:3:1: "), std::string::npos) << said;
    EXPECT_EQ(count_of(said, "\n"), writes + 1) << said;
    // The burst's last text, and the syntax error kept it.
    const std::string other = fresh_dir();
    ASSERT_TRUE(write_file(other + "/plan.qx", design_b));
    ASSERT_EQ(run_qxtool(other, {"export", "plan.qx", "plan.png"}).status, 0);
    EXPECT_TRUE(after_burst == read_file(other + "/plan.png")) << "the burst's last text is drawn";
    EXPECT_TRUE(read_file(dir + "/plan.png") == after_burst) << "a syntax error keeps OUT";
    EXPECT_EQ(directory_entries(dir), (std::set<std::string>{"plan.qx", "plan.png", "err.txt"}));
}

TEST(Watch, ExportEndedAtAnyMomentLeavesAWholePdfAndNoTemporaryFile) {
    std::mt19937 random(27);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const std::string dir = fresh_dir();
        ASSERT_TRUE(write_file(dir + "/plan.qx", design_a));
        WatchingTool tool(dir, {"export", "plan.qx", "plan.pdf", "--watch"});
        ASSERT_TRUE(wait_for(dir + "/err.txt", " written (", 1));
        for (int save = 0; save < 4; ++save) {
            write_and_rename(dir + "/plan.qx", save % 2 ? design_b : design_c);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        }
        const bool hard = round % 4 == 3;
        const int status = tool.end_with(hard ? SIGKILL : (round % 2 ? SIGTERM : SIGINT));
        EXPECT_TRUE(whole_pdf(read_file(dir + "/plan.pdf")));
        if (hard) continue;  // a kill cannot be answered; the file is whole all the same
        EXPECT_EQ(status, 0);
        EXPECT_EQ(directory_entries(dir), (std::set<std::string>{"plan.qx", "plan.pdf", "err.txt"}));
    }
}

TEST(Watch, ExportWatchNeedsAFileToFollowAndAFileToWrite) {
    const std::string dir = fresh_dir();
    ASSERT_TRUE(write_file(dir + "/plan.qx", design_a));
    RunResult r = run_qxtool(dir, {"export", "plan.qx", "-", "--format", "svg", "--watch"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not standard output"), std::string::npos) << r.err;
    r = run_qxtool(dir, {"export", "-", "plan.svg", "--watch"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("standard input cannot be followed"), std::string::npos) << r.err;
    r = run_qxtool(dir, {"render", "-o", "out", "--watch", "plan.qx"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--watch follows one FILE into one OUT.png"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace output_e2e
