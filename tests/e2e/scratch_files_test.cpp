// The scratch files of a run (the token file and its copy) in a TMPDIR that
// is full or may not be written: said as such, never as a bug or an open
// failure of a name the user never gave.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include "spine_e2e.h"

namespace {

const std::string design = "title \"t\" begin \"x\" if \"c\" then \"y\" endif end\n";
constexpr int cannot_prepare = 97;

// Runs the program with TMPDIR on a file system that is full: a small one
// of its own in a private view, filled up before the program starts.
RunResult run_with_full_scratch(const std::string& dir, const std::vector<std::string>& args,
                                const std::string& keys) {
    std::string script =
        "mount -t tmpfs -o size=16k tmpfs \"$0\" || exit 97;"
        " dd if=/dev/zero of=\"$0/fill\" bs=1k count=64 2>/dev/null;"
        " TMPDIR=\"$0\" exec \"$@\"";
    RunOptions o;
    o.dir = dir;
    o.program = "/usr/bin/unshare";
    o.args = {"--mount", "--map-root-user", "sh", "-c", script, dir + "/full", TESSARY_BIN};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.keys = keys;
    return run_tessary(o);
}

struct ScratchFiles : ::testing::Test {
    std::string dir = make_temp_dir();
    void SetUp() override {
        ASSERT_TRUE(write_file(dir + "/a.qx", design));
        ASSERT_EQ(::mkdir((dir + "/full").c_str(), 0700), 0);
    }
    std::string full_text() { return "no room for scratch files in " + dir + "/full"; }
};

TEST_F(ScratchFiles, AFullScratchDirectoryEndsABatchRunSayingSo) {
    if (!file_exists("/usr/bin/unshare")) GTEST_SKIP() << "no unshare here";
    RunResult r = run_with_full_scratch(dir, {"a.qx", "a.qx"}, "<Enter>");
    if (r.status == cannot_prepare) GTEST_SKIP() << "no file system of our own can be mounted here: " << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    std::string printed = read_file(dir + "/tessary.prn");
    EXPECT_EQ(printed, full_text() + "\n");   // said once: the second file is not tried
    EXPECT_NE(r.out.find("tessary: " + full_text()), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("0 length"), std::string::npos) << r.out;
}

TEST_F(ScratchFiles, AFullScratchDirectoryIsAnAlertInTheMenus) {
    if (!file_exists("/usr/bin/unshare")) GTEST_SKIP() << "no unshare here";
    RunResult r = run_with_full_scratch(dir, {}, "<Enter>s<Enter>c<Enter>h<Enter>e");
    if (r.status == cannot_prepare) GTEST_SKIP() << "no file system of our own can be mounted here: " << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    int alerts = 0;
    for (const Screen& s : r.screens)
        if (screen_cells(s, 23, 12, full_text().size()) == full_text()) ++alerts;
    EXPECT_EQ(alerts, 2);   // draw Chart, then Hard copy
    EXPECT_TRUE(spine_e2e::is_main_menu(r.screens.back()));
}

TEST_F(ScratchFiles, AScratchDirectoryThatMayNotBeWrittenIsSaidAsSuch) {
    TestUser nobody = unprivileged_user();
    if (!nobody.is_other) GTEST_SKIP() << nobody.why_not;
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir + "/full").c_str(), 0555), 0);
    RunOptions o;
    o.dir = dir;
    o.args = {"a.qx"};
    o.keys = "<Enter>";
    o.uid = nobody.uid;
    o.gid = nobody.gid;
    o.env = {{"TMPDIR", dir + "/full"}};
    RunResult r = run_tessary(o);
    const std::string text = "cannot write scratch files in " + dir + "/full";
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(read_file(dir + "/tessary.prn"), text + "\n");
    EXPECT_EQ(read_file(dir + "/tessary.prn").find("open failure on"), std::string::npos);
}

}  // namespace

namespace {

// Any user can fill /dev/shm: a run whose scratch files would go there
// finds it full and takes the system's temporary folder instead.
TEST(ScratchPlace, AFullSharedMemoryFolderIsPassedOver) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", design));
    std::string script =
        "mount -t tmpfs -o size=16k tmpfs /dev/shm || exit 97;"
        " dd if=/dev/zero of=/dev/shm/fill bs=1k count=64 2>/dev/null;"
        " unset TMPDIR XDG_RUNTIME_DIR; exec \"$0\" \"$@\"";
    RunOptions o;
    o.dir = dir;
    o.program = "/usr/bin/unshare";
    o.args = {"--mount", "--map-root-user", "sh", "-c", script, TESSARY_BIN, "a.qx"};
    o.keys = "<Enter>";
    if (!file_exists(o.program)) GTEST_SKIP() << "no unshare here";
    RunResult r = run_tessary(o);
    if (r.status == cannot_prepare) GTEST_SKIP() << "no private /dev/shm here: " << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_GT(read_file(dir + "/tessary.prn").size(), 1000u) << "the chart was printed";
}

}  // namespace
