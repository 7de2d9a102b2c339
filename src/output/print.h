// Printing the chart on an ESC/P dot-matrix printer.
#pragma once
#include <cstdint>
#include <vector>

struct PrintState {
    int16_t printing = 0;            // 1 while printing; cleared when the user stops
    std::vector<uint8_t> lnbf = {};  // one band: a byte per pixel column, bit 7 the top dot row
    std::vector<uint8_t> line = {};  // the print line going out, kept from band to band
    std::vector<uint8_t> paper = {}; // a blank buffer row, read where the buffer has none
};

extern PrintState print_job;
void reset(PrintState& p);

// Prints the chart of the open token file page by page; the caller has built
// the chart, found the printer ready and allocated the bit buffer. Ends with
// the printer stream flushed, in graphics mode (or in text mode after a stop).
void printchart();
// Sends the page in the bit buffer as bands: n columns along the print line,
// m dot rows (normal) or m chart columns (sideways).
void print_band(int16_t n, int16_t m);
// Fills lnbf from the eight buffer rows from bb.bb_y down.
void bb2lnbf();
// The n print-head bytes of the band whose top buffer row is top, from pixel
// column 8 x first_byte on: a byte per pixel column, bit 7 the top dot row.
// Rows and columns the buffer lacks read as paper.
void band_columns(int32_t top, int32_t first_byte, int32_t n, uint8_t* out);
// Asks whether to go on; 1 = stop.
[[nodiscard]] int16_t pause_print();
