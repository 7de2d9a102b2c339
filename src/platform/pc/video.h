// The BIOS video layer: text and graphics modes on the colour adapter and the
// monochrome graphics card, graphics text, spare text pages, the Print Screen hook and
// the printer status.
#pragma once
#include <cstdint>
#include "platform/pc/vpc.h"

struct VideoState {
    bool print_screen_flag = false;  // set only by the Print Screen handler
    bool int5_hooked = false;        // the program's handler is installed
    bool int5_saved = false;         // save_int5 has run
    int16_t gfx_x = 0;               // monochrome graphics text position (pixels)
    int16_t gfx_y = 0;               // its baseline row
};

extern VideoState video;
void reset(VideoState& v);

void save_int5();
void graphics_mode();   // clears graphics memory, installs the Print Screen handler
void text_mode();       // clears the text screen, restores the saved vector

// Graphics text: the position is the baseline of the text in pixels.
void gfx_goto(int16_t x, int16_t y);
// "%%" is shown as one "%"; nothing else is interpreted: every other byte
// is its glyph, a tab or a line break a blank.
void gfx_puts(const char* text);

void save_text_screen(int16_t page);
void restore_text_screen(int16_t page);

// The chart font most recently loaded (a table of font_table_bytes, which
// must outlive its use); monochrome graphics text is drawn with it. A
// full-size font also becomes the glyphs of colour graphics text.
void video_use_font(const uint8_t* glyphs, bool full_size);

// Addresses of the graphics memories as the window copy writes them:
// segment:offset pairs map to byte offsets of vpc.cga / vpc.mono_card.
// Callers stay inside the memories (the window copy's tables guarantee it).
inline uint8_t* cga_at(uint16_t segment, uint16_t offset) {
    return vpc.cga + (uint32_t(segment - cga_base_segment) << 4) + offset;
}
inline uint8_t* mono_card_at(uint16_t segment, uint16_t offset) {
    return vpc.mono_card + (uint32_t(segment - mono_card_base_segment) << 4) + offset;
}
