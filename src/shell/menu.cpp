// The main menu screen and the key handler both menu screens share.
#include "shell/menu.h"
#include <cstring>
#include "platform/dos/names.h"
#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/lineedit.h"
#include "state/appstate.h"
#include "state/messages.h"
#include "shell/help.h"
#include "shell/options_menu.h"

// Draws the main menu and turns each key press on either menu screen into a moved highlight, a
// choice left in app.menu_choice, or both. app.cur_screen decides which MenuTable the shared
// routines use, so a screen sets it, along with the column and top row in menus, before items are
// drawn or keys handled. The key routines only propose the next item; the highlight is repainted
// afterwards, and only if that item differs from the current one.
MenuState menus;

void reset(MenuState& m) { m = MenuState{}; }

MenuTable& menu_table(ScreenId screen) {
    return screen == ScreenId::options_menu ? menus.options_menu : menus.main_menu;
}

// The index is the value left in app.menu_choice and must match the order of main_menu_hotkeys:
// 'h' is at position 5, which is "Hard copy".
const char* const main_menu_items[main_menu_last_item + 1] = {
    "change Directory", "file Mask", "Select input file", "Prettify input file", "draw Chart",
    "Hard copy",        "Options",   "About this program", "Exit",
};

namespace {

// Must equal value_column in options_menu.cpp, where the values are drawn.
constexpr int16_t option_value_column = 44;

// 30 and 31 are the up and down triangles, 15 the sun.
constexpr const char* main_footer =
    "\x1e\x1f   \x0f                  \x0f  <CR> Select  \x0f  <F1> Help  \x0f";

// A path shown on row 5 or 7 keeps its end when it would run past column 80.
constexpr size_t dir_width = 80 - 35 + 1;
// The label starts at column 16 and is 14 characters long, so the path begins at column 30 and has
// 51 columns, 80 included.
constexpr size_t input_width = 80 - 30 + 1;

bool is_menu_screen(ScreenId screen) { return screen == ScreenId::main_menu || screen == ScreenId::options_menu; }

int16_t item_row(int16_t item) { return int16_t(menus.menu_top_row + item); }

void write_item(const MenuTable& table, int16_t item) {
    cursor_pos(menus.menu_column, item_row(item));
    con_puts(table.items[item]);
}

bool is_value_key(uint8_t c) { return (c >= '0' && c <= '9') || c == '.'; }

// The position of c among the hotkeys, or -1; a blank is never a hotkey.
int16_t hotkey_position(uint8_t c, const char* hotkeys) {
    // strchr would match a zero byte at the string's terminator, and a blank would match the
    // options menu's all-blank hotkeys at position 0.
    if (c == ' ' || c == 0 || !hotkeys) return -1;
    const char* at = std::strchr(hotkeys, c);
    return at ? int16_t(at - hotkeys) : int16_t(-1);
}

void handle_extended_key(int16_t scan, const MenuTable& table, int16_t& next) {
    if (scan == scan_f1) {
        help_for_screen();
        return;
    }
    // At either end next stays at the current item, so the highlight neither wraps nor is
    // repainted.
    if (scan == scan_up && table.current > 0) next = int16_t(table.current - 1);
    if (scan == scan_down && table.current < table.last_item) next = int16_t(table.current + 1);
}

void handle_character(uint8_t c, const char* hotkeys, const MenuTable& table, int16_t& next) {
    if (c == ch_enter) {
        app.menu_choice = table.current;
        return;
    }
    if (app.cur_screen == ScreenId::options_menu && is_value_key(c)) {
        // The value editor starts with the key that chose the option.
        app.menu_choice = table.current;
        push_back_key(c);
        return;
    }
    int16_t position = hotkey_position(c, hotkeys);
    // Keeps a hotkey string longer than the table from selecting past the last item.
    if (position < 0 || position > table.last_item) return;
    next = position;
    app.menu_choice = position;
}

void move_highlight(MenuTable& table, int16_t next) {
    const bool options_menu = app.cur_screen == ScreenId::options_menu;
    // Rewriting the old item in normal video removes its highlight. This comes before
    // table.current changes because show_option_values(0) redraws the value of the current item.
    write_item(table, table.current);
    if (options_menu) show_option_values(0);
    table.current = next;
    reverse_video();
    write_item(table, table.current);
    if (options_menu) {
        show_option_values(0);
        cursor_pos(option_value_column, item_row(table.current));
    }
    normal_video();
}

}  // namespace

void draw_main_menu() {
    clear_screen();
    // Must precede draw_menu_items, which returns without drawing unless a menu screen is current.
    app.cur_screen = ScreenId::main_menu;
    MenuTable& table = menus.main_menu;
    if (table.current > table.last_item) table.current = 0;
    menus.menu_column = 20;
    menus.menu_top_row = 11;

    cursor_pos(30, 2);
    con_puts("Tessary Main Menu");
    cursor_pos(15, 5);
    con_printf("Current directory:  %s", path_cut_to(app.cur_dir, dir_width).c_str());
    if (!app.input_name.empty()) {
        cursor_pos(16, 7);
        con_printf("Input file:   %s", path_cut_to(app.input_name, input_width).c_str());
    }
    draw_menu_items(table.current);
    cursor_pos(3, 25);
    con_puts(main_footer);
    cursor_pos(menus.menu_column, item_row(table.current));
}

void draw_menu_items(int16_t highlight) {
    if (!is_menu_screen(app.cur_screen)) return;
    const MenuTable& table = menu_table(app.cur_screen);
    if (!table.items) return;
    for (int16_t i = 0; i <= table.last_item; ++i) {
        cursor_pos(menus.menu_column, item_row(i));
        if (i == highlight) reverse_video();
        con_puts(table.items[i]);
        if (i == highlight) normal_video();
    }
}

void menu_key_handler(uint8_t c, int16_t scan, const char* hotkeys) {
    // A key that only moves the highlight leaves -1, which options_key_handler takes as nothing to
    // do.
    app.menu_choice = -1;
    if (!is_menu_screen(app.cur_screen)) return;
    MenuTable& table = menu_table(app.cur_screen);
    if (!table.items) return;
    int16_t next = table.current;
    // A zero character marks an extended key, told apart by its scan code.
    if (c == 0)
        handle_extended_key(scan, table, next);
    else
        handle_character(c, hotkeys, table, next);
    if (next != table.current) move_highlight(table, next);
}
