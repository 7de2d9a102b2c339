// Text in the bit buffer: glyphs ORed in at any pixel column, dropped at the
// row end, runs that start left of the buffer, the truncating advance of
// reduced text, and the glyphs of the upper half.
#include "bbuff_fixture.h"

namespace {

using raster_test::RasterTest;

struct Text : RasterTest {
    void SetUp() override {
        RasterTest::SetUp();
        raster_test::fill_glyphs(font.glyphs, 5);
    }
    // True when the glyph of ch sits with its top-left pixel at buffer (x, top)
    // and the 8 x 8 cell holds nothing else.
    static bool glyph_at(uint8_t ch, int x, int top) {
        for (int g = 0; g < 8; ++g)
            for (int i = 0; i < 8; ++i) {
                bool ink = (font.glyphs[ch * 8 + g] >> (7 - i)) & 1;
                if (pixel(x + i, top + g) != ink) return false;
            }
        return true;
    }
    void draw(const std::string& text, int16_t h, int16_t v) {
        load_text(text);
        pen.h = h;
        pen.v = v;
        bb_drawtext(0, 0, int16_t(text.size()));
    }
};

TEST_F(Text, GlyphIsOredInAtAnyColumnWithItsBaselineOnRowSeven) {
    std::memset(bb.rows[10], 0x81, 4);  // ink already there stays
    bb.bb_x = 3;
    bb.bb_y = 17;
    bb_drawchar('A');
    for (int g = 0; g < 8; ++g) {
        uint16_t expected = uint16_t(font.glyphs['A' * 8 + g] << 5);
        uint8_t high = uint8_t(expected >> 8), low = uint8_t(expected);
        if (g == 0) high |= 0x81, low |= 0x81;
        EXPECT_EQ(bb.rows[10 + g][0], high) << "glyph row " << g;
        EXPECT_EQ(bb.rows[10 + g][1], low) << "glyph row " << g;
    }
    EXPECT_EQ(ink_in(0, 18, 63, 30), 0);
    EXPECT_EQ(ink_in(0, 0, 63, 9), 0);
}

TEST_F(Text, GlyphWithinOneByteOfTheRowEndIsDropped) {
    struct Case {
        int16_t x;
        bool drawn;
    };
    const int row_end = 252 * 8;
    const Case cases[] = {{int16_t(row_end - 8), false}, {int16_t(row_end - 3), false},
                          {int16_t(row_end - 16), true}, {int16_t(row_end - 11), true}};
    for (const Case& c : cases) {
        clear_bbuff();
        bb.bb_x = c.x;
        bb.bb_y = 7;
        bb_drawchar('W');
        EXPECT_EQ(ink_total() > 0, c.drawn) << "column " << c.x;
    }
}

TEST_F(Text, GlyphRowsAboveTheBufferAreSkipped) {
    bb.bb_x = 16;
    bb.bb_y = 3;
    bb_drawchar('B');
    for (int r = 0; r <= 3; ++r) EXPECT_EQ(bb.rows[r][2], font.glyphs['B' * 8 + 4 + r]) << "row " << r;
    EXPECT_EQ(ink_in(0, 4, 100, 20), 0);
}

TEST_F(Text, UpperHalfCodesDrawTheirOwnGlyphs) {
    bb.bb_y = 20;
    const int codes[] = {128, 200, 255};
    for (int i = 0; i < 3; ++i) {
        bb.bb_x = int16_t(40 + 16 * i);
        bb_drawchar(uint8_t(codes[i]));
    }
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(glyph_at(uint8_t(codes[i]), 40 + 16 * i, 13)) << codes[i];
}

TEST_F(Text, RunStartingLeftOfTheBufferShowsOnlyCharactersAtOrRightOfItsEdge) {
    set_rect(bb.bbuffrect, 100, 0, 2000, 700);
    draw("ABCDE", 75, 50);
    // A, B and C start at 75, 85 and 95, left of the edge: passed over.
    EXPECT_TRUE(glyph_at('D', 5, 43));
    EXPECT_TRUE(glyph_at('E', 15, 43));
    EXPECT_EQ(ink_total(), ink_in(5, 43, 22, 50));
    EXPECT_EQ(pen.h, 125);
}

TEST_F(Text, RunStopsDrawingAtTheRightEdgeButThePenPassesEveryCharacter) {
    set_rect(bb.bbuffrect, 0, 0, 25, 700);
    draw("ABCDE", 0, 20);
    EXPECT_TRUE(glyph_at('A', 0, 13));
    EXPECT_TRUE(glyph_at('B', 10, 13));
    EXPECT_TRUE(glyph_at('C', 20, 13));   // starts left of the edge, drawn whole
    EXPECT_EQ(ink_in(30, 0, 200, 40), 0);
    EXPECT_EQ(pen.h, 50);
}

TEST_F(Text, ReducedAdvanceIsTruncatedPerCharacter) {
    font.char_advance = 10.0 / 3.0;
    draw("ABCD", 0, 20);
    // 3.33 dots a character truncate to 3 each: 12 after four, not 13.
    EXPECT_EQ(pen.h, 12);
    EXPECT_EQ(bb.bb_x, 12);
    // The cells overlap: each row is the OR of the four glyphs 3 columns apart.
    const char* run = "ABCD";
    for (int g = 0; g < 8; ++g) {
        uint32_t row = 0;
        for (int i = 0; i < 4; ++i) row |= uint32_t(font.glyphs[uint8_t(run[i]) * 8 + g]) << (24 - 3 * i);
        for (int c = 0; c < 24; ++c) EXPECT_EQ(pixel(c, 13 + g), (row >> (31 - c)) & 1) << c << "," << g;
    }
}

TEST_F(Text, TabsAndLineFeedsAreDrawnAsBlanksButAdvance) {
    draw("A\tB\nC", 0, 20);
    EXPECT_TRUE(glyph_at('A', 0, 13));
    EXPECT_TRUE(glyph_at(' ', 10, 13));
    EXPECT_TRUE(glyph_at('B', 20, 13));
    EXPECT_TRUE(glyph_at(' ', 30, 13));
    EXPECT_TRUE(glyph_at('C', 40, 13));
    EXPECT_EQ(pen.h, 50);
}

TEST_F(Text, RunReferringBeyondTheLoadedTextDrawsBlanks) {
    load_text("AB");
    pen.h = 0;
    pen.v = 20;
    bb_drawtext(1, 0, 5);  // "B" and four characters past the end
    EXPECT_TRUE(glyph_at('B', 0, 13));
    EXPECT_EQ(ink_total(), ink_in(0, 13, 7, 20));
    EXPECT_EQ(pen.h, 50);
}

}  // namespace
