// The virtual printer out of memory: whatever moment the memory runs out
// while it collects the stream and makes the pages, the run ends with the
// out-of-memory report and status 1, never an abort.
#include <gtest/gtest.h>
#include <string>
#include "output_e2e.h"
#include "support/support.h"

namespace {

constexpr int loader_failed = 127;    // too little memory to start the program at all

TEST(OutOfMemory, TheVirtualPrinterEndsWithTheReportNeverAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own memory cannot be limited";
#endif
    if (!file_exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit here";
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", "title \"t\" begin \"x\" if \"c\" then \"y\" endif end\n"));
    // Twelve pages: a stream of megabytes, and a picture of each page.
    ASSERT_TRUE(output_e2e::write_defaults(dir, 1600, 4000));
    int reports = 0, whole_runs = 0;
    // From too little memory to start up to enough for everything, a step
    // of a megabyte at a time meets every place the memory can run out.
    for (int megabytes = 1; megabytes <= 64 && whole_runs < 2; ++megabytes) {
        RunOptions o;
        o.dir = dir;
        o.program = "/usr/bin/prlimit";
        o.args = {"--as=" + std::to_string(megabytes << 20), TESSARY_BIN, "a.qx"};
        o.keys = "<Enter>";
        o.env = {{"TESSARY_PRINTER", "out.png"}};
        RunResult r = run_tessary(o);
        std::string at = std::to_string(megabytes) + " MB\n" + r.out + r.err;
        if (r.status == loader_failed) continue;
        // A library's own start-up that finds no memory kills the process
        // before the program's first screen: the loader's failure as well.
        if (r.status > 128 && r.screens.empty() && r.out.empty()) continue;
        ASSERT_TRUE(r.status == 0 || r.status == 1) << at;
        if (r.status == 0) {
            ++whole_runs;
            EXPECT_TRUE(file_exists(dir + "/out-12.png")) << at;
            continue;
        }
        // Memory may run out before the printer is reached too: that is
        // the same report, or the program's last word on memory.
        bool reported = r.out.find("Not enough memory available to process") != std::string::npos ||
                        r.out.find("out of memory") != std::string::npos;
        EXPECT_TRUE(reported) << at;
        reports += r.out.find("Not enough memory available to process a.qx") != std::string::npos;
    }
    EXPECT_GT(reports, 0) << "no limit made the printer run out of memory";
    EXPECT_GT(whole_runs, 0) << "no limit let the run finish";
}

}  // namespace
