// The front end from outside: qxtool parse and prettify, and the program's
// batch prettifying of several files.
#include <gtest/gtest.h>
#include <string>
#include "support/support.h"

namespace {

const std::string messy = "title   \"T\"\n\n  \"a\"   if \"c\" then \"b\" endif\n";
const std::string tidy = "title \"T\"\n\"a\"\nif \"c\" then\n  \"b\"\nendif\n";
const std::string broken = "\"a\"\n\"b\"\nwhlie \"x\" do endwhile\n";

TEST(FrontendQxtool, ParseSaysOkOrGivesTheBatchReportAndThePosition) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/good.qx", messy));
    ASSERT_TRUE(write_file(dir + "/bad.qx", broken));
    // Ends inside a quoted text, with no closing quote and no line end, so the error falls at the
    // end of input.
    ASSERT_TRUE(write_file(dir + "/open.qx", "\"a\"\n\"b"));

    struct Case {
        const char* file;
        int status;
        const char* out;
        const char* err;      // the one line an editor reads
    };
    // Positions are offsets from 0 over the whole file. In bad.qx two lines of 4 bytes come before
    // "whlie", and its l is 2 further on: 4 + 4 + 2 = 10. In open.qx the input ends after 4 + 2 =
    // 6 bytes. The file none.qx is never written, so it takes the open failure path.
    const Case cases[] = {
        {"good.qx", 0, "ok\n", ""},
        {"bad.qx", 1, "Syntax error on file bad.qx line 3 .\nThe keyword \"while\" is misspelled.\nposition 10\n",
         "bad.qx:3:3: The keyword \"while\" is misspelled.\n"},
        {"open.qx", 1,
         "Syntax error on file open.qx line 2 .\nText enclosed in double quotes was expected.\n"
         "Above error detected at end of input.\nposition 6\n",
         "open.qx:2:3: Text enclosed in double quotes was expected.\n"},
        {"none.qx", 1, "", "qxtool: Open failure on none.qx\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RunResult r = run_qxtool(dir, {"parse", c.file});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(FrontendQxtool, PrettifyPrintsTheTextAndLeavesTheFileAlone) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", messy));
    ASSERT_TRUE(write_file(dir + "/bad.qx", broken));

    RunResult r = run_qxtool(dir, {"prettify", "a.qx"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, tidy);
    EXPECT_EQ(read_file(dir + "/a.qx"), messy);

    RunResult bad = run_qxtool(dir, {"prettify", "bad.qx"});
    EXPECT_EQ(bad.status, 1);
    // A faulty design gives no partial text on standard output; only the editor's line appears, on
    // standard error.
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "bad.qx:3:3: The keyword \"while\" is misspelled.\n");
}

TEST(FrontendBatch, DashPRewritesEachFileAndLeavesAFaultyOneUntouched) {
    std::string dir = make_temp_dir();
    const std::string crlf = "\"x\"   \r\n\r\n  \"y\"\r\n";
    ASSERT_TRUE(write_file(dir + "/a.qx", messy));
    ASSERT_TRUE(write_file(dir + "/bad.qx", broken));
    ASSERT_TRUE(write_file(dir + "/b.qx", crlf));

    // The faulty file stands between two good ones, so a rewritten b.qx shows that the batch goes
    // on after an error.
    RunResult r = run_tessary(
        {.dir = dir, .args = {"-P", "a.qx", "bad.qx", "b.qx"}, .keys = "\n", .keys_on_stdin = true});
    // Unlike qxtool, which returns 1 for a faulty design, the batch run still ends with 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(read_file(dir + "/a.qx"), tidy);
    EXPECT_EQ(read_file(dir + "/bad.qx"), broken);
    // The line ends the file had are kept.
    EXPECT_EQ(read_file(dir + "/b.qx"), "\"x\"\r\n\"y\"\r\n");
    // The whole printer file is compared, so the good files must add nothing to it.
    EXPECT_EQ(read_file(dir + "/tessary.prn"),
              "Syntax error on file bad.qx line 3 .\nThe keyword \"while\" is misspelled.\n\f");
}

}  // namespace
