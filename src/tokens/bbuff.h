// The bit buffer and the rasteriser that draws the token file into it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/host/blankmemory.h"
#include "platform/pc/graphics_memory.h"
#include "tokens/tokenfile.h"

constexpr int bb_row_slots = 1024;

// Offsets of the payload fields inside a 14-byte token record.
namespace token_at {
constexpr size_t h = 2, v = 4;                               // moveto, lineto
constexpr size_t ref_low = 2, ref_high = 4, start = 6, count = 8;  // drawtext
constexpr size_t top = 2, left = 4, bottom = 6, right = 8;   // framerect
constexpr size_t pattern = 2;                                // penpat, penstate: 8 bytes
constexpr size_t width = 10, height = 12;                    // pensize, penstate
}  // namespace token_at

// What the token readers write to the printer stream for a record of no known kind.
constexpr const char* bad_token_note = "bad token in file !!! \n ";

// A drawing record of the token file with what a pass needs to draw it
// alone: the pen as the records before it leave it, the rectangle it inks,
// and the end of the record in the file (for the progress figure).
struct IndexedRecord {
    Token token = {};
    Pen pen_before = {};
    Rect box = {};
    int32_t end = 0;
    bool always = false;             // a record of no known kind: every pass reports it
};

// The drawing records of one full-size token file, learnt in one pass so
// that later passes visit only the records that meet their rectangle.
// Valid for the stream, the records written so far and the pen a pass
// starts with that it was learnt from.
struct TokenIndex {
    bool valid = false;
    const DosFile* stream = nullptr;
    uint64_t records_written = 0;
    int32_t length = 0;
    Pen pen_at_start = {};
    Pen pen_at_end = {};
    int32_t records_end = 0;         // the end of the last whole record
    std::vector<IndexedRecord> records = {};
    // The records by the chart rows their box spans: bands[b] lists, in file
    // order, each record whose box reaches into rows of band b; wide lists
    // those that reach into too many bands to list, and those every pass takes.
    std::vector<std::vector<int32_t>> bands = {};
    std::vector<int32_t> wide = {};
    std::vector<int32_t> visiting = {};  // a pass's records, kept for the next pass
    std::vector<uint64_t> marked = {};   // the same as one bit per record
    int32_t passes_served = 0;       // passes drawn from it since it was learnt
};

struct RendererState {
    // The rows lie one after another in one block the system hands out
    // blank, so the rows a small chart never reaches cost no memory.
    BlankMemory row_block = {};
    uint8_t* rows[bb_row_slots] = {};  // each row's place in row_block, or null
    int16_t bb_rows = 0;
    int16_t bb_rowbytes = 0;
    // Rows the renderer may have inked since the buffer was last cleared
    // (every other row is blank): a pass clears only these.
    int16_t inked_top = 0;
    int16_t inked_bottom = -1;
    Rect bbuffrect = {};             // chart rectangle held by the buffer, bounds inclusive
    int16_t bb_x = 0;                // buffer column of the next glyph
    int16_t bb_y = 0;                // buffer row of the text baseline
    int16_t vid_x = 0;               // chart point at the window's top-left corner
    int16_t vid_y = 0;
    int16_t xoff = 0;                // the window's place in the buffer
    int16_t yoff = 0;
    int32_t shown_percent = -1;      // the number the progress line shows during a pass
    TokenIndex index = {};
    uint16_t cga_row_offset[cga_height] = {};                      // i x 40
    uint16_t mono_card_row_offset[mono_card_rows_per_bank] = {};   // i x 90
    uint16_t mono_card_segment[mono_card_banks] = {mono_card_bank_segment(0), mono_card_bank_segment(1),
                                                   mono_card_bank_segment(2), mono_card_bank_segment(3)};
};

extern RendererState bb;
void reset(RendererState& r);

// Once at start: full-size font, solid pen of the options' size, the screen
// row tables, every row slot empty.
void init_renderer();
// Frees any rows, then allocates the shape print_sideways asks for. 1 when
// the buffer was allocated; otherwise the out-of-memory report has been shown,
// the buffer holds no rows and the caller must not draw.
[[nodiscard]] int16_t alloc_bbuff();
void free_bbuff();
// Blanks every row, whoever wrote into them.
void clear_bbuff();
// One render pass over app.token_stream at reduction_ratio[cur_red_index]
// into bbuffrect, showing the window at vid_x, vid_y as it goes.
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
