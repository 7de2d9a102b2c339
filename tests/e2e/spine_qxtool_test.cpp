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
    {{"parse"}, "qxtool: parse: missing arguments"},
    {{"parse"}, "usage: qxtool parse FILE"},
    {{"tokens", "a.qx", "b.qx"}, "qxtool: tokens: too many arguments"},
    {{"render", "a.qx"},
     "usage: qxtool render FILE OUT.png [RATIO] [--watch] [--width LENGTH] [--height LENGTH] "
     "[--line-width N|LENGTH] [--sideways], RATIO a number of at least 1"},
    {{"render", "a.qx", "a.png", "2", "x"}, "qxtool: render: too many arguments"},
    {{"parse", "--strict", "a.qx"}, "qxtool: parse: unknown option --strict"},
    {{"--verbose"}, "qxtool: unknown option --verbose"},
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

// An alert has no key to wait for in the tool: it is said once on standard
// error and the design is refused like any other.
TEST(SpineQxtool, AnAlertRefusesTheDesignWithoutWaiting) {
    for (const char* subcommand : {"parse", "tokens"}) {
        RunResult r = run_qxtool(fresh_dir(), {subcommand, ""});
        EXPECT_EQ(r.status, 1) << subcommand << "\n" << r.err;
        EXPECT_EQ(r.err, "qxtool: No input file selected\n") << subcommand;
        EXPECT_EQ(r.out, "") << subcommand;
    }
}

// The tool starts as the program does: on the monochrome adapter the chart
// window and the built-in chart size are the larger ones, and a stored
// defaults file still decides the chart size.
TEST(SpineQxtool, TakesTheAdaptersSizesBeforeTheDefaultsFile) {
    const std::string design = "title \"t\" begin \"x\" \"y\" end\n";
    const std::vector<std::pair<std::string, std::string>> mono = {{"TESSARY_ADAPTER", "mono"}};
    const std::string mono_sizes = defaults_file({1016, 792, 0, 0, 703, 323, 2, 0, 0});
    const std::string colour_sizes = defaults_file({1016, 792, 0, 0, 629, 182, 2, 0, 0});
    auto run_in = [&](const std::string& stored, const std::string& subcommand, bool on_mono) {
        std::string dir = fresh_dir();
        EXPECT_TRUE(write_file(dir + "/a.qx", design));
        if (!stored.empty()) {
            EXPECT_TRUE(write_file(dir + "/qx.dfl", stored));
        }
        RunResult r = run_qxtool(dir, {subcommand, "a.qx"}, on_mono ? mono : decltype(mono){});
        EXPECT_EQ(r.status, 0) << subcommand << "\n" << r.err;
        return r.out;
    };

    const std::string mono_chart = run_in("", "tokens", true);
    EXPECT_NE(mono_chart, run_in("", "tokens", false));
    EXPECT_EQ(mono_chart, run_in(mono_sizes, "tokens", false));
    EXPECT_EQ(run_in(colour_sizes, "tokens", true), run_in("", "tokens", false));

    // A chart of 703 x 323 dots fits the monochrome window but not the colour one.
    EXPECT_EQ(run_in("", "ratios", true), "1.0000\n");
    EXPECT_NE(run_in(mono_sizes, "ratios", false), "1.0000\n");
}

}  // namespace
}  // namespace spine_e2e
