// The options menu: values in inches, their entry and refusal, the paper
// clamps, the orientation change and the room kept for the file name.
#include <string>
#include "menus_fixture.h"
#include "platform/pc/console.h"

using namespace menus_test;

namespace {

constexpr const char* no_hotkeys = "           ";
constexpr int value_col = 44;

int value_row(int option) { return 11 + option; }

struct OptionsMenu : MenusTest {
    // Chooses the option with Enter and types the entry; a refused entry
    // gets one more key for its alert. The loop's redraw of the current
    // value follows, as in the menu loop.
    void enter_value(int16_t option, const std::string& entry) {
        menus.options_menu.current = option;
        draw_options_screen();
        type(entry + "\r");
        press(enter);  // for an alert, if one comes
        options_key_handler(13, 28, no_hotkeys);
        show_option_values(0);
    }
    std::string shown_value(int option, int width = 6) { return screen_cells(screen(), value_col, value_row(option), width); }
};

TEST_F(OptionsMenu, ScreenShowsEveryOptionWithValueUnitAndHighlight) {
    draw_options_screen();
    Screen s = screen();
    EXPECT_EQ(screen_cells(s, 29, 2, 20), "Tessary Options Menu");
    EXPECT_EQ(screen_cells(s, 44, 9, 17), "Value       Units");
    const char* names[] = {"paper width",  "paper length", "left margin",    "top margin",     "chart width",
                           "chart length", "line width",   "print sideways", "print file name"};
    const char* values[] = {"  8.46", " 11.00", "  0.00", "  0.00", "  5.24", "  2.52", "  2.", "  N", "  N"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(names[i]);
        std::string name = names[i];
        EXPECT_EQ(screen_cells(s, 20, value_row(i), int(name.size())), name);
        EXPECT_EQ(screen_cells(s, value_col, value_row(i), 12), (values[i] + std::string(12, ' ')).substr(0, 12));
        std::string unit = i < 6 ? "inch" : i == 6 ? "dot " : "    ";
        EXPECT_EQ(screen_cells(s, 56, value_row(i), 4), unit);
    }
    EXPECT_EQ(screen_cells(s, 7, 24, 51), "\u263c  <BS> Back Space  \u263c <CTRL>-U undo \u263c             \u263c");
    EXPECT_EQ(screen_cells(s, 3, 25, 76),
              "\u25b2\u25bc  \u263c  <ESC> Main Menu  \u263c  <CR> Select  \u263c  <F1> Help  \u263c  0 1 2 3 4 5 6 7 8 9");
    // The current item and its value are highlighted, nothing else is.
    EXPECT_EQ(screen_attrs(s, 20, 11, 11), "rrrrrrrrrrr");
    EXPECT_EQ(screen_attrs(s, value_col, 11, 6), "rrrrrr");
    EXPECT_EQ(screen_attrs(s, 20, 12, 12), "............");
    EXPECT_EQ(screen_attrs(s, value_col, 12, 6), "......");
    EXPECT_EQ(vpc.cursor_col, value_col - 1);
    EXPECT_EQ(vpc.cursor_row, 10);
    EXPECT_EQ(app.cur_screen, ScreenId::options_menu);
}

TEST_F(OptionsMenu, ValuesInInchesTruncateTheHundredths) {
    struct Case {
        int16_t value, option, sideways;
        const char* shown;
    };
    const Case cases[] = {
        {1016, 0, 0, "  8.46"}, {792, 1, 0, " 11.00"}, {0, 2, 0, "  0.00"},    {629, 4, 0, "  5.24"},
        {182, 5, 0, "  2.52"},  {703, 4, 0, "  5.85"}, {323, 5, 0, "  4.48"},  {182, 5, 1, "  3.03"},
        {8, 2, 0, "  0.06"},    {507, 0, 1, "  8.45"}, {1624, 0, 0, " 13.53"}, {32696, 2, 0, "272.46"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " dots of option " + std::to_string(c.option));
        reset(vpc);
        options.print_sideways = c.sideways;
        cursor_pos(1, 1);
        show_value_in_inches(c.value, c.option);
        EXPECT_EQ(screen_cells(screen(), 1, 1, 7), c.shown + std::string(" "));
    }
}

TEST_F(OptionsMenu, InchEntriesAreStoredInWholeDotsOrRefused) {
    struct Case {
        int16_t option, sideways;
        const char* typed;
        bool accepted;
        int16_t stored;
        const char* shown;
    };
    const Case cases[] = {
        {2, 0, "0.1", true, 8, "  0.06"},         // 12 dots, down to a multiple of 8
        {0, 0, "8.5", true, 1016, "  8.46"},
        {0, 0, "20", true, 1624, " 13.53"},       // taken, then clamped to the printer's width
        {1, 0, "12", true, 792, " 11.00"},        // 864 dots, clamped to 11 inches
        {0, 0, "300", false, 1016, "  8.46"},     // 36000 dots is too many
        {2, 0, "272.5", true, 32696, "272.46"},   // exactly 32700 dots is still taken
        {2, 0, "272.51", false, 0, "  0.00"},
        {3, 0, "  +1", true, 72, "  1.00"},       // blanks and a sign before the number
        {3, 0, "2.5in", true, 176, "  2.44"},     // the number ends where the digits end
        {4, 1, "1", true, 72, "  1.00"},          // sideways, chart width is 72 dots an inch
        {5, 1, "3", true, 176, "  2.93"},         // and chart length 60
        {2, 0, "", false, 0, "  0.00"},
        {2, 0, "abc", false, 0, "  0.00"},
        {2, 0, "-1", false, 0, "  0.00"},
        {2, 0, "0", false, 0, "  0.00"},
        {2, 0, "1e9", false, 0, "  0.00"},
        {2, 0, "nan", false, 0, "  0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("option ") + std::to_string(c.option) + " entry \"" + c.typed + "\"");
        SetUp();
        options.print_sideways = c.sideways;
        enter_value(c.option, c.typed);
        EXPECT_EQ(*option_field(c.option), c.stored);
        EXPECT_EQ(shown_value(c.option), c.shown);
        EXPECT_EQ(app.options_changed, c.accepted);
        EXPECT_EQ(was_shown("Unacceptable data."), !c.accepted);
        EXPECT_EQ(keys_left(), c.accepted ? 1u : 0u);  // the spare key was taken by the alert
    }
}

TEST_F(OptionsMenu, AnEntryThatIsRefusedLeavesTheOptionsScreenRedrawn) {
    options.left_margin = 64;
    enter_value(2, "x");
    Screen s = screen();
    EXPECT_TRUE(screen_contains(s, "Tessary Options Menu"));
    EXPECT_EQ(screen_cells(s, value_col, value_row(2), 6), "  0.53");
    EXPECT_EQ(screen_attrs(s, 20, value_row(2), 11), "rrrrrrrrrrr");
}

TEST_F(OptionsMenu, LineWidthFromOneToSixteenSetsGeometryAndPen) {
    struct Case {
        const char* typed;
        bool accepted;
        int16_t width;
        bool changed;       // an entry above 16 marks the options changed though refused
    };
    const Case cases[] = {
        {"16", true, 16, true},   {"1", true, 1, true},   {"3x", true, 3, true},
        {"17", false, 2, true},   {"0", false, 2, false}, {"", false, 2, false},
        {" -3", false, 2, false}, {"99999999999", false, 2, true},  // a long number never wraps round to a small one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("entry \"") + c.typed + "\"");
        SetUp();
        enter_value(6, c.typed);
        EXPECT_EQ(options.line_width, c.width);
        EXPECT_EQ(app.options_changed, c.changed);
        EXPECT_EQ(was_shown("Linewidth from 1 to 16 allowed."), !c.accepted);
        EXPECT_EQ(pen.width, options.line_width);
        EXPECT_EQ(pen.height, int16_t(geometry.y_line));
    }
}

TEST_F(OptionsMenu, LineWidthSixteenDerivesTheLineGeometry) {
    enter_value(6, "16");
    EXPECT_EQ(geometry.x_pad, 8);
    EXPECT_EQ(geometry.y_line, 10);   // (16 x 72 + 60) / 120
    EXPECT_EQ(pen.width, 16);
    EXPECT_EQ(pen.height, 10);
    EXPECT_EQ(shown_value(6, 4), " 16.");
}

TEST_F(OptionsMenu, SidewaysConvertsThePaperInSinglePrecision) {
    menus.options_menu.current = 7;
    draw_options_screen();
    options_key_handler(13, 28, no_hotkeys);
    EXPECT_EQ(options.print_sideways, 1);
    EXPECT_EQ(options.paper_width, 507);    // 8.4666662 x 60 = 507.99997
    EXPECT_EQ(options.paper_length, 792);
    EXPECT_TRUE(app.redraw_option_values);
    EXPECT_TRUE(app.options_changed);
    EXPECT_EQ(geometry.y_line, 2);          // sideways a horizontal line is line_width thick
    EXPECT_EQ(geometry.y_pad, geometry.x_pad);
    EXPECT_EQ(pen.height, 2);
    show_option_values(1);
    EXPECT_EQ(shown_value(0), "  8.45");
    EXPECT_EQ(shown_value(1), " 11.00");
    EXPECT_EQ(shown_value(7, 3), "  Y");

    app.redraw_option_values = false;
    options_key_handler(13, 28, no_hotkeys);
    EXPECT_EQ(options.print_sideways, 0);
    EXPECT_EQ(options.paper_width, 1013);   // 8.45 x 120 = 1013.99997
    EXPECT_EQ(options.paper_length, 792);
    EXPECT_TRUE(app.redraw_option_values);
    EXPECT_EQ(geometry.y_line, 1);
    show_option_values(1);
    EXPECT_EQ(shown_value(0), "  8.44");
    // The margins and chart size keep their dots.
    EXPECT_EQ(options.chart_width, 629);
    EXPECT_EQ(options.chart_length, 182);
    // The buffer is not held while the menus are up.
    EXPECT_EQ(bb.rows[0], nullptr);
}

TEST_F(OptionsMenu, PaperClampFollowsTheOrientation) {
    options.paper_width = 1624;   // 13.53 inches, the widest the printer takes
    menus.options_menu.current = 7;
    draw_options_screen();
    options_key_handler(13, 28, no_hotkeys);
    EXPECT_EQ(options.paper_width, 808);    // 811 sideways, clamped to 13.6 inches less 8 dots
    EXPECT_EQ(options.paper_length, 792);
}

TEST_F(OptionsMenu, TopMarginMakesRoomForThePrintedFileName) {
    struct Case {
        const char* what;
        int16_t file_name, top_margin, option;
        const char* typed;       // entry for options 0..6; nothing for the toggles
        int16_t top_after;
    };
    const Case cases[] = {
        {"switching the file name on", 0, 0, 8, "", 8},
        {"an accepted key with the file name on", 1, 0, 2, "0.1", 8},
        {"a refused entry with the file name on", 1, 0, 2, "abc", 8},
        {"switching the file name off", 1, 0, 8, "", 0},
        {"a margin that is high enough", 1, 16, 2, "0.1", 16},
        {"a stored negative margin, compared unsigned", 1, -5, 2, "0.1", -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        options.print_file_name = c.file_name;
        options.top_margin = c.top_margin;
        if (c.option >= 7) {
            menus.options_menu.current = c.option;
            draw_options_screen();
            options_key_handler(13, 28, no_hotkeys);
        } else {
            enter_value(c.option, c.typed);
        }
        EXPECT_EQ(options.top_margin, c.top_after);
        if (c.top_after != c.top_margin) {
            EXPECT_TRUE(app.redraw_option_values);
        }
    }
}

TEST_F(OptionsMenu, ADigitOrPointStartsTheEntry) {
    struct Case {
        uint8_t first;
        int16_t option;
        const char* rest;
        int16_t stored;
    };
    const Case cases[] = {
        {'7', 0, "", 840},       // 7 inches of paper width
        {'.', 2, "5", 56},       // half an inch of left margin: 60 dots, down to 56
        {'3', 6, "", 3},         // line width 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("first key ") + char(c.first));
        SetUp();
        menus.options_menu.current = c.option;
        draw_options_screen();
        type(std::string(c.rest) + "\r");
        options_key_handler(c.first, 0, no_hotkeys);
        EXPECT_EQ(*option_field(c.option), c.stored);
        EXPECT_EQ(keys_left(), 0u);
        // The first key was echoed in the field like a typed one.
        ASSERT_FALSE(typed->shots.empty());
        EXPECT_EQ(screen_cells(typed->shots.back(), value_col, value_row(c.option), 1), std::string(1, char(c.first)));
    }
}

// Help in the middle of an entry redraws the options screen with the old
// values; the characters typed so far must be shown again, since they are
// still part of the entry.
TEST_F(OptionsMenu, HelpInTheMiddleOfAnEntryShowsTheTypedCharactersAgain) {
    const int16_t top_margin = 3;
    menus.options_menu.current = top_margin;
    draw_options_screen();
    press(f1);
    type(" ");    // leaves the help (or its missing-file alert)
    type("0\r");
    options_key_handler('1', 0, no_hotkeys);
    EXPECT_EQ(options.top_margin, 720);   // 10 inches of 72 dots
    // The screen waiting for the "0": the options menu, its field showing "1".
    ASSERT_GE(typed->shots.size(), 3u);
    const Screen& after_help = typed->shots[typed->shots.size() - 2];
    EXPECT_TRUE(screen_contains(after_help, "Tessary Options Menu"));
    EXPECT_EQ(screen_cells(after_help, value_col, value_row(top_margin), 12), "1           ");
}

TEST_F(OptionsMenu, ADigitThatTogglesLeavesNothingForTheNextEntry) {
    for (int16_t toggle : {int16_t(7), int16_t(8)}) {
        SCOPED_TRACE(option_names[toggle]);
        SetUp();
        menus.options_menu.current = toggle;
        draw_options_screen();
        options_key_handler('5', 0, no_hotkeys);   // chooses, and so toggles, the option
        EXPECT_EQ(*option_field(toggle), 1);
        enter_value(0, "8");                       // the next entry starts empty
        EXPECT_EQ(options.paper_width, toggle == 7 ? 480 : 960);
    }
}

TEST_F(OptionsMenu, LettersAndBlanksChooseNothing) {
    draw_options_screen();
    type("5\r");   // would be taken by an entry, if one were started
    for (uint8_t c : {uint8_t('x'), uint8_t('p'), uint8_t(' '), uint8_t('o')}) options_key_handler(c, 0, no_hotkeys);
    EXPECT_EQ(app.menu_choice, -1);
    EXPECT_EQ(keys_left(), 2u);
    EXPECT_EQ(options.paper_width, 1016);
    EXPECT_FALSE(app.options_changed);
    EXPECT_EQ(line_edit.pending_key, 255);
}

TEST_F(OptionsMenu, ArrowsMoveTheHighlightWithItsValue) {
    draw_options_screen();
    options_key_handler(0, 80, no_hotkeys);   // Down
    Screen s = screen();
    EXPECT_EQ(menus.options_menu.current, 1);
    EXPECT_EQ(screen_attrs(s, value_col, value_row(0), 6), "......");
    EXPECT_EQ(screen_attrs(s, value_col, value_row(1), 6), "rrrrrr");
    EXPECT_EQ(screen_cells(s, value_col, value_row(0), 6), "  8.46");
    EXPECT_EQ(screen_cells(s, value_col, value_row(1), 6), " 11.00");
}

TEST_F(OptionsMenu, TheCurrentItemSurvivesLeavingTheMenu) {
    menus.options_menu.current = 5;
    draw_options_screen();
    draw_main_menu();
    draw_options_screen();
    EXPECT_EQ(menus.options_menu.current, 5);
    EXPECT_EQ(screen_attrs(screen(), 20, value_row(5), 12), "rrrrrrrrrrrr");
}

}  // namespace
