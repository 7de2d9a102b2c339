// The main menu and the key handler shared by both menu screens.
#pragma once
#include <cstdint>

struct MenuTable {
    int16_t last_item = 8;
    int16_t current = 0;
    const char* const* items = nullptr;
};

struct MenuState {
    MenuTable tables[2] = {};        // 0 main menu, 1 options menu
    int16_t menu_column = 20;
    int16_t menu_top_row = 11;
};

extern MenuState menus;
void reset(MenuState& m);

void draw_main_menu();
void draw_menu_items(int16_t highlight);
void menu_key_handler(uint8_t c, int16_t scan, const char* hotkeys);

// The whole program: start-up, the loop, the exit sequence. Returns the exit status.
int tessary_main(int argc, char** argv);
