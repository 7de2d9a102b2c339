// Names of files and directories on their way to the real terminal: an
// escape sequence in a name is written out, never acted on.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include "support/support.h"

namespace {

const std::string retitle = "\x1b]0;owned\x07";

bool holds_controls(const std::string& s) {
    return s.find('\x1b') != std::string::npos || s.find('\x07') != std::string::npos;
}

TEST(TerminalText, AnExitMessageSpellsOutTheDirectorysName) {
    std::string top = make_temp_dir();
    std::string dir = top + "/" + retitle;
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_TRUE(write_file(dir + "/a.qx", "title \"t\" begin \"x\" end\n"));
    // The page picture cannot be written: a directory has its name. The
    // message says where, after the end, on the terminal.
    ASSERT_EQ(::mkdir((dir + "/out-1.png").c_str(), 0700), 0);
    RunOptions o;
    o.dir = dir;
    o.args = {"a.qx"};
    o.keys = "<Enter>";
    o.env = {{"TESSARY_PRINTER", "out.png"}};
    RunResult r = run_tessary(o);
    EXPECT_NE(r.out.find("cannot write the page picture"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\\x1b]0;owned\\x07"), std::string::npos) << r.out;
    EXPECT_FALSE(holds_controls(r.out)) << r.out;
    EXPECT_FALSE(holds_controls(r.err)) << r.err;
}

TEST(TerminalText, TheToolsMessagesSpellOutAFilesName) {
    std::string dir = make_temp_dir();
    RunResult r = run_qxtool(dir, {"parse", retitle + ".qx"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\\x1b]0;owned\\x07.qx"), std::string::npos) << r.err;
    EXPECT_FALSE(holds_controls(r.err)) << r.err;
    RunResult unknown = run_qxtool(dir, {retitle});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_FALSE(holds_controls(unknown.err)) << unknown.err;
}

}  // namespace
