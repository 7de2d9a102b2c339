// The options menu: the nine options, their values and their entry.
#pragma once
#include <cstdint>

void draw_options_screen();
void show_option_values(int16_t all);
void show_value_in_inches(int16_t value, int16_t option);
void options_key_handler(uint8_t c, int16_t scan, const char* hotkeys);
int16_t read_inch_value(int16_t option, int16_t* out);
int16_t read_line_width(int16_t* out);
