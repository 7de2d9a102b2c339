// The F1 help screens and the about screen.
#include <iterator>
#include <string>
#include "output/viewer.h"
#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video.h"
#include "state/appstate.h"
#include "shell/help.h"
#include "state/messages.h"
#include "shell/menu.h"
#include "shell/options_menu.h"
#include "version.h"

namespace {

constexpr int16_t dialog_save_page = 1;   // spare text page that holds a dialog during its help

// The help file of each screen; the hard copy has none.
struct HelpScreen {
    ScreenId screen;
    const char* file;
};
constexpr HelpScreen help_files[] = {
    {ScreenId::main_menu, "qxmain.hlp"},        {ScreenId::options_menu, "qxoption.hlp"},
    {ScreenId::chart_view, "qxvideo.hlp"},      {ScreenId::files_menu, "qxinput.hlp"},
    {ScreenId::directory_dialog, "qxdir.hlp"},  {ScreenId::mask_dialog, "qxmask.hlp"},
};

const char* help_file_of(ScreenId screen) {
    for (const HelpScreen& h : help_files)
        if (h.screen == screen) return h.file;
    return nullptr;
}

void show_help_or_missing(const char* file) {
    if (!show_help(app.data_dir, file)) alert_box(std::string("missing ") + file);
}

bool is_dialog(ScreenId screen) { return screen == ScreenId::directory_dialog || screen == ScreenId::mask_dialog; }

// A dialog may be half-way through an entry: it comes back exactly as it was
// and the line editor goes on where it stood.
void help_over_dialog(const char* file) {
    save_cursor();
    save_text_screen(dialog_save_page);
    show_help_or_missing(file);
    restore_text_screen(dialog_save_page);
    restore_cursor();
}

// The about screen: 23 lines, the last one the prompt.
constexpr const char* about_lines[] = {
    "",
    nullptr,   // the title line, with the version
    "",
    "                  Structure charts drawn from program designs,",
    "                     shown on screen and printed on paper",
    "",
    "              Copyright (c) 2026 The Tessary developers",
    "",
    "",
    "  Tessary is free software under the MIT licence: anyone may use, copy,",
    "  change, merge, publish and pass it on, alone or with their own work, as",
    "  long as the copyright notice and this permission go with every copy.",
    "  It comes with no warranty of any kind.",
    "",
    "  The source and its history are kept in the project's repository. To",
    "  report a fault or to suggest an improvement, open an issue in the",
    "  repository's issue tracker; say which version you used and what you",
    "  typed. A small design file that shows the problem helps most.",
    "",
    "  In every menu and dialog, F1 shows help on that screen.",
    "",
    "",
    "                          Type <CR> to continue.",
};
static_assert(std::size(about_lines) == 23);

}  // namespace

void help_for_screen() {
    const ScreenId screen = app.cur_screen;
    if (screen == ScreenId::chart_view) {
        viewer_help();
        return;
    }
    const char* file = help_file_of(screen);
    if (!file) return;
    if (is_dialog(screen)) {
        help_over_dialog(file);
        return;
    }
    show_help_or_missing(file);
    if (screen == ScreenId::main_menu) draw_main_menu();
    if (screen == ScreenId::options_menu) draw_options_screen();
}

void about_screen() {
    text_mode();
    const std::string title = std::string("                            Tessary     version ") + tessary_version;
    int16_t row = 1;
    for (const char* line : about_lines) {
        cursor_pos(1, row++);
        con_puts(line ? line : title.c_str());
    }
    read_key();
    text_mode();
}
