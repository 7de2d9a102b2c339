// Helpers shared by the tests.
//
// Whole-program tests run the built program headless in a directory of
// their own, feed it a key script and read back what it showed:
//
//     std::string dir = make_temp_dir();
//     write_file(dir + "/a.qx", "title \"t\" begin \"x\" end\n");
//     RunResult r = run_tessary({.dir = dir, .args = {"a.qx"}, .keys = "\n"});
//     EXPECT_EQ(r.status, 0);
//     ASSERT_FALSE(r.screens.empty());
//     EXPECT_TRUE(screen_contains(r.screens[0], "Type <CR> to continue."));
//     std::string printed = read_file(dir + "/tessary.prn");
//
// The program runs with TESSARY_DISPLAY=headless, TESSARY_KEYS set to the
// script, TESSARY_SCREEN_LOG=<dir>/screens.log and
// TESSARY_PRINTER=<dir>/tessary.prn; every other TESSARY_ variable of the
// test's own environment is removed, the rest (PATH, HOME ...) is kept.
// RunOptions::env adds or overrides variables (an empty value removes one,
// except TESSARY_KEYS, where it is an empty script).
// A program still running after the timeout is killed and the result says
// timed_out, so a hang fails the test instead of hanging it.
#pragma once
#include <sys/resource.h>
#include <csignal>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "support/screen.h"

// A fresh empty directory under the system's temporary folder.
std::string make_temp_dir();

// Writes (replaces) a file with exactly these bytes; false on failure.
bool write_file(const std::string& path, const std::string& bytes);
// The whole file, or an empty string when it cannot be read.
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// The bytes of a defaults file (qx.dfl): each value a little-endian 16-bit
// word, in option order; nine of them make a whole file.
std::string defaults_file(const std::vector<int16_t>& values);
// The permission bits of the file a name leads to (07777 at most), or
// no_mode when there is none.
constexpr unsigned no_mode = ~0u;
unsigned mode_of(const std::string& path);
// The names in a directory, "." and ".." left out.
std::set<std::string> directory_entries(const std::string& dir);
// Those of them that begin with a dot: where the careful writers keep a
// file's new content until it takes the file's name.
std::set<std::string> hidden_entries(const std::string& dir);

// While it lives, no file this process writes may grow past `bytes`: a
// write beyond fails (its signal ignored meanwhile) instead of ending the
// tests. set is false when the limit could not be put in place.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set = false;
    rlimit before = {};
    void (*handler_before)(int) = SIG_DFL;
};

// A one-bit picture read back from a PNG: pixel(x, y) is true where it is dark.
// On screen pictures dark is a lit pixel of the graphics screen.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels = {};    // width x height, row by row, nonzero dark
    bool pixel(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] != 0; }
    int64_t dark_count() const;
};
// Reads a PNG file; false (and an empty bitmap) when it cannot.
bool read_bitmap(const std::string& path, Bitmap& out);

struct RunOptions {
    std::string dir = {};                // working directory; empty: a fresh temporary one
    std::vector<std::string> args = {};  // arguments after the program name
    std::string keys = {};               // the key script (TESSARY_KEYS)
    bool keys_on_stdin = false;          // give the script on standard input instead
    std::vector<std::pair<std::string, std::string>> env = {};  // added or overridden; "" removes
    std::string program = {};            // empty: the tessary binary of this build
    int timeout_ms = 30000;              // a safety net against hangs, not a measure
    bool screen_log = true;              // set TESSARY_SCREEN_LOG=<dir>/screens.log
    int uid = -1;                        // run as this user and group (the tests run as root); -1: as the test
    int gid = -1;
};

struct RunResult {
    int status = -1;                     // exit status; 128 + signal when killed by one
    bool timed_out = false;
    std::string out = {};                // standard output
    std::string err = {};                // standard error
    std::vector<Screen> screens = {};    // the screen log, parsed
    std::string dir = {};                // where it ran
};

// Runs the program of this build (or options.program) as described above.
RunResult run_tessary(const RunOptions& options);
// The same for the common case: program arguments and a key script in dir.
RunResult run_tessary(const std::string& dir, const std::vector<std::string>& args, const std::string& keys);
// Runs qxtool with these arguments in dir (same environment rules, no keys, no log).
RunResult run_qxtool(const std::string& dir, const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& env = {});
// Runs another program (one that reads what these wrote: a PDF reader, an
// XML checker) in dir, by the same rules.
RunResult run_program(const std::string& dir, const std::string& program, const std::vector<std::string>& args);

// A user without privileges to run the program as where permissions matter.
// When the tests run as root it is "nobody" (uid and gid to hand to
// RunOptions); when they do not, they are unprivileged already and the user
// is the test's own (uid and gid -1), and nothing can belong to another user.
struct TestUser {
    int uid = -1;
    int gid = -1;
    bool is_other = false;               // a user other than the test's own
    bool usable = false;                 // false: the tests run as root and no other user is there
    std::string why_not = {};            // when is_other is false: why, for the skip message
};
TestUser unprivileged_user();
// Gives a file or directory to that user (nothing to do when it is the
// test's own); false on failure.
bool give_to(const TestUser& user, const std::string& path);
// A second user besides that one, when the tests run as root: a user id no
// account has, owning only what a test gives it (to plant another user's
// link). usable is false when there can be none, and why_not says why.
TestUser another_unprivileged_user();

// Makes the run (of options.program, the tessary binary when that is
// empty) go under a file size limit of `bytes`, through /bin/sh and
// prlimit, without a core file. The signal a write past the limit sends
// kills the program, or is ignored so that the write fails instead. False
// when there is no prlimit here (the options are left as they were).
bool limit_file_size(RunOptions& options, long bytes, bool signal_kills);

// The build's data directory (fonts and help files).
std::string test_data_dir();
// The top of the source tree (examples/ and the like).
std::string source_dir();
