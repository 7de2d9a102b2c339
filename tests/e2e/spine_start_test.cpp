// Whole runs of the program's start and end: the about screen, the main menu,
// the defaults file made at the first interactive start, and the exit.
#include <sys/stat.h>
#include "spine_e2e.h"

namespace spine_e2e {
namespace {

const std::vector<int> built_in_defaults = {1016, 792, 0, 0, 629, 182, 2, 0, 0};

TEST(SpineStart, AboutScreenThenMainMenuThenExit) {
    RunResult r = run_tessary({.dir = fresh_dir(), .keys = "<Enter>e"});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.screens.size(), 2u);

    const Screen& about = r.screens[0];
    EXPECT_EQ(about.rows[22], padded(std::string(26, ' ') + "Type <CR> to continue.", 80));
    EXPECT_TRUE(screen_contains(about, "Tessary"));
    EXPECT_TRUE(screen_contains(about, "version 1.0"));
    EXPECT_TRUE(screen_contains(about, "Copyright (c) 2026 The Tessary developers"));
    EXPECT_TRUE(screen_contains(about, "MIT"));
    EXPECT_EQ(screen_row(about, 24), "");
    EXPECT_EQ(screen_row(about, 25), "");

    EXPECT_EQ(r.screens[1].rows, main_menu_rows(r.dir));
    EXPECT_EQ(r.screens[1].attrs, main_menu_attrs(0));

    EXPECT_EQ(read_file(r.dir + "/qx.dfl").size(), 18u);
    EXPECT_EQ(defaults_in(r.dir), built_in_defaults);
}

TEST(SpineStart, MonochromeAdapterStoresTheLargerChart) {
    RunResult r = run_tessary({.dir = fresh_dir(), .keys = "<Enter>e", .env = {{"TESSARY_ADAPTER", "mono"}}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(defaults_in(r.dir), (std::vector<int>{1016, 792, 0, 0, 703, 323, 2, 0, 0}));
}

TEST(SpineStart, AStoredDefaultsFileOverridesAndStaysAsItWas) {
    std::string dir = fresh_dir();
    std::string stored = defaults_file({1624, 720, 8, 16, 960, 400, 3, 0, 1});
    ASSERT_TRUE(write_file(dir + "/qx.dfl", stored));
    // The options screen shows the chart width of the file: 960 / 120 inches.
    RunResult r = run_tessary({.dir = dir, .keys = "<Enter>o<Esc>e", .env = {{"TESSARY_ADAPTER", "mono"}}});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.screens.size(), 3u);
    EXPECT_EQ(screen_cells(r.screens[2], 44, 15, 6), "  8.00");
    EXPECT_EQ(read_file(dir + "/qx.dfl"), stored);
}

TEST(SpineStart, AShortDefaultsFileIsReplacedByAWholeOne) {
    std::string dir = fresh_dir();
    ASSERT_TRUE(write_file(dir + "/qx.dfl", defaults_file({1624, 720, 8, 16, 960, 400, 3, 0}) + "\x01"));
    // The unreadable file is reported before the about screen, then saved anew.
    RunResult r = run_tessary({.dir = dir, .keys = "<Enter><Enter>e"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.screens.size(), 2u);
    EXPECT_EQ(screen_cells(r.screens[0], 23, 12, 44), "qx.dfl cannot be read; built-in options used");
    EXPECT_TRUE(screen_contains(r.screens[1], "Type <CR> to continue."));
    EXPECT_EQ(defaults_in(dir), built_in_defaults);
}

TEST(SpineStart, DefaultsThatCannotBeCreatedEndTheRun) {
    std::string dir = fresh_dir();
    ASSERT_EQ(::mkdir((dir + "/qx.dfl").c_str(), 0755), 0);
    RunResult r = run_tessary({.dir = dir, .keys = "<Enter>"});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_EQ(screen_cells(r.screens[0], 23, 10, 5), "ALERT");
    EXPECT_EQ(screen_cells(r.screens[0], 23, 12, 24), "qx.dfl creation failure!");
    // It ended before the about screen.
    EXPECT_FALSE(screen_contains(r.screens[0], "Copyright"));
}

TEST(SpineStart, TheCreationFailureKeepsStatusOneWithoutAKey) {
    std::string dir = fresh_dir();
    ASSERT_EQ(::mkdir((dir + "/qx.dfl").c_str(), 0755), 0);
    RunResult r = run_tessary({.dir = dir, .keys = ""});
    EXPECT_EQ(r.status, 1);
}

TEST(SpineStart, BatchRunsShowTheAboutScreenAndNeverWriteDefaults) {
    // The about screen waits in batch mode too: without a key the run cannot go on.
    RunResult waiting = run_tessary({.dir = fresh_dir(), .args = {"none.qx"}, .keys = ""});
    EXPECT_NE(waiting.status, 0);
    ASSERT_EQ(waiting.screens.size(), 1u);
    EXPECT_TRUE(screen_contains(waiting.screens[0], "Type <CR> to continue."));

    RunResult r = run_tessary({.dir = fresh_dir(), .args = {"none.qx"}, .keys = "<Enter>"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(file_exists(r.dir + "/qx.dfl"));
    RunResult p = run_tessary({.dir = fresh_dir(), .args = {"-P", "none.qx"}, .keys = "<Enter>"});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_FALSE(file_exists(p.dir + "/qx.dfl"));
}

TEST(SpineStart, MinusPAloneIsAnInteractiveRun) {
    for (const char* option : {"-P", "-Pretty", "-p"}) {
        RunResult r = run_tessary({.dir = fresh_dir(), .args = {option}, .keys = "<Enter>e"});
        EXPECT_EQ(r.status, 0) << option << " " << r.err;
        // Only an interactive start makes the defaults file; the menu waited for "e".
        EXPECT_TRUE(file_exists(r.dir + "/qx.dfl")) << option;
        ASSERT_EQ(r.screens.size(), 2u) << option;
        EXPECT_TRUE(is_main_menu(r.screens[1])) << option;
    }
}

// The build's own data directory is always there to fall back on; the run
// gets a private view of the file system in which it is empty.
TEST(SpineStart, NoFontAnywhereEndsTheRun) {
    const char* unshare = "/usr/bin/unshare";
    if (!file_exists(unshare)) GTEST_SKIP() << "no unshare here";
    constexpr int cannot_hide = 97;
    RunResult r = run_tessary({.dir = fresh_dir(),
                               .args = {"--mount", "--map-root-user", "sh", "-c",
                                        "mount -t tmpfs none \"$0\" || exit 97; exec \"$1\"", test_data_dir(),
                                        TESSARY_BIN},
                               .keys = "<Enter>e",
                               .program = unshare});
    if (r.status == cannot_hide || (r.status != 0 && r.status != 1 && r.screens.empty()))
        GTEST_SKIP() << "the data directory cannot be hidden here: " << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("unable to locate qxfont8.dvc"), std::string::npos) << r.out;
    // The about screen came first; the menu never did.
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_TRUE(screen_contains(r.screens[0], "Type <CR> to continue."));
}

}  // namespace
}  // namespace spine_e2e

namespace spine_e2e {
namespace {

int times_in(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A screen log that cannot be written is said once on standard error and
// ends the run with status 1; a pipe nobody reads is refused at the start,
// never waited on.
TEST(SpineStart, AScreenLogThatCannotBeWrittenIsSaidOnceAndFailsTheRun) {
    std::string dir = fresh_dir();
    std::string fifo = dir + "/log.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string log;
        std::string said;
    };
    const Case cases[] = {
        {"/dev/full", "cannot write the screen log /dev/full: No space left on device"},
        {fifo, "cannot write the screen log " + fifo + ": a pipe nobody reads"},
        {dir + "/no/such/dir/log", "cannot write the screen log " + dir + "/no/such/dir/log: No such file"},
    };
    for (const Case& c : cases) {
        if (!file_exists(c.log) && c.log == "/dev/full") continue;
        SCOPED_TRACE(c.log);
        RunResult r = run_tessary({.dir = dir,
                                   .keys = "<Enter>e",
                                   .env = {{"TESSARY_SCREEN_LOG", c.log}},
                                   .timeout_ms = 10000,
                                   .screen_log = false});
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(times_in(r.err, c.said), 1) << r.err;
        EXPECT_EQ(times_in(r.err, "screen log"), 1) << r.err;
    }
}

// An unknown picture setting is named with its control characters as codes.
TEST(SpineStart, AnUnknownPictureSettingIsNamedWithItsControlCharactersAsCodes) {
    RunResult r =
        run_tessary({.dir = fresh_dir(), .keys = "e", .env = {{"TESSARY_GRAPHICS", "six\x1b]0;owned\x07" "el"}}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "an escape reached the terminal";
    EXPECT_NE(r.err.find("not \"six\\x1b]0;owned\\x07el\""), std::string::npos) << r.err;
}

}  // namespace
}  // namespace spine_e2e

namespace spine_e2e {
namespace {

// A rewrite in place that a kill or a crash left unfinished left a copy of
// the old text and a note: the next start names the copy and where it
// lies, once.
TEST(SpineStart, ACopyLeftByAnInterruptedRewriteIsNamedOnceByTheNextStart) {
    std::string dir = fresh_dir(), state = fresh_dir();
    ASSERT_EQ(::mkdir((state + "/tessary").c_str(), 0700), 0);
    const std::string copy = dir + "/a.qx.old-Xy12Zw";
    ASSERT_TRUE(write_file(copy, "title \"the old text\"\n"));
    ASSERT_EQ(::symlink(copy.c_str(), (state + "/tessary/interrupted-Ab34Cd").c_str()), 0);
    // A note whose copy the user has removed already says nothing.
    ASSERT_EQ(::symlink((dir + "/gone.qx.old-Qq11Rr").c_str(), (state + "/tessary/interrupted-Ef56Gh").c_str()), 0);
    const std::string said = "tessary: a rewrite of a file was interrupted; its old content is kept in " + copy;
    RunResult first = run_tessary({.dir = dir, .keys = "<Enter>e", .env = {{"XDG_STATE_HOME", state}}});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find(said), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("gone.qx"), std::string::npos) << first.out;
    RunResult second = run_tessary({.dir = dir, .keys = "<Enter>e", .env = {{"XDG_STATE_HOME", state}}});
    EXPECT_EQ(second.out.find("interrupted"), std::string::npos) << "named once: " << second.out;
    EXPECT_EQ(read_file(copy), "title \"the old text\"\n") << "the copy stays for the user";
}

}  // namespace
}  // namespace spine_e2e
