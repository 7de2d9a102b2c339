// Where a Hard copy's pages went, as the print screen's last state says it,
// and a printer file that is made only by printing.
#include <gtest/gtest.h>
#include <string>
#include "support/support.h"

namespace {

const std::string design = "title \"t\" begin \"x\" \"y\" end\n";

const Screen* last_graphics_screen(const RunResult& r) {
    const Screen* found = nullptr;
    for (const Screen& s : r.screens)
        if (s.kind == Screen::Kind::graphics) found = &s;
    return found;
}

TEST(PrintWhere, TheLastStateOfAHardCopyNamesThePagesAndThePrinter) {
    struct Case {
        const char* what;
        std::string printer;     // TESSARY_PRINTER, relative to the run's folder; empty: the default
        std::string file;        // the printer file the run leaves, named at the end of the last state
    };
    const Case cases[] = {
        {"the tests' own file", "", "tessary.prn"},   // the test runs name it by its whole path
        {"a file of the user's", "paper.prn", "paper.prn"},
    };
    const std::string says = "Printing done.               \u263c     1 page  sent  \u263c  To:    ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file(dir + "/a.qx", design));
        RunOptions o;
        o.dir = dir;
        o.keys = "<Enter>s<Enter>h<wait:600>e";
        if (!c.printer.empty()) o.env = {{"TESSARY_PRINTER", c.printer}};
        RunResult r = run_tessary(o);
        EXPECT_EQ(r.status, 0) << r.err;
        const Screen* shown = last_graphics_screen(r);
        ASSERT_NE(shown, nullptr);
        Bitmap picture;
        ASSERT_TRUE(read_bitmap(shown->png, picture));
        const Screen lines = status_lines_of(picture, 184);
        const std::string line = screen_row(lines, 1);
        EXPECT_EQ(line.substr(4, says.size()), says) << line;
        EXPECT_EQ(line.substr(line.size() - c.file.size()), c.file) << line;
        EXPECT_NE(screen_row(lines, 2).find("Page    1 of    1"), std::string::npos);
        EXPECT_FALSE(read_file(dir + "/" + c.file).empty());
    }
}

// Until something is printed there is no printer file; one the printer
// cannot open is not ready, and nothing is made in its place.
TEST(PrintWhere, APrinterFileIsMadeOnlyByPrintingAndOneThatCannotBeIsNotReady) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", design));
    ASSERT_TRUE(write_file(dir + "/old.prn", "the last run's chart"));

    RunOptions looked;
    looked.dir = dir;
    looked.keys = "<Enter>s<Enter>c<Esc>e";   // the chart drawn, nothing printed
    looked.env = {{"TESSARY_PRINTER", "old.prn"}};
    RunResult viewed = run_tessary(looked);
    EXPECT_EQ(viewed.status, 0) << viewed.err;
    EXPECT_EQ(read_file(dir + "/old.prn"), "the last run's chart");
    EXPECT_FALSE(file_exists(dir + "/tessary.prn"));

    RunOptions missing;
    missing.dir = dir;
    missing.keys = "<Enter>s<Enter>h<Enter>e";
    missing.env = {{"TESSARY_PRINTER", "no-such-folder/p.prn"}};
    RunResult refused = run_tessary(missing);
    EXPECT_EQ(refused.status, 0) << refused.err;
    bool alerted = false;
    for (const Screen& s : refused.screens) alerted |= screen_contains(s, "Please check printer!");
    EXPECT_TRUE(alerted);
    EXPECT_FALSE(file_exists(dir + "/no-such-folder"));
}

}  // namespace
