// The keyboard: a queue of (character, scan code) pairs filled by the backend.
#pragma once
#include <cstdint>
#include "platform/vpc.h"

// PC scan codes of the keys the program tells apart.
enum : uint8_t {
    scan_esc = 1, scan_backspace = 14, scan_tab = 15, scan_enter = 28,
    scan_f1 = 59, scan_home = 71, scan_up = 72, scan_pgup = 73, scan_left = 75,
    scan_right = 77, scan_end = 79, scan_down = 80, scan_pgdn = 81,
    scan_ctrl_left = 115, scan_ctrl_right = 116, scan_ctrl_end = 117, scan_ctrl_home = 119,
};

// Waits for one key and returns its character; stores the scan code when a
// place is given. When the backend can never deliver another key (a key
// script used up) the program ends with status 3.
uint8_t read_key(int16_t* scan = nullptr);

// Discards every key waiting in the buffer.
void flush_keys();

// True when a key is waiting; never blocks (the DOS input status).
bool key_waiting();

// For loops that have nothing to do but wait for a key or an event: blocks
// until a key arrives or a short time passes. Under the headless backend a
// used-up script counts as a wait for a key.
void idle_wait();

// Backends put keys here. A Print Screen key in graphics mode is not queued:
// it runs the program's Print Screen handler (see video.h).
void kbd_push(Key key);
void kbd_push_print_screen();
