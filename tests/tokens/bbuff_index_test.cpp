// Passes drawn from the token file's index: after one pass has learnt the
// file, a pass visits only the records that meet its rectangle, and must
// leave exactly what a pass over the whole file leaves: the same buffer, the
// same pen and the same notes on the printer, records drawn in file order.
#include <random>
#include "bbuff_fixture.h"

namespace {

using namespace raster_test;

struct Indexed : RasterTest {
    // A chart-sized file of every kind of record, the pen moved by texts and
    // lines as much as by movetos, patterned pens, and one record of no kind.
    std::vector<Token> random_file(uint32_t seed) {
        std::mt19937 random(seed);
        auto coordinate = [&](int32_t most) { return int16_t(int32_t(random() % uint32_t(most))); };
        const uint8_t patterns[3][8] = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                        {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
                                        {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}};
        std::vector<Token> records;
        for (int i = 0; i < 3000; ++i) {
            switch (random() % 9) {
            case 0: records.push_back(moveto(coordinate(6000), coordinate(4000))); break;
            case 1:
            case 2: records.push_back(lineto(coordinate(6000), coordinate(4000))); break;
            case 3: records.push_back(drawtext(int32_t(random() % 20), int16_t(random() % 12))); break;
            case 4: {
                int16_t top = coordinate(3900), left = coordinate(5900);
                records.push_back(framerect(top, left, int16_t(top + 2 + coordinate(300)),
                                            int16_t(left + 2 + coordinate(400))));
                break;
            }
            case 5: records.push_back(penpat(patterns[random() % 3])); break;
            case 6: records.push_back(pensize(int16_t(1 + random() % 16), int16_t(1 + random() % 4))); break;
            case 7: records.push_back(penstate(patterns[random() % 3], int16_t(1 + random() % 5), 1)); break;
            default: records.push_back(moveto(coordinate(6000), coordinate(4000))); break;
            }
        }
        records.insert(records.begin() + 1500, of_kind(42));
        return records;
    }

    void window_at(int16_t left, int16_t top) {
        set_rect(bb.bbuffrect, left, top, int16_t(left + 2015), int16_t(top + 791));
        bb.vid_x = left;
        bb.vid_y = top;
    }

    struct Result {
        std::vector<std::vector<uint8_t>> rows;
        Pen pen;
        size_t printed_bytes;
    };
    Result pass_from(const Pen& start) {
        pen = start;
        fillbbuff();
        Result r{{}, pen, printed().size()};
        for (int i = 0; i < bb.bb_rows; ++i) r.rows.emplace_back(bb.rows[i], bb.rows[i] + bb.bb_rowbytes);
        return r;
    }
};

TEST_F(Indexed, PassFromTheIndexLeavesWhatTheWholeFilePassLeaves) {
    load_text("THE QUICK BROWN FOX JUMPS");
    open_tokens(random_file(7));
    const Pen start = pen;
    for (int16_t top : {int16_t(0), int16_t(700), int16_t(3300)})
        for (int16_t left : {int16_t(0), int16_t(1990), int16_t(4100)}) {
            window_at(left, top);
            bb.index.valid = false;
            Result whole = pass_from(start);
            ASSERT_TRUE(bb.index.valid) << "a full-size pass learns the file";
            ASSERT_GT(ink_total(), 1000) << "the window holds part of the chart";
            const size_t printed_once = whole.printed_bytes;
            Result indexed = pass_from(start);
            EXPECT_EQ(bb.index.passes_served, 1) << "the second pass is drawn from the index";
            EXPECT_EQ(indexed.rows, whole.rows) << "window at " << left << "," << top;
            EXPECT_EQ(indexed.pen.h, whole.pen.h);
            EXPECT_EQ(indexed.pen.v, whole.pen.v);
            EXPECT_EQ(indexed.pen.width, whole.pen.width);
            EXPECT_EQ(0, std::memcmp(indexed.pen.pattern, whole.pen.pattern, 8));
            // The record of no kind is reported by every pass, as before.
            EXPECT_EQ(indexed.printed_bytes - printed_once, 24u);   // "bad token in file !!! \n "
        }
}

// Records whose box reaches over most of the chart's rows, boxes upside
// down (a frame given bottom above top, a text whose box wraps past 16
// bits), and pages anywhere in the 16-bit rows, the negative ones included.
TEST_F(Indexed, RecordsReachingFarOrUpsideDownAreDrawnOnEveryPageTheyMeet) {
    load_text("FAR AND WIDE");
    std::vector<Token> records = {
        moveto(100, -30000), lineto(100, 30000),            // the height of the whole chart
        moveto(300, 500), lineto(300, 9000),                // many bands, not all
        framerect(5000, 40, 1000, 600),                     // bottom above top
        framerect(-200, 700, -900, 1200),
        moveto(50, 32760), drawtext(0, 12),                 // its box wraps past the largest row
        moveto(0, 0), pensize(3, 2),
    };
    std::mt19937 random(11);
    for (int i = 0; i < 400; ++i) {
        int16_t top = int16_t(int32_t(random() % 60000) - 30000);
        int16_t bottom = int16_t(top + int32_t(random() % 3) * 128 + int32_t(random() % 200) - 20);
        records.push_back(moveto(int16_t(random() % 1900), top));
        records.push_back(random() % 2 ? lineto(int16_t(random() % 1900), bottom)
                                       : framerect(top, 10, bottom, int16_t(20 + random() % 1800)));
    }
    open_tokens(records);
    const Pen start = pen;
    for (int16_t top : {int16_t(-30000), int16_t(-1000), int16_t(0), int16_t(700), int16_t(4990), int16_t(8500),
                        int16_t(20000), int16_t(31975)}) {
        window_at(0, top);
        bb.index.valid = false;
        Result whole = pass_from(start);
        Result indexed = pass_from(start);
        ASSERT_EQ(bb.index.passes_served, 1);
        EXPECT_EQ(indexed.rows, whole.rows) << "page at row " << top;
        EXPECT_EQ(indexed.pen.h, whole.pen.h);
        EXPECT_EQ(indexed.pen.v, whole.pen.v);
    }
}

TEST_F(Indexed, AFileWrittenAgainOrAnotherStartingPenIsLearntAfresh) {
    load_text("TEXT");
    open_tokens({moveto(10, 10), lineto(200, 10), drawtext(0, 4)});
    const Pen start = pen;
    pass_from(start);
    pass_from(start);
    ASSERT_EQ(bb.index.passes_served, 1);

    Pen other = start;
    other.pattern[0] = 0x0F;
    pass_from(other);
    EXPECT_EQ(bb.index.passes_served, 0) << "another pen at the start is another pass";

    // The same name written anew, with a record more: what the index knew is stale.
    dos_close(app.token_stream);
    open_tokens({moveto(10, 10), lineto(200, 10), drawtext(0, 4), lineto(200, 300)});
    Result fresh = pass_from(start);
    EXPECT_EQ(bb.index.passes_served, 0);
    EXPECT_EQ(fresh.pen.v, 300);
}

TEST_F(Indexed, ReducedPassesReadTheWholeFile) {
    load_text("TEXT");
    open_tokens({moveto(10, 10), lineto(200, 10), drawtext(0, 4)});
    red.reduction_ratio[1] = 1.5;
    red.cur_red_index = 1;
    const Pen start = pen;
    pass_from(start);
    pass_from(start);
    EXPECT_FALSE(bb.index.valid && bb.index.passes_served > 0)
        << "a text's advance at a reduction depends on whether it was drawn";
}

}  // namespace
