// Status lines: graphics text at the baselines under the chart window.
#include "output/status.h"
#include <cstdio>
#include "platform/dos/names.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "state/appstate.h"

namespace {

constexpr int16_t cell_pixels = 8;

int16_t baseline(int line) {
    return int16_t(app.view_height + (line == 1 ? status_line_1 : status_line_2));
}

// Characters that may be written from x. On the colour adapter the text goes
// through the console, where a character in the row's last column wraps and
// scrolls the whole screen; the monochrome adapter draws glyph pixels, which
// end at the screen's edge by themselves.
size_t room_from(int16_t x) {
    if (on_monochrome_adapter()) return std::string::npos;
    int columns = cga_width / cell_pixels;
    int first = x / cell_pixels;
    return first < columns - 1 ? size_t(columns - 1 - first) : 0;
}

}  // namespace

void show_status(int16_t x, int line, const std::string& text) {
    gfx_goto(x, baseline(line));
    gfx_puts(text.substr(0, room_from(x)).c_str());
}

std::string name_for_status() { return text_for_status(name_on_screen(app.input_name)); }

std::string text_for_status(const std::string& screen_text) {
    std::string shown;
    for (char c : screen_text) {
        shown += c;
        if (c == '%') shown += c;   // graphics text shows "%%" as one "%"
    }
    return shown;
}

void show_status_with_name(int16_t x, int line, const char* format) {
    std::string text(format);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name_for_status());
    show_status(x, line, text);
}

void blank_status(int16_t x, int line, int n) { show_status(x, line, std::string(size_t(n), ' ')); }
