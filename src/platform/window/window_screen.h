// The virtual PC's screen as the window shows it, worked out in memory: the
// text screen drawn with the glyphs of code page 437, the graphics screens as
// they are, and where the picture goes in a window of a given size. Nothing
// here knows of SDL, so all of it can be tested with plain numbers.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/pc/vpc.h"

// The 8 x 8 glyph of a code-page-437 character, top row first, bit 7
// leftmost: the full-size chart font's, which the graphics screen draws its
// text with too.
const uint8_t* window_glyph(uint8_t ch);

// A one-bit picture of the screen at the card's own resolution, with the
// shape of its pixels on the monitor: a pixel is aspect_num / aspect_den
// times as tall as it is wide.
struct ScreenImage {
    int width = 0;
    int height = 0;
    int aspect_num = 1;
    int aspect_den = 1;
    std::vector<uint8_t> lit = {};     // width x height, 1 where the pixel is lit
};

// The pixel shapes: the colour adapter's 640 x 200 (and the text screen
// drawn in its 8 x 8 cells) has pixels twice as tall as wide; the
// monochrome card's 720 x 348 filled a 4:3 tube, 720 x 540 square pixels,
// so its pixels are 540 / 348 = 45 / 29 times as tall as wide.
constexpr int cga_aspect_num = 2, cga_aspect_den = 1;
constexpr int mono_card_aspect_num = 45, mono_card_aspect_den = 29;

// The blink clock of the text screen: characters with the blink attribute
// are hidden for one phase of blink_phase_ms, the cursor (an underline in
// the two bottom rows of its cell) blinks twice as fast.
constexpr int64_t blink_phase_ms = 267;
constexpr int64_t cursor_phase_ms = 133;

struct BlinkState {
    bool characters_shown = true;
    bool cursor_shown = true;
};
// The state of both blinks ms after the clock was last started.
BlinkState blink_state_at(int64_t ms_since_start);
// Milliseconds from ms_since_start to the next change of either blink.
int64_t ms_to_next_blink(int64_t ms_since_start);

// The screen as shown now: in text mode 640 x 200 from the cells, their
// attributes (reverse, blink) and the cursor; in graphics mode the card's
// memory read out.
ScreenImage screen_image(const VirtualPc& pc, BlinkState blink);

// Where the picture goes in a window: as large as the window has room for
// in the screen's true shape, centred with bars around it. Each window
// pixel shows the screen pixel under its top left corner (nearest, never
// a blend), so a line keeps one thickness all along; where the size is a
// whole multiple of the screen, every pixel is the same block.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int scale_x = 0;       // the whole scales; 0 when the size is no whole multiple
    int scale_y = 0;
};
Placement place_screen(int image_width, int image_height, int aspect_num, int aspect_den, int window_width,
                       int window_height);

// The first of the `shown` window pixels that shows pixel `pixel` of
// `pixels` (the window pixel i shows pixel i * pixels / shown).
int first_shown_of(int pixel, int pixels, int shown);

// What the window's frame and title bar are taken to need of the work area.
constexpr int window_frame_allowance = 16, window_title_allowance = 40;
// A whole scale is taken for the first window when it reaches 3/4 of the largest size.
constexpr int whole_scale_num = 3, whole_scale_den = 4;

// The size of the first window in a work area (the screen less the
// desktop's panels): the text screen at the largest whole scale that fits
// and comes near filling it, else as large as it fits.
void initial_window_size(int area_width, int area_height, int& width, int& height);

// The window's icon, size x size pixels of 0xAARRGGBB, row by row: the
// desktop entry's picture (a small structure chart, light on a dark
// rounded square, transparent around it) drawn here, so that the window
// needs no image library and no file to show it.
constexpr int window_icon_size = 64;
std::vector<uint32_t> window_icon_pixels(int size);
