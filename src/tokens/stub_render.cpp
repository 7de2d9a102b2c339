// Placeholder bodies until the rasteriser and reduction are built.
#include "tokens/bbuff.h"
#include "tokens/reduce.h"
// Defines the shared renderer and ratio state with placeholder bodies, so callers link and run but
// no pixel is drawn and reduce changes no file. alloc_bbuff returns 0, which makes qx_render stop
// with status 1.
RendererState bb;
ReductionState red;
void reset(RendererState&) {}
void reset(ReductionState& r) { r = ReductionState{}; }
void init_renderer() {}
int16_t alloc_bbuff() { return 0; }
void free_bbuff() {}
void clear_bbuff() {}
void fillbbuff() {}
void bb2screen(int16_t, int16_t) {}
void bb_xorpixel(int16_t, int16_t) {}
void bb_setpixel(int16_t, int16_t) {}
void bb_stamp(int16_t, int16_t, int16_t) {}
void bb_lineto(int16_t, int16_t) {}
void bb_framerect(const Rect&) {}
void bb_drawtext(int32_t, int16_t, int16_t) {}
void bb_drawchar(uint8_t) {}
bool rects_meet(const Rect&, const Rect&) { return false; }
void build_ratio_table() {}
void reduce(double) {}
