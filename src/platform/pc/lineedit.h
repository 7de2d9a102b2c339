// The line editor that reads every typed entry.
#pragma once
#include <cstdint>

struct LineEditState {
    uint8_t pending_key = 255;       // a key handed on by the menu; 255 = empty
    void (*help)() = nullptr;        // F1 inside an entry: the shell's help of the current screen
};

extern LineEditState line_edit;
void reset(LineEditState& s);

void push_back_key(uint8_t ch);
// Forgets a key handed on for an entry that is not going to be read.
void drop_pending_key();
uint8_t get_key(int16_t* scan = nullptr);

// Reads one entry of at most 48 characters into buffer (at least 49 bytes),
// zero-terminated.
void edit_line(char* buffer);
