// The options menu: the nine options in inches, dots or Y/N, their entry, and
// the rules that keep dependent values consistent (paper clamps, the
// conversion when the orientation changes, the derived line geometry, room
// above the chart for the printed file name).
#include "shell/options_menu.h"
#include <charconv>
#include <cstring>
#include "platform/pc/console.h"
#include "platform/pc/lineedit.h"
#include "state/appstate.h"
#include "state/messages.h"
#include "shell/menu.h"
#include "state/options.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "tokens/tokenfile.h"

namespace {

constexpr int16_t value_column = 44;
constexpr int16_t unit_column = 56;
constexpr int16_t widest_line = 16;
constexpr double most_dots = 32700.0;   // an entry beyond this is refused
constexpr size_t entry_size = 50;

constexpr const char* unacceptable_data = "Unacceptable data.";
constexpr const char* line_width_range = "Linewidth from 1 to 16 allowed.";
constexpr const char* value_field_blank = "            ";  // 12 blanks over the old value

// Footer lines; 15 is the sun, 30 and 31 the up and down triangles.
constexpr const char* footer_editing =
    "\x0f  <BS> Back Space  \x0f <CTRL>-U undo \x0f             \x0f";
constexpr const char* footer_keys =
    "\x1e\x1f  \x0f  <ESC> Main Menu  \x0f  <CR> Select  \x0f  <F1> Help  \x0f  0 1 2 3 4 5 6 7 8 9";

MenuTable& options_table() { return menus.options_menu; }

int16_t option_row(int16_t option) { return int16_t(menus.menu_top_row + option); }

void apply_line_geometry() {
    derive_geometry();
    use_line_pen_size();
}

void show_one_value(int16_t option) {
    cursor_pos(value_column, option_row(option));
    int16_t value = *option_field(option);
    if (option <= last_inch_option) {
        show_value_in_inches(value, option);
        return;
    }
    if (option == line_width_option) {
        con_printf("%3d.", value);
        return;
    }
    con_printf("  %c", value != 0 ? 'Y' : 'N');
}

void write_units() {
    for (int16_t option = 0; option <= last_inch_option; ++option) {
        cursor_pos(unit_column, option_row(option));
        con_puts("inch");
    }
    cursor_pos(unit_column, option_row(line_width_option));
    con_puts("dot");
}

// Inches back to whole dots: the inches were kept in single precision, the
// product is formed in double and truncated (8.4499998 x 120 = 1013.99997
// gives 1013). A value beyond 16 bits stays at the largest one so the paper
// clamp catches it.
int16_t inches_to_dots(float inches, int16_t dots_per_unit) {
    double dots = double(inches) * double(dots_per_unit);
    if (dots >= 32767.0) return 32767;
    if (dots <= -32768.0) return -32768;
    return int16_t(int32_t(dots));
}

// The paper is measured afresh for the other orientation: its size in inches
// is kept in single precision across the change, as the printer setup did.
void toggle_sideways() {
    float width_inches = float(options.paper_width) / float(option_dots_per_inch(paper_width_option));
    float length_inches = float(options.paper_length) / float(option_dots_per_inch(paper_length_option));
    options.print_sideways = options.print_sideways == 0 ? 1 : 0;
    app.options_changed = true;
    app.redraw_option_values = true;
    options.paper_width = inches_to_dots(width_inches, option_dots_per_inch(paper_width_option));
    options.paper_length = inches_to_dots(length_inches, option_dots_per_inch(paper_length_option));
    // The buffer's shape follows the orientation. The viewer and the hard copy
    // allocate their own before they draw, so it is not held in the menus:
    // only the shape is kept here, and a failure has been reported already.
    (void)alloc_bbuff();
    free_bbuff();
    apply_line_geometry();
}

void toggle_option(int16_t option) {
    int16_t& value = *option_field(option);
    value = value == 0 ? 1 : 0;
    app.options_changed = true;
}

void clamp_paper_size() {
    const PaperSize largest = largest_paper();
    if (options.paper_width > largest.width) options.paper_width = largest.width;
    if (options.paper_length > largest.length) options.paper_length = largest.length;
}

// The printed file name needs one text line above the chart.
void make_room_for_file_name() {
    if (options.print_file_name == 0) return;
    if (uint16_t(options.top_margin) >= uint16_t(font.cell_height)) return;
    options.top_margin = font.cell_height;
    app.redraw_option_values = true;
}

void edit_line_width() {
    int16_t width = 0;
    if (!read_line_width(&width) || width > widest_line) {
        alert_box(line_width_range);
        draw_options_screen();
        return;
    }
    options.line_width = width;
    apply_line_geometry();
}

void edit_inch_value(int16_t option) {
    if (read_inch_value(option, option_field(option))) return;
    alert_box(unacceptable_data);
    draw_options_screen();
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// The decimal number at the front of an entry, 0 when there is none. The
// conversion does not depend on the locale: the point is always the point.
double entry_number(const char* entry) {
    const char* p = skip_blanks(entry);
    if (*p == '+') ++p;
    double x = 0.0;
    auto result = std::from_chars(p, p + std::strlen(p), x);
    // Out of range either way (1e999, 1e-999) is refused like no number.
    return result.ec == std::errc{} ? x : 0.0;
}

// The whole number at the front of an entry: blanks and a sign, then digits;
// 0 when no digit comes first. Long runs of digits stay large instead of
// wrapping round to a small number.
int32_t entry_integer(const char* entry) {
    const char* p = skip_blanks(entry);
    int32_t sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    int32_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (n < 1000000) n = n * 10 + (*p - '0');
    return sign * n;
}

}  // namespace

void draw_options_screen() {
    clear_screen();
    app.cur_screen = ScreenId::options_menu;
    cursor_pos(29, 2);
    con_puts("Tessary Options Menu");
    cursor_pos(value_column, 9);
    con_puts("Value       Units");

    MenuTable& table = options_table();
    table.items = option_names;
    table.last_item = option_count - 1;
    if (table.current > table.last_item) table.current = 0;
    menus.menu_column = 20;
    menus.menu_top_row = 11;
    draw_menu_items(table.current);

    cursor_pos(7, 24);
    con_puts(footer_editing);
    cursor_pos(3, 25);
    con_puts(footer_keys);
    write_units();

    show_option_values(1);
    app.redraw_option_values = false;

    cursor_pos(menus.menu_column, option_row(table.current));
    reverse_video();
    con_puts(table.items[table.current]);
    show_option_values(0);
    normal_video();
    cursor_pos(value_column, option_row(table.current));
}

void show_option_values(int16_t all) {
    int16_t current = options_table().current;
    if (all) {
        for (int16_t option = 0; option < option_count; ++option) show_one_value(option);
    } else if (current >= 0 && current < option_count) {
        show_one_value(current);
    }
    cursor_pos(value_column, option_row(current));
}

void show_value_in_inches(int16_t value, int16_t option) {
    int16_t d = option_dots_per_inch(option);
    int16_t whole = int16_t(value / d);
    int16_t hundredths = int16_t(100.0 * double(value % d) / double(d));
    con_printf("%3d.%2.2d", whole, hundredths);
}

void options_key_handler(uint8_t c, int16_t scan, const char* hotkeys) {
    menu_key_handler(c, scan, hotkeys);
    if (app.menu_choice < 0 || app.menu_choice >= option_count) return;
    int16_t option = app.menu_choice;

    cursor_pos(value_column, option_row(option));
    con_puts(value_field_blank);
    cursor_pos(value_column, option_row(option));

    if (option <= last_inch_option) edit_inch_value(option);
    if (option == line_width_option) edit_line_width();
    // A digit that chose a toggle has done its work; left pending, it would
    // start the next entry, even one in another dialog.
    if (option >= sideways_option) drop_pending_key();
    if (option == sideways_option) toggle_sideways();
    if (option == file_name_option) toggle_option(option);

    clamp_paper_size();
    make_room_for_file_name();
}

int16_t read_inch_value(int16_t option, int16_t* out) {
    char entry[entry_size] = {};
    edit_line(entry);
    double inches = entry_number(entry);
    double d = option_dots_per_inch(option);
    if (!(inches > 0.0) || inches * d > most_dots) return 0;
    // Whole dots, rounded down to a multiple of 8.
    *out = int16_t(8 * int32_t(inches * d * 0.125));
    app.options_changed = true;
    return 1;
}

int16_t read_line_width(int16_t* out) {
    char entry[entry_size] = {};
    edit_line(entry);
    int32_t n = entry_integer(entry);
    if (n <= 0) return 0;
    *out = n > 32767 ? int16_t(32767) : int16_t(n);
    app.options_changed = true;
    return 1;
}
