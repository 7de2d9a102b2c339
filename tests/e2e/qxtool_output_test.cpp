// qxtool's output that never reaches its place: a script that moves the
// output over the design must learn that there is none.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "support/support.h"

namespace {

const std::string design = "title \"t\" begin \"x\" if \"c\" then \"y\" endif end\n";

// Runs qxtool with its standard output on the device that is always full.
RunResult run_into_full_device(const std::string& dir, const std::vector<std::string>& args) {
    std::string command = "exec \"$0\"";
    for (size_t i = 0; i < args.size(); ++i) command += " \"$" + std::to_string(i + 1) + "\"";
    command += " > /dev/full";
    RunOptions o;
    o.dir = dir;
    o.program = "/bin/sh";
    o.args = {"-c", command, QXTOOL_BIN};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.screen_log = false;
    return run_tessary(o);
}

TEST(QxtoolOutput, LostOutputIsAFailureInEverySubcommand) {
    if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", design));
    ASSERT_EQ(run_qxtool(dir, {"render", "a.qx", "a.png"}).status, 0);
    ASSERT_EQ(run_qxtool(dir, {"prn2png", "a.qx", "page"}).status, 0);   // plain text makes a page too
    const std::vector<std::vector<std::string>> runs = {
        {"parse", "a.qx"},  {"prettify", "a.qx"}, {"tokens", "a.qx"}, {"boxes", "a.qx"},
        {"listtext", "a.qx"}, {"dumptext", "a.qx"}, {"ratios", "a.qx"}, {"prn2png", "a.qx", "page"},
    };
    for (const std::vector<std::string>& args : runs) {
        RunResult r = run_into_full_device(dir, args);
        EXPECT_EQ(r.status, 1) << args[0] << "\n" << r.err;
        EXPECT_NE(r.err.find("qxtool: the output could not be written"), std::string::npos)
            << args[0] << "\n" << r.err;
    }
    RunResult help = run_into_full_device(dir, {"--help"});
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.err, "qxtool: the output could not be written (No space left on device)\n");
    // The design is untouched by all of it.
    EXPECT_EQ(read_file(dir + "/a.qx"), design);
}

TEST(QxtoolOutput, OutputThatArrivesKeepsTheStatus) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", design));
    RunResult r = run_qxtool(dir, {"prettify", "a.qx"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(r.out.empty());
}

}  // namespace
