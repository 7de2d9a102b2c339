// Where the window was, kept between runs: its place and size as the user
// left them, in the user's state folder (XDG_STATE_HOME, else
// ~/.local/state), "tessary/window". Only plain numbers and files here, so
// that all of it can be tested without a display.
#pragma once
#include <string>
#include <vector>

struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    bool operator==(const WindowPlace&) const = default;
};

// A rectangle of a screen: its work area.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The file, from the variables as the environment has them (null when
// unset); empty when neither names a folder.
std::string window_place_path(const char* xdg_state_home, const char* home);

// The file's one line, "x y width height" and "maximized" after it when
// the window was; what cannot be read is no place (false).
bool read_window_place(const std::string& text, WindowPlace& place);
std::string window_place_text(const WindowPlace& place);

// A kept place is taken again only where it is still on a screen (a
// screen unplugged since, another resolution) and at least the smallest
// window; otherwise the window opens as a first window does.
bool window_place_fits(const WindowPlace& place, const std::vector<ScreenArea>& areas, int min_width, int min_height);

// Reads the kept place; false when there is none.
bool load_window_place(const std::string& path, WindowPlace& place);
// Writes it whole (the old file stays until the new one is complete), the
// folders made where missing. A failure is no reason to trouble the user
// at the end of a run: false, and nothing else.
bool save_window_place(const std::string& path, const WindowPlace& place);
