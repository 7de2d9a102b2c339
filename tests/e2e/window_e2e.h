// Helpers for whole-program tests of the window backend: its screen log,
// and the window's pictures compared with the headless backend's screens
// of the same key script, through the window's placement of the picture.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>
#include "platform/window/window_screen.h"
#include "platform/host/cp437.h"
#include "support/support.h"

namespace window_e2e {

// The window pictures of a window run's screen log, in order.
inline std::vector<Bitmap> window_screens(const std::string& dir, const std::string& log_name) {
    std::vector<Bitmap> out;
    std::istringstream log(read_file(dir + "/" + log_name));
    const std::string head = "--- screen ";
    for (std::string line; std::getline(log, line);) {
        if (line.rfind(head, 0) != 0) continue;
        std::istringstream words(line.substr(head.size()));
        int n = 0;
        std::string kind, name;
        words >> n >> kind >> name;
        EXPECT_EQ(kind, "window") << line;
        Bitmap b;
        EXPECT_TRUE(read_bitmap(dir + "/" + name, b)) << name;
        out.push_back(b);
    }
    return out;
}

// A screen at the card's resolution as it should look, one byte a pixel.
struct Expected {
    int width = 0, height = 0, num = 2, den = 1;
    bool text = false;
    std::vector<uint8_t> lit = {};
};

// The text screen of the headless log drawn with the window's glyphs.
inline Expected expected_text(const Screen& s) {
    Expected e{640, 200, 2, 1, true, std::vector<uint8_t>(640 * 200)};
    for (int r = 0; r < 25; ++r) {
        const std::string& row = s.rows[size_t(r)];
        size_t i = 0;
        for (int c = 0; c < 80 && i < row.size(); ++c) {
            // One UTF-8 character back to its code page byte (the blank shows byte 0 too).
            uint32_t cp = uint8_t(row[i]);
            int extra = cp < 0x80 ? 0 : cp < 0xE0 ? 1 : cp < 0xF0 ? 2 : 3;
            cp &= extra == 0 ? 0x7F : (0x3F >> extra);
            for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (uint8_t(row[i + size_t(k)]) & 0x3F);
            i += size_t(extra) + 1;
            int ch = 0;
            for (int b = 0; b < 256; ++b)
                if (cp437_to_unicode[b] == cp) {
                    ch = b;
                    break;
                }
            char attr = s.attrs[size_t(r)][size_t(c)];
            bool reverse = attr == 'r' || attr == 'B';
            const uint8_t* glyph = window_glyph(uint8_t(ch));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    e.lit[size_t(r * 8 + y) * 640 + size_t(c * 8 + x)] = uint8_t(((glyph[y] >> (7 - x)) & 1) ^ reverse);
        }
    }
    return e;
}

inline Expected expected_graphics(const Bitmap& b) {
    bool mono = b.width == 720;
    Expected e{b.width, b.height, mono ? mono_card_aspect_num : 2, mono ? mono_card_aspect_den : 1, false, {}};
    e.lit.assign(b.pixels.begin(), b.pixels.end());
    for (uint8_t& p : e.lit) p = p ? 1 : 0;
    return e;
}

// Every pixel of the window picture against the screen it should show
// where the window places it; on a text screen the cursor may underline
// one cell (the headless log does not say where the cursor is). Returns false (with a failure) at the first difference.
inline bool window_shows(const Bitmap& window, const Expected& e, const std::string& what) {
    Placement p = place_screen(e.width, e.height, e.num, e.den, window.width, window.height);
    int cursor_col = -1, cursor_row = -1;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            bool inside = x >= p.x && y >= p.y && x < p.x + p.width && y < p.y + p.height;
            bool lit = window.pixel(x, y);
            if (!inside) {
                if (lit) {
                    ADD_FAILURE() << what << ": the bar is lit at " << x << "," << y;
                    return false;
                }
                continue;
            }
            int sx = int(int64_t(x - p.x) * e.width / p.width), sy = int(int64_t(y - p.y) * e.height / p.height);
            if (lit == (e.lit[size_t(sy) * size_t(e.width) + size_t(sx)] != 0)) continue;
            bool cursor_row_of_cell = e.text && sy % 8 >= 6;   // the cursor is drawn in the cell's ink
            if (cursor_row_of_cell && (cursor_col < 0 || (cursor_col == sx / 8 && cursor_row == sy / 8))) {
                cursor_col = sx / 8;
                cursor_row = sy / 8;
                continue;
            }
            ADD_FAILURE() << what << ": window pixel " << x << "," << y << " (screen pixel " << sx << "," << sy
                          << ") is " << (lit ? "lit" : "dark");
            return false;
        }
    return true;
}

}  // namespace window_e2e
