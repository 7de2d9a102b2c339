// Emission: the laid-out tree written as drawing tokens.
#pragma once
#include <cstdint>
#include "frontend/box.h"
#include "tokens/tokenfile.h"

// The pens' patterns of the call and goto frames.
inline constexpr uint8_t call_pattern[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
inline constexpr uint8_t goto_pattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

// The boxes must have been through all the layout walks, stretching included: positions are added
// up from the lengths and widths stored in them, and a wrong size shifts whatever is drawn after
// it.
void emit_chart(Box* first, int16_t top, int16_t left, int16_t bottom, int16_t right);
void emit_list(Box* first, int16_t top, int16_t left, int16_t bottom, int16_t right);
void emit_box(Box* b, int16_t top, int16_t left, int16_t bottom, int16_t right);
void emit_if_texts(Box* b, int16_t top, int16_t left, int16_t right);
void text_in_rect(int32_t start, int32_t end, int16_t top, int16_t left, int16_t bottom, int16_t right,
                  bool centred);
void mytextbox(int32_t text_ref, int16_t count, const Rect& r, bool centred);
