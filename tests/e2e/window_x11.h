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
    // Closes the connection (before the server is killed, which would end this process too).
    void close();
    // Waits up to a few seconds for a viewable top-level window whose title
    // starts with the text.
    bool find_window(const std::string& title_start);
    // Waits (a few seconds at most) until the window is gone from the screen.
    void wait_until_gone(unsigned long w);
    // A press and release of the key with this X name ("Return", "s", "Escape").
    void type_key(const std::string& keysym_name);
    // The window's pixels, 1 where bright.
    bool read_window(int& width, int& height, std::vector<uint8_t>& bright);
    // The close request a window manager sends (WM_DELETE_WINDOW).
    void ask_to_close();
    // What another client may do to the window: destroy it, or cut its
    // program's connection (as xkill does).
    void destroy_window();
    void kill_its_client();
    // A key pressed while another is held ("Control_L", "v").
    void type_key_with(const std::string& held, const std::string& keysym_name);
    // A press and release of a mouse button over the window (2 the middle
    // one, 4 and 5 the wheel turned up and down).
    void click(unsigned button);
    // The window's size as the X server has it.
    bool window_size(int& width, int& height);
    // Asks for a new size, as a window manager would give one.
    void resize(int width, int height);
};
