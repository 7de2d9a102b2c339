// The main menu screen and the key handler both menus share.
#include "platform/pc/console.h"
#include "shell/menu.h"
#include "spine_fixture.h"

namespace spine_test {
namespace {

constexpr int first_item_row = 11;

struct KeyCase {
    ScreenId screen;
    int16_t current;    // highlighted before the key
    Key key;
    int16_t choice;     // menu_choice after it
    int16_t after;      // highlighted after it
    uint8_t pushed;     // the key handed on to the value editor (255: none)
};

constexpr ScreenId in_main = ScreenId::main_menu, in_options = ScreenId::options_menu;

const KeyCase key_cases[] = {
    {in_main, 0, up, -1, 0, 255},          // no wrap at the top
    {in_main, 8, down, -1, 8, 255},        // nor at the bottom
    {in_main, 3, up, -1, 2, 255},
    {in_main, 3, down, -1, 4, 255},
    {in_main, 4, enter, 4, 4, 255},
    {in_main, 0, {'e', 18}, 8, 8, 255},    // a hotkey moves and chooses at once
    {in_main, 8, {'d', 32}, 0, 0, 255},
    {in_main, 2, {'a', 30}, 7, 7, 255},
    {in_main, 2, {' ', 57}, -1, 2, 255},   // the blank at the end of the hotkeys is no item
    {in_main, 2, {'x', 45}, -1, 2, 255},
    {in_main, 2, {'3', 4}, -1, 2, 255},    // digits mean nothing in the main menu
    {in_main, 2, {0, 75}, -1, 2, 255},     // an extended key the menu does not know
    {in_options, 6, {'3', 4}, 6, 6, '3'},  // options: the digit starts the entry
    {in_options, 0, {'.', 52}, 0, 0, '.'},
    {in_options, 2, {'p', 25}, -1, 2, 255}, // no letter chooses an option
    {in_options, 2, enter, 2, 2, 255},
    {in_options, 8, down, -1, 8, 255},
};

TEST_F(SpineTest, MenuKeysMoveAndChoose) {
    for (const KeyCase& c : key_cases) {
        reset(menus);
        reset(line_edit);
        app.cur_screen = c.screen;
        menu_table(c.screen).current = c.current;
        const char* hotkeys = c.screen == in_main ? main_menu_hotkeys : options_menu_hotkeys;
        menu_key_handler(c.key.ch, c.key.scan, hotkeys);
        std::string what = "screen " + std::to_string(int(c.screen)) + " item " + std::to_string(c.current) +
                           " key " + std::to_string(c.key.ch) + "/" + std::to_string(c.key.scan);
        EXPECT_EQ(app.menu_choice, c.choice) << what;
        EXPECT_EQ(menu_table(c.screen).current, c.after) << what;
        EXPECT_EQ(line_edit.pending_key, c.pushed) << what;
    }
}

std::string reverse_rows(const Screen& s) {
    std::string rows;
    for (int r = 1; r <= 25; ++r)
        if (screen_attrs(s, 1, r, 80).find('r') != std::string::npos) rows += std::to_string(r) + " ";
    return rows;
}

TEST_F(SpineTest, TheHighlightMovesOnTheScreen) {
    draw_main_menu();
    Screen before = snapshot();
    EXPECT_EQ(reverse_rows(before), "11 ");
    EXPECT_EQ(screen_attrs(before, 1, first_item_row, 80).substr(19, 17), std::string(16, 'r') + ".");

    menu_key_handler('h', 35, main_menu_hotkeys);
    Screen after = snapshot();
    EXPECT_EQ(reverse_rows(after), "16 ");
    EXPECT_EQ(screen_cells(after, 20, 16, 9), "Hard copy");
    EXPECT_EQ(screen_attrs(after, 1, 16, 80).substr(19, 10), std::string(9, 'r') + ".");
    EXPECT_EQ(screen_cells(after, 20, first_item_row, 16), "change Directory");
    // The next screen is written in normal video.
    con_puts("x");
    EXPECT_EQ(snapshot().attrs[size_t(vpc.cursor_row)][size_t(vpc.cursor_col - 1)], '.');
}

TEST_F(SpineTest, TheMenuComesBackWithTheItemUsedLast) {
    menus.main_menu.current = 5;
    draw_main_menu();
    EXPECT_EQ(reverse_rows(snapshot()), "16 ");
    EXPECT_EQ(vpc.cursor_row + 1, 16);
    EXPECT_EQ(vpc.cursor_col + 1, 20);
    menus.main_menu.current = 12;   // out of range: back to the first item
    draw_main_menu();
    EXPECT_EQ(reverse_rows(snapshot()), "11 ");
}

TEST_F(SpineTest, TheInputFileLineShowsOnlyWithAFileSelected) {
    app.cur_dir = "/home/user/designs";
    draw_main_menu();
    EXPECT_EQ(screen_cells(snapshot(), 1, 5, 80).substr(14), "Current directory:  /home/user/designs" + std::string(28, ' '));
    EXPECT_EQ(screen_cells(snapshot(), 1, 7, 80), std::string(80, ' '));
    app.input_name = "loop.qx";
    draw_main_menu();
    EXPECT_EQ(screen_cells(snapshot(), 16, 7, 21), "Input file:   loop.qx");
}

TEST_F(SpineTest, ALongDirectoryKeepsItsEndWithinTheRow) {
    app.cur_dir = "/" + std::string(60, 'a') + "/last";
    draw_main_menu();
    Screen s = snapshot();
    // The path fills columns 35 to 80, its cut front marked.
    EXPECT_EQ(screen_cells(s, 35, 5, 1), "\u00bb");
    EXPECT_EQ(screen_cells(s, 76, 5, 5), "/last");
    EXPECT_EQ(screen_cells(s, 1, 6, 80), std::string(80, ' '));   // nothing ran over into the next row
}

TEST_F(SpineTest, NamesNeverReachTheScreenAsControlCharacters) {
    // An escape sequence in a file name must not clear the screen.
    app.input_name = "a\x1b[2Jb.qx";
    draw_main_menu();
    Screen s = snapshot();
    EXPECT_TRUE(screen_contains(s, "Tessary Main Menu"));
    EXPECT_EQ(screen_row(s, 7), std::string(15, ' ') + "Input file:   a?[2Jb.qx");
}

}  // namespace
}  // namespace spine_test
