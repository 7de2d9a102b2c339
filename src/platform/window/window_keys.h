// What the window's keyboard events mean on the PC: key presses through the
// one key table (platform/keyboard.h), typed text (with the keyboard layout,
// accents and dead keys already applied) as code-page-437 characters. The
// key codes and modifier bits are SDL's, passed as plain numbers so that
// callers need not include SDL.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/pc/vpc.h"

struct WindowKey {
    // paste: the clipboard's text is to be typed (Ctrl-V, Shift-Insert).
    enum Kind : uint8_t { none, key, print_screen, interrupt, paste };
    Kind kind = none;
    Key pc_key = {};
};

// A key pressed. Keys that type a character give none here: their
// character comes as text (window_text_keys), so the layout decides it.
// Ctrl with a letter gives its control character only where the program
// has a use for it (Backspace, Tab, Enter, Ctrl-U); the others would be
// typed into an entry as characters no one sees.
WindowKey window_key_down(int32_t keycode, uint16_t mods);

// Typed text as PC keys: each character code page 437 has, with the scan
// code of its key on the US keyboard (0 for the others); characters the
// code page lacks are dropped.
std::vector<Key> window_text_keys(const std::string& utf8);

// Pasted text as PC keys: its first line, tabs as blanks, what the code
// page lacks and other control characters dropped.
std::vector<Key> window_paste_keys(const std::string& utf8);

// The other way, for a key script typed into the window: the key press that
// gives this PC key. False for a key that comes as text (a printable
// character).
bool window_key_press_for(Key key, int32_t& keycode, uint16_t& mods);
