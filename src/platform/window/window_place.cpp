// The window's place between runs: its file, read and written whole.
#include "platform/window/window_place.h"
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include "platform/host/wholefile.h"

namespace {

constexpr int max_window_side = 1 << 15;   // no screen is larger; a bigger number is a damaged file
constexpr size_t max_file_bytes = 256;
// Of the title bar's corner, this much must be on a screen for the window to be had by its title.
constexpr int min_visible = 64;

// Makes the folder and those above it that are missing, for the user alone.
bool make_folders(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string folder = path.substr(0, at);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

std::string window_place_path(const char* xdg_state_home, const char* home) {
    // A relative XDG_STATE_HOME is to be ignored, as the base directory rules say.
    if (xdg_state_home && xdg_state_home[0] == '/') return std::string(xdg_state_home) + "/tessary/window";
    if (home && home[0] == '/') return std::string(home) + "/.local/state/tessary/window";
    return {};
}

bool read_window_place(const std::string& text, WindowPlace& place) {
    std::istringstream in(text);
    WindowPlace p;
    if (!(in >> p.x >> p.y >> p.width >> p.height)) return false;
    std::string word;
    if (in >> word) {
        if (word != "maximized") return false;
        p.maximized = true;
    }
    if (in >> word) return false;
    if (p.width <= 0 || p.height <= 0 || p.width > max_window_side || p.height > max_window_side) return false;
    if (std::abs(p.x) > max_window_side || std::abs(p.y) > max_window_side) return false;
    place = p;
    return true;
}

std::string window_place_text(const WindowPlace& p) {
    std::string s = std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.width) + " " +
                    std::to_string(p.height);
    if (p.maximized) s += " maximized";
    return s + "\n";
}

bool window_place_fits(const WindowPlace& p, const std::vector<ScreenArea>& areas, int min_width, int min_height) {
    if (p.width < min_width || p.height < min_height) return false;
    for (const ScreenArea& a : areas) {
        bool inside_wide = p.width <= a.width && p.height <= a.height;
        bool corner_on_it = p.x >= a.x - p.width + min_visible && p.x <= a.x + a.width - min_visible &&
                            p.y >= a.y && p.y <= a.y + a.height - min_visible;
        if (inside_wide && corner_on_it) return true;
    }
    return false;
}

bool load_window_place(const std::string& path, WindowPlace& place) {
    if (path.empty()) return false;
    FilePtr f(std::fopen(path.c_str(), "r"));
    if (!f) return false;
    char buf[max_file_bytes];
    size_t n = std::fread(buf, 1, sizeof buf, f.get());
    if (n == sizeof buf) return false;   // no file of ours is this long
    return read_window_place(std::string(buf, n), place);
}

bool save_window_place(const std::string& path, const WindowPlace& place) {
    if (path.empty() || !make_folders(path)) return false;
    WholeFile f;
    WholeFileWay way;
    way.fixed_name = true;
    way.synced = false;   // lost with the machine stopping, it is only the window's place
    if (!whole_file_open(f, path, way)) return false;
    std::string text = window_place_text(place);
    if (!whole_file_write(f, text.data(), text.size())) return false;
    return whole_file_commit(f);
}
