// The console: an ANSI interpreter over the virtual PC's text screen. It
// knows the sequences the program writes (clear, cursor position, the four
// attributes, save and restore cursor), the cursor moves and line erase of
// the PC's ANSI driver, and the control characters BS, CR, LF, TAB and FF.
// Every other sequence is swallowed whole; nothing is passed on. Beside it,
// the glyph writers put characters in cells without reading them at all.
#include "platform/pc/console.h"
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>
#include "platform/host/format.h"
#include "platform/pc/vpc.h"

namespace {

constexpr uint8_t esc = 27;
constexpr size_t max_param_bytes = 32;   // a sequence with more is swallowed unrun
constexpr int tab_width = 8;
constexpr int cell_pixels = font_glyph_rows;   // mode 6 characters are 8 x 8

enum : uint8_t { ansi_plain = 0, ansi_escape = 1, ansi_csi = 2 };

bool in_cga_graphics() { return vpc.mode == VideoMode::cga_graphics; }

// --- colour graphics: the BIOS draws characters into graphics memory ----

void cga_draw_char(int row, int col, uint8_t ch, uint8_t attr) {
    for (int r = 0; r < cell_pixels; ++r) {
        // The full-size chart font is the character table for all 256 codes;
        // a font of the lower half only leaves the upper half blank.
        uint8_t bits = vpc.bios_font[ch * font_glyph_rows + r];
        if (attr & attr_reverse) bits = uint8_t(~bits);
        cga_row(vpc.cga, row * cell_pixels + r)[col] = bits;
    }
}

void cga_clear_rows(int first_text_row, int count) {
    for (int y = first_text_row * cell_pixels; y < (first_text_row + count) * cell_pixels; ++y)
        std::memset(cga_row(vpc.cga, y), 0, cga_row_bytes);
}

void cga_scroll_up() {
    for (int y = 0; y < cga_height - cell_pixels; ++y)
        std::memcpy(cga_row(vpc.cga, y), cga_row(vpc.cga, y + cell_pixels), cga_row_bytes);
    cga_clear_rows(text_rows - 1, 1);
}

// --- the text screen ----------------------------------------------------

void scroll_up() {
    if (in_cga_graphics()) {
        cga_scroll_up();
        return;
    }
    std::memmove(&vpc.cells[0][0], &vpc.cells[1][0], sizeof(TextCell) * text_cols * (text_rows - 1));
    for (TextCell& c : vpc.cells[text_rows - 1]) c = TextCell{' ', vpc.cur_attr};
}

void line_feed() {
    if (vpc.cursor_row < text_rows - 1) {
        ++vpc.cursor_row;
        return;
    }
    scroll_up();
}

// Writes one visible character at the cursor and moves on; the PC wraps at
// once after column 80 and scrolls after the last row.
void put_cell(uint8_t ch) {
    if (in_cga_graphics())
        cga_draw_char(vpc.cursor_row, vpc.cursor_col, ch, vpc.cur_attr);
    else
        vpc.cells[vpc.cursor_row][vpc.cursor_col] = TextCell{ch, vpc.cur_attr};
    if (++vpc.cursor_col < text_cols) return;
    vpc.cursor_col = 0;
    line_feed();
}

void erase_rows(int first, int count) {
    if (in_cga_graphics()) {
        cga_clear_rows(first, count);
        return;
    }
    for (int r = first; r < first + count; ++r)
        for (TextCell& c : vpc.cells[r]) c = TextCell{' ', vpc.cur_attr};
}

int16_t clamp16(int v, int lo, int hi) { return int16_t(v < lo ? lo : v > hi ? hi : v); }

// The numeric parameters of a sequence; empty ones are 0.
std::vector<int> split_params(const std::string& params) {
    std::vector<int> out{0};
    for (char c : params) {
        if (c == ';') {
            out.push_back(0);
        } else if (c >= '0' && c <= '9') {
            int& v = out.back();
            if (v < 10000) v = v * 10 + (c - '0');
        }
    }
    return out;
}

int param_or(const std::vector<int>& p, size_t i, int fallback) {
    return i < p.size() && p[i] != 0 ? p[i] : fallback;
}

// ESC [ n J: only "2" (the whole screen) exists on the PC; the cursor goes home.
void ansi_ED(const std::vector<int>& p) {
    if (p[0] != 2) return;
    erase_rows(0, text_rows);
    vpc.cursor_row = 0;
    vpc.cursor_col = 0;
}

// ESC [ row ; col H
void ansi_CUP(const std::vector<int>& p) {
    vpc.cursor_row = clamp16(param_or(p, 0, 1) - 1, 0, text_rows - 1);
    vpc.cursor_col = clamp16(param_or(p, 1, 1) - 1, 0, text_cols - 1);
}

// ESC [ n ; ... m: 0 all off, 5 blink, 7 reverse; colours and the rest do nothing here.
void ansi_SGR(const std::vector<int>& p) {
    for (int v : p) {
        if (v == 0) vpc.cur_attr = attr_normal;
        else if (v == 5) vpc.cur_attr |= attr_blink;
        else if (v == 7) vpc.cur_attr |= attr_reverse;
    }
}

// ESC [ K: erase from the cursor to the end of its line.
void ansi_EL() {
    if (in_cga_graphics()) {
        for (int col = vpc.cursor_col; col < text_cols; ++col) cga_draw_char(vpc.cursor_row, col, ' ', attr_normal);
        return;
    }
    for (int col = vpc.cursor_col; col < text_cols; ++col)
        vpc.cells[vpc.cursor_row][col] = TextCell{' ', vpc.cur_attr};
}

void run_sequence(uint8_t final, const std::string& params) {
    // Private sequences (ESC [ = 7 h, ESC [ ? 25 l ...) change nothing the program uses.
    if (!params.empty() && (params[0] == '?' || params[0] == '=' || params[0] == '>')) return;
    std::vector<int> p = split_params(params);
    switch (final) {
    case 'J': ansi_ED(p); break;
    case 'H':
    case 'f': ansi_CUP(p); break;
    case 'm': ansi_SGR(p); break;
    case 's': vpc.saved_row = vpc.cursor_row; vpc.saved_col = vpc.cursor_col; break;
    case 'u': vpc.cursor_row = vpc.saved_row; vpc.cursor_col = vpc.saved_col; break;
    case 'A': vpc.cursor_row = clamp16(vpc.cursor_row - param_or(p, 0, 1), 0, text_rows - 1); break;
    case 'B': vpc.cursor_row = clamp16(vpc.cursor_row + param_or(p, 0, 1), 0, text_rows - 1); break;
    case 'C': vpc.cursor_col = clamp16(vpc.cursor_col + param_or(p, 0, 1), 0, text_cols - 1); break;
    case 'D': vpc.cursor_col = clamp16(vpc.cursor_col - param_or(p, 0, 1), 0, text_cols - 1); break;
    case 'K': ansi_EL(); break;
    default: break;  // unknown: swallowed
    }
}

void put_control_or_glyph(uint8_t b) {
    switch (b) {
    case 0:
    case 7:  // NUL and BEL show nothing
        return;
    case 8:
        if (vpc.cursor_col > 0) --vpc.cursor_col;
        return;
    case 9:
        do put_cell(' '); while (vpc.cursor_col % tab_width != 0);
        return;
    case 10:  // the C library's text mode made every LF a CR LF
        vpc.cursor_col = 0;
        line_feed();
        return;
    case 12:  // form feed: a fresh page
        ansi_ED({2});
        return;
    case 13:
        vpc.cursor_col = 0;
        return;
    default:
        put_cell(b);  // the PC shows the other control bytes as glyphs
    }
}

bool is_final_byte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool is_param_byte(uint8_t b) { return b >= 0x20 && b <= 0x3F; }

void interpret(uint8_t b) {
    AnsiParser& a = vpc.ansi;
    switch (a.state) {
    case ansi_plain:
        if (b == esc) a.state = ansi_escape;
        else put_control_or_glyph(b);
        return;
    case ansi_escape:
        if (b == '[') {
            a.state = ansi_csi;
            a.params.clear();
            a.overlong = false;
            return;
        }
        // A lone ESC is dropped; the byte after it is ordinary text.
        a.state = ansi_plain;
        interpret(b);
        return;
    default:
        if (is_final_byte(b)) {
            a.state = ansi_plain;
            if (!a.overlong) run_sequence(b, a.params);
            return;
        }
        if (is_param_byte(b)) {
            if (a.params.size() < max_param_bytes) a.params += char(b);
            else a.overlong = true;
            return;
        }
        // A byte that cannot be part of a sequence ends it unrun and counts as text.
        a.state = ansi_plain;
        interpret(b);
    }
}

}  // namespace

void con_write(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) interpret(uint8_t(bytes[i]));
    mark_dirty();
}

void con_putc(int ch) {
    char c = char(ch);
    con_write(&c, 1);
}

void con_puts(const char* text) { con_write(text, std::strlen(text)); }

void con_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = format_text(format, args);
    va_end(args);
    if (!out.empty()) con_write(out.data(), out.size());
}

void con_put_glyph(uint8_t ch) {
    put_cell(ch);
    mark_dirty();
}

void con_put_glyphs(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) put_cell(uint8_t(bytes[i]));
    mark_dirty();
}

void con_put_stored(uint8_t ch) {
    if (ch == '\n' || ch == '\t')
        put_control_or_glyph(ch);
    else
        put_cell(ch);
    mark_dirty();
}

void clear_screen() { con_puts("\x1b[2J"); }
// Written out by hand rather than through the formatter: the progress figure
// moves the cursor at every step of a print.
void cursor_pos(int16_t col, int16_t row) {
    constexpr int number_room = 6;   // "-32768"
    char out[2 * number_room + 4] = {'\x1b', '['};
    char* end = std::to_chars(out + 2, out + 2 + number_room, row).ptr;
    *end++ = ';';
    end = std::to_chars(end, end + number_room, col).ptr;
    *end++ = 'H';
    con_write(out, size_t(end - out));
}
void blink_video() { con_puts("\x1b[5m"); }
void reverse_video() { con_puts("\x1b[7m"); }
void blink_reverse_video() { con_puts("\x1b[5;7m"); }
void normal_video() { con_puts("\x1b[0m"); }
void save_cursor() { con_puts("\x1b[s"); }
void restore_cursor() { con_puts("\x1b[u"); }
