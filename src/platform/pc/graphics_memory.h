// The graphics memories of the two adapters, laid out as on the cards. The
// colour adapter's 640 x 200 mode keeps the even pixel rows in one bank of
// 8 KB and the odd rows in the next; the monochrome card's 720 x 348 mode
// spreads its rows over four banks, row y in bank y mod 4. A row's bytes run
// left to right, the most significant bit leftmost. Every reader and writer
// of these memories finds a row through the helpers here.
#pragma once
#include <cstdint>

constexpr int graphics_bank_bytes = 0x2000;
constexpr uint16_t graphics_bank_paragraphs = graphics_bank_bytes >> 4;   // one bank, as a segment step

constexpr int cga_width = 640, cga_height = 200;
constexpr int cga_row_bytes = cga_width / 8;
constexpr int cga_banks = 2;
constexpr int cga_bytes = cga_banks * graphics_bank_bytes;
constexpr uint16_t cga_base_segment = 0xB800;

constexpr int mono_card_width = 720, mono_card_height = 348;
constexpr int mono_card_row_bytes = mono_card_width / 8;
constexpr int mono_card_banks = 4;
constexpr int mono_card_bytes = mono_card_banks * graphics_bank_bytes;
constexpr uint16_t mono_card_base_segment = 0xB000;
constexpr int mono_card_rows_per_bank = (mono_card_height + mono_card_banks - 1) / mono_card_banks;

// Where pixel row y (0 at the top) starts: its bank, and its place in the bank.
constexpr int cga_bank_of(int y) { return y % cga_banks; }
constexpr int cga_offset_in_bank(int y) { return (y / cga_banks) * cga_row_bytes; }
constexpr int mono_card_bank_of(int y) { return y % mono_card_banks; }
constexpr int mono_card_offset_in_bank(int y) { return (y / mono_card_banks) * mono_card_row_bytes; }

// The same as a byte offset into the whole memory.
constexpr int cga_row_address(int y) { return cga_bank_of(y) * graphics_bank_bytes + cga_offset_in_bank(y); }
constexpr int mono_card_row_address(int y) {
    return mono_card_bank_of(y) * graphics_bank_bytes + mono_card_offset_in_bank(y);
}

// The segment of the bank that holds a row, as a program on the PC addresses it.
constexpr uint16_t cga_bank_segment(int bank) { return uint16_t(cga_base_segment + bank * graphics_bank_paragraphs); }
constexpr uint16_t mono_card_bank_segment(int bank) {
    return uint16_t(mono_card_base_segment + bank * graphics_bank_paragraphs);
}

// The first byte of pixel row y in a memory (vpc.cga or vpc.mono_card, or
// const views of them); callers keep 0 <= y < the mode's height.
template <class Byte>
Byte* cga_row(Byte* memory, int y) {
    return memory + cga_row_address(y);
}
template <class Byte>
Byte* mono_card_row(Byte* memory, int y) {
    return memory + mono_card_row_address(y);
}

static_assert(cga_row_address(cga_height - 1) + cga_row_bytes <= cga_bytes);
static_assert(mono_card_row_address(mono_card_height - 1) + mono_card_row_bytes <= mono_card_bytes);
static_assert(mono_card_rows_per_bank == 87);
