// A defaults file may hold any nine numbers: nothing tests them for range
// when it is read. Whole batch runs with such files must end in time and
// normally, with a well-formed printer stream, and either draw what they
// can or say why they cannot.
#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include "support/support.h"

namespace {

// The initial values are ones the chart prints with, so a case changes only the fields it is
// about. They match the options of a fresh start that replay_test.cpp spells as bytes: 1016 is F8
// 03 there.
struct Defaults {
    int16_t paper_width = 1016;
    int16_t paper_length = 792;
    int16_t left_margin = 0;
    int16_t top_margin = 0;
    int16_t chart_width = 629;
    int16_t chart_length = 182;
    int16_t line_width = 2;
    int16_t print_sideways = 0;
    int16_t print_file_name = 0;
};

// The order in this list is the order of the numbers in the file, so swapping two would make a
// case exercise the wrong option. The test uses the result twice, to write qx.dfl and to check
// afterwards that it is unchanged.
std::string file_bytes(const Defaults& d) {
    return defaults_file({d.paper_width, d.paper_length, d.left_margin, d.top_margin, d.chart_width, d.chart_length,
                          d.line_width, d.print_sideways, d.print_file_name});
}

enum class Outcome {
    printed,          // bit-image bands went to the printer
    printed_sideways, // the same, single density
    too_large,        // the driver's refusal is on the printer
    paper_alert,      // the paper cannot be cut into pages: an alert says so
    nothing_on_paper, // the chart lies wholly off the page: a job with no bands
};

// The text in what also becomes the test's name through case_name, so no two cases may reduce to
// the same name.
struct Case {
    const char* what;
    Defaults values;
    Outcome outcome;
};

// Takes a plain function pointer, so the lambdas in the table can capture nothing. Each starts
// from a fresh Defaults, and no change leaks from one case into the next.
Defaults with(void (*change)(Defaults&)) {
    Defaults d;
    change(d);
    return d;
}

const Case cases[] = {
    {"line width 0", with([](Defaults& d) { d.line_width = 0; }), Outcome::printed},
    {"line width 40", with([](Defaults& d) { d.line_width = 40; }), Outcome::printed},
    {"line width 20000", with([](Defaults& d) { d.line_width = 20000; }), Outcome::too_large},
    {"line width 32767", with([](Defaults& d) { d.line_width = 32767; }), Outcome::too_large},
    {"line width -23518", with([](Defaults& d) { d.line_width = -23518; }), Outcome::too_large},
    {"line width -1", with([](Defaults& d) { d.line_width = -1; }), Outcome::too_large},
    {"line width -32768", with([](Defaults& d) { d.line_width = -32768; }), Outcome::too_large},
    {"left margin -100", with([](Defaults& d) { d.left_margin = -100; }), Outcome::printed},
    {"left margin 32767", with([](Defaults& d) { d.left_margin = 32767; }), Outcome::too_large},
    {"left margin -32768", with([](Defaults& d) { d.left_margin = -32768; }), Outcome::nothing_on_paper},
    {"top margin -100", with([](Defaults& d) { d.top_margin = -100; }), Outcome::printed},
    {"top margin 32767", with([](Defaults& d) { d.top_margin = 32767; }), Outcome::too_large},
    {"chart width -100", with([](Defaults& d) { d.chart_width = -100; }), Outcome::printed},
    {"chart length -100", with([](Defaults& d) { d.chart_length = -100; }), Outcome::printed},
    {"chart width 32767", with([](Defaults& d) { d.chart_width = 32767; }), Outcome::printed},
    {"chart length 32767", with([](Defaults& d) { d.chart_length = 32767; }), Outcome::printed},
    {"paper width 0", with([](Defaults& d) { d.paper_width = 0; }), Outcome::paper_alert},
    {"paper width -5", with([](Defaults& d) { d.paper_width = -5; }), Outcome::paper_alert},
    {"paper length -5", with([](Defaults& d) { d.paper_length = -5; }), Outcome::paper_alert},
    {"paper width 1", with([](Defaults& d) { d.paper_width = 1; }), Outcome::printed},
    {"paper width 32767", with([](Defaults& d) { d.paper_width = 32767; }), Outcome::printed},
    {"sideways flag 2", with([](Defaults& d) { d.print_sideways = 2; }), Outcome::printed_sideways},
    {"sideways flag -1, line width 40",
     with([](Defaults& d) {
         // Together with the flag value 2 above, this shows that a nonzero flag need not be 1 to
         // turn the chart sideways.
         d.print_sideways = -1;
         d.line_width = 40;
     }),
     Outcome::printed_sideways},
    {"file name over a negative top margin",
     with([](Defaults& d) {
         // The flag is 0 by default, so without this line the case would only try another negative
         // top margin.
         d.print_file_name = 1;
         d.top_margin = -8;
     }),
     Outcome::printed},
};

// One small design serves every case, so a different outcome comes from the defaults and not from
// the chart's content.
const std::string design =
    "title \"Out of range\"\n"
    "\"first\"\n"
    "if \"ready\" then \"yes\" :\n  \"go on\"\nelse \"no\" :\n  \"wait\"\nendif\n"
    "case \"k\" of \"1\" : \"one\" \"2\" : call \"two\" endcase\n";

// In the ESC/P printer language, ESC 3 sets the line spacing, here to 24 units, and ESC 2 puts the
// default spacing back.
constexpr const char* start_of_job = "\x1b\x33\x18";
constexpr const char* end_of_job = "\x1b\x32";
constexpr const char* too_large_text = "Chart too large to draw (over 32767 dots)";
constexpr const char* paper_text = "Paper size too small to print.";

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Searches all the screens of the run, since the second Enter may already have closed the alert by
// the last one.
bool some_screen_says(const RunResult& r, const std::string& text) {
    for (const Screen& s : r.screens)
        if (screen_contains(s, text)) return true;
    return false;
}

class OutOfRangeDefaults : public ::testing::TestWithParam<Case> {};

TEST_P(OutOfRangeDefaults, EndNormallyAndDrawWhatTheyCanOrSayWhy) {
    const Case& c = GetParam();
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", design));
    ASSERT_TRUE(write_file(dir + "/qx.dfl", file_bytes(c.values)));
    // The start screen, and an alert should one come.
    RunResult r = run_tessary(dir, {"a.qx"}, "<Enter><Enter>");
    // Fatal, because the status and printer stream of a run that was cut off would say nothing
    // about the outcome.
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string printed = read_file(dir + "/tessary.prn");
    bool bands = has(printed, "\x1bL") || has(printed, "\x1bK");

    switch (c.outcome) {
    case Outcome::printed:
    case Outcome::printed_sideways:
        EXPECT_EQ(printed.substr(0, 3), start_of_job);
        // A stream of 500 bytes is cut at 498. Below two bytes the subtraction would wrap around
        // and substr would throw, so the whole stream is compared and the check fails plainly.
        EXPECT_EQ(printed.substr(printed.size() < 2 ? 0 : printed.size() - 2), end_of_job);
        // ESC L starts a double-density band and ESC K a single-density one. Finding one and
        // ruling out the other shows that the whole job kept to one density.
        EXPECT_TRUE(has(printed, c.outcome == Outcome::printed ? "\x1bL" : "\x1bK"));
        EXPECT_FALSE(has(printed, c.outcome == Outcome::printed ? "\x1bK" : "\x1bL"));
        break;
    case Outcome::too_large:
        EXPECT_TRUE(has(printed, too_large_text));
        EXPECT_FALSE(bands);
        break;
    case Outcome::paper_alert:
        EXPECT_TRUE(some_screen_says(r, paper_text));
        EXPECT_FALSE(bands);
        break;
    case Outcome::nothing_on_paper:
        // Compares the whole stream: exactly the five bytes that open and close a job, with
        // nothing between them.
        EXPECT_EQ(printed, std::string(start_of_job) + end_of_job);
        break;
    }
    // The options of a batch run are never written back.
    EXPECT_EQ(read_file(dir + "/qx.dfl"), file_bytes(c.values));
    // With an error code, remove_all reports a failed clean-up here instead of throwing, so it
    // cannot fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// GoogleTest accepts only letters, digits and underscores in these names. "sideways flag -1, line
// width 40" becomes "sideways_flag_minus1__line_width_40", with the sign spelled out so that it
// stays readable.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p) {
        char ch = *p;
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) name += ch;
        else if (ch == '-') name += "minus";
        else name += '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EachValue, OutOfRangeDefaults, ::testing::ValuesIn(cases), case_name);

}  // namespace
