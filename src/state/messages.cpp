// The message boxes every part of the program reports through: each is drawn
// alone in the dialog frame on a cleared text screen and waits for one key.
// The help files are shown here too, since the chart view shows its own.
#include "state/messages.h"
#include <cstdio>
#include <string>
#include "platform/host/report.h"
#include "platform/dos/names.h"
#include "platform/pc/console.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/printer.h"
#include "platform/pc/video.h"
#include "platform/pc/program.h"
#include "state/appstate.h"

namespace {

constexpr int16_t steady = 0;
constexpr int16_t blinking = 1;
constexpr const char* continue_prompt = "Type <CR> to continue.";
constexpr char dir_separator = '/';

std::string path_in(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == dir_separator) return directory + name;
    return directory + dir_separator + name;
}

void text_at(int16_t col, int16_t row, const std::string& text) {
    cursor_pos(col, row);
    con_puts(text.c_str());
}

// A line of a caution box: the caller's format with its one number.
std::string formatted(const char* format, double number) {
    if (!format) return std::string();
    char line[256];
    int n = std::snprintf(line, sizeof line, format, number);
    if (n < 0) return std::string();
    return line;
}

// The tool that shares this code has no screen anyone sees and no keyboard:
// what a box says goes to its message stream as well.
bool shown_to_nobody() { return printer.to_stderr; }

void echo_to_tool_stream(const std::string& text) {
    if (!shown_to_nobody()) return;
    printer_puts(text.c_str());
    printer_puts("\n");
    printer_flush();
}

// A fatal end keeps its status even when the run can never get the key the
// box waits for.
[[noreturn]] void wait_then_end_fatally() {
    try {
        read_key();
    } catch (const ProgramEnd&) {
    }
    end_program(1);
}

void draw_alert(const std::string& message) {
    echo_to_tool_stream(message);
    draw_frame(steady);
    text_at(23, 10, "ALERT");
    text_at(23, 12, message);
    text_at(23, 15, continue_prompt);
}

}  // namespace

void alert_box(const std::string& message) {
    draw_alert(message);
    // Where no key can come the alert counts as read, and the caller goes on
    // to its own failure.
    if (shown_to_nobody()) return;
    read_key();
}

int16_t caution_box(const char* format1, double number1, const char* format2, double number2,
                    const char* text3) {
    draw_frame(steady);
    text_at(17, 8, "CAUTION");
    text_at(17, 10, formatted(format1, number1));
    text_at(17, 11, formatted(format2, number2));
    text_at(17, 12, text3 ? text3 : "");
    text_at(17, 15, "<ESC> to cancel     <CR> to accept ");
    return read_key() == ch_esc ? 0 : 1;
}

void notice_box(const std::string& message) {
    draw_frame(blinking);
    text_at(23, 10, "Unimplemented feature!");
    text_at(23, 12, message);
    text_at(23, 15, continue_prompt);
    read_key();
}

void fatal_box(const std::string& message1, const std::string& message2, int32_t value) {
    echo_to_tool_stream(message1 + " " + message2 + " " + std::to_string(value));
    draw_frame(blinking);
    text_at(23, 10, "you've discovered a bug! \n");
    text_at(23, 12, message1);
    text_at(23, 14, message2);
    cursor_pos(23, 16);
    con_printf("%ld", long(value));
    text_at(23, 18, continue_prompt);
    wait_then_end_fatally();
}

void fatal_alert(const std::string& message) {
    draw_alert(message);
    wait_then_end_fatally();
}

void out_of_memory_report() {
    if (app.batch_mode && !printer_writable()) {
        // The printer is what ran out: the report waits for the end of the
        // run and goes to the terminal.
        report_to_user("Not enough memory available to process " + app.input_name);
    } else if (app.batch_mode) {
        printer_printf("Not enough memory available to process %s\n", app.input_name.c_str());
    } else {
        alert_box("Not enough memory available to process " + name_on_screen(app.input_name));
    }
    app.run_failed = 1;
}

void end_batch_run(const std::string& text) {
    printer_printf("%s\n", text.c_str());
    printer_flush();
    // The tool's printer is standard error already.
    if (!printer.to_stderr) report_to_user("tessary: " + text);
    end_program(1);
}

int16_t show_help(const std::string& directory, const std::string& name) {
    clear_screen();
    DosFilePtr file = dos_open(path_in(directory, name), "r");
    if (!file) return 0;
    cursor_pos(1, 1);
    // Shown as stored: whatever the file holds, it cannot clear or move the screen.
    for (int c = dos_getc(*file); c != EOF; c = dos_getc(*file)) con_put_stored(uint8_t(c));
    dos_close(file);
    if (!app.batch_mode) read_key();
    return 1;
}

namespace {
constexpr char frame_upper_left = char(218), frame_horizontal = char(196), frame_upper_right = char(191);
constexpr char frame_vertical = char(179), frame_lower_left = char(192), frame_lower_right = char(217);

void frame_line(int16_t row, char left, char right) {
    cursor_pos(frame_left, row);
    con_putc(left);
    for (int i = 0; i < frame_right - frame_left - 1; ++i) con_putc(frame_horizontal);
    con_putc(right);
}
}  // namespace

void draw_frame(int16_t blink) {
    text_mode();
    if (blink) blink_video();
    frame_line(frame_top, frame_upper_left, frame_upper_right);
    for (int16_t row = frame_top + 1; row < frame_bottom; ++row) {
        cursor_pos(frame_left, row);
        con_putc(frame_vertical);
        cursor_pos(frame_right, row);
        con_putc(frame_vertical);
    }
    frame_line(frame_bottom, frame_lower_left, frame_lower_right);
    if (blink) normal_video();
}
