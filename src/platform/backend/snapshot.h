// What a backend shows of the virtual PC, in forms that are easy to draw or
// compare: the graphics screen as one byte a pixel, the text screen as UTF-8
// rows and attribute letters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/pc/vpc.h"

// The graphics screen of the current mode (640 x 200 colour, 720 x 348
// monochrome card), read from the memory layout of the card: one byte a pixel,
// nonzero where the pixel is lit. Empty in text mode.
std::vector<uint8_t> graphics_pixels(const VirtualPc& pc, int& width, int& height);

// One text row as UTF-8 (code page 437 shown as Unicode), all 80 cells.
std::string text_row_utf8(const VirtualPc& pc, int row);

// One row of attribute letters: '.' normal, 'r' reverse, 'b' blink, 'B' both.
std::string attr_row_letters(const VirtualPc& pc, int row);

// The name of a screen log's Nth picture, "<log file name>-N.png"; it lies
// beside the log (beside() in platform/paths.h).
std::string screen_picture_name(const std::string& log_path, int screen);
