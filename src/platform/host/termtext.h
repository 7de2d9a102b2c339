// Text that goes to the real terminal outside any screen of ours: the last
// words after the end of a run, the tool's messages on standard error. Names
// of files and directories are the user's bytes, and a terminal takes some
// bytes for commands (an escape sequence can retitle the window, move the
// cursor or worse), so everything but printable characters is written out
// as \xHH.
#pragma once
#include <string>

// The text with control characters (C0 but line feed, tab and form feed,
// DEL, C1) and bytes that are not UTF-8 written as \xHH.
std::string terminal_safe(const std::string& text);
