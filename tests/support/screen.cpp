/*
 * Builds Screen records from a log's text, from the live vpc and from a picture's pixels, and cuts
 * strings out of them for tests to compare. Text rows are UTF-8, so a column is found by splitting
 * the row into code points, while attribute rows hold one byte a cell and are indexed directly.
 * The readers that take a row or column answer an empty string when the start lies outside the
 * screen. Pictures are read by matching each 8 x 8 block of pixels against the font's glyphs.
 */
#include "support/screen.h"
#include <sstream>
#include "platform/backend/snapshot.h"
#include "platform/host/cp437.h"
#include "platform/pc/graphics_memory.h"
#include "platform/pc/vpc.h"
#include "support/support.h"

namespace {

// The cells of a UTF-8 row: one code point each.
std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    for (size_t i = 0; i < row.size();) {
        // A byte of the form 10xxxxxx continues the code point before it, so E2 96 88 makes one
        // cell of three bytes. Starting at 1 guarantees progress even on a stray continuation
        // byte.
        size_t length = 1;
        while (i + length < row.size() && (uint8_t(row[i + length]) & 0xC0) == 0x80) ++length;
        cells.push_back(row.substr(i, length));
        i += length;
    }
    return cells;
}

// When s holds nothing but c, the search gives npos, and npos + 1 wraps to 0: the result is empty.
std::string without_trailing(const std::string& s, char c) { return s.substr(0, s.find_last_not_of(c) + 1); }

}  // namespace

std::vector<Screen> parse_screen_log(const std::string& log_text, const std::string& log_dir) {
    std::vector<Screen> screens;
    std::istringstream in(log_text);
    std::string line;
    const std::string head = "--- screen ";
    while (std::getline(in, line)) {
        if (line.rfind(head, 0) != 0) continue;
        std::istringstream words(line.substr(head.size()));
        Screen s;
        std::string kind;
        words >> s.number >> kind;
        if (kind == "graphics") {
            std::string name;
            std::getline(words >> std::ws, name);
            s.kind = Screen::Kind::graphics;
            s.png = log_dir.empty() ? name : log_dir + "/" + name;
        } else {
            // These loops read from the same stream as the outer one, so screen rows are taken as
            // data and not searched for a header. The count is tested before getline, so no line
            // beyond the last row is swallowed; a log cut short leaves fewer rows.
            for (int r = 0; r < text_rows && std::getline(in, line); ++r) s.rows.push_back(line);
            for (int r = 0; r < text_rows && std::getline(in, line); ++r) s.attrs.push_back(line);
        }
        screens.push_back(std::move(s));
    }
    return screens;
}

std::vector<Screen> read_screen_log(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    return parse_screen_log(read_file(path), dir);
}

Screen snapshot() {
    Screen s;
    for (int r = 0; r < text_rows; ++r) {
        s.rows.push_back(text_row_utf8(vpc, r));
        s.attrs.push_back(attr_row_letters(vpc, r));
    }
    return s;
}

std::string screen_text(const Screen& s) {
    std::string out;
    for (const std::string& r : s.rows) out += r + "\n";
    return out;
}

bool screen_contains(const Screen& s, const std::string& text) {
    for (const std::string& r : s.rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

std::string screen_row(const Screen& s, int r) {
    if (r < 1 || size_t(r) > s.rows.size()) return std::string();
    return without_trailing(s.rows[size_t(r - 1)], ' ');
}

std::string screen_cells(const Screen& s, int c, int r, size_t n) {
    if (r < 1 || size_t(r) > s.rows.size() || c < 1) return std::string();
    std::vector<std::string> cells = cells_of(s.rows[size_t(r - 1)]);
    std::string out;
    for (size_t i = size_t(c - 1); i < cells.size() && i < size_t(c - 1) + n; ++i) out += cells[i];
    return out;
}

std::string screen_attrs(const Screen& s, int c, int r, size_t n) {
    if (r < 1 || size_t(r) > s.attrs.size() || c < 1) return std::string();
    const std::string& row = s.attrs[size_t(r - 1)];
    // substr throws when its start lies past the end, hence the test; a large n is simply cut.
    return size_t(c - 1) < row.size() ? row.substr(size_t(c - 1), n) : std::string();
}

size_t cell_count(const std::string& utf8) { return cells_of(utf8).size(); }

std::string golden_text(const Screen& s) {
    std::string out;
    for (const std::string& r : s.rows) out += without_trailing(r, ' ') + "\n";
    out += "--- attributes\n";
    for (const std::string& a : s.attrs) out += without_trailing(a, '.') + "\n";
    return out;
}

Screen picture_text(const Bitmap& picture, int top, int rows) {
    static const std::string glyphs = read_file(test_data_dir() + "/qxfont8.dvc");
    auto cell_is = [&](int x, int y, int code, bool inverted) {
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                // A glyph is eight bytes, top row first, with the highest bit leftmost: code 65
                // occupies bytes 520 to 527.
                bool glyph_ink = (uint8_t(glyphs[size_t(code * 8 + r)]) >> (7 - c)) & 1;
                if ((glyph_ink != inverted) != picture.pixel(x + c, y + r)) return false;
            }
        return true;
    };
    Screen s;
    if (glyphs.size() < lower_half_font_bytes) return s;
    const int codes = glyphs.size() >= font_table_bytes ? 256 : 128;
    for (int y = top; y < top + 8 * rows && y + 8 <= picture.height; y += 8) {
        std::string row, attrs;
        for (int x = 0; x + 8 <= picture.width; x += 8) {
            // All codes are tried as drawn before any is tried inverted, so a block that fits both
            // ways reads as normal. With 128 codes, k = 0 tries 32, k = 95 tries 127 and k = 96
            // wraps to 0.
            int found = -1;
            bool inverted = false;
            // Printable characters first, so that a blank reads as ' '.
            for (int pass = 0; pass < 2 && found < 0; ++pass)
                for (int k = 0; k < codes && found < 0; ++k)
                    if (cell_is(x, y, (k + 32) % codes, pass != 0)) {
                        found = (k + 32) % codes;
                        inverted = pass != 0;
                    }
            if (found < 0)
                append_utf8(row, char32_t(0xFFFD));
            else
                append_cp437(row, uint8_t(found));
            // Added for unmatched cells too, so letters and cells stay aligned.
            attrs += inverted ? 'r' : '.';
        }
        s.rows.push_back(row);
        s.attrs.push_back(attrs);
    }
    return s;
}

Screen status_lines_of(const Bitmap& picture, int window_height) { return picture_text(picture, window_height, 2); }

Bitmap cga_picture(const uint8_t* memory) {
    Bitmap b;
    b.width = cga_width;
    b.height = cga_height;
    for (int y = 0; y < cga_height; ++y)
        for (int x = 0; x < cga_width; ++x)
            b.pixels.push_back((cga_row(memory, y)[x / 8] >> (7 - x % 8)) & 1);
    return b;
}
