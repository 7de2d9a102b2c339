// Reduced views: the table of ratios offered for a chart, and the token file
// rewritten from its full-size master at a ratio.
#include <cmath>
#include <string>
#include "bbuff_fixture.h"

namespace {

using namespace raster_test;

struct Ratios : RasterTest {
    // The options that give a chart extent of w x h dots (2-dot lines, 1-dot rows).
    static void chart_of(int32_t w, int32_t h) {
        // The options outlive a single table case, so both margins are set on each call; otherwise
        // the 32767 top margin of a tall chart would carry over into the next one.
        options.left_margin = 0;
        options.top_margin = 0;
        options.line_width = 2;
        geometry.y_line = 1;
        // The extent is margin plus chart size plus line, so 2 and 1 are taken off here: 2000 x
        // 1000 becomes a chart of 1998 x 999.
        options.chart_width = int16_t(w - 2);
        options.chart_length = int16_t(h - 1);
        // A length above 32767 does not fit the 16-bit option, so the excess goes into the top
        // margin, which counts towards the extent just the same. For h = 65535 both fields end up
        // as 32767, the tallest extent this can express.
        if (h - 1 > 32767) {
            options.top_margin = 32767;
            options.chart_length = int16_t(h - 1 - 32767);
        }
    }
};

struct RatioCase {
    int32_t w, h;
    int16_t view_w, view_h;
    std::vector<double> ratios;
};

TEST_F(Ratios, TableGrowsGeometricallyToTheFitRatio) {
    // The fit ratio is the larger of width / view width and height / view height, and neighbouring
    // ratios differ by the same factor. For 2000 x 1000 in 632 x 184 that is max(3.16, 5.4348),
    // reached in two steps of sqrt(5.4348) = 2.3313.
    const RatioCase cases[] = {
        {2000, 1000, 632, 184, {1.0, 2.3313, 5.4348}},
        {1833, 221, 632, 184, {1.0, 2.9003}},                 // 2.9 across, a step not above 3
        {2212, 100, 632, 184, {1.0, 1.8708, 3.5}},            // 3.5 in one step is too far
        {632, 184, 632, 184, {1.0}},                          // fits exactly: no reduction
        {632, 185, 632, 184, {1.0, 1.0054}},
        {5056, 184, 632, 184, {1.0, 2.0, 4.0, 8.0}},
        {2000, 1000, 712, 332, {1.0, 1.7355, 3.0120}},        // the monochrome window
        {2, 65535, 632, 184, {1.0, 2.0843, 4.3442, 9.0546, 18.8724, 39.3355, 81.9864, 170.8829, 356.1685}},
    };
    for (const RatioCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // Clears the table of the previous case, so a ratio left over from a longer one cannot
        // satisfy the checks.
        reset(red);
        chart_of(c.w, c.h);
        app.view_width = c.view_w;
        app.view_height = c.view_h;
        build_ratio_table();
        EXPECT_EQ(red.chart_w, c.w);
        EXPECT_EQ(red.chart_h, c.h);
        // Must hold before the loop below, which indexes the table by the expected count.
        ASSERT_EQ(red.fit_index, int16_t(c.ratios.size() - 1));
        // The expected ratios are written to four decimals, so half a unit of the last one is
        // allowed.
        for (size_t i = 0; i < c.ratios.size(); ++i) EXPECT_NEAR(red.reduction_ratio[i], c.ratios[i], 5e-5) << i;
    }
}

// Compared without tolerance: a last ratio built up by repeated multiplication could miss the
// quotient by a rounding error, and the chart might then not quite fit.
TEST_F(Ratios, LastRatioIsExactlyTheFitFactor) {
    chart_of(2000, 1000);
    build_ratio_table();
    EXPECT_EQ(red.reduction_ratio[red.fit_index], 1000.0 / 184.0);
    EXPECT_EQ(red.reduction_ratio[0], 1.0);
}

// Across 100 + 629 + 3 = 732, down 50 + 182 + 2 = 234. Both exceed the view slightly, so one step
// after full size is enough.
TEST_F(Ratios, ExtentCountsTheMarginsAndTheLine) {
    options.left_margin = 100;
    options.top_margin = 50;
    options.chart_width = 629;
    options.chart_length = 182;
    options.line_width = 3;
    geometry.y_line = 2;
    build_ratio_table();
    EXPECT_EQ(red.chart_w, 732);
    EXPECT_EQ(red.chart_h, 234);
    EXPECT_EQ(red.fit_index, 1);
}

// Holds one record of each kind plus an unknown one, stored as both master and working file. Tests
// compare the rewritten file with this in-memory list.
struct Reduce : RasterTest {
    const uint8_t pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<Token> master;

    void SetUp() override {
        RasterTest::SetUp();
        master = {moveto(1000, -57), lineto(543, 5430), drawtext(0x00012345, 7), framerect(10, 20, 3000, -3000),
                  penpat(pattern), pensize(2, 12), penstate(pattern, 0, -4), of_kind(12)};
        // A start other than 0 shows that the field is carried over and not merely left at zero.
        set_token_word(master[2], token_at::start, 3);
        write_records(token_copy_name, master);
        // The working file at full size, open for reading, as after a build.
        write_records(token_file_name, master);
        app.token_stream = dos_open(token_file_name, "rb");
    }
};

TEST_F(Reduce, EveryRecordIsScaledAsItsKindSays) {
    // The quotient is cut toward zero, not rounded: 1000 / 5.43 = 184.2 gives 184, and 3000 / 5.43
    // = 552.5 gives 552.
    reduce(5.43);
    std::vector<Token> out = read_records(token_file_name);
    ASSERT_EQ(out.size(), master.size());
    EXPECT_EQ(token_word(out[0], token_at::h), 184);     // 1000 / 5.43 = 184.2
    EXPECT_EQ(token_word(out[0], token_at::v), -10);     // -10.5 truncated toward zero
    EXPECT_EQ(token_word(out[1], token_at::h), 100);
    EXPECT_EQ(token_word(out[1], token_at::v), 1000);
    // Ten bytes cover the kind, the 4-byte text reference, the start and the count.
    EXPECT_EQ(std::memcmp(out[2].bytes, master[2].bytes, 10), 0) << "text reference, start and count unchanged";
    EXPECT_EQ(token_word(out[3], token_at::top), 1);
    EXPECT_EQ(token_word(out[3], token_at::left), 3);
    EXPECT_EQ(token_word(out[3], token_at::bottom), 552);
    EXPECT_EQ(token_word(out[3], token_at::right), -552);
    EXPECT_EQ(std::memcmp(out[4].bytes, master[4].bytes, 10), 0) << "pattern unchanged";
    EXPECT_EQ(token_word(out[5], token_at::width), 1) << "2 / 5.43 is raised to 1, never 0";
    EXPECT_EQ(token_word(out[5], token_at::height), 2);
    EXPECT_EQ(std::memcmp(out[6].bytes, master[6].bytes, 10), 0);
    // The master has 0 and -4 here; both scale to 0 and are then raised to 1, as for pensize.
    EXPECT_EQ(token_word(out[6], token_at::width), 1);
    EXPECT_EQ(token_word(out[6], token_at::height), 1);
    EXPECT_EQ(std::memcmp(out[7].bytes, master[7].bytes, 14), 0) << "an unknown record passes with its kind";
    EXPECT_EQ(printed(), "bad token in file !!! \n ");
}

// Were the second call to work on the result of the first, h would be 1000 / 8 = 125 instead of
// 250.
TEST_F(Reduce, EveryReductionStartsFromTheFullSizeMaster) {
    reduce(2.0);
    reduce(4.0);
    std::vector<Token> out = read_records(token_file_name);
    ASSERT_EQ(out.size(), master.size());
    EXPECT_EQ(token_word(out[0], token_at::h), 250);
    EXPECT_EQ(token_word(out[1], token_at::v), 1357);
    EXPECT_EQ(read_records(token_copy_name).size(), master.size());
    std::vector<Token> kept = read_records(token_copy_name);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(std::memcmp(kept[i].bytes, master[i].bytes, 14), 0);
}

TEST_F(Reduce, ReducedFileIsTheOpenTokenStreamFromItsStart) {
    // The stream is closed first, so the one found open afterwards must come from reduce itself.
    // Reading without a seek then proves that it stands at the first record.
    dos_close(app.token_stream);
    reduce(2.0);
    ASSERT_TRUE(app.token_stream);
    Token t;
    ASSERT_TRUE(read_token(*app.token_stream, t));
    EXPECT_EQ(token_kind(t), kind_moveto);
    EXPECT_EQ(token_word(t, token_at::h), 500);
}

TEST_F(Reduce, ReductionClearsTheBuffer) {
    std::memset(bb.rows[7], 0xFF, 10);
    reduce(1.5);
    EXPECT_EQ(ink_total(), 0);
}

TEST_F(Reduce, RatioBelowOneEndsTheProgram) {
    // The ratio has to be checked before the working file is opened for writing, or its records
    // would already be lost when the program ends.
    EXPECT_EQ(fatal_status([] { reduce(0.75); }), 1);
    EXPECT_TRUE(screen_contains(snapshot(), "Fatal error in  reduce(ratio) called"));
    EXPECT_TRUE(screen_contains(snapshot(), "with ratio less than 1.0"));
    EXPECT_TRUE(screen_contains(snapshot(), "750"));
    EXPECT_EQ(read_records(token_file_name).size(), master.size()) << "the working file is left alone";
}

TEST_F(Reduce, MissingMasterLeavesAnEmptyWorkingFile) {
    ASSERT_EQ(dos_remove(token_copy_name), 1);
    // With no master to read, the working file is still truncated and reopened, so callers find an
    // open stream with no records.
    reduce(2.0);
    ASSERT_TRUE(app.token_stream);
    EXPECT_EQ(dos_length(*app.token_stream), 0);
}

// A reduced file the scratch directory has no room for: every record is
// written at once, so only the flush at the close can find the file full.
TEST_F(Reduce, AReducedFileThatDoesNotFitIsSaidAsAnyTokenFileFailure) {
    {
        FileSizeLimit limit(token_bytes);                   // room for the first record only
        ASSERT_TRUE(limit.set);
        // Queued before the call, because the alert waits for a key while reduce is still running.
        kbd_push(Key{13, 28});                              // dismisses the alert
        reduce(2.0);
    }
    EXPECT_TRUE(screen_contains(snapshot(), "no room for scratch files in " + scratch_base_dir()));
    ASSERT_TRUE(app.token_stream) << "the short file is still the open token stream";
    EXPECT_LT(dos_length(*app.token_stream), int32_t(master.size() * token_bytes));
}

}  // namespace
