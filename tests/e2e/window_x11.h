// A small X client for the tests of the window on a virtual X display:
// finds the program's window, types keys through the X test extension,
// reads the window back and asks it to close as a window manager would.
// Kept apart from the other helpers, whose names Xlib's would clash with.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct XClient {
    void* dpy = nullptr;             // the connection (Display*)
    unsigned long window = 0;        // the program's window, once found

    ~XClient();
    bool open(const std::string& display_name);
    // Waits up to a few seconds for a viewable top-level window whose title
    // starts with the text.
    bool find_window(const std::string& title_start);
    // A press and release of the key with this X name ("Return", "s", "Escape").
    void type_key(const std::string& keysym_name);
    // The window's pixels, 1 where bright.
    bool read_window(int& width, int& height, std::vector<uint8_t>& bright);
    // The close request a window manager sends (WM_DELETE_WINDOW).
    void ask_to_close();
};
