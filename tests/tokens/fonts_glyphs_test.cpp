// The glyph tables the build makes from the font pictures: each font must
// fit its cell the way the renderer draws it (rows 0..7, row 7 on the text
// baseline) and stay legible at the character pitch of its ratios.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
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

// Every printable character, the screens' symbols and the house.
std::vector<int> inked_codes() {
    std::vector<int> codes(screen_symbols);
    for (int c = 33; c <= 127; ++c) codes.push_back(c);
    return codes;
}

TEST(FontTables, EveryFileHoldsExactly128GlyphsAndTheBlankIsEmpty) {
    for (const char* name : {"qxfont8.dvc", "qxfont4.dvc", "qxfont2.dvc", "qxfont1.dvc"}) {
        SCOPED_TRACE(name);
        Font f = load(name);
        ASSERT_EQ(f.bytes.size(), 1024u);
        EXPECT_TRUE(f.blank(0));
        EXPECT_TRUE(f.blank(32));
        for (int code : inked_codes()) EXPECT_FALSE(f.blank(code)) << "code " << code;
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
    for (int code = 0; code < 128; ++code) {
        if (reversed.count(code)) continue;
        EXPECT_FALSE(f.col_has_ink(code, 7)) << "code " << code;
    }
}

TEST(FullSizeFont, NoTwoPrintableCharactersLookAlike) {
    Font f = load("qxfont8.dvc");
    std::set<std::string> seen;
    for (int code = 33; code <= 127; ++code)
        EXPECT_TRUE(seen.insert(f.glyph(code)).second) << "code " << code << " repeats an earlier glyph";
}

// At ratios 1.5 to 3 characters stand 6 to 3 dots and lines 5 to 3 rows
// apart: letters 3 columns wide (the wide M, N, W, m, w up to 5) and nothing above
// row 3 keep neighbours and lines apart.
TEST(FourDotFont, LettersFitTheSmallPitchAndStayDistinct) {
    Font f = load("qxfont4.dvc");
    const std::string wide = "MNWmw";
    for (int code : inked_codes()) {
        if (reversed.count(code)) continue;
        EXPECT_GE(f.top(code), 3) << "code " << code;
        int widest = wide.find(char(code)) != std::string::npos || code < 32 ? 4 : 2;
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
    for (int code = 1; code < 128; ++code) {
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
    for (int code = 0; code < 128; ++code) {
        if (full.blank(code)) {
            EXPECT_TRUE(f.blank(code)) << "code " << code;
            continue;
        }
        EXPECT_EQ(f.glyph(code), std::string("\0\0\0\0\0\0\0\x80", 8)) << "code " << code;
    }
}

}  // namespace
