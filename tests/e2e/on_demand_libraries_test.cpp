// The libraries tessary loads on first use (cairo for the PDF printer, SDL
// for the window): a batch print into a file or into PNG pages loads
// neither, and the PDF printer loads cairo when it writes. The dynamic loader's own account of the files
// it opens (LD_DEBUG=files) says which were loaded. Where tessary is linked
// wholly static (the quick start), there is no loader at all until a run
// that may need one of them is handed to the loading program.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "support/support.h"

namespace {

const char* const design = "title \"t\" \"one\" while \"more\" do \"two\" endwhile\n";

// The libraries of the run's loader account that are loaded on demand.
std::vector<std::string> on_demand_libraries_loaded(const std::string& loader_account) {
    std::vector<std::string> found;
    for (const char* name : {"libcairo.so", "libSDL2"})
        if (loader_account.find(std::string("file=") + name) != std::string::npos) found.push_back(name);
    return found;
}

// The C library's mathematics, which tessary takes on first use as well.
bool mathematics_loaded(const std::string& loader_account) {
    return loader_account.find("file=libm.so") != std::string::npos;
}

TEST(OnDemandLibraries, ABatchPrintIntoAFileOrPagesLoadsNoneOfThem) {
    struct Case {
        const char* printer;
        const char* written;
    };
    for (const Case& c : {Case{"out.prn", "out.prn"}, Case{"page.png", "page-1.png"}}) {
        SCOPED_TRACE(c.printer);
        std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file(dir + "/a.qx", design));
        RunResult r = run_tessary({.dir = dir,
                                   .args = {"a.qx"},
                                   .keys = "\n",
                                   .env = {{"TESSARY_PRINTER", dir + "/" + c.printer}, {"LD_DEBUG", "files"}},
                                   .screen_log = false});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(read_file(dir + "/" + c.written).empty());
        if (TESSARY_QUICK_START) {
            EXPECT_EQ(r.err.find("file="), std::string::npos) << "a loader ran:\n" << r.err;
            continue;
        }
        ASSERT_NE(r.err.find("file="), std::string::npos) << "no account of the loader";
        EXPECT_EQ(on_demand_libraries_loaded(r.err), std::vector<std::string>{});
        // A build with the C++ runtime shared (the sanitized one) has the
        // mathematics loaded with it.
        if (r.err.find("file=libstdc++.so") == std::string::npos) {
            EXPECT_FALSE(mathematics_loaded(r.err));
        }
    }
}

TEST(OnDemandLibraries, ThePdfPrinterLoadsCairoWhenItWrites) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", design));
    RunResult r = run_tessary({.dir = dir,
                               .args = {"a.qx"},
                               .keys = "\n",
                               .env = {{"TESSARY_PRINTER", dir + "/out.pdf"}, {"LD_DEBUG", "files"}},
                               .screen_log = false});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(on_demand_libraries_loaded(r.err), std::vector<std::string>{"libcairo.so"});
    std::string pdf = read_file(dir + "/out.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
}

// The viewer offers a chart taller than its window at ratios worked out
// with the mathematics, which the loading program loads then: the run (the
// chart drawn at the length it needs, shown, left, the longer chart not
// kept as the defaults) goes on to its end as with the library linked.
TEST(OnDemandLibraries, TheViewerLoadsTheMathematicsForAReducedChart) {
    std::string tall = "title \"t\"\n";
    for (int i = 0; i < 40; ++i) tall += "\"step " + std::to_string(i) + "\"\n";
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/tall.qx", tall));
    RunResult r = run_tessary({.dir = dir,
                               .keys = "\ns\nc\n<Esc>e<Esc>",
                               .env = {{"LD_DEBUG", "files"}},
                               .program = TESSARY_LOADING_BIN,
                               .screen_log = false});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(mathematics_loaded(r.err));
}

// The quick start keeps the runs of the key script that print into a file
// or pages, and hands every other (a terminal, a window, a PDF printer) to
// the loading program before it does anything: that program's loader gives
// its account, and its own messages say why it could not go on.
TEST(OnDemandLibraries, TheQuickStartHandsOverTheRunsThatNeedTheSharedCLibrary) {
    if (!TESSARY_QUICK_START) GTEST_SKIP() << "tessary is the loading program itself in this build";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> env;
        bool handed_over;
        int status;  // -1: whatever the loading program makes of it here
    };
    const Case cases[] = {
        {"the key script", {}, false, 0},
        {"PNG pages", {{"TESSARY_PRINTER", "page.png"}}, false, 0},
        {"a mistyped display", {{"TESSARY_DISPLAY", "screen"}}, false, 1},
        {"a PDF printer", {{"TESSARY_PRINTER", "out.pdf"}}, true, 0},
        {"a terminal asked for", {{"TESSARY_DISPLAY", "tty"}}, true, 1},
        {"a window asked for", {{"TESSARY_DISPLAY", "window"}}, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file(dir + "/a.qx", design));
        RunOptions o{.dir = dir, .args = {"a.qx"}, .keys = "\n", .env = c.env, .screen_log = false};
        o.env.push_back({"LD_DEBUG", "files"});
        RunResult r = run_tessary(o);
        if (c.status >= 0) {
            EXPECT_EQ(r.status, c.status) << r.out << r.err;
        }
        EXPECT_EQ(r.err.find("file=") != std::string::npos, c.handed_over) << r.err;
    }
}

}  // namespace
