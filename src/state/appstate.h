// The program-wide state every part of Tessary reads and writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/dosfile.h"

struct AppState {
    int16_t menu_choice = -1;        // -1 nothing, 0..8 main-menu items; 8 ends the loop
    int16_t cur_screen = 0;          // 0 main menu, 1 options, 2 chart view, 3 files, 4 hard copy, 5 directory, 6 mask
    bool monochrome = false;
    bool batch_mode = false;         // file names on the command line
    bool batch_prettify = false;     // first argument "-P"
    int32_t batch_index = 1;         // next argument to process in batch mode (a long list may pass 16 bits)
    int16_t run_failed = 0;          // 1 after an out-of-memory report, 2 after a syntax error
    bool options_changed = false;
    bool redraw_option_values = false;
    int16_t view_width = 632;        // chart window: 712 x 332 on the monochrome adapter
    int16_t view_height = 184;
    std::string input_name = {};     // selected input file; empty: none
    std::string file_mask = "*.qx";
    std::string cur_dir = {};
    std::string start_dir = {};
    std::string data_dir = {};       // where the fonts (and so the help files) were found
    DosFilePtr input_stream = {};
    DosFilePtr token_stream = {};    // "\qx.tok" from a build to the next load
    std::vector<std::string> args = {};  // the (adjusted) command line; args[0] is the program

    // Files-menu cursor, kept between visits.
    int16_t files_row = 1;           // 1..22
    int16_t files_col = 0;           // 0..4
    int16_t files_first_col = 0;     // columns scrolled off to the left
};

extern AppState app;
void reset(AppState& s);
