// The program installed under another prefix than the one it was configured
// for finds its fonts and help files beside itself, and never the build
// tree's.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include "support/support.h"

namespace {

constexpr const char* marked_help = "The help files of this installation.\n";

RunResult run_in(const std::string& prefix, const std::string& keys,
                 std::vector<std::pair<std::string, std::string>> env = {}) {
    env.push_back({"PATH", "/usr/bin:/bin"});
    return run_tessary({.dir = make_temp_dir(), .keys = keys, .env = env, .program = prefix + "/bin/tessary"});
}

// A one-chart batch print into a PDF, which loads the installed PDF module.
RunResult print_pdf_in(const std::string& prefix, const std::string& dir) {
    EXPECT_TRUE(write_file(dir + "/a.qx", "title \"t\" \"one\"\n"));
    return run_tessary({.dir = dir,
                        .args = {"a.qx"},
                        .keys = "<Enter>",
                        .env = {{"PATH", "/usr/bin:/bin"}, {"TESSARY_PRINTER", dir + "/out.pdf"}},
                        .program = prefix + "/bin/tessary",
                        .screen_log = false});
}

TEST(Install, TheInstalledProgramUsesTheDataBesideIt) {
    std::string prefix = make_temp_dir() + "/some where";
    RunResult installed = run_tessary(
        {.args = {"--install", TESSARY_BUILD_DIR, "--prefix", prefix}, .program = TESSARY_CMAKE, .screen_log = false});
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    std::string data = prefix + "/share/tessary";
    ASSERT_TRUE(file_exists(data + "/qxfont8.dvc"));
    ASSERT_TRUE(write_file(data + "/qxmain.hlp", marked_help));

    // F1 in the main menu shows the installation's own help file.
    RunResult r = run_in(prefix, "<Enter><F1><Enter>e");
    EXPECT_EQ(r.status, 0) << r.err;
    bool shown = false;
    for (const Screen& s : r.screens) shown |= screen_contains(s, "The help files of this installation.");
    EXPECT_TRUE(shown);

    // The PDF module, installed beside it, is found from the program's place.
    std::string dir = make_temp_dir();
    RunResult pdf = print_pdf_in(prefix, dir);
    EXPECT_EQ(pdf.status, 0) << pdf.out << pdf.err;
    EXPECT_EQ(read_file(dir + "/out.pdf").substr(0, 5), "%PDF-");

    // Without its fonts it says so, though the build tree has them.
    ASSERT_TRUE(std::filesystem::remove(data + "/qxfont8.dvc"));
    RunResult lost = run_in(prefix, "<Enter>e");
    EXPECT_EQ(lost.status, 1);
    EXPECT_NE(lost.out.find("unable to locate qxfont8.dvc"), std::string::npos) << lost.out << lost.err;
    // The tool says it as one of its error lines, on standard error.
    std::string designs = make_temp_dir();
    ASSERT_TRUE(write_file(designs + "/a.qx", "\"one\"\n"));
    RunResult tool = run_tessary({.dir = designs,
                                  .args = {"parse", "a.qx"},
                                  .env = {{"PATH", "/usr/bin:/bin"}},
                                  .program = prefix + "/bin/qxtool",
                                  .screen_log = false});
    EXPECT_EQ(tool.status, 1);
    EXPECT_EQ(tool.err, "qxtool: unable to locate qxfont8.dvc\n");
    EXPECT_EQ(tool.out, "");
}

// A fresh install lets the desktop open a design with the program: the
// entry, the designs' MIME type (known to the MIME database at once where
// the system has its tool) and the software centre's description.
TEST(Install, TheDesktopKnowsTheDesignsType) {
    std::string prefix = make_temp_dir() + "/desk";
    RunResult installed = run_tessary(
        {.args = {"--install", TESSARY_BUILD_DIR, "--prefix", prefix}, .program = TESSARY_CMAKE, .screen_log = false});
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    EXPECT_NE(read_file(prefix + "/share/applications/tessary.desktop").find("MimeType=text/x-tessary-design;"),
              std::string::npos);
    EXPECT_NE(read_file(prefix + "/share/mime/packages/tessary.xml").find("<glob pattern=\"*.qx\"/>"),
              std::string::npos);
    EXPECT_TRUE(file_exists(prefix + "/share/metainfo/io.tessary.Tessary.metainfo.xml"));
    if (std::system("command -v update-mime-database >/dev/null 2>&1") == 0) {
        EXPECT_NE(read_file(prefix + "/share/mime/globs2").find("text/x-tessary-design:*.qx"), std::string::npos);
    }
}

TEST(Install, NothingOfTheBuildTreeIsLeftInTheInstalledPrograms) {
    std::string prefix = make_temp_dir() + "/prefix";
    RunResult installed = run_tessary(
        {.args = {"--install", TESSARY_BUILD_DIR, "--prefix", prefix}, .program = TESSARY_CMAKE, .screen_log = false});
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    EXPECT_FALSE(std::filesystem::exists(prefix + "/libexec"));
    for (const char* program : {"/bin/tessary", "/bin/qxtool"}) {
        std::string bytes = read_file(prefix + program);
        ASSERT_FALSE(bytes.empty()) << program;
        EXPECT_EQ(bytes.find(TESSARY_BUILD_DIR), std::string::npos) << program << " names the build folder";
    }
}

}  // namespace
