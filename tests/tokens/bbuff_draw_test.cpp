// The rasteriser's drawing primitives on small regions of the bit buffer:
// byte-filled horizontal lines, stepped lines, the pen footprint, frames,
// single pixels, the overlap test and the window copy to both adapters.
#include <utility>
#include "bbuff_fixture.h"

namespace {

using raster_test::RasterTest;

struct Draw : RasterTest {
    void use_pen(int16_t w, int16_t h, const uint8_t (&pattern)[8] = raster_test::solid) {
        pen.width = w;
        pen.height = h;
        std::memcpy(pen.pattern, pattern, 8);
    }
    void line(int16_t h0, int16_t v0, int16_t h1, int16_t v1) {
        pen.h = h0;
        pen.v = v0;
        bb_lineto(h1, v1);
    }
    // Ink inside [left, right] x [top, bottom] and none anywhere else.
    void expect_ink_only_within(int left, int top, int right, int bottom) {
        EXPECT_EQ(ink_total(), ink_in(left, top, right, bottom)) << "ink outside " << left << "," << top << " .. "
                                                                  << right << "," << bottom;
    }
};

struct Span {
    int16_t from, to, width;   // pen.h, h and the pen's width
    int first, last;           // the columns inked
};

TEST_F(Draw, HorizontalLineInksExactlyItsColumns) {
    const Span spans[] = {
        {3, 4, 2, 3, 5},      // columns 3 to 5 of one byte
        {0, 6, 2, 0, 7},      // one whole byte
        {4, 1, 2, 1, 5},      // drawn leftwards
        {5, 19, 2, 5, 20},    // partial, whole, partial
        {8, 14, 2, 8, 15},    // exactly the second byte
        {7, 7, 2, 7, 8},      // a dot across a byte boundary
        {0, 30, 2, 0, 31},    // four whole bytes
        {13, 13, 1, 13, 13},  // a single pixel
    };
    for (const Span& s : spans) {
        clear_bbuff();
        use_pen(s.width, 1);
        line(s.from, 2, s.to, 2);
        for (int c = 0; c < 48; ++c)
            EXPECT_EQ(pixel(c, 2), c >= s.first && c <= s.last) << s.from << ".." << s.to << " column " << c;
        expect_ink_only_within(0, 2, 47, 2);
        EXPECT_EQ(pen.h, s.to);
        EXPECT_EQ(pen.v, 2);
    }
}

TEST_F(Draw, HorizontalLineStoresWholeBytesAndOrsPartialOnes) {
    // A dotted line over solid ink: the bytes it covers entirely take the
    // pattern as it is, the partial ones keep the ink they had.
    uint8_t dotted[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    std::memset(bb.rows[4], 0xFF, 4);
    use_pen(1, 1, dotted);
    line(3, 4, 20, 4);
    EXPECT_EQ(bb.rows[4][0], 0xFF);
    EXPECT_EQ(bb.rows[4][1], 0xAA);
    EXPECT_EQ(bb.rows[4][2], 0xFF);
    EXPECT_EQ(bb.rows[4][3], 0xFF);
}

TEST_F(Draw, HorizontalPatternFollowsChartRowsAndTheLineIsClipped) {
    const uint8_t pattern[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    set_rect(bb.bbuffrect, 16, 4, 39, 10);  // left, top, right, bottom
    use_pen(1, 4, pattern);
    // Chart rows 9 to 12 of a line reaching beyond the rectangle on both sides;
    // rows 11 and 12 lie below it.
    line(0, 9, 100, 9);
    EXPECT_EQ(bb.rows[5][0], pattern[1]);
    EXPECT_EQ(bb.rows[5][2], pattern[1]);
    EXPECT_EQ(bb.rows[6][1], pattern[2]);
    EXPECT_EQ(bb.rows[6][3], 0);   // column 24 of the buffer is chart column 40, beyond the right edge
    expect_ink_only_within(0, 5, 23, 6);
}

TEST_F(Draw, HorizontalLineOutsideTheRectangleDrawsNothing) {
    set_rect(bb.bbuffrect, 100, 100, 300, 300);
    use_pen(2, 1);
    const std::pair<int16_t, int16_t> outside[] = {{10, 50}, {400, 500}};
    for (auto [from, to] : outside) {
        line(from, 200, to, 200);
        line(150, 99, 250, 99);
        line(150, 301, 250, 301);
    }
    EXPECT_EQ(ink_total(), 0);
}

TEST_F(Draw, ShallowAndDiagonalLinesInkOnePixelPerColumnAndEndWhereAsked) {
    struct Case {
        int16_t h0, v0, h1, v1;
    };
    const Case cases[] = {{0, 0, 10, 3}, {10, 3, 0, 0}, {0, 0, 5, 5}, {5, 0, 0, 5}, {2, 9, 40, 1}};
    for (const Case& c : cases) {
        clear_bbuff();
        use_pen(1, 1);
        line(c.h0, c.v0, c.h1, c.v1);
        EXPECT_EQ(pen.h, c.h1);
        EXPECT_EQ(pen.v, c.v1);
        EXPECT_TRUE(pixel(c.h0, c.v0));
        EXPECT_TRUE(pixel(c.h1, c.v1));
        int lo = std::min(c.h0, c.h1), hi = std::max(c.h0, c.h1);
        int top = std::min(c.v0, c.v1), bottom = std::max(c.v0, c.v1);
        expect_ink_only_within(lo, top, hi, bottom);
        for (int x = lo; x <= hi; ++x) EXPECT_EQ(ink_in(x, top, x, bottom), 1) << "column " << x;
    }
}

TEST_F(Draw, SteepLineWithATallNarrowPenStaysInsideItsFootprints) {
    // 1 x 3 pen, 7 dots across (more than 6: the steps stamp outlines only).
    use_pen(1, 3);
    line(0, 0, 7, 20);
    EXPECT_EQ(pen.h, 7);
    EXPECT_EQ(pen.v, 20);
    expect_ink_only_within(0, 0, 7, 22);
    for (int r = 0; r <= 2; ++r) EXPECT_TRUE(pixel(0, r));
    for (int r = 20; r <= 22; ++r) EXPECT_TRUE(pixel(7, r)) << "the last footprint is complete";
    for (int r = 0; r <= 22; ++r) EXPECT_GE(ink_in(0, r, 7, r), 1) << "row " << r;
    // Each column is one run of footprints: no pixel strays from the path.
    for (int x = 0; x <= 7; ++x) {
        int first = -1, last = -1;
        for (int r = 0; r <= 22; ++r)
            if (pixel(x, r)) {
                if (first < 0) first = r;
                last = r;
            }
        ASSERT_GE(first, 0) << "column " << x;
        EXPECT_EQ(ink_in(x, first, x, last), last - first + 1) << "column " << x;
    }
}

TEST_F(Draw, VerticalLinesCoverExactlyThePenColumns) {
    struct Case {
        int16_t width, height, v0, v1;
        int top, bottom;  // rows inked
    };
    const Case cases[] = {
        {2, 4, 0, 10, 0, 13},   // tall pen, stamped in steps of its height
        {2, 4, 10, 0, 0, 13},   // the same upwards
        {3, 5, 20, 21, 20, 25},
        {1, 1, 5, 6, 5, 6},     // a one-dot step stays in its column
        {1, 1, 6, 5, 5, 6},
        {2, 1, 0, 9, 0, 9},
    };
    for (const Case& c : cases) {
        clear_bbuff();
        use_pen(c.width, c.height);
        line(10, c.v0, 10, c.v1);
        EXPECT_EQ(pen.v, c.v1);
        EXPECT_EQ(ink_total(), (c.bottom - c.top + 1) * c.width) << c.v0 << " to " << c.v1;
        expect_ink_only_within(10, c.top, 10 + c.width - 1, c.bottom);
    }
}

TEST_F(Draw, HollowStampInksOnlyTheOutlineOfTheFootprint) {
    use_pen(5, 4);
    bb_stamp(8, 8, 1);
    EXPECT_EQ(ink_total(), 14);
    EXPECT_EQ(ink_in(9, 9, 11, 10), 0);
    expect_ink_only_within(8, 8, 12, 11);
    clear_bbuff();
    bb_stamp(8, 8, 0);
    EXPECT_EQ(ink_total(), 20);
}

TEST_F(Draw, StampPatternIsAnchoredToChartCoordinates) {
    const uint8_t checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    set_rect(bb.bbuffrect, 3, 1, 500, 500);
    use_pen(4, 2, checker);
    bb_stamp(5, 7, 0);
    // Chart (x, y) is ink where the pattern byte of row y has the bit of column x.
    for (int y = 7; y <= 8; ++y)
        for (int x = 5; x <= 8; ++x)
            EXPECT_EQ(pixel(x - 3, y - 1), (checker[y & 7] >> (7 - (x & 7))) & 1) << x << "," << y;
    EXPECT_EQ(ink_total(), 4);
}

TEST_F(Draw, FrameInksInsideItsBoundsAndLeavesThePenWhereItWas) {
    use_pen(2, 1);
    pen.h = 500;
    pen.v = 600;
    bb_framerect(Rect{10, 20, 30, 60});  // top, left, bottom, right
    EXPECT_EQ(pen.h, 500);
    EXPECT_EQ(pen.v, 600);
    expect_ink_only_within(20, 10, 60, 30);
    EXPECT_EQ(ink_in(20, 10, 59, 10), 40);   // top edge
    EXPECT_EQ(ink_in(20, 29, 59, 29), 40);   // bottom edge
    EXPECT_EQ(ink_in(20, 10, 21, 29), 40);   // left side, the pen's two columns
    EXPECT_EQ(ink_in(58, 10, 59, 29), 40);   // right side
    EXPECT_EQ(ink_in(22, 11, 57, 28), 0);    // the inside
}

TEST_F(Draw, FrameSmallerThanThePenDrawsOverlappingEdges) {
    use_pen(6, 4);
    pen.h = 7;
    pen.v = 9;
    bb_framerect(Rect{10, 20, 12, 22});
    EXPECT_EQ(pen.h, 7);
    EXPECT_EQ(pen.v, 9);
    // Edges run from right - width to left + width - 1 and bottom - height to top + height - 1.
    EXPECT_GT(ink_total(), 0);
    expect_ink_only_within(16, 8, 25, 13);
    EXPECT_TRUE(pixel(20, 10));
}

TEST_F(Draw, SetPixelKeepsToTheRectangleBoundsInclusive) {
    set_rect(bb.bbuffrect, 100, 50, 163, 80);
    const std::pair<int16_t, int16_t> inside[] = {{100, 50}, {163, 50}, {100, 80}, {163, 80}};
    for (auto [x, y] : inside) bb_setpixel(x, y);
    EXPECT_TRUE(pixel(0, 0));
    EXPECT_TRUE(pixel(63, 0));
    EXPECT_TRUE(pixel(0, 30));
    EXPECT_TRUE(pixel(63, 30));
    const std::pair<int16_t, int16_t> outside[] = {{99, 50}, {164, 50}, {100, 49}, {100, 81}, {-5, -5}};
    for (auto [x, y] : outside) bb_setpixel(x, y);
    EXPECT_EQ(ink_total(), 4);
}

TEST_F(Draw, XorPixelInvertsAndIgnoresNegativePlaces) {
    bb_xorpixel(9, 3);
    EXPECT_TRUE(pixel(9, 3));
    bb_xorpixel(9, 3);
    EXPECT_FALSE(pixel(9, 3));
    bb_xorpixel(-1, 3);
    bb_xorpixel(3, -1);
    EXPECT_EQ(ink_total(), 0);
}

TEST_F(Draw, RectanglesMeetWhenBothSpansOverlapBoundsInclusive) {
    struct Case {
        Rect a, b;  // top, left, bottom, right
        bool meet;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true},
        {{0, 0, 10, 10}, {10, 10, 20, 20}, true},     // touching corners
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false},     // one row apart
        {{0, 0, 10, 10}, {0, 11, 10, 20}, false},
        {{0, 0, 100, 100}, {40, 40, 60, 60}, true},   // one inside the other
        {{40, 0, 60, 100}, {0, 40, 100, 60}, true},   // a cross: no corner inside the other
        {{0, 0, 10, 10}, {20, 0, 30, 10}, false},
        {{-32768, -32768, -1, -1}, {0, 0, 32767, 32767}, false},
        {{-32768, -32768, 32767, 32767}, {5, 5, 5, 5}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rects_meet(c.a, c.b), c.meet) << c.a.top << "," << c.a.left << " / " << c.b.top << "," << c.b.left;
        EXPECT_EQ(rects_meet(c.b, c.a), c.meet);
    }
}

// Every byte of the buffer tells its row and byte column.
void fill_numbered_rows() {
    for (int r = 0; r < bb.bb_rows; ++r)
        for (int b = 0; b < bb.bb_rowbytes; ++b) bb.rows[r][b] = uint8_t(r * 7 + b * 3 + 1);
}

TEST_F(Draw, WindowCopyFillsTheColourMemoryInterleaved) {
    fill_numbered_rows();
    std::memset(vpc.cga, 0x5A, sizeof vpc.cga);
    bb2screen(16, 3);
    for (int i : {0, 1, 2, 3, 100, 183}) {
        const uint8_t* screen_row = vpc.cga + (i & 1) * 0x2000 + (i / 2) * 80;
        for (int j = 0; j < 79; ++j) ASSERT_EQ(screen_row[j], bb.rows[3 + i][2 + j]) << "row " << i << " byte " << j;
        EXPECT_EQ(screen_row[79], 0x5A) << "the column right of the window stays";
    }
    for (int i = 184; i < 200; ++i) EXPECT_EQ(vpc.cga[(i & 1) * 0x2000 + (i / 2) * 80], 0x5A) << "status row " << i;
}

TEST_F(Draw, WindowCopyFillsTheMonoCardBanks) {
    vpc.monochrome = true;
    app.view_width = 712;
    app.view_height = 332;
    fill_numbered_rows();
    std::memset(vpc.mono_card, 0x5A, sizeof vpc.mono_card);
    bb2screen(40, 9);
    for (int i : {0, 1, 2, 3, 4, 5, 200, 331}) {
        const uint8_t* screen_row = vpc.mono_card + (i % 4) * 0x2000 + (i / 4) * 90;
        for (int j = 0; j < 89; ++j) ASSERT_EQ(screen_row[j], bb.rows[9 + i][5 + j]) << "row " << i << " byte " << j;
        EXPECT_EQ(screen_row[89], 0x5A);
    }
    for (int i = 332; i < 348; ++i) EXPECT_EQ(vpc.mono_card[(i % 4) * 0x2000 + (i / 4) * 90], 0x5A) << "status row " << i;
}

TEST_F(Draw, WindowCopyBeyondTheBufferShowsPaperAndReadsNothingOutside) {
    fill_numbered_rows();
    std::memset(vpc.cga, 0x5A, sizeof vpc.cga);
    // The last 9 byte columns and the last 4 rows: the rest of the window is paper.
    bb2screen(int16_t((252 - 9) * 8), int16_t(792 - 180));
    const uint8_t* row0 = vpc.cga;
    for (int j = 0; j < 9; ++j) EXPECT_EQ(row0[j], bb.rows[612][243 + j]);
    for (int j = 9; j < 79; ++j) EXPECT_EQ(row0[j], 0);
    const uint8_t* row183 = vpc.cga + 0x2000 + 91 * 80;
    for (int j = 0; j < 79; ++j) EXPECT_EQ(row183[j], 0);
}

}  // namespace
