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
