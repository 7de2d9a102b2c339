// How the names of Linux files and directories are shown on the code-page
// screen.
#pragma once
#include <cstddef>
#include <string>

// Linux names are bytes, mostly UTF-8; the screen shows code page 437. A name
// becomes the code-page-437 text shown for it: characters the code page has
// are shown as themselves, control bytes and anything else as "?", so a name
// can never move the cursor or start an escape sequence.
std::string name_on_screen(const std::string& name);
// That text cut to at most width cells; a cut keeps the front and puts
// cut_mark in the last cell.
std::string name_cut_to(const std::string& name, size_t width);
// The same, keeping the end (for paths, whose last part says most); the
// mark goes in the first cell.
std::string path_cut_to(const std::string& name, size_t width);
constexpr char cut_mark = char(0xAF);  // the code page's right guillemet

// The way back, for what is typed on the code-page screen (an entry is code
// page 437, one character a letter): its UTF-8 spelling, each character
// above 127 as its letter, every other byte as it is.
std::string name_from_screen(const std::string& typed);
// The path on disk a typed path names, part by part ("/" and a backslash both
// part a path): a part that exists spelt in UTF-8, or byte for byte as
// typed, is taken so; else the one entry of its directory that is shown as
// the typed part, so that a name whose bytes cannot be shown (shown with
// "?") can still be typed as it is shown; else the UTF-8 spelling.
std::string path_on_disk(const std::string& typed);
