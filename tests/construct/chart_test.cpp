// The draw-chart driver on design files: the token file it leaves, the
// enlargement questions and their answers, and every way it gives up.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "construct/chart.h"
#include "construct/fixture.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/program.h"
#include "platform/pc/vpc.h"
#include "support/support.h"

namespace construct_test {
namespace {

constexpr Key enter_key{13, 28};
constexpr Key esc_key{27, 1};

struct Driver : ConstructTest {
    std::string dir;
    void SetUp() override {
        ConstructTest::SetUp();
        dos_close(app.token_stream);  // the driver opens it itself
        dir = make_temp_dir();
    }
    void TearDown() override {
        ConstructTest::TearDown();
        std::filesystem::remove_all(dir);
    }

    // Writes a design file and selects it as the input.
    void design(const std::string& text) {
        std::string path = dir + "/design.qx";
        std::ofstream(path, std::ios::binary) << text;
        app.input_name = path;
    }

    static std::string quoted_word(size_t n) { return "\"" + std::string(n, 'w') + "\""; }

    static std::vector<uint8_t> bytes_of(const std::string& name) {
        std::ifstream in(dos_path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(Driver, SuccessfulBuildLeavesTheTokenFileOpenAtItsStartAndTheTreeFreed) {
    design("title \"t\"\n\"a\"\nif \"c\" then \"b\" else \"d\" endif\n");
    app.batch_mode = true;
    ASSERT_EQ(build_chart(), 1);
    EXPECT_FALSE(tree.root);
    ASSERT_TRUE(app.token_stream);
    EXPECT_EQ(dos_tell(*app.token_stream), 0);
    Token t;
    ASSERT_TRUE(read_token(*app.token_stream, t));
    EXPECT_EQ(token_kind(t), kind_moveto);  // the title's first line

    std::vector<uint8_t> tok = bytes_of(token_file_name);
    EXPECT_FALSE(tok.empty());
    EXPECT_EQ(tok.size() % token_bytes, 0u);
    EXPECT_EQ(bytes_of(token_copy_name), tok);
}

TEST_F(Driver, WidthQuestionShowsBothSizesInInchesAndAcceptingRaisesTheWidth) {
    use_line_width(1);               // x_inset 9: 69 characters need 690 + 9 + 1 = 700 dots
    design(quoted_word(69));
    kbd_push(enter_key);
    ASSERT_EQ(build_chart(), 1);
    EXPECT_TRUE(screen_contains(snapshot(), "Chart  width is now  5.24 inches."));
    EXPECT_TRUE(screen_contains(snapshot(), "Drawing it requires  5.83 inches."));
    EXPECT_TRUE(screen_contains(snapshot(), "     Do you want it expanded?"));
    EXPECT_EQ(options.chart_width, 700);
    EXPECT_TRUE(app.options_changed);
}

TEST_F(Driver, ANeedThatFitsExactlyAsksNothing) {
    use_line_width(1);
    options.chart_width = 700;
    design(quoted_word(69));
    // No key is queued: a question would end the run.
    EXPECT_EQ(build_chart(), 1);
    EXPECT_EQ(options.chart_width, 700);
    EXPECT_FALSE(app.options_changed);
}

TEST_F(Driver, OneDotMoreAsksTheWidthQuestion) {
    use_line_width(1);
    options.chart_width = 699;
    design(quoted_word(69));
    kbd_push(esc_key);
    EXPECT_EQ(build_chart(), 0);
    EXPECT_TRUE(screen_contains(snapshot(), "Chart  width is now  5.83 inches."));
}

TEST_F(Driver, CancellingTheWidthQuestionDrawsNothingAndKeepsTheSizes) {
    use_line_width(1);
    design(quoted_word(69));
    kbd_push(esc_key);
    EXPECT_EQ(build_chart(), 0);
    EXPECT_EQ(options.chart_width, 629);
    EXPECT_EQ(options.chart_length, 182);
    EXPECT_FALSE(app.options_changed);
    EXPECT_FALSE(tree.root);
    EXPECT_TRUE(bytes_of(token_file_name).empty());
}

TEST_F(Driver, LengthQuestionSidewaysAndCancellingItKeepsTheRaisedWidth) {
    use_line_width(2, 1);            // sideways: each simple box 8 + 10 long
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "\"s\"\n";
    design(quoted_word(69) + ten);   // width need 690 + 10 + 2 = 702
    kbd_push(enter_key);
    kbd_push(esc_key);
    EXPECT_EQ(build_chart(), 0);
    EXPECT_TRUE(screen_contains(snapshot(), "Chart length is now  3.03 inches."));
    EXPECT_TRUE(screen_contains(snapshot(), "Drawing it requires  3.33 inches."));  // 11 x 18 + 2 = 200 dots
    EXPECT_EQ(options.chart_width, 702);
    EXPECT_EQ(options.chart_length, 182);
    EXPECT_FALSE(tree.root);

    // The next build starts from the raised width and asks only for the length.
    kbd_push(enter_key);
    EXPECT_EQ(build_chart(), 1);
    EXPECT_EQ(options.chart_width, 702);
    EXPECT_EQ(options.chart_length, 200);
}

TEST_F(Driver, BatchModeEnlargesSilently) {
    app.batch_mode = true;
    std::string many;
    for (int i = 0; i < 20; ++i) many += "\"s\"\n";
    design(quoted_word(70) + many);
    EXPECT_EQ(build_chart(), 1);
    EXPECT_EQ(options.chart_width, 710 + 2);
    EXPECT_EQ(options.chart_length, 21 * 13 + 2);
    EXPECT_TRUE(app.options_changed);
}

TEST_F(Driver, SizesBeyondSixteenBitsAreRefusedAndNothingIsDrawn) {
    std::string tall;
    for (int i = 0; i < 2600; ++i) tall += "\"s\"";  // 2600 x 13 dots
    struct Case {
        const char* what;
        std::string text;
        int16_t left_margin;
    };
    const Case cases[] = {
        {"one word wider than a token can reach", quoted_word(3300), 0},
        {"if columns that add up past it", "if \"c\" then " + quoted_word(1700) + ": \"a\" endif", 0},
        {"case arms that add up past it",
         "case \"s\" of " + quoted_word(1700) + ": \"a\" " + quoted_word(1700) + ": \"b\" endcase", 0},
        {"a chart too long", tall, 0},
        {"a margin that pushes the chart past it", "\"a\"", 32500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset(vpc);
        reset(options);
        derive_geometry();
        options.left_margin = c.left_margin;
        design(c.text);
        kbd_push(enter_key);  // accepts an enlargement question, if one comes
        kbd_push(enter_key);  // dismisses the refusal
        kbd_push(enter_key);
        EXPECT_EQ(build_chart(), 0);
        EXPECT_TRUE(screen_contains(snapshot(), "Chart too large to draw (over 32767 dots)"));
        EXPECT_FALSE(tree.root);
        EXPECT_TRUE(bytes_of(token_file_name).empty());
        flush_keys();
    }
}

// Line widths a defaults file may hold although the options menu never
// stores them: those whose gaps and bars no longer fit 16 bits are refused
// rather than laid out into texts outside the frame; 0 and 40 still draw.
TEST_F(Driver, LineWidthsOutOfRangeDrawOnlyWhenTheirGeometryFits) {
    app.batch_mode = true;
    struct Case {
        int16_t line_width;
        int16_t sideways;
        int16_t built;
    };
    const Case cases[] = {
        {0, 0, 1}, {40, 0, 1}, {40, 1, 1}, {-23518, 0, 0}, {-1, 0, 0}, {20000, 0, 0}, {20000, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("line width " + std::to_string(c.line_width) + " sideways " + std::to_string(c.sideways));
        reset(options);
        options.line_width = c.line_width;
        options.print_sideways = c.sideways;
        derive_geometry();
        design("\"p a tea b minutes\"");
        EXPECT_EQ(build_chart(), c.built);
        EXPECT_FALSE(tree.root);
    }
}

// The enlargement question reads inches for any sideways flag a defaults
// file may hold, as the upright or the turned page.
TEST_F(Driver, EnlargementQuestionTakesAnyNonZeroSidewaysFlagAsSideways) {
    options.print_sideways = 2;
    derive_geometry();
    design(quoted_word(69));
    kbd_push(esc_key);
    EXPECT_EQ(build_chart(), 0);
    EXPECT_TRUE(screen_contains(snapshot(), "Chart  width is now  8.74 inches."));  // 629 dots at 72 to the inch
}

TEST_F(Driver, SyntaxErrorGivesUpWithTheTreeFreed) {
    app.batch_mode = true;
    design("\"a\" if \"c\" then \"b\" ");
    EXPECT_EQ(build_chart(), 0);
    EXPECT_FALSE(tree.root);
    EXPECT_EQ(app.run_failed, 2);
}

TEST_F(Driver, NoInputMeansNothingToDo) {
    app.batch_mode = true;
    app.input_name = dir + "/missing.qx";
    EXPECT_EQ(build_chart(), 0);
    EXPECT_FALSE(app.token_stream);
}

TEST_F(Driver, TokenFileThatCannotBeCreatedIsReported) {
    design("\"a\"");
    (void)dos_remove(token_file_name);   // there or not, a directory takes its place
    std::filesystem::create_directory(dos_path(token_file_name));
    kbd_push(enter_key);
    EXPECT_EQ(build_chart(), 0);
    EXPECT_TRUE(screen_contains(snapshot(), "open failure on \\qx.tok"));
    std::filesystem::remove(dos_path(token_file_name));
}

TEST_F(Driver, AFailedRunAfterConstructionGivesUp) {
    design("\"a\"");
    app.run_failed = 1;
    EXPECT_EQ(build_chart(), 0);
    EXPECT_FALSE(tree.root);
}

}  // namespace
}  // namespace construct_test
