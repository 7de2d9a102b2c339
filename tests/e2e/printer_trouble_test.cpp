// A printer that does not take what it is sent: a full device, a pipe
// nobody reads, a pipe whose reader goes away. None of it is lost without a
// word, none of it hangs the program.
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include "output_e2e.h"
#include "spine_e2e.h"
#include "support/support.h"

namespace {

const std::string design = "title \"t\" begin \"x\" if \"c\" then \"y\" else \"z\" endif end\n";

bool is_printer_alert(const Screen& s) {
    return screen_cells(s, 23, 10, 5) == "ALERT" && screen_cells(s, 23, 12, 21) == "Please check printer!";
}

bool empty_dir(const std::string& path) {
    DIR* d = ::opendir(path.c_str());
    if (!d) return false;
    bool empty = true;
    while (dirent* e = ::readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") empty = false;
    ::closedir(d);
    return empty;
}

RunResult print_batch(const std::string& dir, const std::vector<std::string>& files, const std::string& printer,
                      const std::string& keys, int timeout_ms = 30000) {
    RunOptions o;
    o.dir = dir;
    o.args = files;
    o.keys = keys;
    o.timeout_ms = timeout_ms;
    o.env = {{"TESSARY_PRINTER", printer}, {"TMPDIR", dir + "/tmp"}};
    return run_tessary(o);
}

struct PrinterTrouble : ::testing::Test {
    std::string dir = make_temp_dir();
    void SetUp() override {
        ASSERT_EQ(::mkdir((dir + "/tmp").c_str(), 0700), 0);
        ASSERT_TRUE(write_file(dir + "/a.qx", design));
    }
};

// A batch run goes on to the next file after the alert, as the program
// always did, says it again for each file the printer fails, and ends with
// status 1.
TEST_F(PrinterTrouble, APrinterThatFailsIsReportedForEveryFileOfABatchRunWhichEndsWithStatusOne) {
    std::string fifo = dir + "/printer.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string printer;
    };
    const Case cases[] = {{"a full device", "/dev/full"}, {"a pipe without a reader", fifo}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!file_exists(c.printer)) continue;
        RunResult r = print_batch(dir, {"a.qx", "a.qx", "a.qx"}, c.printer, "<Enter><Enter><Enter><Enter>", 20000);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1) << r.err;
        ASSERT_EQ(r.screens.size(), 4u);   // the about screen, then one alert for each file
        for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(is_printer_alert(r.screens[i])) << screen_text(r.screens[i]);
        EXPECT_TRUE(empty_dir(dir + "/tmp"));
    }
}

TEST_F(PrinterTrouble, AFullDeviceIsReportedInTheMenusAndTheNextPrintTriesAgain) {
    if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    RunOptions o;
    o.dir = dir;
    o.keys = "<Enter>s<Enter>h<Esc>h<Esc>e";
    o.env = {{"TESSARY_PRINTER", "/dev/full"}, {"TMPDIR", dir + "/tmp"}};
    RunResult r = run_tessary(o);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<bool> alerts;
    for (const Screen& s : r.screens) alerts.push_back(is_printer_alert(s));
    // About, menu, files, menu, alert, menu, alert, menu.
    EXPECT_EQ(alerts, (std::vector<bool>{false, false, false, false, true, false, true, false}));
    EXPECT_TRUE(spine_e2e::is_main_menu(r.screens.back()));
}

TEST_F(PrinterTrouble, APipeWithoutAReaderIsAPrinterThatIsNotReady) {
    std::string fifo = dir + "/printer.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A program that waits for a reader would be stopped by the time limit.
    RunResult r = print_batch(dir, {"a.qx"}, fifo, "<Enter><Enter>", 10000);
    ASSERT_FALSE(r.timed_out) << "the run waited for a reader of the printer's pipe";
    // One file, one alert.
    EXPECT_EQ(r.status, 1) << r.err;
    ASSERT_EQ(r.screens.size(), 2u);
    EXPECT_TRUE(is_printer_alert(r.screens[1])) << screen_text(r.screens[1]);
}

TEST_F(PrinterTrouble, APipeClosedByItsReaderEndsTheRunCleanly) {
    // A chart of many pages, so that the printer gets more than a pipe holds.
    ASSERT_TRUE(output_e2e::write_defaults(dir, 1600, 4000));
    std::string fifo = dir + "/printer.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);   // the program must not hold it too
    ASSERT_GE(reader, 0);
    std::atomic<bool> got_bytes{false};
    // The reader takes the first bytes, then goes away.
    std::thread read_a_little([&] {
        pollfd p{reader, POLLIN, 0};
        for (int i = 0; i < 200 && !got_bytes; ++i) {
            char buf[256];
            if (::poll(&p, 1, 100) > 0 && ::read(reader, buf, sizeof buf) > 0) got_bytes = true;
        }
        ::close(reader);
    });
    RunResult r = print_batch(dir, {"a.qx", "a.qx"}, fifo, "<Enter>", 20000);
    read_a_little.join();
    ASSERT_TRUE(got_bytes);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("the printer's pipe was closed by its reader"), std::string::npos) << r.out;
    EXPECT_TRUE(empty_dir(dir + "/tmp")) << "scratch files left behind";
}

}  // namespace

namespace {

// A file size limit that the printer's output reaches, with the signal it
// sends left to end the program: the output is said to be too large for the
// limit and the run ends with status 1; a PDF made before stays whole, with
// nothing left beside it.
TEST_F(PrinterTrouble, OutputPastAFileSizeLimitIsSaidToBeTooLargeAndFailsTheRun) {
    if (!file_exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit here";
    struct Case {
        const char* printer;
        std::string said;
        bool kept;   // the earlier output stays whole (the printer file is emptied as the print begins)
    };
    const Case cases[] = {
        {"out.prn", "tessary: the printer's output is too large for the file size limit", false},
        {"out.pdf", "tessary: virtual printer: cannot write " + dir + "/out.pdf: too large for the file size limit",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        const std::string path = dir + "/" + c.printer;
        RunResult earlier = print_batch(dir, {"a.qx"}, path, "<Enter>");
        ASSERT_EQ(earlier.status, 0) << earlier.out << earlier.err;
        const std::string before = read_file(path);
        ASSERT_GT(before.size(), 1000u);
        RunOptions o;
        o.dir = dir;
        o.args = {"a.qx"};
        o.keys = "<Enter><Enter>";   // the about screen; the alert of the printer file
        o.screen_log = false;        // the limit would stop the screen log too
        o.env = {{"TESSARY_PRINTER", path}, {"TMPDIR", dir + "/tmp"}};
        ASSERT_TRUE(limit_file_size(o, 1000, true));
        RunResult r = run_tessary(o);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(c.said), r.out.rfind(c.said)) << "said once: " << r.out;
        if (c.kept) {
            EXPECT_EQ(read_file(path), before);
        }
        std::set<std::string> left;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] == '.' && std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    left.insert(e->d_name);
            ::closedir(d);
        }
        EXPECT_TRUE(left.empty()) << *left.begin();
        EXPECT_TRUE(empty_dir(dir + "/tmp"));
    }
}

}  // namespace
