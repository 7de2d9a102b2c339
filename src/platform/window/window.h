// The window backend: the whole PC screen in a window of its own, drawn by
// SDL into the window's own pixel memory, keys from the window's keyboard
// events. It is a module of its own (tessary-window.so), the one place that
// links SDL; make_window_backend (choose.h) loads it and opens the window.
//
// With TESSARY_KEYS set, the key script is typed into the window one key at
// each key wait, as key events of the window (so it goes through the same
// key table as a person's typing), and the run ends when it is used up, as
// under the headless backend. With TESSARY_SCREEN_LOG set, the screen
// shown when the program begins to wait for each key is written beside the
// log as a picture of the whole window ("--- screen N window NAME"; dark pixels where the window is
// bright, as in the headless pictures).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/pc/backend.h"

// Colours of the window: lit pixels, dark pixels, the bars around the screen.
constexpr uint32_t window_lit_colour = 0xE0E0E0;
constexpr uint32_t window_dark_colour = 0x000000;
constexpr uint32_t window_bar_colour = 0x1C1C1C;

// The window's pixels as they are now, 0xRRGGBB each, row by row; false when
// no window is open.
bool window_pixels(std::vector<uint32_t>& rgb, int& width, int& height);

// Opens the window: null when none can be opened, with what SDL said in why.
std::unique_ptr<Backend> open_window_backend(std::string& why);
