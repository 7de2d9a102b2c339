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

}  // namespace
