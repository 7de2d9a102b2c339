// The developers' tool: its usage messages and its batch-like setup.
#include "spine_e2e.h"

namespace spine_e2e {
namespace {

struct UsageCase {
    std::vector<std::string> args;
    std::string says;    // a line the complaint must hold
};

const UsageCase usage_cases[] = {
    {{}, "usage: qxtool SUBCOMMAND ARGUMENTS"},
    {{"draw", "a.qx"}, "qxtool: unknown subcommand draw"},
    {{"parse"}, "qxtool parse: missing arguments"},
    {{"parse"}, "usage: qxtool parse FILE"},
    {{"tokens", "a.qx", "b.qx"}, "qxtool tokens: too many arguments"},
    {{"render", "a.qx"}, "usage: qxtool render FILE OUT.png [RATIO]"},
    {{"render", "a.qx", "a.png", "2", "x"}, "qxtool render: too many arguments"},
    {{"prn2png", "a.prn"}, "usage: qxtool prn2png PRN OUTPREFIX"},
};

TEST(SpineQxtool, WrongUseIsExplained) {
    for (const UsageCase& c : usage_cases) {
        std::string dir = fresh_dir();
        RunResult r = run_qxtool(dir, c.args);
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_NE(r.err.find(c.says + "\n"), std::string::npos) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, "") << shown;
    }
}

TEST(SpineQxtool, HelpListsEverySubcommand) {
    RunResult r = run_qxtool(fresh_dir(), {"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* line : {"qxtool parse FILE", "qxtool prettify FILE", "qxtool tokens FILE", "qxtool boxes FILE",
                             "qxtool ratios FILE", "qxtool render FILE OUT.png [RATIO]",
                             "qxtool prn2png PRN OUTPREFIX"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST(SpineQxtool, NeverWritesADefaultsFile) {
    std::string dir = fresh_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", "title \"t\" begin \"x\" end\n"));
    run_qxtool(dir, {"parse", "a.qx"});
    EXPECT_FALSE(file_exists(dir + "/qx.dfl"));
    EXPECT_FALSE(file_exists(dir + "/tessary.prn"));   // messages go to standard error
}

}  // namespace
}  // namespace spine_e2e
