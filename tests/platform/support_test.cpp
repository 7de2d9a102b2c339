// The whole-program test helpers: running a process with a timeout in its
// own directory and environment, and reading screen logs back.
#include <gtest/gtest.h>
#include <string>
#include "platform/backend/headless.h"
#include "platform/pc/console.h"
#include "platform/pc/vpc.h"
#include "support/support.h"

namespace {

// Checks the helpers by running small shell scripts in place of the program, so that the right
// status, output and environment are known beforehand. shell() sets up the options with the screen
// log off, a test adjusts keys, environment or timeout, and run_tessary() returns what the child
// did. The last two tests start no process: one parses a log written by hand, the other compares
// the shared vpc's screen with its own log entry read back.
RunOptions shell(const std::string& script) {
    RunOptions o;
    o.program = "/bin/sh";
    o.args = {"-c", script};
    o.screen_log = false;
    return o;
}

TEST(Support, RunGivesStatusOutputErrorsAndDirectory) {
    RunResult r = run_tessary(shell("echo out; echo err >&2; pwd; exit 7"));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.out, "out\n" + r.dir + "\n");
    EXPECT_EQ(r.err, "err\n");
}

TEST(Support, ChildEnvironmentIsHeadlessWithItsOwnPrinter) {
    // ${NAME-unset} prints "unset" only for a missing variable; one set to nothing would print as
    // empty.
    RunOptions o = shell("echo \"$TESSARY_DISPLAY|$TESSARY_KEYS|$TESSARY_PRINTER|${TESSARY_ADAPTER-unset}|$EXTRA\"");
    o.keys = "ab<Esc>";
    o.env = {{"EXTRA", "x"}};
    RunResult r = run_tessary(o);
    EXPECT_EQ(r.out, "headless|ab<Esc>|" + r.dir + "/tessary.prn|unset|x\n");
}

TEST(Support, KeysCanComeOnStandardInput) {
    // cat ends only at end of file, so the helper must also close the child's input after the
    // keys.
    RunOptions o = shell("cat; echo \"|${TESSARY_KEYS-unset}\"");
    o.keys = "typed\n";
    o.keys_on_stdin = true;
    RunResult r = run_tessary(o);
    EXPECT_EQ(r.out, "typed\n|unset\n");
}

TEST(Support, HungProgramIsKilled) {
    RunOptions o = shell("sleep 60");
    o.timeout_ms = 300;
    RunResult r = run_tessary(o);
    EXPECT_TRUE(r.timed_out);
    // Death by a signal is reported as 128 plus its number, as shells do; 9 is SIGKILL.
    EXPECT_EQ(r.status, 128 + 9);
}

TEST(Support, LargeOutputDoesNotBlockTheChild) {
    // Both amounts exceed a usual pipe buffer, so reading one stream to its end before the other
    // would block forever.
    RunResult r = run_tessary(shell("head -c 300000 /dev/zero | tr '\\0' x; head -c 200000 /dev/zero >&2"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), 300000u);
    EXPECT_EQ(r.err.size(), 200000u);
}

TEST(Support, ScreenLogParsesTextAndGraphicsScreens) {
    std::string log = "--- screen 1 text\n";
    for (int r = 1; r <= 25; ++r) log += (r == 3 ? "  \u250c\u2500 menu" : std::string()) + "\n";
    for (int r = 1; r <= 25; ++r) log += (r == 3 ? "..rr" : "") + std::string("\n");
    log += "--- screen 2 graphics screens.log-2.png\n";
    std::vector<Screen> s = parse_screen_log(log, "/some/dir");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].kind, Screen::Kind::text);
    EXPECT_EQ(s[0].rows.size(), 25u);
    EXPECT_EQ(screen_row(s[0], 3), "  \u250c\u2500 menu");
    EXPECT_TRUE(screen_contains(s[0], "\u2500 men"));
    EXPECT_FALSE(screen_contains(s[0], "absent"));
    // screen_row() counts from 1 but attrs is indexed from 0, so this is row 3 again.
    EXPECT_EQ(s[0].attrs[2], "..rr");
    EXPECT_EQ(s[1].kind, Screen::Kind::graphics);
    EXPECT_EQ(s[1].number, 2);
    EXPECT_EQ(s[1].png, "/some/dir/screens.log-2.png");
}

// In-process tests read the virtual PC's screen as the log of a whole run
// records it, and count columns in cells, whatever a cell's UTF-8 length.
TEST(Support, SnapshotIsTheScreenAsTheLogRecordsIt) {
    reset(vpc);
    cursor_pos(3, 2);
    // The literal is split because B is a hex digit and would join the \xc4 escape.
    con_puts("A\xc4" "B");
    reverse_video();
    con_puts("r");
    Screen now = snapshot();
    std::vector<Screen> logged = parse_screen_log(text_screen_entry(vpc, 1), "");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(now.rows, logged[0].rows);
    EXPECT_EQ(now.attrs, logged[0].attrs);
    EXPECT_EQ(screen_cells(now, 3, 2, 4), "A\u2500Br");
    EXPECT_EQ(screen_cells(now, 5, 2, 2), "Br");
    EXPECT_EQ(screen_attrs(now, 3, 2, 4), "...r");
    EXPECT_EQ(cell_count("A\u2500Br"), 4u);
    EXPECT_EQ(golden_text(now).substr(0, 10), "\n  A\u2500Br\n");
    EXPECT_NE(golden_text(now).find("\n--- attributes\n\n.....r\n\n"), std::string::npos);
}

}  // namespace
