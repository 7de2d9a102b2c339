// fontgen: turns a font picture file into the 2048-byte glyph table the
// program loads (256 glyphs of 8 rows, top row first, bit 7 leftmost).
//
// The picture file holds blocks like
//     glyph 65 A
//     .##.....
//     #..#....
//     ... (8 rows of 8 cells: '#' ink, '.' paper)
// The number after "glyph" is the character code (0..255); anything after it
// on the line is a comment. Lines starting with ';' are comments. Glyphs not
// given are blank.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fontgen PICTURES.txt OUT.dvc\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "fontgen: cannot read " << argv[1] << "\n";
        return 1;
    }
    constexpr int glyphs = 256;
    unsigned char table[glyphs * 8] = {};
    bool seen[glyphs] = {};
    std::string line;
    int lineno = 0;
    auto fail = [&](const std::string& why) {
        std::cerr << argv[1] << ":" << lineno << ": " << why << "\n";
        return 1;
    };
    while (std::getline(in, line)) {
        ++lineno;
        if (line.empty() || line[0] == ';') continue;
        std::istringstream words(line);
        std::string word;
        int code = -1;
        words >> word >> code;
        if (word != "glyph" || code < 0 || code >= glyphs) return fail("expected 'glyph CODE'");
        if (seen[code]) return fail("glyph " + std::to_string(code) + " given twice");
        seen[code] = true;
        for (int row = 0; row < 8; ++row) {
            if (!std::getline(in, line)) return fail("glyph cut short");
            ++lineno;
            if (line.size() < 8) return fail("a glyph row needs 8 cells");
            // A ninth cell is a slip of the pen, not something to drop quietly.
            if (line.find_first_not_of(" \t\r", 8) != std::string::npos)
                return fail("a glyph row has only 8 cells");
            unsigned char bits = 0;
            for (int col = 0; col < 8; ++col) {
                char c = line[col];
                if (c != '#' && c != '.') return fail("cells are '#' or '.'");
                if (c == '#') bits |= static_cast<unsigned char>(0x80 >> col);
            }
            table[code * 8 + row] = bits;
        }
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(table), sizeof table);
    if (!out) {
        std::cerr << "fontgen: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
