// The command line: batch printing, batch prettifying, or an interactive run.
#include "shell/mainloop.h"
#include "spine_fixture.h"

namespace spine_test {
namespace {

struct CommandLineCase {
    std::vector<std::string> arguments;  // after the program's name
    bool batch;
    bool prettify;
    std::vector<std::string> files;      // the adjusted list after the program's name
};

const CommandLineCase command_line_cases[] = {
    {{}, false, false, {}},
    {{"-P"}, false, true, {}},                       // "-P" alone: an ordinary interactive run
    {{"-p"}, false, false, {"-p"}},                  // lower case is just an option, ignored
    {{"-x", "a.qx"}, false, false, {"-x", "a.qx"}},  // an option hides everything behind it
    {{"a.qx"}, true, false, {"a.qx"}},
    {{"a", "-P"}, true, false, {"a", "-P"}},         // "-P" later on is a file name
    {{"-P", "a", "b"}, true, true, {"a", "b"}},
    {{"-Pretty", "a"}, true, true, {"a"}},           // only the first two characters count
    {{"-P", "-P", "a"}, false, true, {"-P", "a"}},   // the second "-P" begins with "-"
    {{"-P", "-x"}, false, true, {"-x"}},
};

TEST_F(SpineTest, CommandLineChoosesTheKindOfRun) {
    for (const CommandLineCase& c : command_line_cases) {
        std::vector<std::string> argv = {"tessary"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        reset(app);
        read_command_line(argv);
        std::string shown = "arguments:";
        for (const std::string& a : c.arguments) shown += " " + a;
        EXPECT_EQ(app.batch_mode, c.batch) << shown;
        EXPECT_EQ(app.batch_prettify, c.prettify) << shown;
        std::vector<std::string> expected = {"tessary"};
        expected.insert(expected.end(), c.files.begin(), c.files.end());
        EXPECT_EQ(app.args, expected) << shown;
        EXPECT_EQ(app.batch_index, 1) << shown;
    }
}

}  // namespace
}  // namespace spine_test
