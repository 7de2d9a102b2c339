// Printing: the chart is cut into strips of the paper's width and pages of
// its length; each page is rendered into the bit buffer at full size and
// sent as bit-image bands of eight dot rows. Sideways, the chart's rows run
// along the print line, so the page turns by 90 degrees on the paper.
#include "output/print.h"
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "output/status.h"
#include "platform/dos/names.h"
#include "platform/pc/backend.h"
#include "platform/pc/clock.h"
#include "platform/host/bits.h"
#include "platform/pc/escp.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/printer.h"
#include "platform/pc/video.h"
#include "state/appstate.h"
#include "state/messages.h"
#include "state/options.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "tokens/ratios.h"
#include "tokens/reduce.h"

PrintState print_job;

void reset(PrintState& p) { p = PrintState{}; }

namespace {

constexpr uint8_t start_bytes[] = {escp::esc, escp::spacing_n_216, escp::eight_dot_rows};
constexpr uint8_t end_bytes[] = {escp::esc, escp::spacing_sixth};
constexpr const char* abort_note = "\n\n\nUser aborted printchart\n";
constexpr const char* unprintable_paper = "Paper size too small to print.";

constexpr int16_t band_rows = 8;
constexpr int16_t page_edge = 8;          // the buffer reaches this far beyond each side of a page
constexpr int16_t page_status_x = 32;
constexpr int16_t resumed_status_x = 48;
constexpr int16_t name_baseline = 7;      // the font's ascent: the name sits in the top margin
constexpr int16_t name_pitch = 8;
constexpr double full_size_advance = 10.0;
// The last state of the print screen, where the pages went, stays up this
// long at least, so that it can be read; a key ends it sooner.
constexpr int64_t last_state_ms = 500;
constexpr size_t printer_name_room = 16;  // cells left on the status line for the device or file

// The paper the printer can take, as the options menu clamps it: 13.6 inches
// less 8 dots across, 11 inches along. A defaults file may hold more than
// the bit buffer has room for, or nothing at all.
struct PageFrame {
    int32_t across = 0;   // along the print head's travel
    int32_t along = 0;    // along the paper feed
};

PageFrame printable_frame() {
    const PaperSize largest = largest_paper();
    return {std::min<int32_t>(options.paper_width, largest.width),
            std::min<int32_t>(options.paper_length, largest.length)};
}

void send(const void* bytes, size_t n) { printer_write(bytes, n); }

bool printer_gave_up() { return !printer_writable(); }

// The eight buffer rows of a band; a row the buffer lacks reads as paper,
// from a row of paper as long as the buffer's.
struct BandRows {
    const uint8_t* row[band_rows] = {};
};

BandRows band_rows_from(int32_t top, int32_t rowbytes) {
    if (print_job.paper.size() != size_t(rowbytes)) print_job.paper.assign(size_t(rowbytes), 0);
    BandRows band;
    for (int32_t k = 0; k < band_rows; ++k) {
        int32_t r = top + k;
        const uint8_t* row = r >= 0 && r < bb.bb_rows && r < bb_row_slots ? bb.rows[r] : nullptr;
        band.row[k] = row ? row : print_job.paper.data();
    }
    return band;
}

// One byte column of a band as an 8 x 8 bit matrix: the band's top row in
// the word's top byte. Turned (transposed_bits), byte l from the top holds
// pixel column l, its top bit the band's top row: the byte the print head
// takes for that column.
uint64_t band_block(const BandRows& band, int32_t column) {
    uint64_t block = 0;
    for (int32_t k = 0; k < band_rows; ++k) block = block << 8 | band.row[k][column];
    return block;
}

// A block whose bytes are the eight rows of one byte column, the top row in
// the lowest byte, turned into the eight column bytes in the order they lie
// in memory on a little-endian machine: the matrix turned about its other
// diagonal, in the same three rounds.
constexpr uint64_t flipped(uint64_t x) {
    uint64_t t = x ^ (x << 36);
    x ^= 0xF0F0F0F00F0F0F0Full & (t ^ (x >> 36));
    t = 0xCCCC0000CCCC0000ull & (x ^ (x << 18));
    x ^= t ^ (t >> 18);
    t = 0xAA00AA00AA00AA00ull & (x ^ (x << 9));
    x ^= t ^ (t >> 9);
    return x;
}
static_assert(flipped(0x0000000000000080ull) == __builtin_bswap64(transposed_bits(0x8000000000000000ull)));
static_assert(flipped(0x0123456789ABCDEFull) == __builtin_bswap64(transposed_bits(__builtin_bswap64(0x0123456789ABCDEFull))));
static_assert(flipped(0xF00D0000DEADBEEFull) == __builtin_bswap64(transposed_bits(__builtin_bswap64(0xF00D0000DEADBEEFull))));

#if defined(__SSE2__)
// flipped() on both halves at once.
__m128i flipped_halves(__m128i x) {
    const __m128i k4 = _mm_set1_epi64x(int64_t(0xF0F0F0F00F0F0F0Full));
    const __m128i k2 = _mm_set1_epi64x(int64_t(0xCCCC0000CCCC0000ull));
    const __m128i k1 = _mm_set1_epi64x(int64_t(0xAA00AA00AA00AA00ull));
    __m128i t = _mm_xor_si128(x, _mm_slli_epi64(x, 36));
    x = _mm_xor_si128(x, _mm_and_si128(k4, _mm_xor_si128(t, _mm_srli_epi64(x, 36))));
    t = _mm_and_si128(k2, _mm_xor_si128(x, _mm_slli_epi64(x, 18)));
    x = _mm_xor_si128(x, _mm_xor_si128(t, _mm_srli_epi64(t, 18)));
    t = _mm_and_si128(k1, _mm_xor_si128(x, _mm_slli_epi64(x, 9)));
    x = _mm_xor_si128(x, _mm_xor_si128(t, _mm_srli_epi64(t, 9)));
    return x;
}
#endif

// The eight column bytes of a block, leftmost pixel column first: the
// word's top byte first.
void store_columns(uint64_t block, uint8_t* out) {
    if constexpr (std::endian::native == std::endian::little) block = __builtin_bswap64(block);
    std::memcpy(out, &block, sizeof block);
}

#if !defined(__SSE2__)
// Eight rows of eight byte columns, byte column c of each row in bits 8c
// of its word, turned into eight byte columns of eight rows, the top row in
// each word's top byte: the 8 x 8 matrix of bytes turned about its diagonal
// in three rounds of swapping ever larger blocks, then each word reversed.
void byte_columns(uint64_t (&w)[band_rows]) {
    auto swap_blocks = [&](int32_t a, int32_t b, int shift, uint64_t low) {
        const uint64_t x = w[a], y = w[b];
        w[a] = (x & low) | ((y << shift) & ~low);
        w[b] = ((x >> shift) & low) | (y & ~low);
    };
    for (int32_t i = 0; i < 8; i += 2) swap_blocks(i, i + 1, 8, 0x00FF00FF00FF00FFull);
    for (int32_t i : {0, 1, 4, 5}) swap_blocks(i, i + 2, 16, 0x0000FFFF0000FFFFull);
    for (int32_t i = 0; i < 4; ++i) swap_blocks(i, i + 4, 32, 0x00000000FFFFFFFFull);
    for (uint64_t& x : w) x = __builtin_bswap64(x);
}
#endif

// The printer would take 0x1A for the end of the stream.
void replace_end_of_file(uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        bytes[i] = bytes[i] == escp::end_of_file ? escp::end_of_file_stand_in : bytes[i];
}

void put_image_header(uint8_t* at, uint8_t command, int16_t n) {
    at[0] = escp::esc;
    at[1] = command;
    at[2] = uint8_t(n & 0xFF);
    at[3] = uint8_t((n >> 8) & 0xFF);
}

constexpr size_t image_header_bytes = 4;

// The line buffer of the printer, kept from band to band and page to page:
// the header, n image bytes and the line feed.
uint8_t* line_of(int16_t n) {
    size_t bytes = image_header_bytes + size_t(n > 0 ? n : 0) + 1;
    if (print_job.line.size() < bytes) print_job.line.resize(bytes);
    return print_job.line.data();
}

// A key pressed while the band went out pauses the print; 1 when the user stops.
bool user_stops() {
    if (!key_waiting()) return false;
    flush_keys();
    return pause_print() != 0;
}

void send_line(const uint8_t* line, int16_t n) {
    size_t image = size_t(n > 0 ? n : 0);
    send(line, image_header_bytes + image + 1);
}

void send_normal_bands(int16_t n, int16_t m) {
    int32_t skip = bb.bbuffrect.left >= page_edge ? page_edge : 0;
    uint8_t* line = line_of(n);
    put_image_header(line, escp::image_double, n);
    uint8_t* image = line + image_header_bytes;
    size_t image_bytes = size_t(n > 0 ? n : 0);
    image[image_bytes] = escp::line_feed;
    for (bb.bb_y = 0; bb.bb_y < m; bb.bb_y = int16_t(bb.bb_y + band_rows)) {
        band_columns(bb.bb_y, skip / 8, n, image);
        replace_end_of_file(image, image_bytes);
        send_line(line, n);
        if (printer_gave_up() || user_stops()) break;
    }
}

// Each print line carries eight chart columns, leftmost on the top pin, and
// the chart's bottom row first: the lines of eight neighbouring byte
// columns are read together, a word of each buffer row for all eight, and
// then sent one by one. Nothing between two lines changes the buffer.
constexpr int32_t lines_per_group = 8;

void fill_sideways_group(uint8_t* first_image, size_t pitch, int32_t first_column, int32_t lines, int16_t n) {
    const int32_t held = std::min<int32_t>(std::min<int32_t>(bb.bb_rows, bb_row_slots), n);
    const bool whole_word = lines == lines_per_group && first_column >= 0 && first_column + 8 <= bb.bb_rowbytes;
    for (int32_t row = n - 1, at = 0; row >= 0; --row, ++at) {
        const uint8_t* r = row < held ? bb.rows[row] : nullptr;
        uint8_t bytes[lines_per_group] = {};
        if (r && whole_word) {
            std::memcpy(bytes, r + first_column, sizeof bytes);
        } else if (r) {
            for (int32_t l = 0; l < lines; ++l) {
                const int32_t column = first_column + l;
                if (column >= 0 && column < bb.bb_rowbytes) bytes[l] = r[column];
            }
        }
        for (int32_t l = 0; l < lines; ++l) first_image[size_t(l) * pitch + size_t(at)] = bytes[l];
    }
}

void send_sideways_bands(int16_t n, int16_t m) {
    const int32_t skip = bb.bbuffrect.left >= page_edge ? 1 : 0;
    const size_t image_bytes = size_t(n > 0 ? n : 0);
    const size_t pitch = image_header_bytes + image_bytes + 1;
    if (print_job.line.size() < pitch * lines_per_group) print_job.line.resize(pitch * lines_per_group);
    for (int32_t l = 0; l < lines_per_group; ++l) {
        uint8_t* line = print_job.line.data() + size_t(l) * pitch;
        put_image_header(line, escp::image_single, n);
        line[image_header_bytes + image_bytes] = escp::line_feed;
    }
    const int32_t bands = (int32_t(m) + 7) / 8;
    for (int32_t k = 0; k < bands; k += lines_per_group) {
        const int32_t lines = std::min(lines_per_group, bands - k);
        fill_sideways_group(print_job.line.data() + image_header_bytes, pitch, k + skip, lines, n);
        for (int32_t l = 0; l < lines; ++l) {
            uint8_t* line = print_job.line.data() + size_t(l) * pitch;
            replace_end_of_file(line + image_header_bytes, image_bytes);
            send_line(line, n);
            if (printer_gave_up() || user_stops()) return;
        }
    }
}

// On the status line above the page counter, in its columns: how many pages
// went to which device or file.
void show_where_pages_went(int pages) {
    char done[96];
    std::snprintf(done, sizeof done, "Printing done.               \x0f  %4d %s sent  \x0f  To:    ", pages,
                  pages == 1 ? "page " : "pages");
    show_status(page_status_x, 1, done + text_for_status(path_cut_to(printer.path, printer_name_room)));
}

// A wait for input until the time has passed: a key ends it sooner and
// stays for the menu; input that has ended (a key script used up) ends only
// the wait, as nobody is left to read the screen.
void hold_last_state() {
    if (!backend) return;
    const int64_t until = clock_ms() + last_state_ms;
    backend->present(true);
    while (!key_waiting() && clock_ms() < until)
        if (!backend->wait_input(int(until - clock_ms()))) return;
}

void show_page_status(int page, int32_t total) {
    char counter[96];
    std::snprintf(counter, sizeof counter, "Type any key to pause print. \x0f  Page %4d of %4d  \x0f  File:  ", page,
                  int(total));
    show_status(page_status_x, 2, counter + name_for_status());
}

// The buffer reaches a few dots beyond both sides of the page, so that the
// ink of elements that start outside it is drawn where it enters it.
void place_page(int32_t origin_x, int32_t origin_y, int32_t across, int32_t along) {
    bb.vid_x = int16_t(origin_x);
    bb.vid_y = int16_t(origin_y);
    int16_t left = bb.vid_x - page_edge > 0 ? int16_t(bb.vid_x - page_edge) : int16_t(0);
    int32_t wide = options.print_sideways ? along : across;
    int32_t tall = options.print_sideways ? across : along;
    set_rect(bb.bbuffrect, left, bb.vid_y, int16_t(left + wide + 2 * page_edge - 1), int16_t(bb.vid_y + tall - 1));
}

void draw_file_name() {
    bb.bb_y = name_baseline;
    bb.bb_x = 0;
    // Spelt as the screens spell it: a UTF-8 name by its letters, a byte the
    // code page cannot show as "?".
    for (unsigned char ch : name_on_screen(app.input_name)) {
        bb_drawchar(ch);
        bb.bb_x = int16_t(bb.bb_x + name_pitch);
    }
}

void print_page(int32_t strip, int32_t page_of_strip, int32_t across, int32_t along, const PageFrame& frame) {
    if (options.print_sideways)
        place_page(page_of_strip * frame.along, strip * frame.across, across, along);
    else
        place_page(strip * frame.across, page_of_strip * frame.along, across, along);
    font.char_advance = full_size_advance;
    fillbbuff();
    if (strip == 0 && page_of_strip == 0 && options.print_file_name) draw_file_name();
    print_band(int16_t(across), int16_t(along));
}

}  // namespace

void printchart() {
    print_job.printing = 1;
    red.cur_red_index = 0;
    red.reduction_ratio[0] = 1.0;
    PageFrame frame = printable_frame();
    if (frame.across <= 0 || frame.along <= 0) {
        // No page could ever be cut from such paper.
        alert_box(unprintable_paper);
        return;
    }

    // The virtual printer is loaded with the paper the pages are cut for.
    int sideways = options.print_sideways ? 1 : 0;
    printer_load_paper(double(frame.across) / dots_per_inch[0][sideways],
                       double(frame.along) / dots_per_inch[1][sideways]);

    const ChartExtent chart = chart_extent();
    int32_t w = options.print_sideways ? chart.height : chart.width;
    int32_t h = options.print_sideways ? chart.width : chart.height;
    int32_t na = w / frame.across, ra = w % frame.across;
    int32_t nd = h / frame.along, rd = h % frame.along;
    int32_t total = (ra > 0 ? na + 1 : na) * (rd > 0 ? nd + 1 : nd);

    send(start_bytes, sizeof start_bytes);
    graphics_mode();
    int page = 1;
    for (int32_t i = 0; i <= na && print_job.printing && !printer_gave_up(); ++i) {
        int32_t across = i == na ? ra : frame.across;
        if (across <= 0) continue;
        for (int32_t j = 0; j <= nd && print_job.printing && !printer_gave_up(); ++j) {
            int32_t along = j == nd ? rd : frame.along;
            if (along <= 0) continue;
            show_page_status(page++, total);
            print_page(i, j, across, along, frame);
        }
        if (print_job.printing && !printer_gave_up()) send(&escp::form_feed, 1);
    }
    // A printer that stopped taking bytes is told no more; the caller says so.
    if (printer_gave_up()) return;
    send(end_bytes, sizeof end_bytes);
    if (!print_job.printing) printer_puts(abort_note);
    printer_flush();
    // A stopped print has left the graphics screen for the question.
    if (!print_job.printing || printer_gave_up()) return;
    show_where_pages_went(page - 1);
    if (!app.batch_mode) hold_last_state();
}

void print_band(int16_t n, int16_t m) {
    if (n % 256 == escp::end_of_file) n = int16_t(n + 1);
    if (options.print_sideways)
        send_sideways_bands(n, m);
    else
        send_normal_bands(n, m);
}

namespace {

// Eight byte columns of a band from byte column from on, all within the
// buffer, into their 64 print-head bytes.
void turn_octet(const BandRows& band, int32_t from, uint8_t* at) {
#if defined(__SSE2__)
    __m128i row[band_rows];
    __m128i any = _mm_setzero_si128();
    for (int32_t k = 0; k < band_rows; ++k) {
        row[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(band.row[k] + from));
        any = _mm_or_si128(any, row[k]);
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF) {
        std::memset(at, 0, 64);
        return;
    }
    // Interleaved by ever larger units until each half holds one byte
    // column's eight rows, the top row in its lowest byte.
    const __m128i r01 = _mm_unpacklo_epi8(row[0], row[1]), r23 = _mm_unpacklo_epi8(row[2], row[3]);
    const __m128i r45 = _mm_unpacklo_epi8(row[4], row[5]), r67 = _mm_unpacklo_epi8(row[6], row[7]);
    const __m128i upper_first = _mm_unpacklo_epi16(r01, r23), upper_last = _mm_unpackhi_epi16(r01, r23);
    const __m128i lower_first = _mm_unpacklo_epi16(r45, r67), lower_last = _mm_unpackhi_epi16(r45, r67);
    const __m128i pairs[4] = {_mm_unpacklo_epi32(upper_first, lower_first), _mm_unpackhi_epi32(upper_first, lower_first),
                              _mm_unpacklo_epi32(upper_last, lower_last), _mm_unpackhi_epi32(upper_last, lower_last)};
    for (int32_t p = 0; p < 4; ++p)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16 * p), flipped_halves(pairs[p]));
#else
    uint64_t word[band_rows];
    uint64_t any = 0;
    for (int32_t k = 0; k < band_rows; ++k) {
        std::memcpy(&word[k], band.row[k] + from, sizeof word[k]);
        if constexpr (std::endian::native == std::endian::big) word[k] = __builtin_bswap64(word[k]);
        any |= word[k];
    }
    if (any == 0) {
        std::memset(at, 0, 64);
        return;
    }
    // The octet's bytes turned about its diagonal: block c then holds
    // byte column c of the eight rows, the top row in its top byte.
    byte_columns(word);
    for (int32_t c = 0; c < 8; ++c) {
        if (word[c] == 0) std::memset(at + 8 * c, 0, 8);
        else store_columns(transposed_bits(word[c]), at + 8 * c);
    }
#endif
}

}  // namespace

void band_columns(int32_t top, int32_t first_byte, int32_t n, uint8_t* out) {
    if (n <= 0) return;
    const int32_t rowbytes = bb.bb_rowbytes > 0 ? bb.bb_rowbytes : 0;
    const BandRows band = band_rows_from(top, rowbytes);
    const int32_t whole_blocks = n / 8;
    int32_t j = 0;
    // Eight byte columns at a time where the buffer holds them all: most of
    // a chart is paper, and so are most columns beside a line's.
    for (; j + 8 <= whole_blocks && first_byte + j >= 0 && first_byte + j + 8 <= rowbytes; j += 8)
        turn_octet(band, first_byte + j, out + 8 * j);
    for (; j < whole_blocks; ++j) {
        const int32_t column = first_byte + j;
        const uint64_t block = column >= 0 && column < rowbytes ? band_block(band, column) : 0;
        if (block == 0) std::memset(out + 8 * j, 0, 8);
        else store_columns(transposed_bits(block), out + 8 * j);
    }
    if (int32_t rest = n % 8) {
        const int32_t column = first_byte + j;
        uint8_t last[8] = {};
        if (column >= 0 && column < rowbytes) store_columns(transposed_bits(band_block(band, column)), last);
        std::memcpy(out + 8 * j, last, size_t(rest));
    }
}

void bb2lnbf() {
    const int32_t columns = bb.bb_rowbytes > 0 ? bb.bb_rowbytes : 0;
    print_job.lnbf.assign(size_t(columns) * 8, 0);
    band_columns(bb.bb_y, 0, columns * 8, print_job.lnbf.data());
}

int16_t pause_print() {
    text_mode();
    if (caution_box("Print paused ...  Continue Printout?", 0.0, "", 0.0, "")) {
        graphics_mode();
        bb2screen(0, 0);
        show_status_with_name(resumed_status_x, 2,
                              "\x0f  Type any key to pause print. \x0f                 \x0f  File:  %s");
        return 0;
    }
    print_job.printing = 0;
    return 1;
}
