// Placeholder bodies until the shell is built.
#include <cstdio>
#include "platform/program.h"
#include "shell/appstate.h"
#include "shell/boxes.h"
#include "shell/menu.h"
#include "shell/options.h"

// Defines the shared state objects and gives the shell's calls minimal bodies. The resets and
// option_field act on the real state, alert_box and fatal_box write to standard error, and the
// drawing and key calls do nothing.
AppState app;
Options options;
Geometry geometry;
MenuState menus;
const char* const option_names[option_count] = {"paper width", "paper length", "left margin", "top margin",
    "chart width", "chart length", "line width", "print sideways", "print file name"};
void reset(AppState& s) { s = AppState{}; }
void reset(Options& o) { o = Options{}; }
void reset(Geometry& g) { g = Geometry{}; }
void reset(MenuState& m) { m = MenuState{}; }
// Counts on from paper_width, so the option members must follow it in option_names order: index 2
// is the left margin.
int16_t* option_field(int index) { return &options.paper_width + index; }
void derive_geometry() {}
int16_t read_defaults() { return 0; }
int16_t write_defaults() { return 0; }
void alert_box(const std::string& m) { std::fprintf(stderr, "ALERT %s\n", m.c_str()); }
// Answers 1, the accepting reply, without asking.
int16_t caution_box(const char*, double, const char*, double, const char*) { return 1; }
void notice_box(const std::string&) {}
void fatal_box(const std::string& a, const std::string& b, int32_t v) {
    std::fprintf(stderr, "%s %s %d\n", a.c_str(), b.c_str(), v);
    end_program(1);
}
// Records the failure in the state but prints nothing.
void out_of_memory_report() { app.run_failed = 1; }
int16_t show_help(const std::string&, const std::string&) { return 0; }
void help_for_screen() {}
void about_screen() {}
void draw_main_menu() {}
void draw_menu_items(int16_t) {}
void menu_key_handler(uint8_t, int16_t, const char*) {}
int tessary_main(int, char**) { return 0; }
