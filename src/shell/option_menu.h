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

// Linux names are bytes, mostly UTF-8; the screen shows code page 437. A name
// becomes the code-page-437 text shown for it: characters the code page has
// are shown as themselves, control bytes and anything else as "?", so a name
// can never move the cursor or start an escape sequence.
std::string name_on_screen(const std::string& name);
// That text cut to at most width cells; a cut keeps the front and puts
// cut_mark in the last cell.
std::string name_cut_to(const std::string& name, size_t width);
// The same, keeping the end (for paths, whose last part says most); the
// mark goes in the first cell.
std::string path_cut_to(const std::string& name, size_t width);
constexpr char cut_mark = char(0xAF);  // the code page's right guillemet
