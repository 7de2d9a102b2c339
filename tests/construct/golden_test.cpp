// qxtool tokens against token dumps kept as golden text: the nested design
// at a few line widths, normal and sideways, with and without margins. When
// an intended change moves them, tests/construct/golden/regenerate.sh
// writes them anew; the difference is then reviewed like code.
#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <string>
#include "support/support.h"

namespace {

struct GoldenCase {
    const char* golden;
    int16_t left_margin;
    int16_t top_margin;
    int16_t line_width;
    int16_t sideways;
};

// The case's defaults file: the initial options but for its margins, line
// width and orientation.
std::string defaults_of(const GoldenCase& c) {
    // The chart stays 629 wide and 182 long, so dumps differ only through margins, line width and
    // orientation.
    return defaults_file({1016, 792, c.left_margin, c.top_margin, 629, 182, c.line_width, c.sideways, 0});
}

TEST(QxtoolTokens, NestedDesignMatchesItsGoldenDumps) {
    const GoldenCase cases[] = {
        {"nested-lw2.tok", 0, 0, 2, 0},
        {"nested-lw1-sideways-margins.tok", 30, 12, 1, 1},
        {"nested-lw7-sideways.tok", 0, 0, 7, 1},
        {"nested-lw16-margins.tok", 100, 40, 16, 0},
    };
    const std::string golden_dir = source_dir() + "/tests/construct/golden";
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        std::string dir = make_temp_dir();
        // A fresh folder holds each case's defaults file, while the design is the same one from
        // the source tree.
        ASSERT_TRUE(write_file(dir + "/qx.dfl", defaults_of(c)));
        RunResult r = run_qxtool(dir, {"tokens", golden_dir + "/nested.qx"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string expected = read_file(golden_dir + "/" + c.golden);
        // Without this check an empty golden would match a run that printed nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(r.out, expected);
        std::filesystem::remove_all(dir);
    }
}

// Standard output must stay empty, so no part of a token dump gets out with the error.
TEST(QxtoolTokens, RefusedDesignsExitWithOne) {
    std::string dir = make_temp_dir();
    // The place is that of the word found instead: endif starts at column 12.
    ASSERT_TRUE(write_file(dir + "/bad.qx", "\"a\" if \"c\" endif\n"));
    // At ten dots a letter, the step the sweep test uses, 3300 letters make 33000 dots, over the
    // limit of 32767.
    ASSERT_TRUE(write_file(dir + "/huge.qx", "\"" + std::string(3300, 'w') + "\"\n"));
    RunResult bad = run_qxtool(dir, {"tokens", "bad.qx"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "bad.qx:1:12: The keyword \"then\" was expected.\n");
    EXPECT_EQ(bad.out, "");
    RunResult huge = run_qxtool(dir, {"tokens", "huge.qx"});
    EXPECT_EQ(huge.status, 1);
    EXPECT_NE(huge.err.find("qxtool: Chart too large to draw (over 32767 dots)\n"), std::string::npos) << huge.err;
    EXPECT_EQ(huge.out, "");
    std::filesystem::remove_all(dir);
}

TEST(QxtoolBoxes, ListsEveryBoxOfTheLaidOutTreeInTreeOrder) {
    std::string dir = make_temp_dir();
    // Offsets count from the opening quote at 0 and ends are exclusive, so ab is 1 to 3. A simple
    // box is 13 + 47 = 60 long and the loop 26 + 2 * 47 = 120, its body's share included. The
    // outer width is 629 - 2 = 627.
    ASSERT_TRUE(write_file(dir + "/a.qx", "\"ab\" for \"c\" do \"d\" endfor\n"));
    RunResult r = run_qxtool(dir, {"boxes", "a.qx"});
    EXPECT_EQ(r.status, 0) << r.err;
    // need 13 + 26 + 2 = 41; 141 extra dots over 3 units: 47 each
    EXPECT_EQ(r.out,
              "simple box\ntext_start=1 text_end=3 \nbox_length 60 box_width 627 \nnext box not null\n"
              "for    box\ntext_start=10 text_end=11 \nbox_length 120 box_width 627 \n"
              "simple box\ntext_start=17 text_end=18 \nbox_length 60 box_width 615 \n");
    std::filesystem::remove_all(dir);
}

TEST(QxtoolListings, ListTextAndDumpTextGoToStandardOutput) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", "\"x\"\n"));
    RunResult list = run_qxtool(dir, {"listtext", "a.qx"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "\"x\"\n \n text above \nlisttext done\n");
    RunResult dump = run_qxtool(dir, {"dumptext", "a.qx"});
    EXPECT_EQ(dump.status, 0);
    // The compared start is a 16-character heading, a 7-character offset column and four bytes of
    // three characters each; the newline prints as a.
    EXPECT_EQ(dump.out.substr(0, 16 + 7 + 4 * 3), "hex byte offset\n   0   22 78 22  a ");
    EXPECT_NE(dump.out.find("telength is 4 \n"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
