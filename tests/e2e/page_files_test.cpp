// The PNG printer's pages over the pages of an earlier run: a page past a
// file size limit is reported and leaves the earlier picture whole, and a
// finished run
// leaves nothing but its pages, with the modes they had.
#include <gtest/gtest.h>
#include <csignal>
#include <set>
#include <string>
#include <sys/stat.h>
#include "output_e2e.h"
#include "support/support.h"

namespace {

const std::string design = "title \"t\" begin \"x\" if \"c\" then \"y\" else \"z\" endif end\n";

// Under the file size limit the design's scratch files fit and its page
// picture does not.
constexpr int size_limit = 1000;

RunOptions print_pages(const std::string& dir) {
    RunOptions o;
    o.dir = dir;
    o.args = {"a.qx"};
    o.keys = "<Enter>";
    o.screen_log = false;
    o.env = {{"TESSARY_PRINTER", "out.png"}};
    return o;
}

// The same under a file size limit; the signal a write past it sends kills
// the program, or is ignored so that the write fails instead.
RunOptions print_pages_limited(const std::string& dir, bool signal_kills) {
    RunOptions o = print_pages(dir);
    o.keys += "<Enter>";   // the alert of the page that could not be written
    EXPECT_TRUE(limit_file_size(o, size_limit, signal_kills));
    return o;
}

struct PageFiles : ::testing::Test {
    std::string dir = make_temp_dir();
    std::string page = dir + "/out-1.png";
    std::string earlier;
    void SetUp() override {
        if (!file_exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit here";
        ASSERT_TRUE(write_file(dir + "/a.qx", design));
        RunResult r = run_tessary(print_pages(dir));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        earlier = read_file(page);
        ASSERT_GT(earlier.size(), size_t(size_limit));
    }
};

// A file size limit that a page reaches, whether the signal it sends is
// left to end the program or ignored: the page is reported as too large for
// the limit, the earlier picture stays whole, nothing is left beside it, and
// the run ends with status 1.
TEST_F(PageFiles, APagePastAFileSizeLimitIsReportedAndLeavesTheEarlierPicture) {
    for (bool signal_kills : {true, false}) {
        SCOPED_TRACE(signal_kills ? "the signal left as it is" : "the signal ignored");
        RunResult r = run_tessary(print_pages_limited(dir, signal_kills));
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("cannot write the page picture " + page + ": too large for the file size limit"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(read_file(page), earlier);
        EXPECT_TRUE(hidden_entries(dir).empty());
    }
}

TEST_F(PageFiles, PagesWrittenAgainKeepTheirModesAndLeaveNothingBeside) {
    // Twelve pages this time, one of them the user's own 0640.
    ASSERT_TRUE(output_e2e::write_defaults(dir, 1600, 4000));
    RunResult first = run_tessary(print_pages(dir));
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    std::string third = dir + "/out-3.png";
    std::string pictures[12];
    for (int n = 1; n <= 12; ++n) pictures[n - 1] = read_file(dir + "/out-" + std::to_string(n) + ".png");
    ASSERT_EQ(::chmod(third.c_str(), 0640), 0);
    RunResult again = run_tessary(print_pages(dir));
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(read_file(dir + "/out-" + std::to_string(n) + ".png"), pictures[n - 1]) << "page " << n;
    struct stat st {};
    ASSERT_EQ(::stat(third.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(hidden_entries(dir).empty());
}

// No temporary file can be made beside a page the user may write: the
// page is written in place, as it always could be.
TEST_F(PageFiles, APageInADirectoryTheUserMayNotWriteIsRewrittenInPlace) {
    TestUser nobody = unprivileged_user();
    if (!nobody.is_other) GTEST_SKIP() << nobody.why_not;
    ASSERT_TRUE(write_file(page, "an older picture"));
    ASSERT_TRUE(give_to(nobody, page));
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    RunOptions o = print_pages(dir);
    o.uid = nobody.uid;
    o.gid = nobody.gid;
    RunResult r = run_tessary(o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file(page), earlier);
    EXPECT_TRUE(hidden_entries(dir).empty());
}

}  // namespace
