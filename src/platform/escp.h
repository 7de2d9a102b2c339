// The virtual printer: decodes a printer byte stream as an ESC/P
// dot-matrix printer would and writes every page as a PNG picture.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// The pages come out at this many pixels per inch, both ways.
constexpr int escp_page_dpi = 120;
// A letter sheet; a page that carries ink beyond its width comes out as wide
// as the printer's carriage.
constexpr int escp_sheet_width = 1020;       // 8.5 inches
constexpr int escp_carriage_width = 1632;    // 13.6 inches
constexpr int escp_sheet_height = 1320;      // 11 inches
// More pages than this are taken for a runaway stream: decoding stops.
constexpr int escp_most_pages = 9999;

struct EscpPage {
    int number = 0;                   // 1, 2, ...
    int width = 0;                    // pixels at escp_page_dpi
    int height = 0;
    std::vector<uint8_t> pixels = {}; // width x height, nonzero ink
};

// The paper the printer is loaded with, as the options give it; a form as
// long as the paper (at most escp_sheet_height). 0 is the printer's own:
// 8.5 x 11-inch sheets.
struct EscpPaper {
    double width_inches = 0;
    double length_inches = 0;
};

// Decodes the stream and hands over each finished page in order; stops early
// when page_done returns false. glyphs: 128 glyphs of 8 rows (bit 7 leftmost)
// for plain text. Result: the number of pages handed over, or -1 when
// decoding stopped at escp_most_pages.
int escp_decode(const std::vector<uint8_t>& stream, const uint8_t* glyphs,
                 const std::function<bool(const EscpPage&)>& page_done);
// The same on a form as long as the paper.
int escp_decode(const std::vector<uint8_t>& stream, const uint8_t* glyphs, const EscpPaper& paper,
                 const std::function<bool(const EscpPage&)>& page_done);

// Writes PREFIX-1.png, PREFIX-2.png, ...; false when a page could not be
// written or the stream ran away, which is reported to the user. Text is
// drawn with the full-size chart font the program has loaded. The page
// names are the program's own: they follow no other user's link.
bool escp_write_pages(const std::vector<uint8_t>& stream, const std::string& prefix);
bool escp_write_pages(const std::vector<uint8_t>& stream, const std::string& prefix, const EscpPaper& paper);
// PATH.pdf, reported the same way.
bool escp_write_pdf(const std::vector<uint8_t>& stream, const std::string& path, const EscpPaper& paper);
// The same with the text glyphs given, and a failure returned instead of
// reported: false (with the reason in failure) when a page could not be
// written or the stream ran past escp_most_pages.
bool escp_write_page_files(const std::vector<uint8_t>& stream, const std::string& prefix,
                            const uint8_t* glyphs, int& pages, std::string& failure);
bool escp_write_page_files(const std::vector<uint8_t>& stream, const std::string& prefix,
                            const uint8_t* glyphs, const EscpPaper& paper, int& pages, std::string& failure);

// One PDF file of all pages, written whole: each page the paper's size (as
// wide as the carriage where ink reaches beyond the paper), the printed dots
// on it as a one-bit image at escp_page_dpi. Failures as above; a runaway
// stream writes no file.
bool escp_write_pdf_file(const std::vector<uint8_t>& stream, const std::string& path, const uint8_t* glyphs,
                         const EscpPaper& paper, int& pages, std::string& failure);
