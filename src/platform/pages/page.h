// The pages that come out of the virtual printer: one-bit sheets at the
// printer's density, on the paper it was loaded with.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The pages come out at this many pixels per inch across, the columns of
// the printer's double density.
constexpr int escp_page_dpi = 120;
// Down, a page comes at one of two densities. At 120 rows an inch, as
// across, a picture of it shows every dot as large as it was printed, each
// 1/72-inch dot row taking one or two rows: the PNG pages. At 72, each dot
// row of the pins is one row of the page, for a sink that scales the page
// to the paper itself (the PDF pages), so that a one-dot line stays one
// dot. A sheet still takes escp_sheet_height rows at most.
constexpr int escp_square_rows_per_inch = escp_page_dpi;
constexpr int escp_pin_rows_per_inch = 72;
// A letter sheet; a page that carries ink beyond its width comes out as wide
// as the printer's carriage.
constexpr int escp_sheet_width = 1020;       // 8.5 inches
constexpr int escp_carriage_width = 1632;    // 13.6 inches
constexpr int escp_sheet_height = 1320;      // 11 inches
// More pages than this are taken for a runaway stream: decoding stops.
constexpr int escp_most_pages = 9999;

// A page sheet, one bit a pixel: each row takes `stride` bytes, pixel x in
// bit 7 - x % 8 of byte x / 8 (the leftmost pixel in the top bit), 1 for ink,
// as a one-bit picture file wants its rows. Bits past the width are 0.
struct EscpPage {
    int number = 0;                   // 1, 2, ...
    int width = 0;                    // pixels at escp_page_dpi
    int height = 0;                   // rows at rows_per_inch
    int rows_per_inch = escp_square_rows_per_inch;   // or escp_pin_rows_per_inch
    size_t stride = 0;                // bytes from one row to the next
    std::vector<uint8_t> bits = {};   // at least height rows of stride bytes
};

// Whether the pixel at (x, y) of the page is inked.
inline bool escp_ink_at(const EscpPage& page, int x, int y) {
    uint8_t byte = page.bits[size_t(y) * page.stride + size_t(x >> 3)];
    return (byte >> (7 - (x & 7))) & 1;
}

// The paper the printer is loaded with, as the options give it; a form as
// long as the paper (at most escp_sheet_height). 0 is the printer's own:
// 8.5 x 11-inch sheets.
struct EscpPaper {
    double width_inches = 0;
    double length_inches = 0;
};
