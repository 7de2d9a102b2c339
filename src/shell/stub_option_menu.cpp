// Placeholder bodies until the options menu, files menu and dialogs are built.
#include "shell/boxes.h"
#include "shell/option_menu.h"
// Stands in for the options, files and dialog calls without doing their work: screens and dialogs
// only raise a notice, value reads return 0 and leave their output untouched, and the chosen file
// name comes back empty.
void draw_options_screen() { notice_box("Options menu"); }
void show_option_values(int16_t) {}
void show_value_in_inches(int16_t, int16_t) {}
void options_key_handler(uint8_t, int16_t, const char*) {}
int16_t read_inch_value(int16_t, int16_t*) { return 0; }
int16_t read_line_width(int16_t*) { return 0; }
void choose_input_file(std::string& chosen) { notice_box("Select input file"); chosen.clear(); }
int16_t set_drive_from_path(const std::string&) { return 0; }
void change_directory_dialog() { notice_box("change Directory"); }
void file_mask_dialog() { notice_box("file Mask"); }
