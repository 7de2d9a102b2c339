// The virtual printer. It reads the printer stream as a nine-pin ESC/P
// printer would: the paper is a continuous form of 11-inch sheets, the head
// prints eight pins 1/72 inch apart (bit 7 of an image byte on the top pin),
// line feeds move the paper by the current spacing in 1/216 inch and bring
// the head back to the left edge, a form feed moves on to the next sheet.
// Every sheet that leaves the printer becomes a page picture of 120 pixels
// per inch across and, as its sink asks, 120 rows per inch down, so that
// each dot is drawn as large as it was printed, or 72, a row for each dot
// row of the pins.
#include "platform/pc/escp.h"
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "platform/host/bits.h"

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

// The pixel row a paper position begins. At 120 rows an inch the
// 1/72-inch dot rows tile the rows, taking one or two each. At 72 each dot
// row is one row, and a position between two rows takes the nearer: every
// stream the program sends moves the paper by whole dot rows (its bands by
// 24/216 inch, its text lines by 36/216), so its dots all fall on a row.
int pixel_row(const Decoder& d, int units) {
    if (d.rows_per_inch == escp_pin_rows_per_inch) return (units + pin_pitch / 2) / pin_pitch;
    return units * escp_square_rows_per_inch / units_per_inch;
}

// The rows of the longest form at 120 rows an inch; a sheet of 72 uses the
// first of them.
constexpr int sheet_rows = escp_sheet_height;
static_assert(escp_carriage_width % 8 == 0, "a row's last byte ends at the carriage's edge");

uint8_t* sheet_row(Sheet& s, int y) { return s.ink.data() + size_t(y) * escp_sheet_stride; }

void make_rows(Sheet& s) {
    if (s.ink.empty()) s.ink.assign(escp_sheet_stride * size_t(sheet_rows), 0);
}

// The sheet a dot row at `units` from the top of the current one lands on,
// with units then counted from that sheet's top; null beyond the next one.
Sheet* sheet_at(Decoder& d, int& units) {
    Sheet* target = &d.sheet;
    if (units >= d.form_units) {
        target = &d.following;
        units -= d.form_units;
    }
    return units >= 0 && units < d.form_units ? target : nullptr;
}

// Something was printed on the sheet up to pixel x1 (not included): the
// rows are there to take the dots.
void mark(Sheet& s, int x1) {
    make_rows(s);
    s.marked = true;
    s.right_edge = std::max(s.right_edge, x1);
}

// Pixels x0 up to x1 of rows y0 up to y1, x0 < x1 <= the carriage's width.
void ink_span(Sheet& s, int x0, int x1, int y0, int y1) {
    const int first = x0 >> 3, last = (x1 - 1) >> 3;
    const uint8_t head = uint8_t(0xFF >> (x0 & 7)), tail = uint8_t(0xFF << (7 - ((x1 - 1) & 7)));
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = sheet_row(s, y);
        if (first == last) {
            row[first] |= uint8_t(head & tail);
            continue;
        }
        row[first] |= head;
        std::fill(row + first + 1, row + last, uint8_t(0xFF));
        row[last] |= tail;
    }
    s.rows_inked = std::max(s.rows_inked, y1);
}

// One dot of the head, `width` pixels wide, for the characters' glyphs.
void ink_dot(Decoder& d, int x, int width, int units) {
    Sheet* target = sheet_at(d, units);
    if (!target) return;
    int x0 = std::max(x, 0), x1 = std::min(x + width, escp_carriage_width);
    if (x1 <= x0) return;
    mark(*target, x1);
    int y0 = pixel_row(d, units), y1 = std::min(pixel_row(d, units + pin_pitch), d.form_rows);
    if (y0 < y1) ink_span(*target, x0, x1, y0, y1);
}

// A sheet leaves the printer: the page lends its rows while the receiver
// looks at it, and they are cleared for the next sheet.
struct PageLoan {
    Sheet& sheet;
    EscpPage& page;
    PageLoan(Sheet& s, EscpPage& p) : sheet(s), page(p) { page.bits.swap(sheet.ink); }
    ~PageLoan() { page.bits.swap(sheet.ink); }
    PageLoan(const PageLoan&) = delete;
    PageLoan& operator=(const PageLoan&) = delete;
};

void hand_over(Decoder& d, Sheet& s) {
    if (d.stopped) return;
    if (d.pages >= escp_most_pages) {
        d.stopped = d.runaway = true;
        return;
    }
    ++d.pages;
    // A sheet nothing was printed on (form feeds can eject many) comes out
    // as wide as the paper, with rows made once.
    make_rows(s);
    d.page.number = d.pages;
    d.page.width = s.right_edge > escp_sheet_width ? escp_carriage_width : escp_sheet_width;
    d.page.height = d.form_rows;
    d.page.rows_per_inch = d.rows_per_inch;
    d.page.stride = escp_sheet_stride;
    PageLoan loan(s, d.page);
    if (!d.page_done || !d.page_done(d.page)) d.stopped = true;
}

void clear(Sheet& s) {
    if (s.rows_inked > 0) std::fill_n(s.ink.begin(), escp_sheet_stride * size_t(s.rows_inked), uint8_t(0));
    s.marked = false;
    s.right_edge = 0;
    s.rows_inked = 0;
    s.fed_into = false;
}

// The current sheet leaves the printer; the next one comes up, and the
// one that left, cleared, waits behind it.
void eject(Decoder& d, bool by_line_feed) {
    hand_over(d, d.sheet);
    clear(d.sheet);
    std::swap(d.sheet, d.following);
    d.sheet.fed_into = by_line_feed;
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
    if (d.head_y == 0 && !d.sheet.marked && d.sheet.fed_into) return;
    d.head_y = 0;
    eject(d, false);
}

// Where one pin of the head prints while the paper stands still: the
// sheet (null when the dot falls beyond the next one) and its pixel rows,
// which may be none at the foot of a form.
struct PinRows {
    Sheet* sheet = nullptr;
    int first = 0;
    int end = 0;
};

PinRows pin_rows(Decoder& d, int pin) {
    int units = d.head_y + pin * pin_pitch;
    PinRows r;
    r.sheet = sheet_at(d, units);
    if (r.sheet) {
        r.first = pixel_row(d, units);
        r.end = std::min(pixel_row(d, units + pin_pitch), d.form_rows);
    }
    return r;
}

// Each bit of a byte twice, for columns two pixels wide.
constexpr std::array<uint16_t, 256> doubled_bits = [] {
    std::array<uint16_t, 256> t = {};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i)
            if (b & (1u << i)) t[b] = uint16_t(t[b] | (3u << (2 * i)));
    return t;
}();

// Eight column bytes, the first column in the word's low byte, as the dots
// of each pin: byte p of the result holds pin p's (the top pin is 0, bit 7
// of a column), the first column in its bit 7. Turning the columns' order
// round before and the pins' after makes the diagonal the one wanted.
static_assert(std::endian::native == std::endian::little, "the first column read is the word's low byte");
constexpr uint64_t pins_of_columns(uint64_t columns) {
    return __builtin_bswap64(transposed_bits(__builtin_bswap64(columns)));
}
static_assert(pins_of_columns(0x80) == 0x80, "the top pin of the first column");
static_assert(pins_of_columns(0x0100) == 0x4000000000000000ull, "the bottom pin of the second column");
static_assert(pins_of_columns(0x8000000000000000ull) == 0x01, "the top pin of the last column");

// The most groups of eight columns one image command can draw: a column
// is at least a pixel wide.
constexpr size_t most_groups = size_t(escp_carriage_width) / 8;
// A pin's line of one image command: as wide as the carriage, with room
// for the shift to the head's byte and a column cut by the carriage's edge.
constexpr size_t line_bytes = escp_sheet_stride + 8;

// One pin's dots of an image command as a line of pixels from the head's
// byte on (pixel x in bit 7 - x % 8, as in the rows): `groups` words of
// eight columns turned by pins_of_columns, `shift` the head's pixel in its
// byte. Returns the bytes of the line that can carry ink.
size_t pin_line(const uint64_t* groups, size_t count, int pin, int width, int shift, uint8_t* line) {
    const int at_pin = 8 * pin;
    if (width == 1 && shift == 0) {
        // The plain case, a line printed from the left edge: a byte a group.
        for (size_t g = 0; g < count; ++g) line[g] = uint8_t(groups[g] >> at_pin);
        return count;
    }
    const size_t bytes = (size_t(shift) + count * 8 * size_t(width) + 7) / 8;
    std::memset(line, 0, bytes + 2);
    for (size_t g = 0; g < count; ++g) {
        const uint8_t bits = uint8_t(groups[g] >> at_pin);
        if (!bits) continue;
        // The group's first pixel is bit `bit` of the line, counted from bit
        // 7 of its first byte; its pixels (up to sixteen) fall into the three
        // bytes from bit / 8 on.
        const size_t bit = size_t(shift) + g * 8 * size_t(width);
        const uint32_t pixels = width == 1 ? uint32_t(bits) << 24 : uint32_t(doubled_bits[bits]) << 16;
        const uint32_t placed = pixels >> (bit & 7);
        uint8_t* to = line + bit / 8;
        to[0] |= uint8_t(placed >> 24);
        to[1] |= uint8_t(placed >> 16);
        to[2] |= uint8_t(placed >> 8);
    }
    return bytes;
}

// The last of the columns with a dot of the pins in `pins` (bit 7 the top
// pin), or -1; looked for eight columns at a time from the end.
int last_column_with(const uint8_t* columns, size_t count, uint8_t pins) {
    if (pins == 0) return -1;
    const uint64_t mask = pins * 0x0101010101010101ull;
    for (size_t g = (count + 7) / 8; g-- > 0;) {
        uint64_t word = 0;
        std::memcpy(&word, columns + 8 * g, std::min<size_t>(8, count - 8 * g));
        word &= mask;
        if (word) return int(8 * g) + (63 - std::countl_zero(word)) / 8;
    }
    return -1;
}

// Columns of eight pins, `width` pixels each, from the head on; the head
// moves on by each, up to the carriage's edge. Eight columns at a time are
// turned into the pins' dots; each pin's dots of the whole command then
// make a line, which goes onto each of the pin's pixel rows at once.
void print_columns(Decoder& d, const uint8_t* columns, size_t count, int width) {
    const int x = d.head_x;
    const size_t room = x < escp_carriage_width ? size_t((escp_carriage_width - x + width - 1) / width) : 0;
    const size_t drawn = std::min(count, room);
    d.head_x = int(std::min<size_t>(size_t(x) + count * size_t(width), escp_carriage_width));
    if (drawn == 0) return;
    uint64_t groups[most_groups];
    const size_t group_count = (drawn + 7) / 8;
    uint64_t any = 0;
    for (size_t g = 0; g < group_count; ++g) {
        uint64_t word = 0;
        std::memcpy(&word, columns + 8 * g, std::min<size_t>(8, drawn - 8 * g));
        groups[g] = word ? pins_of_columns(word) : 0;
        any |= groups[g];
    }
    if (any == 0) return;
    // Each pin on the sheet its paper position falls on; a sheet with a dot
    // of its pins is printed on up to the last such column.
    uint8_t on_sheet = 0, on_following = 0;
    PinRows pins[pin_count];
    for (int p = 0; p < pin_count; ++p) {
        pins[p] = pin_rows(d, p);
        if (pins[p].sheet) (pins[p].sheet == &d.sheet ? on_sheet : on_following) |= uint8_t(0x80 >> p);
    }
    const size_t first_byte = size_t(x >> 3);
    const size_t room_bytes = escp_sheet_stride - first_byte;
    uint8_t line[line_bytes];
    for (int p = 0; p < pin_count; ++p) {
        const PinRows& r = pins[p];
        if (!r.sheet || r.first >= r.end || uint8_t(any >> (8 * p)) == 0) continue;
        const size_t span = std::min(pin_line(groups, group_count, p, width, x & 7, line), room_bytes);
        make_rows(*r.sheet);
        for (int y = r.first; y < r.end; ++y) {
            uint8_t* row = sheet_row(*r.sheet, y) + first_byte;
            for (size_t i = 0; i < span; ++i) row[i] |= line[i];
        }
        r.sheet->rows_inked = std::max(r.sheet->rows_inked, r.end);
    }
    auto edge = [&](int last) { return std::min(x + (last + 1) * width, escp_carriage_width); };
    int last = last_column_with(columns, drawn, on_sheet);
    if (last >= 0) mark(d.sheet, edge(last));
    last = last_column_with(columns, drawn, on_following);
    if (last >= 0) mark(d.following, edge(last));
}

// ESC K / ESC L nL nH, then n columns, from the bytes at `at`; a stream
// that ends early prints what came. Returns the bytes taken.
size_t bit_image(Decoder& d, const uint8_t* at, size_t left, int width) {
    if (left < 2) return left;
    size_t n = size_t(at[0]) | size_t(at[1]) << 8;
    size_t end = std::min(left, 2 + n);
    print_columns(d, at + 2, end - 2, width);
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

// Decodes the bytes given; a command cut off at their end waits for more
// unless the stream has ended. Returns the bytes taken.
size_t decode_bytes(Decoder& d, const uint8_t* bytes, size_t size, bool at_end) {
    size_t at = 0;
    while (at < size && !d.stopped) {
        const uint8_t* p = bytes + at;
        size_t left = size - at;
        if (p[0] != escp::esc) {
            control_or_character(d, p[0]);
            ++at;
            continue;
        }
        if (!at_end && command_length(p + 1, left - 1) == 0) break;
        at += 1 + escape_sequence(d, p + 1, left - 1);
    }
    return at;
}

void decode_pending(Decoder& d, bool at_end) {
    size_t at = decode_bytes(d, d.pending.data(), d.pending.size(), at_end);
    if (d.stopped || at >= d.pending.size()) d.pending.clear();
    else d.pending.erase(d.pending.begin(), d.pending.begin() + ptrdiff_t(at));
}

}  // namespace

void escp_start(EscpPrinter& printer, const uint8_t* glyphs, const EscpPaper& paper,
                std::function<bool(const EscpPage&)> page_done, int rows_per_inch) {
    printer = EscpPrinter{};
    printer.glyphs = glyphs;
    printer.rows_per_inch =
        rows_per_inch == escp_pin_rows_per_inch ? escp_pin_rows_per_inch : escp_square_rows_per_inch;
    printer.page_done = std::move(page_done);
    escp_load_paper(printer, paper);
}

// The form is as long as the paper, in whole dot rows of the pins.
void escp_load_paper(EscpPrinter& printer, const EscpPaper& paper) {
    int units = paper.length_inches > 0 ? int(paper.length_inches * units_per_inch + 0.5) : sheet_units;
    printer.form_units = std::clamp(units, pin_pitch, sheet_units);
    printer.form_rows = pixel_row(printer, printer.form_units);
}

void escp_feed(EscpPrinter& d, const uint8_t* data, size_t n) {
    if (d.stopped || d.finished || n == 0) return;
    if (d.pending.empty()) {
        // Most pieces end with a whole command: only what is cut off waits.
        size_t at = decode_bytes(d, data, n, false);
        if (!d.stopped && at < n) d.pending.assign(data + at, data + n);
        return;
    }
    d.pending.insert(d.pending.end(), data, data + n);
    decode_pending(d, false);
}

int escp_finish(EscpPrinter& d) {
    if (!d.finished) {
        d.finished = true;
        decode_pending(d, true);
        // Sheets left in the printer come out if anything was printed on them.
        if (d.sheet.marked) hand_over(d, d.sheet);
        if (d.following.marked) hand_over(d, d.following);
    }
    return d.runaway ? -1 : d.pages;
}

int escp_decode(const std::vector<uint8_t>& stream, const uint8_t* glyphs,
                 const std::function<bool(const EscpPage&)>& page_done) {
    return escp_decode(stream, glyphs, EscpPaper{}, page_done);
}

int escp_decode(const std::vector<uint8_t>& stream, const uint8_t* glyphs, const EscpPaper& paper,
                 const std::function<bool(const EscpPage&)>& page_done, int rows_per_inch) {
    EscpPrinter printer;
    escp_start(printer, glyphs, paper, page_done, rows_per_inch);
    escp_feed(printer, stream.data(), stream.size());
    return escp_finish(printer);
}

std::string escp_runaway_failure() {
    return "more than " + std::to_string(escp_most_pages) + " pages; the pages past page " + std::to_string(escp_most_pages) + " were not printed";
}

bool escp_print_stream(const std::vector<uint8_t>& stream, const uint8_t* glyphs, const EscpPaper& paper,
                       PageSink& sink, int& pages, std::string& failure) {
    pages = 0;
    failure.clear();
    int decoded = escp_decode(
        stream, glyphs, paper,
        [&](const EscpPage& page) {
            if (!sink.take_page(page, paper)) return false;
            ++pages;
            return true;
        },
        sink.rows_per_inch);
    bool finished = sink.finish(decoded >= 0);
    if (decoded < 0)
        failure = escp_runaway_failure();
    else if (!sink.failure.empty())
        failure = sink.failure;
    else if (!finished)
        failure = "cannot finish the pages";
    return failure.empty();
}
