// The glyph tables the build makes from the font pictures: each font must
// fit its cell the way the renderer draws it (rows 0..7, row 7 on the text
// baseline) and stay legible at the character pitch of its ratios.
#include <gtest/gtest.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "platform/host/cp437.h"
#include "support/support.h"

namespace {

struct Font {
    std::string bytes;
    bool ink(int code, int row, int col) const {
        return (uint8_t(bytes[size_t(code * 8 + row)]) & (0x80 >> col)) != 0;
    }
    bool blank(int code) const {
        for (int r = 0; r < 8; ++r)
            if (bytes[size_t(code * 8 + r)]) return false;
        return true;
    }
    bool row_has_ink(int code, int row) const { return bytes[size_t(code * 8 + row)] != 0; }
    bool col_has_ink(int code, int col) const {
        for (int r = 0; r < 8; ++r)
            if (ink(code, r, col)) return true;
        return false;
    }
    int top(int code) const {
        for (int r = 0; r < 8; ++r)
            if (row_has_ink(code, r)) return r;
        return -1;
    }
    int bottom(int code) const {
        for (int r = 7; r >= 0; --r)
            if (row_has_ink(code, r)) return r;
        return -1;
    }
    int right(int code) const {
        for (int c = 7; c >= 0; --c)
            if (col_has_ink(code, c)) return c;
        return -1;
    }
    std::string glyph(int code) const { return bytes.substr(size_t(code * 8), 8); }
};

Font load(const char* name) {
    return Font{read_file(std::string(TESSARY_TEST_DATA_DIR) + "/" + name)};
}

const std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string smalls = "abcdefghijklmnopqrstuvwxyz";
const std::string digits = "0123456789";
const std::string descenders = "gjpqy";
const std::string x_height_letters = "acemnorsuvwxz";
const std::string ascender_letters = "bdfhklt";
// The symbols the screens draw in graphics mode: sun, the four triangles,
// the two position markers.
const std::vector<int> screen_symbols = {15, 16, 17, 18, 29, 30, 31};
// Glyphs that are reversed cells in the character set and so fill the cell.
const std::set<int> reversed = {8, 10};
// The shades, box pieces and blocks of the upper half, which join their
// neighbours and so may fill the cell.
constexpr int first_cell_piece = 176, last_cell_piece = 223;
bool fills_the_cell(int code) {
    return reversed.count(code) || (code >= first_cell_piece && code <= last_cell_piece);
}
constexpr int no_break_space = 255;

// Every printable character of both halves, the screens' symbols and the house.
std::vector<int> inked_codes() {
    std::vector<int> codes(screen_symbols);
    for (int c = 33; c < no_break_space; ++c) codes.push_back(c);
    return codes;
}

// Accented small letters of the upper half and the letters they are built on.
struct Accented {
    int code;
    char base;
};
const Accented accented_smalls[] = {
    {0x81, 'u'}, {0x82, 'e'}, {0x83, 'a'}, {0x84, 'a'}, {0x85, 'a'}, {0x86, 'a'}, {0x88, 'e'},
    {0x89, 'e'}, {0x8A, 'e'}, {0x93, 'o'}, {0x94, 'o'}, {0x95, 'o'}, {0x96, 'u'}, {0x97, 'u'},
    {0x98, 'y'}, {0xA0, 'a'}, {0xA2, 'o'}, {0xA3, 'u'}, {0x8B, 'i'}, {0x8C, 'i'}, {0x8D, 'i'},
    {0xA1, 'i'},
};

TEST(FontTables, EveryFileHoldsAll256GlyphsAndTheBlanksAreEmpty) {
    for (const char* name : {"qxfont8.dvc", "qxfont4.dvc", "qxfont2.dvc", "qxfont1.dvc"}) {
        SCOPED_TRACE(name);
        Font f = load(name);
        ASSERT_EQ(f.bytes.size(), 2048u);
        EXPECT_TRUE(f.blank(0));
        EXPECT_TRUE(f.blank(32));
        EXPECT_TRUE(f.blank(no_break_space));
        for (int code : inked_codes()) EXPECT_FALSE(f.blank(code)) << "code " << code;
    }
}

// The pictures name each glyph of the upper half by the character the text
// screens show for its code, so the fonts and the screens cannot drift apart.
TEST(FontPictures, UpperHalfGlyphsAreNamedByTheCodePagesCharacter) {
    for (const char* name : {"qxfont8.txt", "qxfont4.txt", "qxfont2.txt", "qxfont1.txt"}) {
        SCOPED_TRACE(name);
        std::ifstream in(source_dir() + "/data/fonts/" + name);
        ASSERT_TRUE(in);
        std::set<int> named;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string word, comment;
            int code = -1;
            if (!(words >> word >> code) || word != "glyph" || code < 128) continue;
            words >> comment;
            std::string expected;
            append_utf8(expected, cp437_to_unicode[code]);
            EXPECT_EQ(comment, expected) << "glyph " << code;
            named.insert(code);
        }
        EXPECT_EQ(named.size(), 128u);
    }
}

// Under its accent an accented letter keeps its letter as the font draws it:
// the full-size font below row 1, the 4-dot font below row 3 (i, whose accent
// takes its dot's place, below row 4), the 2-dot font whole.
TEST(FontTables, AccentedLettersKeepTheirBaseLetter) {
    struct Case {
        const char* font;
        int first_row;
        int first_row_of_i;
    };
    for (const Case& c : {Case{"qxfont8.dvc", 2, 2}, Case{"qxfont4.dvc", 4, 5}, Case{"qxfont2.dvc", 0, 0}}) {
        SCOPED_TRACE(c.font);
        Font f = load(c.font);
        for (const Accented& a : accented_smalls) {
            int first = a.base == 'i' ? c.first_row_of_i : c.first_row;
            EXPECT_EQ(f.glyph(a.code).substr(size_t(first)), f.glyph(a.base).substr(size_t(first))) << "code " << a.code;
        }
    }
}

TEST(FullSizeFont, LettersStandOnRowSixAndOnlyDescendersReachTheLastRow) {
    Font f = load("qxfont8.dvc");
    for (char c : capitals + digits) {
        EXPECT_EQ(f.top(c), 0) << c;
        EXPECT_EQ(f.bottom(c), 6) << c;
    }
    for (char c : x_height_letters) {
        EXPECT_EQ(f.top(c), 2) << c;
        EXPECT_EQ(f.bottom(c), 6) << c;
    }
    for (char c : ascender_letters) {
        EXPECT_LE(f.top(c), 1) << c;
        EXPECT_EQ(f.bottom(c), 6) << c;
    }
    for (char c : descenders) {
        EXPECT_EQ(f.bottom(c), 7) << c;
        EXPECT_TRUE(f.row_has_ink(c, 6)) << c << " must reach its descender without a gap";
    }
}

TEST(FullSizeFont, ColumnSevenStaysBlankSoTextEightDotsApartKeepsItsLettersApart) {
    Font f = load("qxfont8.dvc");
    for (int code = 0; code < 256; ++code) {
        if (fills_the_cell(code)) continue;
        EXPECT_FALSE(f.col_has_ink(code, 7)) << "code " << code;
    }
}

TEST(FullSizeFont, NoTwoPrintableCharactersLookAlike) {
    Font f = load("qxfont8.dvc");
    std::set<std::string> seen;
    for (int code = 33; code < no_break_space; ++code)
        EXPECT_TRUE(seen.insert(f.glyph(code)).second) << "code " << code << " repeats an earlier glyph";
}

// At ratios 1.5 to 3 characters stand 6 to 3 dots and lines 5 to 3 rows
// apart: letters 3 columns wide (the wide M, N, W, m, w, the ligatures and
// a few signs up to 5) and nothing above row 3 keep neighbours and lines apart.
TEST(FourDotFont, LettersFitTheSmallPitchAndStayDistinct) {
    Font f = load("qxfont4.dvc");
    const std::string wide = "MNWmw";
    // ae, AE, N with tilde, peseta, one half, one quarter, the two guillemets,
    // alpha, infinity
    const std::set<int> wide_upper = {0x91, 0x92, 0xA5, 0x9E, 0xAB, 0xAC, 0xAE, 0xAF, 0xE0, 0xEC};
    for (int code : inked_codes()) {
        if (reversed.count(code)) continue;
        EXPECT_GE(f.top(code), 3) << "code " << code;
        bool is_wide = code < 32 || wide_upper.count(code) || (code < 128 && wide.find(char(code)) != std::string::npos);
        int widest = is_wide ? 4 : 2;
        EXPECT_LE(f.right(code), widest) << "code " << code;
    }
    for (char c : capitals + digits) EXPECT_EQ(f.bottom(c), 7) << c;
    for (const std::string& group : {capitals, smalls, digits}) {
        std::set<std::string> seen;
        for (char c : group) EXPECT_TRUE(seen.insert(f.glyph(c)).second) << c << " looks like another";
    }
}

// At ratios 3 to 6 a character is a mark on the baseline; tall letters rise
// one row higher, so words keep their shape.
TEST(TwoDotFont, MarksShowTheShapeOfWords) {
    Font f = load("qxfont2.dvc");
    for (int code = 1; code < 256; ++code) {
        if (f.blank(code)) continue;
        EXPECT_GE(f.top(code), 6) << "code " << code;
        EXPECT_LE(f.right(code), 2) << "code " << code;
    }
    for (char c : capitals + digits + ascender_letters) EXPECT_EQ(f.top(c), 6) << c;
    for (char c : x_height_letters) EXPECT_EQ(f.top(c), 7) << c;
}

TEST(OneDotFont, EveryCharacterWithInkIsOneDotOnTheBaseline) {
    Font f = load("qxfont1.dvc");
    Font full = load("qxfont8.dvc");
    for (int code = 0; code < 256; ++code) {
        if (full.blank(code)) {
            EXPECT_TRUE(f.blank(code)) << "code " << code;
            continue;
        }
        EXPECT_EQ(f.glyph(code), std::string("\0\0\0\0\0\0\0\x80", 8)) << "code " << code;
    }
}

}  // namespace
