// The window's picture of the virtual PC: glyphs, the text screen with its
// attributes, cursor and blink, the graphics screens, and the placement of
// the picture in the window.
#include "platform/window/window_screen.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "platform/backend/snapshot.h"

namespace {

// The full-size chart font, all 256 characters, built into the program from
// the same picture file the font file is made from: the text screen can be
// shown before the program has found its fonts (the about screen comes
// first).
constexpr uint8_t chart_font[256 * 8] = {
#include "window_chart_font.inc"
};

constexpr int cell_pixels = 8;
constexpr int cursor_first_row = 6;   // the underline: the cell's two bottom rows

void draw_cell(ScreenImage& img, int row, int col, const TextCell& cell, BlinkState blink, bool cursor) {
    const uint8_t* glyph = window_glyph(cell.ch);
    bool reverse = cell.attr & attr_reverse;
    bool hidden = (cell.attr & attr_blink) && !blink.characters_shown;
    for (int r = 0; r < cell_pixels; ++r) {
        uint8_t bits = hidden ? 0 : glyph[r];
        if (cursor && r >= cursor_first_row) bits = 0xFF;
        if (reverse) bits = uint8_t(~bits);
        uint8_t* out = img.lit.data() + size_t(row * cell_pixels + r) * size_t(img.width) + size_t(col * cell_pixels);
        for (int i = 0; i < cell_pixels; ++i) out[i] = (bits >> (7 - i)) & 1;
    }
}

ScreenImage text_image(const VirtualPc& pc, BlinkState blink) {
    ScreenImage img{text_cols * cell_pixels, text_rows * cell_pixels, cga_aspect_num, cga_aspect_den, {}};
    img.lit.assign(size_t(img.width) * size_t(img.height), 0);
    bool cursor_on_screen = pc.cursor_row >= 0 && pc.cursor_row < text_rows && pc.cursor_col >= 0 &&
                            pc.cursor_col < text_cols;
    for (int r = 0; r < text_rows; ++r)
        for (int c = 0; c < text_cols; ++c) {
            bool cursor = blink.cursor_shown && cursor_on_screen && r == pc.cursor_row && c == pc.cursor_col;
            draw_cell(img, r, c, pc.cells[r][c], blink, cursor);
        }
    return img;
}

}  // namespace

const uint8_t* window_glyph(uint8_t ch) { return chart_font + ch * cell_pixels; }

BlinkState blink_state_at(int64_t ms) {
    return BlinkState{(ms / blink_phase_ms) % 2 == 0, (ms / cursor_phase_ms) % 2 == 0};
}

int64_t ms_to_next_blink(int64_t ms) {
    int64_t to_blink = blink_phase_ms - ms % blink_phase_ms;
    int64_t to_cursor = cursor_phase_ms - ms % cursor_phase_ms;
    return std::min(to_blink, to_cursor);
}

ScreenImage screen_image(const VirtualPc& pc, BlinkState blink) {
    if (pc.mode == VideoMode::text) return text_image(pc, blink);
    ScreenImage img;
    img.lit = graphics_pixels(pc, img.width, img.height);
    for (uint8_t& p : img.lit) p = p ? 1 : 0;
    bool mono_card = pc.mode == VideoMode::mono_card_graphics;
    img.aspect_num = mono_card ? mono_card_aspect_num : cga_aspect_num;
    img.aspect_den = mono_card ? mono_card_aspect_den : cga_aspect_den;
    return img;
}

namespace {

// The largest size of a picture of w x h pixels, each num / den times as
// tall as wide, inside a room: its width and its height in the picture's
// proportions, the side that runs out of room first setting the size.
void largest_inside(int w, int h, int num, int den, int room_w, int room_h, int& out_w, int& out_h) {
    int64_t shown_h = int64_t(h) * num;   // the height in units of 1 / den of a pixel's width
    int64_t shown_w = int64_t(w) * den;
    if (int64_t(room_w) * shown_h <= int64_t(room_h) * shown_w) {
        out_w = room_w;
        out_h = std::max(1, int(int64_t(room_w) * shown_h / shown_w));
    } else {
        out_h = room_h;
        out_w = std::max(1, int(int64_t(room_h) * shown_w / shown_h));
    }
}

}  // namespace

Placement place_screen(int w, int h, int num, int den, int win_w, int win_h) {
    Placement p;
    if (w <= 0 || h <= 0 || num <= 0 || den <= 0 || win_w <= 0 || win_h <= 0) return p;
    largest_inside(w, h, num, den, win_w, win_h, p.width, p.height);
    // Where the room is a whole multiple of the screen, every pixel is the same block.
    if (p.width % w == 0 && p.height % h == 0) {
        p.scale_x = p.width / w;
        p.scale_y = p.height / h;
    }
    p.x = (win_w - p.width) / 2;
    p.y = (win_h - p.height) / 2;
    return p;
}

int first_shown_of(int pixel, int pixels, int shown) {
    return int((int64_t(pixel) * shown + pixels - 1) / pixels);
}

void initial_window_size(int area_width, int area_height, int& width, int& height) {
    constexpr int text_w = text_cols * cell_pixels, text_h = text_rows * cell_pixels * cga_aspect_num / cga_aspect_den;
    // The window's frame and title bar take some of the work area.
    int room_w = std::max(text_w / 2, area_width - window_frame_allowance);
    int room_h = std::max(text_h / 2, area_height - window_title_allowance);
    int largest_w = 0, largest_h = 0;
    largest_inside(text_w, text_h, 1, 1, room_w, room_h, largest_w, largest_h);
    int whole = std::min(room_w / text_w, room_h / text_h);
    // A whole scale that comes near the largest size keeps every pixel the
    // same block; otherwise (one scale on a small laptop screen) the window
    // takes the room there is.
    if (whole >= 1 && int64_t(whole) * text_w * whole_scale_den >= int64_t(largest_w) * whole_scale_num) {
        width = text_w * whole;
        height = text_h * whole;
        return;
    }
    width = largest_w;
    height = largest_h;
}

namespace {

// The icon's picture on a grid of 128, as the desktop entry draws it.
constexpr int icon_grid = 128;
constexpr int icon_corner = 14, icon_margin = 4, icon_stroke = 4;
struct IconLine {
    int x1, y1, x2, y2;
};
constexpr IconLine icon_lines[] = {
    {18, 18, 110, 18}, {110, 18, 110, 110}, {110, 110, 18, 110}, {18, 110, 18, 18},   // the chart's frame
    {18, 38, 110, 38},  {18, 38, 64, 62},    {110, 38, 64, 62},   {18, 62, 110, 62},     // a statement, a decision
    {64, 62, 64, 110},  {76, 110, 76, 76},   {76, 76, 110, 76},   {76, 92, 110, 92},     // its arms: a loop
    {30, 28, 74, 28},   {28, 86, 54, 86},                                                // text
};
constexpr uint32_t icon_opaque = 0xFF000000;
constexpr uint32_t icon_dark = 0x1C1C1C, icon_light = 0xE0E0E0;   // the desktop entry's colours, the window's too

struct IconCanvas {
    int size;
    std::vector<uint32_t>& px;
    void fill(int x0, int y0, int x1, int y1, uint32_t colour) {   // in icon pixels, ends excluded
        for (int y = std::max(0, y0); y < std::min(size, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(size, x1); ++x) px[size_t(y) * size_t(size) + size_t(x)] = colour;
    }
    int at(int grid) const { return grid * size / icon_grid; }
};

}  // namespace

std::vector<uint32_t> window_icon_pixels(int size) {
    std::vector<uint32_t> px(size_t(std::max(size, 0)) * size_t(std::max(size, 0)), 0);
    if (size <= 0) return px;
    IconCanvas c{size, px};
    const uint32_t dark = icon_opaque | icon_dark, light = icon_opaque | icon_light;
    // The dark square with rounded corners: each row as wide as the rounding allows.
    int from = c.at(icon_margin), to = c.at(icon_grid - icon_margin), r = std::max(1, c.at(icon_corner));
    for (int y = from; y < to; ++y) {
        int dy = std::max({0, from + r - 1 - y, y - (to - r)});
        int inset = r - int(std::sqrt(double(r) * r - double(dy) * dy));
        c.fill(from + inset, y, to - inset, y + 1, dark);
    }
    int half = std::max(1, c.at(icon_stroke) / 2);
    for (const IconLine& l : icon_lines) {
        int steps = std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) * 2;
        for (int i = 0; i <= steps; ++i) {
            int x = c.at(l.x1) + int(std::lround(double(c.at(l.x2) - c.at(l.x1)) * i / steps));
            int y = c.at(l.y1) + int(std::lround(double(c.at(l.y2) - c.at(l.y1)) * i / steps));
            c.fill(x - half, y - half, x + half, y + half, light);
        }
    }
    return px;
}
