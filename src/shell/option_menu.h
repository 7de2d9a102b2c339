// The options menu, the files menu and the directory and mask dialogs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Options menu (menu screen 1).
void draw_options_screen();
void show_option_values(int16_t all);
void show_value_in_inches(int16_t value, int16_t option);
void options_key_handler(uint8_t c, int16_t scan, const char* hotkeys);
int16_t read_inch_value(int16_t option, int16_t* out);
int16_t read_line_width(int16_t* out);

// Files menu: leaves the chosen name in chosen, or an empty string after Esc.
void choose_input_file(std::string& chosen);
// 0 when nothing was to be done or the drive change worked.
int16_t set_drive_from_path(const std::string& path);

void change_directory_dialog();
void file_mask_dialog();
