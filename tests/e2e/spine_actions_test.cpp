// Whole runs of the main-menu actions as the loop performs them: batch
// printing and prettifying file after file, the prettified text written back,
// and the reports when something is missing.
#include "spine_e2e.h"

namespace spine_e2e {
namespace {

const std::string untidy_crlf = "title \"t\"\r\nbegin   \"x\"\r\n  \"y\" end\r\n";

TEST(SpineActions, BatchPrettifyRewritesEachFileKeepingItsLineEnds) {
    std::string dir = fresh_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", untidy_crlf));
    ASSERT_TRUE(write_file(dir + "/b.qx", "title \"u\"  begin \"z\" end\n"));
    // What the prettifier makes of each, as the tool prints it: what is stored.
    RunResult tidy_a = run_qxtool(dir, {"prettify", "a.qx"});
    RunResult tidy_b = run_qxtool(dir, {"prettify", "b.qx"});
    ASSERT_EQ(tidy_a.status, 0) << tidy_a.err;
    ASSERT_EQ(tidy_b.status, 0) << tidy_b.err;

    RunResult r = run_tessary({.dir = dir, .args = {"-P", "a.qx", "b.qx"}, .keys = "<Enter>"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/a.qx"), tidy_a.out);
    EXPECT_NE(tidy_a.out.find("\r\n"), std::string::npos);   // the line ends the file had
    EXPECT_EQ(read_file(dir + "/b.qx"), tidy_b.out);
    EXPECT_FALSE(file_exists(dir + "/qx.dfl"));
}

TEST(SpineActions, ADesignWithASyntaxErrorIsNotRewritten) {
    std::string dir = fresh_dir();
    std::string broken = read_file(source_dir() + "/examples/error.qx");
    ASSERT_FALSE(broken.empty());
    ASSERT_TRUE(write_file(dir + "/error.qx", broken));
    ASSERT_TRUE(write_file(dir + "/a.qx", untidy_crlf));
    RunResult r = run_tessary({.dir = dir, .args = {"-P", "error.qx", "a.qx"}, .keys = "<Enter>"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/error.qx"), broken);
    EXPECT_NE(read_file(dir + "/a.qx"), untidy_crlf);   // the next file was still done
    EXPECT_NE(read_file(dir + "/tessary.prn").find("Syntax error on file error.qx"), std::string::npos);
}

TEST(SpineActions, BatchPrintingGoesOnAfterFilesThatFail) {
    std::string dir = fresh_dir();
    ASSERT_TRUE(write_file(dir + "/error.qx", read_file(source_dir() + "/examples/error.qx")));
    ASSERT_TRUE(write_file(dir + "/a.qx", untidy_crlf));
    RunResult r = run_tessary({.dir = dir, .args = {"error.qx", "absent.qx", "a.qx"}, .keys = "<Enter>"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string printed = read_file(dir + "/tessary.prn");
    // The syntax report ends its page, and the failed build adds one more.
    size_t report_end = printed.find("\f");
    ASSERT_NE(report_end, std::string::npos);
    EXPECT_EQ(printed.substr(report_end, 2), "\f\f");
    size_t absent = printed.find("absent.qx");
    EXPECT_NE(absent, std::string::npos);
    // The chart of a.qx follows as printer bit-image bands.
    EXPECT_NE(printed.find("\x1bL", absent), std::string::npos);
    // Batch runs show the menu but never wait in it.
    ASSERT_FALSE(r.screens.empty());
    EXPECT_TRUE(screen_contains(r.screens[0], "Type <CR> to continue."));
}

// The alert waits for its key in batch mode too; then the run goes on to
// the next file, which meets the same alert, and ends with status 1.
TEST(SpineActions, APrinterThatIsNotReadyIsReportedForEachFileOfABatchRunWhichEndsWithStatusOne) {
    std::string dir = fresh_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", untidy_crlf));
    RunResult r = run_tessary({.dir = dir,
                               .args = {"a.qx", "a.qx"},
                               .keys = "<Enter><Enter><Enter>",
                               .env = {{"TESSARY_PRINTER", dir + "/no/such/dir/p.prn"}}});
    EXPECT_EQ(r.status, 1) << r.err;
    ASSERT_EQ(r.screens.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(screen_cells(r.screens[i], 23, 10, 5), "ALERT");
        EXPECT_EQ(screen_cells(r.screens[i], 23, 12, 21), "Please check printer!");
    }
}

// A design in a directory the run may read but not write: the prettified
// text cannot be written back, which the run says in an alert (waiting even in
// batch mode), and the file stays as it was. The directory is made read-only
// in a private view of the file system.
TEST(SpineActions, APrettifiedTextThatCannotBeWrittenBackIsReported) {
    const char* unshare = "/usr/bin/unshare";
    if (!file_exists(unshare)) GTEST_SKIP() << "no unshare here";
    constexpr int cannot_protect = 97;
    std::string dir = fresh_dir();
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/ro"));
    ASSERT_TRUE(write_file(dir + "/ro/a.qx", untidy_crlf));
    RunResult r = run_tessary(
        {.dir = dir,
         .args = {"--mount", "--map-root-user", "sh", "-c",
                  "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" || exit 97; exec \"$1\" -P ro/a.qx",
                  dir + "/ro", TESSARY_BIN},
         .keys = "<Enter><Enter>",
         .program = unshare});
    if (r.status == cannot_protect || (r.status != 0 && r.screens.empty()))
        GTEST_SKIP() << "no read-only directory can be made here: " << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.screens.size(), 2u);
    EXPECT_EQ(screen_cells(r.screens[1], 23, 10, 5), "ALERT");
    EXPECT_EQ(screen_cells(r.screens[1], 23, 12, 32), "open failure updating input file");
    EXPECT_EQ(read_file(dir + "/ro/a.qx"), untidy_crlf);
}

TEST(SpineActions, PrettifyWithoutAFileSaysSoAndReturnsToTheMenu) {
    std::string dir = fresh_dir();
    RunResult r = run_tessary({.dir = dir, .keys = "<Enter>p<Enter><Enter>e"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.screens.size(), 5u);
    // The loader's own report comes first, then the main program's.
    EXPECT_EQ(screen_cells(r.screens[3], 23, 12, 25), "input text not available!");
    EXPECT_TRUE(is_main_menu(r.screens[4]));
    EXPECT_EQ(highlighted_row(r.screens[4]), 14);
}

TEST(SpineActions, ChangingDirectoryForgetsTheInputFile) {
    // "s" and Enter take the only design in the files menu; "d" then moves
    // to another directory.
    std::string dir = fresh_dir();
    std::string sub = dir + "/sub";
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    ASSERT_TRUE(write_file(dir + "/a.qx", untidy_crlf));
    RunResult r = run_tessary({.dir = dir, .keys = "<Enter>s<Enter>dsub<Enter>e"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.screens.size(), 5u);
    const Screen& selected = r.screens[3];
    EXPECT_TRUE(is_main_menu(selected));
    EXPECT_EQ(screen_row(selected, 7), "               Input file:   a.qx");
    const Screen& moved = r.screens.back();
    EXPECT_TRUE(is_main_menu(moved));
    EXPECT_EQ(screen_cells(moved, 15, 5, 20 + real_dir(sub).size()), "Current directory:  " + real_dir(sub));
    EXPECT_EQ(screen_row(moved, 7), "");
}

std::string long_design() {
    std::string text = "title \"long\" begin\n";
    for (int i = 0; i < 40; ++i) text += "  \"step " + std::to_string(i) + "\"\n";
    return text + "end\n";
}

TEST(SpineActions, AnEnlargedChartIsOfferedForSavingOnlyInteractively) {
    // Forty lines need more than the chart length of the built-in options.
    std::string dir = fresh_dir();
    ASSERT_TRUE(write_file(dir + "/long.qx", long_design()));
    // Select it, print it, accept the larger chart, leave, keep the new options.
    RunResult r = run_tessary({.dir = dir, .keys = "<Enter>s<Enter>h<Enter>e<Enter>"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.screens.empty());
    EXPECT_EQ(screen_cells(r.screens.back(), 17, 10, 43), "update permanent defaults from new options?");
    std::vector<int> saved = defaults_in(dir);
    ASSERT_EQ(saved.size(), 9u);
    EXPECT_GT(saved[5], 182);

    // In batch mode the chart grows without a question and nothing is offered.
    std::string batch_dir = fresh_dir();
    ASSERT_TRUE(write_file(batch_dir + "/long.qx", long_design()));
    RunResult b = run_tessary({.dir = batch_dir, .args = {"long.qx"}, .keys = "<Enter>"});
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.screens.size(), 1u);   // the about screen, and no other wait
    EXPECT_FALSE(file_exists(batch_dir + "/qx.dfl"));
    EXPECT_NE(read_file(batch_dir + "/tessary.prn").find("\x1bL"), std::string::npos);
}

// Each file of a batch run is printed as it would be alone: a chart enlarged
// for one file leaves the next at the stored options, or at the built-in
// ones where none are stored.
TEST(SpineActions, BatchFilesStartFromTheStoredOrBuiltInOptions) {
    const std::string short_design = "title \"s\" begin \"x\" end\n";
    for (bool stored : {false, true}) {
        auto printed = [&](const std::vector<std::string>& files) {
            std::string dir = fresh_dir();
            EXPECT_TRUE(write_file(dir + "/long.qx", long_design()));
            EXPECT_TRUE(write_file(dir + "/short.qx", short_design));
            if (stored) {
                EXPECT_TRUE(write_file(dir + "/qx.dfl", defaults_file({1016, 792, 0, 0, 629, 182, 2, 0, 0})));
            }
            RunResult r = run_tessary({.dir = dir, .args = files, .keys = "<Enter>"});
            EXPECT_EQ(r.status, 0) << r.err;
            return read_file(dir + "/tessary.prn");
        };
        std::string alone = printed({"long.qx"}) + printed({"short.qx"});
        std::string together = printed({"long.qx", "short.qx"});
        // Sizes first: the streams themselves are too long to read in a report.
        EXPECT_EQ(together.size(), alone.size()) << (stored ? "stored options" : "built-in options");
        EXPECT_TRUE(together == alone) << (stored ? "stored options" : "built-in options");
    }
}

}  // namespace
}  // namespace spine_e2e
