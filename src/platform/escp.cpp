// The virtual printer. It reads the printer stream as a nine-pin ESC/P
// printer would: the paper is a continuous form of 11-inch sheets, the head
// prints eight pins 1/72 inch apart (bit 7 of an image byte on the top pin),
// line feeds move the paper by the current spacing in 1/216 inch and bring
// the head back to the left edge, a form feed moves on to the next sheet.
// Every sheet that leaves the printer becomes a page picture of 120 pixels
// per inch both ways, so each dot is drawn as large as it was printed.
#include "platform/escp.h"
#include <algorithm>
#include <cstdio>
#include <memory>
#include "platform/fixedname.h"
#include "platform/png.h"
#include "platform/program.h"
#include "platform/vpc.h"

namespace {

constexpr int units_per_inch = escp_units_per_inch;  // paper positions in 1/216 inch
constexpr int sheet_units = escp_sheet_units;        // one sheet of the printer's own form
constexpr int pin_count = 8;
constexpr int pin_pitch = 3;                        // 1/72 inch
constexpr int sixth_inch = escp_sixth_inch;
constexpr int double_density_pixels = escp_page_dpi / 120;
constexpr int single_density_pixels = escp_page_dpi / 60;
constexpr int text_cell_pixels = escp_page_dpi / 10;    // pica: ten characters an inch
constexpr int tab_cells = 8;
constexpr int glyph_size = 8;
constexpr int printable_from = 32;
constexpr uint8_t delete_code = 127;

using Sheet = EscpSheet;
using Decoder = EscpPrinter;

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
        if (!d.page_done || !d.page_done(d.blank)) d.stopped = true;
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
    if (!d.page_done || !d.page_done(page)) d.stopped = true;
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

// ESC K / ESC L nL nH, then n columns, from the bytes at `at`; a stream
// that ends early prints what came. Returns the bytes taken.
size_t bit_image(Decoder& d, const uint8_t* at, size_t left, int width) {
    if (left < 2) return left;
    size_t n = size_t(at[0]) | size_t(at[1]) << 8;
    size_t end = std::min(left, 2 + n);
    for (size_t i = 2; i < end; ++i) print_column(d, at[i], width);
    return end;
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

// The bytes the command after an ESC needs, the command byte included,
// once all have come (0 while they have not).
size_t command_length(const uint8_t* at, size_t left) {
    if (left < 1) return 0;
    switch (at[0]) {
    case escp::spacing_n_216: return left >= 2 ? 2 : 0;
    case escp::image_double:
    case escp::image_single: {
        if (left < 3) return 0;
        size_t n = size_t(at[1]) | size_t(at[2]) << 8;
        return left >= 3 + n ? 3 + n : 0;
    }
    default: return 1;
    }
}

// The command after an ESC, from the bytes at `at` (as many as came);
// returns the bytes taken.
size_t escape_sequence(Decoder& d, const uint8_t* at, size_t left) {
    if (left < 1) return 0;
    switch (at[0]) {
    case escp::spacing_n_216:
        if (left >= 2) d.spacing = at[1];
        return std::min<size_t>(left, 2);
    case escp::spacing_sixth: d.spacing = sixth_inch; break;
    case escp::image_double: return 1 + bit_image(d, at + 1, left - 1, double_density_pixels);
    case escp::image_single: return 1 + bit_image(d, at + 1, left - 1, single_density_pixels);
    case escp::reset_printer:
        d.spacing = sixth_inch;
        d.head_x = 0;
        break;
    default: break;   // a command this printer does not know is passed over
    }
    return 1;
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

// Decodes the pending bytes; a command cut off at their end waits for more
// unless the stream has ended.
void decode_pending(Decoder& d, bool at_end) {
    size_t at = 0;
    const size_t size = d.pending.size();
    while (at < size && !d.stopped) {
        const uint8_t* p = d.pending.data() + at;
        size_t left = size - at;
        if (p[0] != escp::esc) {
            control_or_character(d, p[0]);
            ++at;
            continue;
        }
        if (!at_end && command_length(p + 1, left - 1) == 0) break;
        at += 1 + escape_sequence(d, p + 1, left - 1);
    }
    if (d.stopped || at >= size) d.pending.clear();
    else d.pending.erase(d.pending.begin(), d.pending.begin() + ptrdiff_t(at));
}

}  // namespace

void escp_start(EscpPrinter& printer, const uint8_t* glyphs, const EscpPaper& paper,
                std::function<bool(const EscpPage&)> page_done) {
    printer = EscpPrinter{};
    printer.glyphs = glyphs;
    printer.page_done = std::move(page_done);
    escp_load_paper(printer, paper);
}

// The form is as long as the paper, in whole dot rows of the pins.
void escp_load_paper(EscpPrinter& printer, const EscpPaper& paper) {
    int units = paper.length_inches > 0 ? int(paper.length_inches * units_per_inch + 0.5) : sheet_units;
    printer.form_units = std::clamp(units, pin_pitch, sheet_units);
    printer.form_rows = pixel_row(printer.form_units);
    printer.blank = EscpPage{};   // a blank page is as long as the form
}

void escp_feed(EscpPrinter& d, const uint8_t* data, size_t n) {
    if (d.stopped || d.finished || n == 0) return;
    d.pending.insert(d.pending.end(), data, data + n);
    decode_pending(d, false);
}

int escp_finish(EscpPrinter& d) {
    if (!d.finished) {
        d.finished = true;
        decode_pending(d, true);
        // Sheets left in the printer come out if anything was printed on them.
        if (d.sheet->marked) hand_over(d, *d.sheet);
        if (d.following && d.following->marked) hand_over(d, *d.following);
    }
    return d.runaway ? -1 : d.pages;
}

std::string escp_page_file(const std::string& prefix, int number) {
    return prefix + "-" + std::to_string(number) + ".png";
}

int escp_decode(const std::vector<uint8_t>& stream, const uint8_t* glyphs,
                 const std::function<bool(const EscpPage&)>& page_done) {
    return escp_decode(stream, glyphs, EscpPaper{}, page_done);
}

int escp_decode(const std::vector<uint8_t>& stream, const uint8_t* glyphs, const EscpPaper& paper,
                 const std::function<bool(const EscpPage&)>& page_done) {
    EscpPrinter printer;
    escp_start(printer, glyphs, paper, page_done);
    escp_feed(printer, stream.data(), stream.size());
    return escp_finish(printer);
}

bool escp_write_page_file(const std::string& prefix, const EscpPage& page) {
    FilePtr out = open_output_stream(escp_page_file(prefix, page.number), true);
    if (!out) return false;
    bool written = write_png_bitmap_to(out.get(), page.width, page.height, page.pixels);
    return close_file(out) && written;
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
        if (!escp_write_page_file(prefix, page)) {
            failure = "cannot write the page picture " + escp_page_file(prefix, page.number);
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

bool escp_write_pdf(const std::vector<uint8_t>& stream, const std::string& path, const EscpPaper& paper) {
    int pages = 0;
    std::string failure;
    if (escp_write_pdf_file(stream, path, vpc.bios_font, paper, pages, failure)) return true;
    report_to_user("tessary: virtual printer: " + failure);
    return false;
}
