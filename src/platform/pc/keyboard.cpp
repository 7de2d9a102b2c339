// The keyboard: the BIOS key buffer, filled by the backend and read by the
// program. Waiting always shows the screen first, so that everything written
// before a key wait is visible when the wait begins.
#include "platform/pc/keyboard.h"
#include <array>
#include <cstdio>
#include "platform/pc/backend.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "platform/pc/wakeup.h"

namespace {

constexpr int idle_wait_ms = 50;

// Waits for input from the backend; a run that can never get another key
// ends here instead of waiting for ever.
void wait_for_input(int timeout_ms) {
    if (!backend) {
        std::fputs("tessary: a key was needed, but this run has no keyboard\n", stderr);
        end_program(3);
    }
    backend->present(true);
    if (!backend->wait_input(timeout_ms)) {
        std::fputs("keyboard input ended\n", stderr);
        end_program(3);
    }
}

// The system's own Print Screen service: the text screen goes to the printer.
void bios_print_screen() {
    printer_puts("\r\n");
    for (const auto& row : vpc.cells) {
        char line[text_cols];
        for (int c = 0; c < text_cols; ++c) line[c] = char(row[c].ch);
        printer_write(line, sizeof line);
        printer_puts("\r\n");
    }
    printer_flush();
}

}  // namespace

uint8_t read_key(int16_t* scan) {
    while (vpc.keys.empty()) wait_for_input(-1);
    Key key = vpc.keys.front();
    vpc.keys.pop_front();
    if (scan) *scan = key.scan;
    return key.ch;
}

void flush_keys() {
    while (key_waiting()) read_key();
}

bool key_waiting() {
    if (vpc.keys.empty() && backend) backend->wait_input(0);
    return !vpc.keys.empty();
}

void idle_wait() {
    if (!vpc.keys.empty()) return;
    wait_for_input(idle_wait_ms);
}

void wait_for_key_or_wake() {
    if (!vpc.keys.empty() || input_wake_ready()) return;
    arm_input_wake(true);
    wait_for_input(-1);
    arm_input_wake(false);
}

void kbd_push(Key key) { vpc.keys.push_back(key); }

void kbd_push_print_screen() {
    if (video.int5_hooked) {
        video.print_screen_flag = true;
        return;
    }
    bios_print_screen();
}

namespace {

// Scan codes of the US keyboard for the characters 0..127.
constexpr std::array<uint8_t, 128> make_scan_table() {
    std::array<uint8_t, 128> t{};
    constexpr uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (int i = 0; i < 26; ++i) {
        t['a' + i] = letters[i];
        t['A' + i] = letters[i];
        t[1 + i] = letters[i];  // Ctrl + letter
    }
    constexpr uint8_t digits[10] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int i = 0; i < 10; ++i) t['0' + i] = digits[i];
    constexpr struct { char ch; uint8_t scan; } others[] = {
        {' ', 57}, {'!', 2},  {'@', 3},  {'#', 4},  {'$', 5},  {'%', 6},  {'^', 7},  {'&', 8},
        {'*', 9},  {'(', 10}, {')', 11}, {'-', 12}, {'_', 12}, {'=', 13}, {'+', 13}, {'[', 26},
        {'{', 26}, {']', 27}, {'}', 27}, {';', 39}, {':', 39}, {'\'', 40}, {'"', 40}, {'`', 41},
        {'~', 41}, {'\\', 43}, {'|', 43}, {',', 51}, {'<', 51}, {'.', 52}, {'>', 52}, {'/', 53},
        {'?', 53}, {'\b', scan_backspace}, {'\t', scan_tab}, {'\r', scan_enter}, {ch_esc, scan_esc},
    };
    for (const auto& o : others) t[uint8_t(o.ch)] = o.scan;
    return t;
}

constexpr std::array<uint8_t, 128> scan_table = make_scan_table();

}  // namespace

uint8_t scan_code_of(uint8_t ch) { return ch < 128 ? scan_table[ch] : 0; }
