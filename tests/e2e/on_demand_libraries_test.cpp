// The libraries tessary loads on first use (cairo for the PDF printer, SDL
// for the window, chafa for the terminal's scaled pictures): a batch print
// into a file or into PNG pages loads none of them, and the PDF printer
// loads cairo when it writes. The dynamic loader's own account of the files
// it opens (LD_DEBUG=files) says which were loaded.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "support/support.h"

namespace {

const char* const design = "title \"t\" \"one\" while \"more\" do \"two\" endwhile\n";

// The libraries of the run's loader account that are loaded on demand.
std::vector<std::string> on_demand_libraries_loaded(const std::string& loader_account) {
    std::vector<std::string> found;
    for (const char* name : {"libcairo.so", "libSDL2", "libchafa.so", "libglib-2.0.so"})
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
        ASSERT_NE(r.err.find("file="), std::string::npos) << "no account of the loader";
        EXPECT_EQ(on_demand_libraries_loaded(r.err), std::vector<std::string>{});
        // A build with the C++ runtime shared (the sanitized one) has the
        // mathematics loaded with it.
        if (r.err.find("file=libstdc++.so") == std::string::npos) {
            EXPECT_FALSE(mathematics_loaded(r.err));
        }
        EXPECT_FALSE(read_file(dir + "/" + c.written).empty());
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
// with the mathematics, which is loaded then: the run (the chart drawn at
// the length it needs, shown, left, the longer chart not kept as the
// defaults) goes on to its end as with the library linked.
TEST(OnDemandLibraries, TheViewerLoadsTheMathematicsForAReducedChart) {
    std::string tall = "title \"t\"\n";
    for (int i = 0; i < 40; ++i) tall += "\"step " + std::to_string(i) + "\"\n";
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/tall.qx", tall));
    RunResult r = run_tessary({.dir = dir,
                               .keys = "\ns\nc\n<Esc>e<Esc>",
                               .env = {{"LD_DEBUG", "files"}},
                               .screen_log = false});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(mathematics_loaded(r.err));
}

}  // namespace
