// The options record: its field table, the derived line geometry and the
// defaults file that keeps the options between runs.
#include <sys/stat.h>
#include <unistd.h>
#include "state/options.h"
#include "spine_fixture.h"

namespace spine_test {
namespace {

struct GeometryCase {
    int16_t line_width;
    int16_t sideways;
    Geometry expected;  // x_pad x_inset x_bar min_box_width y_line y_pad y_inset y_bar x_branch y_branch
};

// Worked by hand from the rules: pads have a floor (4 across, 2 down), a
// horizontal line is the width in vertical dots rounded half up but at least
// one, and printing sideways makes both directions the same.
const GeometryCase geometry_cases[] = {
    {2, 0, {4, 10, 10, 12, 1, 2, 5, 8, 19, 11}},        // the initial options
    {1, 0, {4, 9, 8, 10, 1, 2, 5, 8, 18, 10}},          // 132 / 120 = 1
    {0, 0, {4, 8, 6, 8, 1, 2, 5, 8, 17, 9}},            // a stored 0: y_line held at 1
    {10, 0, {5, 20, 26, 28, 6, 3, 12, 18, 36, 28}},     // 780 / 120 = 6
    {16, 0, {8, 32, 38, 40, 10, 5, 20, 26, 58, 46}},    // (1152 + 60) / 120 = 10
    {9, 0, {4, 17, 24, 26, 5, 2, 9, 16, 30, 22}},       // 708 / 120 = 5: y_pad floor
    {2, 1, {4, 10, 10, 12, 2, 4, 10, 10, 20, 20}},      // sideways: y_* copy x_*
    {10, 1, {5, 20, 26, 28, 10, 5, 20, 26, 40, 40}},
    {7, 2, {4, 15, 20, 22, 7, 4, 15, 20, 30, 30}},      // any nonzero value prints sideways
};

std::string describe(const Geometry& g) {
    return std::to_string(g.x_pad) + " " + std::to_string(g.x_inset) + " " + std::to_string(g.x_bar) + " " +
           std::to_string(g.min_box_width) + " " + std::to_string(g.y_line) + " " + std::to_string(g.y_pad) +
           " " + std::to_string(g.y_inset) + " " + std::to_string(g.y_bar) + " " + std::to_string(g.x_branch) +
           " " + std::to_string(g.y_branch);
}

TEST_F(SpineTest, GeometryFollowsLineWidthAndOrientation) {
    for (const GeometryCase& c : geometry_cases) {
        options.line_width = c.line_width;
        options.print_sideways = c.sideways;
        derive_geometry();
        EXPECT_EQ(describe(geometry), describe(c.expected))
            << "line width " << c.line_width << ", sideways " << c.sideways;
    }
}

TEST_F(SpineTest, GeometryIsRecomputedFromScratch) {
    // Values left from a wide line must not survive a change back.
    options.line_width = 16;
    options.print_sideways = 1;
    derive_geometry();
    options.line_width = 2;
    options.print_sideways = 0;
    derive_geometry();
    EXPECT_EQ(describe(geometry), describe(Geometry{}));
}

TEST_F(SpineTest, GeometryOfAnUncheckedStoredWidthWrapsIn16Bits) {
    // A defaults file may hold any number; -1 is 65535 dots as the layout reads it.
    options.line_width = -1;
    derive_geometry();
    EXPECT_EQ(geometry.x_pad, 32767);
    EXPECT_EQ(geometry.x_inset, uint16_t(2 * 32767 + 65535));
    EXPECT_EQ(geometry.y_line, (65535u * 72u + 60u) / 120u);
}

TEST_F(SpineTest, OptionFieldsAreTheNineFieldsInMenuOrder) {
    for (int i = 0; i < option_count; ++i) *option_field(i) = int16_t(100 + i);
    EXPECT_EQ(options.paper_width, 100);
    EXPECT_EQ(options.paper_length, 101);
    EXPECT_EQ(options.left_margin, 102);
    EXPECT_EQ(options.top_margin, 103);
    EXPECT_EQ(options.chart_width, 104);
    EXPECT_EQ(options.chart_length, 105);
    EXPECT_EQ(options.line_width, 106);
    EXPECT_EQ(options.print_sideways, 107);
    EXPECT_EQ(options.print_file_name, 108);
    EXPECT_EQ(option_field(-1), nullptr);
    EXPECT_EQ(option_field(option_count), nullptr);
    EXPECT_STREQ(option_names[3], "top margin");
    EXPECT_STREQ(option_names[8], "print file name");
}

// ---- the defaults file ------------------------------------------------------------

Options sample_options() {
    Options o;
    o.paper_width = 1624;
    o.paper_length = 720;
    o.left_margin = 8;
    o.top_margin = 16;
    o.chart_width = 2000;
    o.chart_length = -300;     // stored as it is: no range test
    o.line_width = 40;
    o.print_sideways = 1;
    o.print_file_name = 1;
    return o;
}

std::string bytes_of(const Options& o) {
    return defaults_file({o.paper_width, o.paper_length, o.left_margin, o.top_margin, o.chart_width, o.chart_length,
                          o.line_width, o.print_sideways, o.print_file_name});
}

bool same(const Options& a, const Options& b) { return bytes_of(a) == bytes_of(b); }

TEST_F(SpineTest, DefaultsAreWrittenAsNineLittleEndianValues) {
    options = sample_options();
    EXPECT_EQ(write_defaults(), 1);
    EXPECT_EQ(read_file(dir + "/qx.dfl"), bytes_of(sample_options()));
}

TEST_F(SpineTest, DefaultsReadBackEveryField) {
    ASSERT_TRUE(write_file(dir + "/qx.dfl", bytes_of(sample_options())));
    EXPECT_EQ(read_defaults(), 1);
    EXPECT_TRUE(same(options, sample_options()));
}

TEST_F(SpineTest, ALongerDefaultsFileIsReadAndLeftAlone) {
    std::string twenty = bytes_of(sample_options()) + "\x07\x09";
    ASSERT_TRUE(write_file(dir + "/qx.dfl", twenty));
    EXPECT_EQ(read_defaults(), 1);
    EXPECT_TRUE(same(options, sample_options()));
    EXPECT_EQ(read_file(dir + "/qx.dfl"), twenty);
}

// Another run may be the one that made it short: it is never deleted.
TEST_F(SpineTest, AShortDefaultsFileChangesNothingAndStays) {
    for (size_t size : {size_t(0), size_t(1), size_t(16), size_t(17)}) {
        std::string short_bytes = bytes_of(sample_options()).substr(0, size);
        ASSERT_TRUE(write_file(dir + "/qx.dfl", short_bytes));
        reset(options);
        EXPECT_EQ(read_defaults(), 0) << size << " bytes";
        EXPECT_TRUE(same(options, Options{})) << size << " bytes";
        EXPECT_EQ(read_file(dir + "/qx.dfl"), short_bytes) << size << " bytes";
        EXPECT_TRUE(defaults_state.last_read == DefaultsRead::unreadable) << size << " bytes";
    }
}

TEST_F(SpineTest, NoDefaultsFileChangesNothing) {
    options.chart_width = 703;
    EXPECT_EQ(read_defaults(), 0);
    EXPECT_EQ(options.chart_width, 703);
}

TEST_F(SpineTest, DefaultsThatCannotBeOpenedAreNeitherReadNorWritten) {
    // A directory in the file's place: it can be opened neither way, and it stays.
    ASSERT_EQ(::mkdir((dir + "/qx.dfl").c_str(), 0755), 0);
    EXPECT_EQ(read_defaults(), 0);
    EXPECT_EQ(write_defaults(), 0);
    struct stat st {};
    EXPECT_EQ(::stat((dir + "/qx.dfl").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(SpineTest, ADefaultsWriteThatDoesNotReachItsPlaceFailsAndLeavesItAsItWas) {
    // The device that is always full takes the open and refuses the bytes.
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    ASSERT_EQ(::symlink("/dev/full", (dir + "/qx.dfl").c_str()), 0);
    EXPECT_EQ(write_defaults(), 0);
    struct stat st {};
    EXPECT_EQ(::lstat((dir + "/qx.dfl").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(SpineTest, DefaultsLiveInTheDirectoryCurrentAtTheAccess) {
    std::string other = another_dir();
    options = sample_options();
    ASSERT_EQ(::chdir(other.c_str()), 0);
    EXPECT_EQ(write_defaults(), 1);
    EXPECT_TRUE(file_exists(other + "/qx.dfl"));
    EXPECT_FALSE(file_exists(dir + "/qx.dfl"));
}

}  // namespace
}  // namespace spine_test
