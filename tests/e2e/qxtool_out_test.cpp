// qxtool never writes its output over the design it reads: an OUT that is
// the design itself, by its name, a link or a second name, is refused.
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>
#include "support/support.h"

namespace {

const std::string design = "title \"t\" begin \"x\" \"y\" end\n";

TEST(QxtoolOut, AnOutThatIsTheDesignItselfIsRefused) {
    struct Case {
        const char* what;
        const char* command;
        const char* design_name;   // the design, as the tool is given it
        const char* out;           // OUT, made to lead to the design as said
        bool link;                 // OUT a symbolic link to the design
        bool second_name;          // OUT a hard link of the design
    };
    const Case cases[] = {
        {"render, the same name", "render", "d.png", "d.png", false, false},
        {"render, a link", "render", "d.qx", "out.png", true, false},
        {"render, a second name", "render", "d.qx", "out.png", false, true},
        {"export, the same name", "export", "d.svg", "d.svg", false, false},
        {"export, a link", "export", "d.qx", "out.svg", true, false},
        {"export, a second name", "export", "d.qx", "out.pdf", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file(dir + "/" + c.design_name, design));
        if (c.link) {
            ASSERT_EQ(::symlink(c.design_name, (dir + "/" + c.out).c_str()), 0);
        }
        if (c.second_name) {
            ASSERT_EQ(::link((dir + "/" + c.design_name).c_str(), (dir + "/" + c.out).c_str()), 0);
        }
        RunResult r = run_qxtool(dir, {c.command, c.design_name, c.out});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  std::string("qxtool: ") + c.command + ": " + c.out + ": OUT is the design itself, not overwritten\n");
        EXPECT_EQ(read_file(dir + "/" + c.design_name), design);
    }
}

}  // namespace
