// The program-wide state every part of Tessary reads and writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/dos/dosfile.h"

// The screen the keys go to; F1 shows the help of this one.
enum class ScreenId : int16_t {
    main_menu = 0,
    options_menu = 1,
    chart_view = 2,
    files_menu = 3,
    hard_copy = 4,
    directory_dialog = 5,
    mask_dialog = 6,
};

// The chart window of each adapter in pixels; the status lines go below it.
constexpr int16_t colour_view_width = 632, colour_view_height = 184;
constexpr int16_t mono_view_width = 712, mono_view_height = 332;

struct AppState {
    int16_t menu_choice = -1;        // -1 nothing, 0..8 main-menu items; 8 ends the loop
    ScreenId cur_screen = ScreenId::main_menu;
    bool batch_mode = false;         // file names on the command line
    bool batch_prettify = false;     // first argument "-P"
    int32_t batch_index = 1;         // next argument to process in batch mode (a long list may pass 16 bits)
    int16_t run_failed = 0;          // 1 after an out-of-memory report, 2 after a syntax error
    bool options_changed = false;
    bool redraw_option_values = false;
    int16_t view_width = colour_view_width;    // the adapter's chart window
    int16_t view_height = colour_view_height;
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

// The adapter as the BIOS equipment word tells it: true for the monochrome
// card, with its larger chart window and its own graphics memory.
bool on_monochrome_adapter();

// The monochrome adapter has the larger chart window (712 x 332) and built-in
// chart size (703 x 323); called before the defaults file is read, so a
// stored file still decides the chart size.
void adopt_adapter_sizes();
