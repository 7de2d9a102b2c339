// Vertical lines are filled as the rectangle their pen stamps cover. Every
// pixel must come out as the stamps set it: the pen stepped one row at a
// time, a tall pen first in steps of its own height, the pattern anchored to
// chart coordinates, ink ORed into what the buffer already holds, and the
// buffer's and the rectangle's edges clipping it.
#include <cstdlib>
#include <string>
#include <vector>
#include "bbuff_fixture.h"

namespace {

using raster_test::RasterTest;

struct PenShape {
    int16_t width, height;
};

// The line as the stepped path of the rasteriser draws a vertical line, stamp by stamp.
void stamped_vertical_line(int16_t v) {
    int16_t sy = v > pen.v ? 1 : -1;
    int32_t ay = std::abs(int32_t(v) - pen.v);
    if (pen.height > 1)
        for (int32_t n = ay / pen.height; n > 0; --n) {
            bb_stamp(pen.h, pen.v, 0);
            pen.v = int16_t(pen.v + sy * pen.height);
        }
    while (pen.v != v) {
        bb_stamp(pen.h, pen.v, 0);
        pen.v = int16_t(pen.v + sy);
    }
    bb_stamp(pen.h, pen.v, 0);
}

struct VerticalLines : RasterTest {
    // A small buffer inside the allocated one, so that its edges are near;
    // one row and the bytes beyond its right edge are watched as well.
    static constexpr int16_t rows = 48, rowbytes = 8;
    static constexpr int watched_rows = rows + 1;
    static constexpr int watched_bytes = 12;
    uint32_t seed = 12345;

    void SetUp() override {
        RasterTest::SetUp();
        bb.bb_rows = rows;
        bb.bb_rowbytes = rowbytes;
    }
    uint32_t next() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    }
    // Sparse ink everywhere watched, so that a row stored instead of ORed shows.
    std::vector<uint8_t> scattered_ink() {
        std::vector<uint8_t> ink(size_t(watched_rows) * watched_bytes);
        for (uint8_t& b : ink) b = uint8_t(next() & next() & next());
        return ink;
    }
    static void load(const std::vector<uint8_t>& ink) {
        for (int r = 0; r < watched_rows; ++r) std::memcpy(bb.rows[r], &ink[size_t(r) * watched_bytes], watched_bytes);
    }
    static std::vector<uint8_t> watched() {
        std::vector<uint8_t> now(size_t(watched_rows) * watched_bytes);
        for (int r = 0; r < watched_rows; ++r) std::memcpy(&now[size_t(r) * watched_bytes], bb.rows[r], watched_bytes);
        return now;
    }
    static void use_pen(PenShape shape, const uint8_t (&pattern)[8], int16_t h, int16_t v) {
        pen.width = shape.width;
        pen.height = shape.height;
        std::memcpy(pen.pattern, pattern, 8);
        pen.h = h;
        pen.v = v;
    }
    // Draws the line both ways from the same ink; true when every watched
    // byte and the pen's end agree.
    bool same_as_stamped(PenShape shape, const uint8_t (&pattern)[8], int16_t h, int16_t v0, int16_t v1,
                         std::string& where) {
        std::vector<uint8_t> ink = scattered_ink();
        load(ink);
        use_pen(shape, pattern, h, v0);
        stamped_vertical_line(v1);
        std::vector<uint8_t> want = watched();
        load(ink);
        use_pen(shape, pattern, h, v0);
        bb_lineto(h, v1);
        std::vector<uint8_t> got = watched();
        if (pen.h != h || pen.v != v1) {
            where = "the pen ends at " + std::to_string(pen.h) + "," + std::to_string(pen.v);
            return false;
        }
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != want[i]) {
                where = "row " + std::to_string(i / watched_bytes) + " byte " + std::to_string(i % watched_bytes) +
                        ": " + std::to_string(got[i]) + " instead of " + std::to_string(want[i]);
                return false;
            }
        return true;
    }
};

constexpr uint8_t checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
constexpr uint8_t diagonal[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
constexpr uint8_t hatch[8] = {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00};
constexpr uint8_t bars[8] = {0xF0, 0xF0, 0x0F, 0x0F, 0xC3, 0x3C, 0xFF, 0x00};

TEST_F(VerticalLines, FillCoversWhatTheStampsCover) {
    const PenShape pens[] = {{1, 1}, {2, 1}, {1, 3}, {3, 2}, {9, 4}, {17, 8}, {2, 5}, {12, 16}, {0, 3}, {3, 0}};
    const uint8_t (*patterns[])[8] = {&raster_test::solid, &checker, &diagonal, &hatch, &bars};
    // Lengths around the tall pens' step sizes, downwards and upwards.
    const int16_t lengths[] = {1, -1, 2, -3, 4, -7, 8, -8, 9, -15, 16, -17, 33, -60};
    // The rectangle's left edge at every remainder of 8 and below zero, its
    // top at several pattern rows; the rectangle the size of the buffer or
    // wider and taller than it.
    const int16_t lefts[] = {32, 33, 34, 35, 36, 37, 38, 39, -3};
    const int16_t tops[] = {0, 5, 13, -2};
    const PenShape extents[] = {{64, 48}, {90, 70}};
    // Where the pen's columns lie against the rectangle, and where the line starts.
    const int16_t across[] = {-20, -2, 0, 5, 30, 57, 62, 63, 70};
    const int16_t down[] = {-12, 0, 20, 44, 47, 55};
    int failures = 0;
    for (int16_t left : lefts)
        for (int16_t top : tops)
            for (PenShape extent : extents) {
                set_rect(bb.bbuffrect, left, top, int16_t(left + extent.width - 1), int16_t(top + extent.height - 1));
                for (int16_t dh : across)
                    for (int16_t dv : down) {
                        PenShape shape = pens[next() % std::size(pens)];
                        const uint8_t(&pattern)[8] = *patterns[next() % std::size(patterns)];
                        int16_t length = lengths[next() % std::size(lengths)];
                        int16_t h = int16_t(left + dh), v0 = int16_t(top + dv), v1 = int16_t(v0 + length);
                        std::string where;
                        if (same_as_stamped(shape, pattern, h, v0, v1, where)) continue;
                        if (++failures <= 5)
                            ADD_FAILURE() << "rect " << left << "," << top << " +" << extent.width << "x"
                                          << extent.height << ", pen " << shape.width << "x" << shape.height
                                          << " pattern " << int(pattern[0]) << ", line " << h << "," << v0 << " to "
                                          << v1 << ": " << where;
                    }
            }
    EXPECT_EQ(failures, 0);
    // Nothing below the watched rows was touched.
    for (int r = watched_rows; r < 792; ++r)
        for (int b = 0; b < 252; ++b) ASSERT_EQ(bb.rows[r][b], 0) << "row " << r << " byte " << b;
}

TEST_F(VerticalLines, PenReachingPastTheLargestCoordinateIsStampedAsBefore) {
    // The stamps' columns wrap from 32767 to -32768, where this rectangle lies.
    set_rect(bb.bbuffrect, -32768, 10, -32768 + 63, 57);
    const int16_t tops[] = {12, 40};
    for (int16_t v0 : tops) {
        std::string where;
        EXPECT_TRUE(same_as_stamped(PenShape{16, 3}, raster_test::solid, 32760, v0, int16_t(v0 + 9), where)) << where;
        EXPECT_TRUE(same_as_stamped(PenShape{16, 3}, diagonal, 32760, int16_t(v0 + 9), v0, where)) << where;
    }
}

}  // namespace
