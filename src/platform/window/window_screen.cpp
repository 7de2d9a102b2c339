// The window's picture of the virtual PC: glyphs, the text screen with its
// attributes, cursor and blink, the graphics screens, and the placement of
// the picture in the window.
#include "platform/window/window_screen.h"
#include <algorithm>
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

Placement place_screen(int w, int h, int num, int den, int win_w, int win_h) {
    Placement p;
    if (w <= 0 || h <= 0 || win_w <= 0 || win_h <= 0) return p;
    for (int sx = win_w / w; sx >= 1; --sx) {
        int sy = std::max(1, (2 * sx * num + den) / (2 * den));   // sx * num / den, rounded half up
        if (w * sx > win_w || h * sy > win_h) continue;
        p.scale_x = sx;
        p.scale_y = sy;
        p.width = w * sx;
        p.height = h * sy;
        p.x = (win_w - p.width) / 2;
        p.y = (win_h - p.height) / 2;
        return p;
    }
    // Too small for a sharp picture: shrunk into the window in its shape.
    int64_t shown_h = int64_t(h) * num;   // height in units of 1 / den of a pixel width
    int64_t shown_w = int64_t(w) * den;
    if (int64_t(win_w) * shown_h <= int64_t(win_h) * shown_w) {
        p.width = win_w;
        p.height = std::max(1, int(int64_t(win_w) * shown_h / shown_w));
    } else {
        p.height = win_h;
        p.width = std::max(1, int(int64_t(win_h) * shown_w / shown_h));
    }
    p.x = (win_w - p.width) / 2;
    p.y = (win_h - p.height) / 2;
    return p;
}

void initial_window_size(int desktop_w, int desktop_h, int& width, int& height) {
    constexpr int text_w = text_cols * cell_pixels, text_h = text_rows * cell_pixels * cga_aspect_num / cga_aspect_den;
    // Nine tenths of the desktop leave room for its panels and the frame.
    int room_w = desktop_w * 9 / 10, room_h = desktop_h * 9 / 10;
    int scale = std::max(1, std::min(room_w / text_w, room_h / text_h));
    width = text_w * scale;
    height = text_h * scale;
}
