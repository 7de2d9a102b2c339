// The virtual printer. It reads the printer stream as a nine-pin ESC/P
// printer would: the paper is a continuous form of 11-inch sheets, the head
// prints eight pins 1/72 inch apart (bit 7 of an image byte on the top pin),
// line feeds move the paper by the current spacing in 1/216 inch and bring
// the head back to the left edge, a form feed moves on to the next sheet.
// Every sheet that leaves the printer becomes a page picture of 120 pixels
// per inch both ways, so each dot is drawn as large as it was printed.
#include "platform/escp.h"
#include <algorithm>
#include <memory>
#include "platform/fixedname.h"
#include "platform/png.h"
#include "platform/program.h"
#include "platform/vpc.h"

namespace {

constexpr int units_per_inch = 216;                 // paper positions in 1/216 inch
constexpr int sheet_units = 11 * units_per_inch;    // one sheet of the printer's own form
constexpr int pin_count = 8;
constexpr int pin_pitch = 3;                        // 1/72 inch
constexpr int sixth_inch = units_per_inch / 6;
constexpr int double_density_pixels = escp_page_dpi / 120;
constexpr int single_density_pixels = escp_page_dpi / 60;
constexpr int text_cell_pixels = escp_page_dpi / 10;    // pica: ten characters an inch
constexpr int tab_cells = 8;
constexpr int glyph_size = 8;
constexpr int printable_from = 32;
constexpr uint8_t delete_code = 127;

struct Sheet {
    std::vector<uint8_t> ink = {};   // carriage width x sheet height, made at the first dot
    bool marked = false;       // something was printed on it
    int right_edge = 0;        // one past the rightmost inked pixel
    bool fed_into = false;     // the paper came to it by line feeds, not a form feed
};

struct Decoder {
    const std::vector<uint8_t>& stream;
    const uint8_t* glyphs;
    const std::function<bool(const EscpPage&)>& page_done;
    int form_units = sheet_units;        // the length of a sheet of the form loaded
    int form_rows = escp_sheet_height;   // the same in pixel rows
    size_t at = 0;                       // next byte of the stream
    std::unique_ptr<Sheet> sheet = std::make_unique<Sheet>();
    std::unique_ptr<Sheet> following = {};  // the next sheet, once a band reaches into it
    int head_x = 0;                      // pixels from the left edge
    int head_y = 0;                      // units from the top of the current sheet
    int spacing = sixth_inch;
    EscpPage blank = {};                // a sheet nothing was printed on, made once
    int pages = 0;
    bool stopped = false;                // the receiver said stop, or too many pages
    bool runaway = false;
};

// Pixel rows of a dot row at a paper position: the 1/72-inch dot rows tile
// the 120-pixel rows, taking one or two each.
int pixel_row(int units) { return units * escp_page_dpi / units_per_inch; }

void ink_dot(Decoder& d, int x, int width, int units) {
    Sheet* target = d.sheet.get();
    if (units >= d.form_units) {
        if (!d.following) d.following = std::make_unique<Sheet>();
        target = d.following.get();
        units -= d.form_units;
    }
    if (units < 0 || units >= d.form_units) return;
    int x0 = std::max(x, 0), x1 = std::min(x + width, escp_carriage_width);
    if (x1 <= x0) return;
    if (target->ink.empty()) target->ink.assign(size_t(escp_carriage_width) * size_t(d.form_rows), 0);
    int y0 = pixel_row(units), y1 = std::min(pixel_row(units + pin_pitch), d.form_rows);
    for (int y = y0; y < y1; ++y)
        std::fill_n(target->ink.begin() + ptrdiff_t(y) * escp_carriage_width + x0, x1 - x0, uint8_t(1));
    target->marked = true;
    target->right_edge = std::max(target->right_edge, x1);
}

void hand_over(Decoder& d, const Sheet& s) {
    if (d.stopped) return;
    if (d.pages >= escp_most_pages) {
        d.stopped = d.runaway = true;
        return;
    }
    ++d.pages;
    if (s.ink.empty()) {
        // Form feeds can eject many empty sheets; they all look alike.
        if (d.blank.pixels.empty()) {
            d.blank.width = escp_sheet_width;
            d.blank.height = d.form_rows;
            d.blank.pixels.assign(size_t(escp_sheet_width) * size_t(d.form_rows), 0);
        }
        d.blank.number = d.pages;
        if (!d.page_done(d.blank)) d.stopped = true;
        return;
    }
    EscpPage page;
    page.number = d.pages;
    page.width = s.right_edge > escp_sheet_width ? escp_carriage_width : escp_sheet_width;
    page.height = d.form_rows;
    page.pixels.resize(size_t(page.width) * size_t(page.height));
    for (int y = 0; y < page.height; ++y)
        std::copy_n(s.ink.begin() + ptrdiff_t(y) * escp_carriage_width, page.width,
                    page.pixels.begin() + ptrdiff_t(y) * page.width);
    if (!d.page_done(page)) d.stopped = true;
}

// The current sheet leaves the printer; the next one comes up.
void eject(Decoder& d, bool by_line_feed) {
    hand_over(d, *d.sheet);
    d.sheet = d.following ? std::move(d.following) : std::make_unique<Sheet>();
    d.sheet->fed_into = by_line_feed;
}

void feed(Decoder& d, int units) {
    d.head_y += units;
    while (d.head_y >= d.form_units && !d.stopped) {
        d.head_y -= d.form_units;
        eject(d, true);
    }
}

void line_feed(Decoder& d) {
    d.head_x = 0;
    feed(d, d.spacing);
}

// A sheet the paper has just been fed onto already stands at its top of
// form: a form feed there has nothing to move, so a chart that fills its
// sheets exactly is not followed by an empty one.
void form_feed(Decoder& d) {
    d.head_x = 0;
    if (d.head_y == 0 && !d.sheet->marked && d.sheet->fed_into) return;
    d.head_y = 0;
    eject(d, false);
}

void print_column(Decoder& d, uint8_t pins, int width) {
    for (int p = 0; p < pin_count; ++p)
        if (pins & (0x80 >> p)) ink_dot(d, d.head_x, width, d.head_y + p * pin_pitch);
    d.head_x = std::min(d.head_x + width, escp_carriage_width);
}

// ESC K / ESC L nL nH, then n columns; a stream that ends early prints what came.
void bit_image(Decoder& d, int width) {
    if (d.at + 2 > d.stream.size()) {
        d.at = d.stream.size();
        return;
    }
    size_t n = size_t(d.stream[d.at]) | size_t(d.stream[d.at + 1]) << 8;
    d.at += 2;
    size_t end = std::min(d.stream.size(), d.at + n);
    for (; d.at < end; ++d.at) print_column(d, d.stream[d.at], width);
}

// A character in the pica cell: the glyph's eight columns spread over the
// cell's twelve pixels, its rows on the pins.
void print_character(Decoder& d, uint8_t ch) {
    if (d.head_x + text_cell_pixels > escp_carriage_width) line_feed(d);
    if (d.stopped) return;
    const uint8_t* glyph = d.glyphs ? d.glyphs + size_t(ch & 0x7F) * glyph_size : nullptr;
    for (int r = 0; glyph && r < glyph_size; ++r)
        for (int c = 0; c < glyph_size; ++c) {
            if (!(glyph[r] & (0x80 >> c))) continue;
            int x0 = c * text_cell_pixels / glyph_size, x1 = (c + 1) * text_cell_pixels / glyph_size;
            ink_dot(d, d.head_x + x0, x1 - x0, d.head_y + r * pin_pitch);
        }
    d.head_x += text_cell_pixels;
}

void escape_sequence(Decoder& d) {
    if (d.at >= d.stream.size()) return;
    uint8_t command = d.stream[d.at++];
    switch (command) {
    case escp::spacing_n_216:
        if (d.at < d.stream.size()) d.spacing = d.stream[d.at++];
        break;
    case escp::spacing_sixth: d.spacing = sixth_inch; break;
    case escp::image_double: bit_image(d, double_density_pixels); break;
    case escp::image_single: bit_image(d, single_density_pixels); break;
    case escp::reset_printer:
        d.spacing = sixth_inch;
        d.head_x = 0;
        break;
    default: break;   // a command this printer does not know is passed over
    }
}

void control_or_character(Decoder& d, uint8_t byte) {
    switch (byte) {
    case escp::line_feed: line_feed(d); return;
    case escp::form_feed: form_feed(d); return;
    case escp::carriage_return: d.head_x = 0; return;
    case escp::backspace: d.head_x = std::max(d.head_x - text_cell_pixels, 0); return;
    case escp::tab: {
        int stop = tab_cells * text_cell_pixels;
        d.head_x = std::min((d.head_x / stop + 1) * stop, escp_carriage_width);
        return;
    }
    default: break;
    }
    uint8_t code = byte & 0x7F;   // the upper half is the italic set: drawn upright
    if (code < printable_from || code == delete_code) return;
    print_character(d, byte);
}

// A page under a name the program made: no other user's link is followed.
bool write_page_file(const std::string& name, const EscpPage& page) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(open_output_stream(name, true), &std::fclose);
    if (!out) return false;
    bool written = write_png_bitmap_to(out.get(), page.width, page.height, page.pixels);
    return std::fclose(out.release()) == 0 && written;
}

}  // namespace

int escp_decode(const std::vector<uint8_t>& stream, const uint8_t* glyphs,
                 const std::function<bool(const EscpPage&)>& page_done) {
    return escp_decode(stream, glyphs, EscpPaper{}, page_done);
}

int escp_decode(const std::vector<uint8_t>& stream, const uint8_t* glyphs, const EscpPaper& paper,
                 const std::function<bool(const EscpPage&)>& page_done) {
    Decoder d{stream, glyphs, page_done};
    // The form is as long as the paper, in whole dot rows of the pins.
    if (paper.length_inches > 0) {
        int units = int(paper.length_inches * units_per_inch + 0.5);
        d.form_units = std::clamp(units, pin_pitch, sheet_units);
        d.form_rows = pixel_row(d.form_units);
    }
    while (d.at < stream.size() && !d.stopped) {
        uint8_t byte = stream[d.at++];
        if (byte == escp::esc) escape_sequence(d);
        else control_or_character(d, byte);
    }
    // Sheets left in the printer come out if anything was printed on them.
    if (d.sheet->marked) hand_over(d, *d.sheet);
    if (d.following && d.following->marked) hand_over(d, *d.following);
    return d.runaway ? -1 : d.pages;
}

bool escp_write_page_files(const std::vector<uint8_t>& stream, const std::string& prefix,
                            const uint8_t* glyphs, int& pages, std::string& failure) {
    return escp_write_page_files(stream, prefix, glyphs, EscpPaper{}, pages, failure);
}

bool escp_write_page_files(const std::vector<uint8_t>& stream, const std::string& prefix,
                            const uint8_t* glyphs, const EscpPaper& paper, int& pages, std::string& failure) {
    pages = 0;
    failure.clear();
    int decoded = escp_decode(stream, glyphs, paper, [&](const EscpPage& page) {
        std::string name = prefix + "-" + std::to_string(page.number) + ".png";
        if (!write_page_file(name, page)) {
            failure = "cannot write the page picture " + name;
            return false;
        }
        ++pages;
        return true;
    });
    if (decoded < 0)
        failure = "more than " + std::to_string(escp_most_pages) +
                  " pages; the rest of the printer stream was not drawn";
    return failure.empty();
}

bool escp_write_pages(const std::vector<uint8_t>& stream, const std::string& prefix) {
    return escp_write_pages(stream, prefix, EscpPaper{});
}

bool escp_write_pages(const std::vector<uint8_t>& stream, const std::string& prefix, const EscpPaper& paper) {
    int pages = 0;
    std::string failure;
    if (escp_write_page_files(stream, prefix, vpc.bios_font, paper, pages, failure)) return true;
    report_to_user("tessary: virtual printer: " + failure);
    return false;
}

bool escp_write_pdf(const std::vector<uint8_t>& stream, const std::string& path, const EscpPaper& paper) {
    int pages = 0;
    std::string failure;
    if (escp_write_pdf_file(stream, path, vpc.bios_font, paper, pages, failure)) return true;
    report_to_user("tessary: virtual printer: " + failure);
    return false;
}
