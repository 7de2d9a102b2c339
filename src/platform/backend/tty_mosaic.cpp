// The graphics screen as a mosaic of braille cells, with the text on it
// shown as letters, for terminals that cannot show images.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include "platform/backend/tty_picture.h"
#include "platform/host/cp437.h"

namespace {

constexpr char32_t braille_blank = 0x2800;
// Braille dot bits by row (0..3) and column (0..1) inside a cell.
constexpr uint8_t braille_dot[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

constexpr int glyph_size = 8;
constexpr int first_glyph = 1, first_printable = '!', last_lower_glyph = 126;   // not the house, 127
constexpr int first_upper_glyph = 128, last_upper_glyph = 254;                   // 255 is a blank
constexpr char weak_marks[] = "-_|.,'`:;~^\"=+";
constexpr int max_blanks = 2;   // more blanks than this part two texts
constexpr int neighbour_reach = 3 * glyph_size;   // how far a letter may be from a weak mark

bool lit(const Picture& p, int x, int y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)] != 0; }

// The 8 pixels from every x on in row y, each as a byte with the leftmost
// pixel in the top bit and the pixels past the right edge dark.
void row_bytes(const Picture& p, int y, uint8_t* bytes) {
    unsigned acc = 0;
    for (int x = p.width - 1; x >= 0; --x) {
        acc = (acc >> 1) | (lit(p, x, y) ? 0x80u : 0u);
        bytes[x] = uint8_t(acc);
    }
}

uint64_t glyph_key(const uint8_t* rows) {
    uint64_t key = 0;
    for (int r = 0; r < glyph_size; ++r) key |= uint64_t(rows[r]) << (8 * r);
    return key;
}

struct GlyphEntry {
    char32_t ch = U' ';
    bool weak = false;   // counts only next to a letter
};

// The font's glyphs by their eight rows, and a sieve over a hash of those
// rows: a window of the screen whose bit is clear is no glyph, so that most
// windows (bits of chart) never reach the table.
struct GlyphTable {
    static constexpr int sieve_bits = 16;
    std::unordered_map<uint64_t, GlyphEntry> glyphs = {};
    std::vector<uint64_t> sieve = std::vector<uint64_t>(size_t(1) << (sieve_bits - 6), 0);

    static size_t slot(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - sieve_bits)); }
    void add(uint64_t key, GlyphEntry entry) {
        if (!glyphs.emplace(key, entry).second) return;
        sieve[slot(key) >> 6] |= uint64_t(1) << (slot(key) & 63);
    }
    const GlyphEntry* find(uint64_t key) const {
        if (!(sieve[slot(key) >> 6] >> (slot(key) & 63) & 1)) return nullptr;
        auto it = glyphs.find(key);
        return it == glyphs.end() ? nullptr : &it->second;
    }
};

// The letters of the upper half: accented Latin letters, the sharp s, and Greek.
bool is_upper_letter(char32_t ch) {
    constexpr char32_t times = 0xD7, divide = 0xF7, micro = 0xB5;
    bool latin = ch >= 0xC0 && ch <= 0x24F && ch != times && ch != divide;
    bool greek = ch >= 0x391 && ch <= 0x3C9;
    return latin || greek || ch == micro;
}

// Marks that a piece of a line could form as well as a letter can, the
// PC's symbols of the control range, and the symbols, shades and box
// pieces of the upper half.
bool is_weak(char32_t ch) {
    if (ch >= 0x80) return !is_upper_letter(ch);
    return ch < char32_t(first_printable) || std::strchr(weak_marks, int(ch)) != nullptr;
}

void add_glyphs(GlyphTable& table, const uint8_t* font, int first, int last) {
    for (int ch = first; ch <= last; ++ch) {
        uint64_t key = glyph_key(font + ch * glyph_size);
        char32_t unicode = cp437_to_unicode[ch];
        if (key != 0) table.add(key, GlyphEntry{unicode, is_weak(unicode)});
    }
}

// The lower half goes in first, so that an upper glyph drawn like a lower
// one is read as the lower.
void add_font(GlyphTable& table, const uint8_t* font) {
    if (!font) return;
    add_glyphs(table, font, first_glyph, last_lower_glyph);
    add_glyphs(table, font, first_upper_glyph, last_upper_glyph);
}

struct FoundEntry {
    FoundGlyph glyph = {};
    bool weak = false;
};

// The glyphs found on one pixel row, left to right: a weak mark stays when
// some letter of the row stands within neighbour_reach of it. Every
// horizontal line of a chart reads as a row of box pieces, so the letters
// are looked up by position rather than compared with every mark.
void keep_row(const std::vector<FoundEntry>& row, std::vector<int>& letters, std::vector<FoundGlyph>& kept) {
    letters.clear();
    for (const FoundEntry& f : row)
        if (!f.weak) letters.push_back(f.glyph.x);
    for (const FoundEntry& f : row) {
        if (f.weak) {
            auto near = std::lower_bound(letters.begin(), letters.end(), f.glyph.x - neighbour_reach);
            if (near == letters.end() || *near > f.glyph.x + neighbour_reach) continue;
        }
        kept.push_back(f.glyph);
    }
}

}  // namespace

std::vector<std::u32string> mosaic_rows(const Picture& p, int cols, int rows) {
    if (cols <= 0 || rows <= 0) return {};
    std::vector<std::u32string> out(size_t(rows), std::u32string(size_t(cols), U' '));
    if (p.pixels.empty()) return out;
    for (int r = 0; r < rows; ++r) {
        int y0 = r * p.height / rows, y1 = std::max(y0 + 1, (r + 1) * p.height / rows);
        for (int c = 0; c < cols; ++c) {
            int x0 = c * p.width / cols, x1 = std::max(x0 + 1, (c + 1) * p.width / cols);
            uint8_t dots = 0;
            for (int y = y0; y < y1 && y < p.height; ++y)
                for (int x = x0; x < x1 && x < p.width; ++x)
                    if (lit(p, x, y)) dots |= braille_dot[(y - y0) * 4 / (y1 - y0)][(x - x0) * 2 / (x1 - x0)];
            if (dots) out[size_t(r)][size_t(c)] = braille_blank + dots;
        }
    }
    return out;
}

std::vector<FoundGlyph> find_text(const Picture& p, const uint8_t* font) {
    std::vector<FoundGlyph> kept;
    if (!font || p.width < glyph_size || p.height < glyph_size ||
        p.pixels.size() < size_t(p.width) * size_t(p.height))
        return kept;
    GlyphTable table;
    add_font(table, font);
    if (table.glyphs.empty()) return kept;
    // Each pixel row read once as the byte starting at every x.
    std::vector<uint8_t> bytes(size_t(p.width) * size_t(p.height));
    for (int y = 0; y < p.height; ++y) row_bytes(p, y, bytes.data() + size_t(y) * size_t(p.width));
    std::vector<FoundEntry> row;
    std::vector<int> letters;
    for (int y = 0; y + glyph_size <= p.height; ++y) {
        row.clear();
        const uint8_t* top = bytes.data() + size_t(y) * size_t(p.width);
        for (int x = 0; x + glyph_size <= p.width; ++x) {
            uint8_t window[glyph_size];
            for (int r = 0; r < glyph_size; ++r) window[r] = top[size_t(r) * size_t(p.width) + size_t(x)];
            uint64_t key = glyph_key(window);
            if (key == 0) continue;
            if (const GlyphEntry* g = table.find(key)) row.push_back(FoundEntry{FoundGlyph{x, y, g->ch}, g->weak});
        }
        keep_row(row, letters, kept);
    }
    return kept;
}

std::vector<std::u32string> screen_mosaic(const Picture& p, const uint8_t* font, int cols, int rows, int left,
                                          int width) {
    width = std::max(width, left + cols);
    if (cols <= 0 || rows <= 0) return {};
    std::vector<std::u32string> out(size_t(rows), std::u32string(size_t(width), U' '));
    if (p.pixels.empty()) return out;
    std::vector<FoundGlyph> text = find_text(p, font);
    Picture rest = p;
    for (const FoundGlyph& g : text)
        for (int y = g.y; y < g.y + glyph_size; ++y)
            std::fill_n(rest.pixels.begin() + std::ptrdiff_t(y) * rest.width + g.x, glyph_size, uint8_t(0));
    std::vector<std::u32string> dots = mosaic_rows(rest, cols, rows);
    for (size_t r = 0; r < dots.size(); ++r) out[r].replace(size_t(left), size_t(cols), dots[r]);
    // Letters stand apart on the screen by their own pitch, not by a cell's
    // width: a line of text is set at one cell a letter, with as many blanks
    // between words as it had, so that it reads as text. Texts further apart
    // (two boxes on one row) each keep the cell under their first letter.
    std::sort(text.begin(), text.end(), [](const FoundGlyph& a, const FoundGlyph& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    std::vector<bool> taken(size_t(width) * size_t(rows), false);
    for (size_t start = 0; start < text.size();) {
        size_t end = start;
        int pitch = 0;
        for (; end < text.size() && text[end].y == text[start].y; ++end)
            if (end > start && (pitch == 0 || text[end].x - text[end - 1].x < pitch)) pitch = text[end].x - text[end - 1].x;
        std::vector<int> cells;
        for (size_t i = start; i < end; ++i) {
            const FoundGlyph& g = text[i];
            int c = left + (g.x + glyph_size / 2) * cols / p.width;
            if (!cells.empty()) {
                int steps = (g.x - text[i - 1].x + pitch / 2) / std::max(pitch, 1);
                c = steps <= max_blanks + 1 ? cells.back() + std::max(steps, 1) : std::max(cells.back() + 1, c);
            }
            cells.push_back(c);
        }
        // A line longer than the room to its right moves left into the margin.
        int overflow = cells.empty() ? 0 : cells.back() - (width - 1);
        int shift = std::clamp(overflow, 0, cells.empty() ? 0 : cells.front());
        int r = (text[start].y + glyph_size / 2) * rows / p.height;
        for (size_t i = 0; i < cells.size(); ++i) {
            int c = cells[i] - shift;
            if (c < 0 || c >= width) continue;
            size_t at = size_t(r) * size_t(width) + size_t(c);
            if (taken[at]) continue;
            taken[at] = true;
            out[size_t(r)][size_t(c)] = text[start + i].ch;
        }
        start = end;
    }
    return out;
}
