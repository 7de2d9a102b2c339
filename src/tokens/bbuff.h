// The bit buffer and the rasteriser that draws the token file into it.
#pragma once
#include <cstdint>
#include <memory>
#include "tokens/tokenfile.h"

constexpr int bb_row_slots = 1024;

struct RendererState {
    std::unique_ptr<uint8_t[]> rows[bb_row_slots] = {};  // each row its own allocation
    int16_t bb_rows = 0;
    int16_t bb_rowbytes = 0;
    Rect bbuffrect = {};             // chart rectangle held by the buffer, bounds inclusive
    int16_t bb_x = 0;                // buffer column of the next glyph
    int16_t bb_y = 0;                // buffer row of the text baseline
    int16_t vid_x = 0;               // chart point at the window's top-left corner
    int16_t vid_y = 0;
    int16_t xoff = 0;                // the window's place in the buffer
    int16_t yoff = 0;
    uint16_t cga_row_offset[200] = {};   // i x 40
    uint16_t herc_row_offset[87] = {};   // i x 90
    uint16_t herc_segment[4] = {0xB000, 0xB200, 0xB400, 0xB600};
};

extern RendererState bb;
void reset(RendererState& r);

void init_renderer();
int16_t alloc_bbuff();               // 1 when every row was allocated
void free_bbuff();
void clear_bbuff();
void fillbbuff();
void bb2screen(int16_t xoff, int16_t yoff);
void bb_xorpixel(int16_t c, int16_t r);
void bb_setpixel(int16_t x, int16_t y);
void bb_stamp(int16_t x, int16_t y, int16_t hollow);
void bb_lineto(int16_t h, int16_t v);
void bb_framerect(const Rect& r);
void bb_drawtext(int32_t text_ref, int16_t start, int16_t count);
void bb_drawchar(uint8_t ch);
bool rects_meet(const Rect& a, const Rect& b);
