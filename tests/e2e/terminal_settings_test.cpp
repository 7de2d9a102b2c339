// What the program says about its terminal display before any screen: the
// version with the kinds of picture built in, and a graphics choice it does
// not know refused at once rather than taken as the automatic one.
#include <gtest/gtest.h>
#include <string>
#include "support/support.h"
#include "version.h"

namespace {

TEST(TerminalSettings, VersionNamesTheGraphicsBuiltIn) {
    RunResult r = run_tessary({.args = {"--version"}, .keys = "", .screen_log = true});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(std::string("tessary ") + tessary_version + "\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("sixel and kitty images"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("braille mosaic"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("a window of its own"), std::string::npos) << r.out;
    EXPECT_TRUE(r.screens.empty()) << "no screen before the version";
}

TEST(TerminalSettings, AnUnknownGraphicsChoiceIsRefused) {
    for (const char* value : {"sixle", "SIXEL", "none", "mosaic"}) {
        RunResult r = run_tessary({.keys = "<Enter>e", .env = {{"TESSARY_GRAPHICS", value}}});
        EXPECT_EQ(r.status, 1) << value;
        EXPECT_NE(r.err.find(std::string("TESSARY_GRAPHICS must be auto, sixel, kitty or symbols, not \"") + value +
                             "\""),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(r.screens.empty()) << value;
    }
    for (const char* value : {"auto", "sixel", "kitty", "symbols"}) {
        RunResult r = run_tessary({.keys = "<Enter>e", .env = {{"TESSARY_GRAPHICS", value}}});
        EXPECT_EQ(r.status, 0) << value << ": " << r.err;
    }
}

}  // namespace
