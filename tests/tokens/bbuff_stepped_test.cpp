// Stepped lines seen through buffers placed anywhere on them: a buffer that
// holds only part of a line must show exactly that part of what a buffer
// holding all of it shows, and the pen must end where it would, however the
// drawing came past the footprints outside.
#include <random>
#include "bbuff_fixture.h"

namespace {

using namespace raster_test;

struct SteppedLines : RasterTest {
    // The chart's inked points inside the buffer's rectangle, looked for in
    // the chart rows from top to bottom.
    static std::vector<std::pair<int32_t, int32_t>> inked_points(int32_t top, int32_t bottom) {
        std::vector<std::pair<int32_t, int32_t>> points;
        const Rect& a = bb.bbuffrect;
        for (int32_t r = std::max(top - a.top, 0); r < bb.bb_rows && r <= bottom - a.top; ++r)
            for (int32_t b = 0; b < bb.bb_rowbytes; ++b)
                if (bb.rows[r][b])
                    for (int32_t c = 8 * b; c < 8 * b + 8; ++c)
                        if (pixel(c, r)) points.emplace_back(a.left + c, a.top + r);
        return points;
    }

    struct Drawn {
        std::vector<std::pair<int32_t, int32_t>> points;
        int16_t h, v;
    };
    static Drawn draw(int16_t left, int16_t top, int16_t h0, int16_t v0, int16_t h1, int16_t v1) {
        set_rect(bb.bbuffrect, left, top, int16_t(left + 2015), int16_t(top + 791));
        clear_bbuff();
        pen.h = h0;
        pen.v = v0;
        bb_lineto(h1, v1);
        // No footprint reaches beyond the rows of the line's ends and the pen's height.
        return {inked_points(std::min(v0, v1), std::max(v0, v1) + pen.height - 1), pen.h, pen.v};
    }
};

TEST_F(SteppedLines, PartOfALineInAPlacedBufferIsThatPartOfTheWholeLine) {
    std::mt19937 random(1536);
    const uint8_t patterns[2][8] = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
    // Whole lines lie in chart columns 100..1900 and rows 100..690, inside a
    // buffer at the chart's corner.
    for (int trial = 0; trial < 100; ++trial) {
        const int16_t h0 = int16_t(100 + random() % 1800), v0 = int16_t(100 + random() % 590);
        int16_t h1 = int16_t(100 + random() % 1800), v1 = int16_t(100 + random() % 590);
        if (trial % 5 == 0) v1 = int16_t(v0 + 1 + random() % 3);   // shallow
        if (trial % 5 == 1) h1 = int16_t(h0 + 1 + random() % 3);   // steep
        if (h1 == h0 || v1 == v0) continue;   // not a stepped line
        pen.width = int16_t(1 + random() % 16);
        pen.height = int16_t(1 + random() % 4);
        std::memcpy(pen.pattern, patterns[trial % 2], 8);
        const Drawn whole = draw(0, 0, h0, v0, h1, v1);
        ASSERT_FALSE(whole.points.empty());
        // Buffers cutting the line at every side, or holding none of it.
        const int16_t lefts[] = {int16_t(h0 - 3), int16_t(h1 - 1), int16_t((h0 + h1) / 2), -2000, 1950};
        const int16_t tops[] = {int16_t(v0 - 2), int16_t(v1), int16_t((v0 + v1) / 2 - 400), -700, 695};
        for (int16_t left : lefts)
            for (int16_t top : tops) {
                std::vector<std::pair<int32_t, int32_t>> want;
                for (const auto& p : whole.points)
                    if (p.first >= left && p.first <= left + 2015 && p.second >= top && p.second <= top + 791)
                        want.push_back(p);
                const Drawn part = draw(left, top, h0, v0, h1, v1);
                ASSERT_EQ(part.points, want) << "line " << h0 << "," << v0 << " to " << h1 << "," << v1 << " pen "
                                             << pen.width << "x" << pen.height << ", buffer at " << left << ","
                                             << top;
                ASSERT_EQ(part.h, whole.h);
                ASSERT_EQ(part.v, whole.v);
            }
    }
}

// The line as the plain walk draws it: a footprint stamped at every step,
// the shorter axis moved whenever the error term reaches half the longer.
void stepped_by_stamps(int16_t h, int16_t v) {
    int32_t dx = h - pen.h, dy = v - pen.v;
    int16_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    int32_t ax = std::abs(dx), ay = std::abs(dy);
    int16_t hollow = ax > 6 ? 1 : 0;
    if (ax > ay) {
        for (int32_t e = ax / 2, acc = 0; pen.h != h;) {
            bb_stamp(pen.h, pen.v, hollow);
            pen.h = int16_t(pen.h + sx);
            if ((acc += ay) >= e) {
                acc -= ax;
                pen.v = int16_t(pen.v + sy);
            }
        }
    } else {
        for (int32_t e = ay / 2, acc = 0; pen.v != v;) {
            bb_stamp(pen.h, pen.v, hollow);
            pen.v = int16_t(pen.v + sy);
            if ((acc += ax) >= e) {
                acc -= ay;
                pen.h = int16_t(pen.h + sx);
            }
        }
    }
    bb_stamp(pen.h, pen.v, 0);
}

std::vector<std::vector<uint8_t>> buffer_rows() {
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t r = 0; r < bb.bb_rows; ++r) rows.emplace_back(bb.rows[r], bb.rows[r] + bb.bb_rowbytes);
    return rows;
}

// Lines of every slope, long and short, hollow and solid pens one to four
// dots high, in buffers that hold all of a line, part of it or none, their
// edges a dot or a few past the line's start: what a line draws and where
// it leaves the pen are what the plain walk gives.
TEST_F(SteppedLines, LinesInkWhatAFootprintAtEveryStepInks) {
    std::mt19937 random(8844);
    const uint8_t hatch[8] = {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11};
    for (int trial = 0; trial < 250; ++trial) {
        const int16_t h0 = int16_t(random() % 2400) - 200, v0 = int16_t(random() % 1200) - 200;
        const int32_t run = 1 + int32_t(random() % 6);   // dots along the longer axis per step of the shorter
        const int32_t steps = trial % 4 == 1 ? int32_t(random() % 4) : int32_t(random() % 300);
        const bool shallow = random() % 2;
        const int16_t sx = random() % 2 ? 1 : -1, sy = random() % 2 ? 1 : -1;
        const int16_t h1 = int16_t(h0 + sx * (shallow ? steps * run + int32_t(random() % run) : steps));
        const int16_t v1 = int16_t(v0 + sy * (shallow ? steps : steps * run + int32_t(random() % run)));
        if (h1 == h0 || v1 == v0) continue;
        pen.width = int16_t(1 + random() % 12);
        pen.height = int16_t(1 + random() % 4);
        std::memcpy(pen.pattern, trial % 3 == 0 ? hatch : solid, 8);
        const int32_t past = 1 + int32_t(random() % 4);
        // Buffers whose left or top edge (or right or bottom, going back) lies just past the start.
        const int16_t across = int16_t(sx > 0 ? h0 + past : h0 - past - 2015);
        const int16_t down = int16_t(sy > 0 ? v0 + past : v0 - past - 791);
        const int16_t near_left = int16_t(std::min(h0, h1) - int32_t(random() % 40));
        const int16_t near_top = int16_t(std::min(v0, v1) - int32_t(random() % 40));
        const std::pair<int16_t, int16_t> places[] = {
            {near_left, near_top}, {across, near_top}, {near_left, down}, {across, down}, {int16_t(h1 - 5), near_top}};
        for (auto [left, top] : places) {
            set_rect(bb.bbuffrect, left, top, int16_t(left + 2015), int16_t(top + 791));
            clear_bbuff();
            pen.h = h0;
            pen.v = v0;
            stepped_by_stamps(h1, v1);
            const auto want = buffer_rows();
            const int16_t want_h = pen.h, want_v = pen.v;

            clear_bbuff();
            pen.h = h0;
            pen.v = v0;
            bb_lineto(h1, v1);
            ASSERT_TRUE(buffer_rows() == want) << "line " << h0 << "," << v0 << " to " << h1 << "," << v1 << " pen "
                                               << pen.width << "x" << pen.height << ", buffer at " << left << ","
                                               << top;
            ASSERT_EQ(pen.h, want_h);
            ASSERT_EQ(pen.v, want_v);
        }
    }
}

}  // namespace
