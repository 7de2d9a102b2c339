// The BIOS video layer. The colour adapter is switched through the BIOS mode
// numbers; the monochrome graphics card through its ports, whose writes are recorded in
// the order the card would see them.
#include "platform/pc/video.h"
#include <cstring>
#include <string>
#include "platform/pc/backend.h"
#include "platform/pc/console.h"
#include "platform/pc/vpc.h"

VideoState video;

void reset(VideoState& v) { v = VideoState{}; }

namespace {

// monochrome card ports.
constexpr uint16_t mono_card_index_port = 0x3B4, mono_card_data_port = 0x3B5;
constexpr uint16_t mono_card_mode_port = 0x3B8, mono_card_config_port = 0x3BF;
constexpr uint8_t mono_card_video_on = 0x08;

// 6845 registers 0 to 11 for each mode.
constexpr uint8_t mono_card_graphics_table[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
constexpr uint8_t mono_card_text_table[12] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};

constexpr int glyph_ascent = 7;

void port_out(uint16_t port, uint8_t value) { vpc.port_writes.emplace_back(port, value); }

// Fills the card's memory from B000:0000 with a word, as the mode switch does.
void mono_card_fill(uint16_t word, int words) {
    for (int i = 0; i < words && 2 * i + 1 < mono_card_bytes; ++i) {
        vpc.mono_card[2 * i] = uint8_t(word & 0xFF);
        vpc.mono_card[2 * i + 1] = uint8_t(word >> 8);
    }
}

void mono_card_mode_switch(uint8_t control, const uint8_t (&table)[12], uint16_t fill, int words) {
    port_out(mono_card_mode_port, control);
    for (uint8_t i = 0; i < 12; ++i) {
        port_out(mono_card_index_port, i);
        port_out(mono_card_data_port, table[i]);
    }
    mono_card_fill(fill, words);
    port_out(mono_card_mode_port, uint8_t(control + mono_card_video_on));
}

// Only the visible page is cleared: a dialog kept in a spare page while its
// help is up must outlive the alert that says the help file is missing.
void clear_text_screen() {
    for (auto& row : vpc.cells)
        for (TextCell& c : row) c = TextCell{};
}

// Both mode sets leave the cursor at the top left corner; the ANSI
// interpreter starts afresh.
void home_cursor() {
    vpc.cursor_row = 0;
    vpc.cursor_col = 0;
    vpc.ansi = AnsiParser{};
}

void mono_card_draw_glyph(int x, int baseline, uint8_t ch) {
    const uint8_t* glyph = vpc.loaded_font ? vpc.loaded_font + ch * font_glyph_rows : nullptr;
    for (int r = 0; r < 8; ++r) {
        int y = baseline - glyph_ascent + r;
        if (y < 0 || y >= mono_card_height) continue;
        uint8_t bits = glyph ? glyph[r] : 0;
        uint8_t* row = mono_card_row(vpc.mono_card, y);
        for (int i = 0; i < 8; ++i) {
            int px = x + i;
            if (px < 0 || px >= mono_card_width) continue;
            uint8_t mask = uint8_t(0x80 >> (px & 7));
            if (bits & (0x80 >> i)) row[px >> 3] |= mask;
            else row[px >> 3] &= uint8_t(~mask);
        }
    }
}

// The text as shown: each "%%" becomes one "%".
std::string undouble_percents(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        out += *p;
        if (p[0] == '%' && p[1] == '%') ++p;
    }
    return out;
}

}  // namespace

void save_int5() { video.int5_saved = true; }

void graphics_mode() {
    if (backend) backend->mode_ending();
    if (vpc.monochrome) {
        port_out(mono_card_config_port, 1);
        mono_card_mode_switch(0x02, mono_card_graphics_table, 0x0000, 0x4000);
        vpc.mode = VideoMode::mono_card_graphics;
    } else {
        std::memset(vpc.cga, 0, sizeof vpc.cga);
        vpc.mode = VideoMode::cga_graphics;
    }
    home_cursor();
    video.print_screen_flag = false;
    video.int5_hooked = true;
    mark_dirty();
}

void text_mode() {
    if (backend) backend->mode_ending();
    if (vpc.monochrome) mono_card_mode_switch(0x20, mono_card_text_table, 0x0720, 0x2000);
    vpc.mode = VideoMode::text;
    clear_text_screen();
    home_cursor();
    video.int5_hooked = false;
    mark_dirty();
}

void gfx_goto(int16_t x, int16_t y) {
    if (vpc.monochrome) {
        video.gfx_x = x;
        video.gfx_y = y;
        return;
    }
    cursor_pos(int16_t(x / 8 + 1), int16_t(y / 8 + 1));
}

// Graphics text interprets nothing: on the colour adapter the characters are
// put at the cursor as glyphs (a file name holding ESC [2J must not clear
// the chart), on the monochrome card their glyphs are drawn; on both a tab
// or a line break is one blank cell.
void gfx_puts(const char* text) {
    std::string shown = undouble_percents(text);
    for (char& c : shown)
        if (c == '\t' || c == '\n') c = ' ';
    if (!vpc.monochrome) {
        con_put_glyphs(shown.data(), shown.size());
        return;
    }
    for (char c : shown) {
        mono_card_draw_glyph(video.gfx_x, video.gfx_y, uint8_t(c));
        video.gfx_x = int16_t(video.gfx_x + 8);
    }
    mark_dirty();
}

// Page 0 is the visible screen itself, so copying it is a no-op.
void save_text_screen(int16_t page) {
    if (page <= 0 || page >= spare_text_pages) return;
    std::memcpy(vpc.spare[page], vpc.cells, sizeof vpc.cells);
}

void restore_text_screen(int16_t page) {
    if (page <= 0 || page >= spare_text_pages) return;
    std::memcpy(vpc.cells, vpc.spare[page], sizeof vpc.cells);
    mark_dirty();
}

void video_use_font(const uint8_t* glyphs, bool full_size) {
    vpc.loaded_font = glyphs;
    if (full_size && glyphs) std::memcpy(vpc.bios_font, glyphs, sizeof vpc.bios_font);
}
