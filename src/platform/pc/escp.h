// The virtual printer: decodes a printer byte stream as an ESC/P
// dot-matrix printer would and writes every page as a PNG picture.
#pragma once
#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>
#include "platform/pages/pagesink.h"

// The bytes of the printer language the program speaks, and the virtual
// printer understands.
namespace escp {
constexpr uint8_t esc = 0x1B;
constexpr uint8_t backspace = 0x08;
constexpr uint8_t tab = 0x09;
constexpr uint8_t line_feed = 0x0A;
constexpr uint8_t form_feed = 0x0C;
constexpr uint8_t carriage_return = 0x0D;
constexpr uint8_t reset_printer = '@';        // ESC @
constexpr uint8_t spacing_n_216 = '3';        // ESC 3 n: line spacing n/216 inch
constexpr uint8_t spacing_sixth = '2';        // ESC 2: line spacing 1/6 inch
constexpr uint8_t image_single = 'K';         // ESC K nL nH data: 60 dots per inch
constexpr uint8_t image_double = 'L';         // ESC L nL nH data: 120 dots per inch
constexpr uint8_t eight_dot_rows = 24;        // n of ESC 3 for one band of eight pins
// The printer treats 0x1A as the end of a DOS file, so it is never sent.
constexpr uint8_t end_of_file = 0x1A;
constexpr uint8_t end_of_file_stand_in = 0x1E;
}  // namespace escp

// The paper moves in 1/216 inch; the printer's own sheets are 11 inches
// long, and the spacing at power-on is 1/6 inch.
constexpr int escp_units_per_inch = 216;
constexpr int escp_sheet_units = 11 * escp_units_per_inch;
constexpr int escp_sixth_inch = escp_units_per_inch / 6;

// The bytes of one row of a sheet: the carriage's width at one bit a pixel.
constexpr size_t escp_sheet_stride = size_t(escp_carriage_width + 7) / 8;

// One sheet of the continuous form while it is in the printer. Its rows are
// made at the first dot, as wide as the carriage and as many as the longest
// form has, and cleared for the next sheet when it leaves the printer.
struct EscpSheet {
    std::vector<uint8_t> ink = {};   // escp_sheet_height rows of escp_sheet_stride bytes
    bool marked = false;             // something was printed on it
    int right_edge = 0;              // one past the rightmost inked pixel
    int rows_inked = 0;              // one past the lowest row with ink
    bool fed_into = false;           // the paper came to it by line feeds, not a form feed
};

// The virtual printer as the stream reaches it, a piece at a time: each
// page is handed over as soon as it leaves the printer (a form feed, or the
// paper fed past the sheet's end), the last ones when the stream ends. The
// two sheets in the printer keep their rows from page to page.
struct EscpPrinter {
    const uint8_t* glyphs = nullptr;       // 128 glyphs of 8 rows (bit 7 leftmost) for plain text
    std::function<bool(const EscpPage&)> page_done = {};   // false: stop decoding
    std::vector<uint8_t> pending = {};     // bytes of a command still arriving
    int form_units = escp_sheet_units;     // the length of a sheet of the form loaded
    int rows_per_inch = escp_square_rows_per_inch;   // the pages' rows down (page.h)
    int form_rows = escp_sheet_height;     // the form's length in those rows
    EscpSheet sheet = {};                  // the sheet under the head
    EscpSheet following = {};              // the next sheet, where a band reaches into it
    EscpPage page = {};                    // the page handed over, lent the sheet's rows
    int head_x = 0;                        // pixels from the left edge
    int head_y = 0;                        // 1/216 inch from the top of the current sheet
    int spacing = escp_sixth_inch;         // line spacing in 1/216 inch
    int pages = 0;                         // handed over so far
    bool stopped = false;                  // the receiver said stop, or too many pages
    bool runaway = false;
    bool finished = false;
};

// Starts a printer afresh with the paper given; page_done receives each
// finished page in order, made at rows_per_inch down:
// escp_pin_rows_per_inch, or escp_square_rows_per_inch for any other value.
void escp_start(EscpPrinter& printer, const uint8_t* glyphs, const EscpPaper& paper,
                std::function<bool(const EscpPage&)> page_done,
                int rows_per_inch = escp_square_rows_per_inch);
// Loads other paper: the form is as long as it from the next sheet on.
void escp_load_paper(EscpPrinter& printer, const EscpPaper& paper);
// Decodes what arrived; a command cut off at the end waits for the rest.
void escp_feed(EscpPrinter& printer, const uint8_t* data, size_t n);
// The stream has ended: a command cut off prints what came of it, and the
// sheets still in the printer come out if anything was printed on them.
// Result: the number of pages handed over, or -1 when decoding stopped at
// escp_most_pages.
int escp_finish(EscpPrinter& printer);

// A whole stream at once (escp_start, escp_feed, escp_finish): each finished
// page handed over in order; stops early when page_done returns false.
// Result as escp_finish.
int escp_decode(const std::vector<uint8_t>& stream, const uint8_t* glyphs,
                 const std::function<bool(const EscpPage&)>& page_done);
// The same on a form as long as the paper, the pages made at rows_per_inch down.
int escp_decode(const std::vector<uint8_t>& stream, const uint8_t* glyphs, const EscpPaper& paper,
                 const std::function<bool(const EscpPage&)>& page_done,
                 int rows_per_inch = escp_square_rows_per_inch);

// A whole stream through the virtual printer into a sink of pages: false
// (with the reason in failure) when a page could not be kept or the stream
// ran past escp_most_pages. pages: how many the sink took. The pages are
// made at the rows per inch the sink asks for.
[[nodiscard]] bool escp_print_stream(const std::vector<uint8_t>& stream, const uint8_t* glyphs,
                                     const EscpPaper& paper, PageSink& sink, int& pages, std::string& failure);

// What the printer says of a stream that ran away.
std::string escp_runaway_failure();
