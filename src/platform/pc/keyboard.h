// The keyboard: a queue of (character, scan code) pairs filled by the backend.
#pragma once
#include <cstdint>
#include "platform/pc/vpc.h"

// PC scan codes of the keys the program and its backends tell apart.
enum : uint8_t {
    scan_esc = 1, scan_backspace = 14, scan_tab = 15, scan_u = 22, scan_enter = 28,
    scan_f1 = 59, scan_f2 = 60, scan_f3 = 61, scan_f4 = 62, scan_f5 = 63,
    scan_f6 = 64, scan_f7 = 65, scan_f8 = 66, scan_f9 = 67, scan_f10 = 68,
    scan_home = 71, scan_up = 72, scan_pgup = 73, scan_left = 75,
    scan_right = 77, scan_end = 79, scan_down = 80, scan_pgdn = 81,
    scan_ins = 82, scan_del = 83,
    scan_ctrl_left = 115, scan_ctrl_right = 116, scan_ctrl_end = 117, scan_ctrl_home = 119,
};

// The characters the BIOS delivers with the keys the program tells apart.
enum : uint8_t {
    ch_ctrl_c = 3, ch_backspace = 8, ch_tab = 9, ch_ctrl_l = 12, ch_enter = 13, ch_ctrl_u = 21,
    ch_ctrl_z = 26, ch_esc = 27,
};

// The PC scan code of a character typed on the US keyboard (0 when it has none).
uint8_t scan_code_of(uint8_t ch);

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

// For a loop that also waits on the descriptor of wakeup.h: blocks, with
// no time limit, until a key arrives or the descriptor is readable.
void wait_for_key_or_wake();

// Backends put keys here. A Print Screen key in graphics mode is not queued:
// it runs the program's Print Screen handler (see video.h).
void kbd_push(Key key);
void kbd_push_print_screen();
