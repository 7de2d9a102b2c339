// The headless backend: keys from a key script, screens into a log.
//
// The script is what the person types at each wait: the next key is handed
// over only when the program waits for one (read_key, idle_wait), each one
// after the screen has been logged. A poll (key_waiting, and so flush_keys)
// never takes a key from the script, so discarding type-ahead loses nothing
// and work that polls between steps (printing) is never interrupted. Tests
// of such interruptions push the key in-process with kbd_push.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/pc/vpc.h"

// One step of a key script.
struct ScriptItem {
    enum Kind : uint8_t { press, wait, print_screen, wait_change };
    Kind kind = press;
    Key key = {};          // for press
    int64_t ms = 0;        // for wait
};

// Script syntax: "<Name>" a named key, "<wait:MS>" lets MS milliseconds
// pass, "<wait-change>" waits until the file the program follows (tessary
// --watch) changes, so that the program draws it again (where the program
// waits for keys alone, in a dialog or the menus, it goes on at once), a
// newline (or CR LF) is Enter, "<<" is the key "<", a letter in UTF-8 is
// the key of its code page character (none when the code page lacks it, as
// on a terminal), and every other byte is the key of that
// character. A "<" that starts no known name is the key "<" itself.
std::vector<ScriptItem> parse_key_script(const std::string& script);

// The log entry of the current screen, as the headless backend writes it:
// "--- screen N text" with 25 text rows and 25 attribute rows, or
// "--- screen N graphics NAME" (the picture itself goes into a PNG file).
std::string text_screen_entry(const VirtualPc& pc, int number);
