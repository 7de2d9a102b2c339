// Layout: sizes in printer dots for every Box of the parsed tree.
#pragma once
#include <cstdint>
#include "frontend/box.h"

uint16_t widest_piece(int32_t start, int32_t end);
uint16_t count_lines(int32_t start, int32_t end, uint16_t width);
uint16_t text_height_of(int32_t start, int32_t end, uint16_t width);
uint16_t stretch_of_list(Box* first);
uint16_t stretch_of_box(Box* b);
uint16_t natural_width_of_list(Box* first);
uint16_t natural_width_of_box(Box* b);
void set_list_width(Box* first, uint16_t width);
uint16_t length_of_list(Box* first);
uint16_t length_of_box(Box* b);
void stretch_list(Box* first, uint16_t extra, uint16_t units);
