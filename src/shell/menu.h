// The main menu and the key handler shared by both menu screens.
#pragma once
#include <cstdint>
#include "state/appstate.h"
#include "state/options.h"

constexpr int16_t main_menu_last_item = 8;
// The nine main-menu texts; the capital letter of each is its hotkey.
extern const char* const main_menu_items[main_menu_last_item + 1];
// The hotkeys in item order, for the key handler.
constexpr const char* main_menu_hotkeys = "dmspchoae ";
// No letter chooses an option: every one is a blank.
constexpr const char* options_menu_hotkeys = "           ";

struct MenuTable {
    int16_t last_item = 8;
    int16_t current = 0;             // the highlighted item, kept between visits
    const char* const* items = nullptr;
};

struct MenuState {
    MenuTable main_menu = {main_menu_last_item, 0, main_menu_items};
    MenuTable options_menu = {option_count - 1, 0, option_names};
    int16_t menu_column = 20;
    int16_t menu_top_row = 11;
};

extern MenuState menus;
void reset(MenuState& m);
// The table of a menu screen; any other screen gives the main menu's.
MenuTable& menu_table(ScreenId screen);

void draw_main_menu();
void draw_menu_items(int16_t highlight);
void menu_key_handler(uint8_t c, int16_t scan, const char* hotkeys);
