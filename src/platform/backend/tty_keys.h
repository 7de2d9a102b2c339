// Turning what a terminal sends into the PC's (character, scan code) pairs.
// The terminal backend feeds every input it reads, a character or a key code
// ncurses has already recognised, together with the time; sequences ncurses
// did not recognise are gathered and decoded here. Nothing in this file
// touches the terminal, so the whole table can be tested with plain bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/pc/vpc.h"

// How long a lone ESC waits for the rest of a sequence before it is the Esc key.
constexpr int64_t tty_escape_delay_ms = 25;

// One input as ncurses hands it over: a character (Unicode) or a key code.
struct TtyInput {
    bool is_key_code = false;
    uint32_t value = 0;
};

// Key codes ncurses assigns at run time to the extended terminfo names
// kLFT5, kRIT5, kHOM5 and kEND5 (-1 where the terminal has none).
struct TtyKeyCodes {
    int ctrl_left = -1;
    int ctrl_right = -1;
    int ctrl_home = -1;
    int ctrl_end = -1;
};

// What the terminal's keys mean beyond the PC's own: Ctrl-C ends the
// program, Ctrl-Z suspends it, Ctrl-L draws the screen again.
struct TtyEvent {
    enum Kind : uint8_t { key, interrupt, resize, suspend, repaint, wheel_up, wheel_down };
    Kind kind = key;
    Key pc_key = {};        // for key
};

// Bytes of an escape sequence that is still arriving.
struct TtyKeyDecoder {
    std::string pending = {};       // starts with ESC when not empty
    int64_t pending_since_ms = 0;   // when its ESC arrived
};

void reset(TtyKeyDecoder& d);

// Decodes one input; the events it completes are appended to out.
void tty_feed(TtyKeyDecoder& d, const TtyKeyCodes& codes, TtyInput in, int64_t now_ms,
              std::vector<TtyEvent>& out);

// A mouse report as ncurses decoded it (its button state): the wheel
// turned up or down is an event, everything else of the mouse none.
void tty_mouse(uint64_t button_state, std::vector<TtyEvent>& out);

// Called when no input came: a sequence left unfinished for the escape delay
// is given up (a lone ESC becomes the Esc key).
void tty_expire(TtyKeyDecoder& d, int64_t now_ms, std::vector<TtyEvent>& out);

// Milliseconds until tty_expire has something to do; -1 when nothing is pending.
int64_t tty_ms_until_expiry(const TtyKeyDecoder& d, int64_t now_ms);
