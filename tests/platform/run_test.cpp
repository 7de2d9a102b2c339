// The platform around a whole run of the program under the headless backend.
#include <gtest/gtest.h>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include "support/support.h"

namespace {

std::vector<std::string> scratch_dirs_in(const std::string& dir) {
    std::vector<std::string> found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name).rfind("tessary-", 0) == 0) found.push_back(e->d_name);
        ::closedir(d);
    }
    return found;
}

TEST(Run, UsedUpScriptEndsCleanlyWithStatus3) {
    std::string dir = make_temp_dir();
    std::string tmp = dir + "/tmp";
    ::mkdir(tmp.c_str(), 0700);
    RunOptions o;
    o.dir = dir;
    o.keys = "";
    o.env = {{"TMPDIR", tmp}};
    RunResult r = run_tessary(o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("keyboard input ended\n"), std::string::npos) << r.err;
    ASSERT_FALSE(r.screens.empty());
    const Screen& first = r.screens.front();
    ASSERT_EQ(first.rows.size(), 25u);
    ASSERT_EQ(first.attrs.size(), 25u);
    EXPECT_TRUE(screen_contains(first, "Type <CR> to continue."));
    EXPECT_EQ(first.attrs[0], std::string(80, '.'));
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);   // nothing for a terminal on standard output
    EXPECT_TRUE(scratch_dirs_in(tmp).empty());
    // Nothing was printed: no printer file is made.
    EXPECT_FALSE(file_exists(dir + "/tessary.prn"));
}

TEST(Run, KeysOnStandardInputDriveTheProgram) {
    RunOptions o;
    o.keys = "\ne";   // past the about screen, then Exit
    o.keys_on_stdin = true;
    RunResult r = run_tessary(o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.screens.size(), 2u);
    EXPECT_EQ(r.err, "");
}

TEST(Run, ScreensAreLoggedOnlyBeforeKeyWaits) {
    RunOptions o;
    o.keys = "\n<Down><Down>e";
    RunResult r = run_tessary(o);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.screens.size(), 4u);   // about, then the menu before each of the three keys
    for (size_t i = 0; i < r.screens.size(); ++i) EXPECT_EQ(r.screens[i].number, int(i) + 1);
    EXPECT_NE(r.screens[1].attrs, r.screens[2].attrs);   // the highlight moved
}

}  // namespace
