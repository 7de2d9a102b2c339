// The keyboard: the BIOS key buffer, filled by the backend and read by the
// program. Waiting always shows the screen first, so that everything written
// before a key wait is visible when the wait begins.
#include "platform/keyboard.h"
#include <cstdio>
#include "platform/backend.h"
#include "platform/printer.h"
#include "platform/program.h"
#include "platform/video.h"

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

void kbd_push(Key key) { vpc.keys.push_back(key); }

void kbd_push_print_screen() {
    if (video.int5_hooked) {
        video.print_screen_flag = true;
        return;
    }
    bios_print_screen();
}
