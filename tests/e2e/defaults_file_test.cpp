// The defaults file from outside: never deleted by a run that only reads it,
// and a file that cannot be read is said once, not passed over in silence.
#include <gtest/gtest.h>
#include <string>
#include "spine_e2e.h"

namespace {

const std::string design = "title \"t\" begin \"x\" end\n";
// The part of the warning both programs share. The qxtool test adds the "qxtool: " prefix and the
// line end, and the batch test counts it inside the printer file.
const std::string unreadable = "qx.dfl cannot be read; built-in options used";

// Resumes one character after each hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(DefaultsFile, TheToolNeitherDeletesNorWritesAShortFileAndSaysSo) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", design));
    // One byte less than the 18 that fixed_names_test.cpp expects of a defaults file the program
    // writes.
    const std::string short_file(17, '\x03');
    ASSERT_TRUE(write_file(dir + "/qx.dfl", short_file));
    RunResult r = run_qxtool(dir, {"parse", "a.qx"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.err, "qxtool: " + unreadable + "\n");
    // Comparing the content catches a rewritten file as well as a deleted one.
    EXPECT_EQ(read_file(dir + "/qx.dfl"), short_file);
}

TEST(DefaultsFile, ABatchRunSaysOnceThatItCannotReadTheFileAndKeepsIt) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", design));
    const std::string short_file(5, '\x03');
    ASSERT_TRUE(write_file(dir + "/qx.dfl", short_file));
    // Naming the design three times gives the warning three chances to be repeated.
    RunResult r = run_tessary({.dir = dir, .args = {"a.qx", "a.qx", "a.qx"}, .keys = "<Enter>"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(read_file(dir + "/tessary.prn"), unreadable), 1u);
    EXPECT_EQ(read_file(dir + "/qx.dfl"), short_file);
}

TEST(DefaultsFile, AMissingFileIsNoTrouble) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", design));
    RunResult r = run_tessary({.dir = dir, .args = {"a.qx"}, .keys = "<Enter>"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(read_file(dir + "/tessary.prn"), "qx.dfl"), 0u);
    // Runs in the same directory, so an unreadable qx.dfl left behind by the batch run would show
    // up here as a warning.
    RunResult tool = run_qxtool(dir, {"parse", "a.qx"});
    EXPECT_EQ(tool.err, "");
}

}  // namespace
