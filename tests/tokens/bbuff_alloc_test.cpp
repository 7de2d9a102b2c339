// The bit buffer's rows: the two shapes, emptying and clearing, and a heap
// that runs out part-way through the allocation.
#include <atomic>
#include <new>
#include "bbuff_fixture.h"

namespace {

// The row allocations are the only nothrow array allocations of the program;
// this many more succeed before the heap is taken to be exhausted (-1: never).
std::atomic<int> rows_before_exhaustion{-1};

}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    int left = rows_before_exhaustion.load();
    if (left == 0) return nullptr;
    if (left > 0) rows_before_exhaustion = left - 1;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using raster_test::RasterTest;

struct Alloc : RasterTest {
    void TearDown() override {
        rows_before_exhaustion = -1;
        RasterTest::TearDown();
    }
    static int rows_held() {
        int n = 0;
        for (const auto& row : bb.rows) n += row != nullptr;
        return n;
    }
};

TEST_F(Alloc, ShapeFollowsThePrintSidewaysOption) {
    struct Case {
        int16_t sideways, rows, rowbytes;
    };
    const Case cases[] = {{0, 792, 252}, {1, 856, 233}, {0, 792, 252}};
    for (const Case& c : cases) {
        options.print_sideways = c.sideways;
        ASSERT_EQ(alloc_bbuff(), 1);
        EXPECT_EQ(bb.bb_rows, c.rows);
        EXPECT_EQ(bb.bb_rowbytes, c.rowbytes);
        EXPECT_EQ(rows_held(), c.rows);
        EXPECT_EQ(bb.rows[c.rows - 1][c.rowbytes - 1], 0);
    }
}

TEST_F(Alloc, ClearBlanksEveryRowAndFreeEmptiesEverySlot) {
    for (int r = 0; r < bb.bb_rows; ++r) std::memset(bb.rows[r].get(), 0xFF, size_t(bb.bb_rowbytes));
    clear_bbuff();
    EXPECT_EQ(ink_total(), 0);
    free_bbuff();
    EXPECT_EQ(rows_held(), 0);
    clear_bbuff();   // harmless with no rows
}

TEST_F(Alloc, RunningOutOfMemoryIsReportedOnceAndLeavesNoRows) {
    app.input_name = "big.qx";
    rows_before_exhaustion = 500;
    EXPECT_EQ(alloc_bbuff(), 0);
    EXPECT_EQ(app.run_failed, 1);
    EXPECT_EQ(printed(), "Not enough memory available to process big.qx\n");
    EXPECT_EQ(rows_held(), 0);
    // Drawing into it anyway (which callers must not do) writes nothing.
    set_rect(bb.bbuffrect, 0, 0, 2015, 791);
    pen.h = 0;
    pen.v = 10;
    bb_lineto(100, 10);
    bb_setpixel(5, 5);
    bb_xorpixel(5, 5);
    bb2screen(0, 0);

    rows_before_exhaustion = -1;
    app.run_failed = 0;
    EXPECT_EQ(alloc_bbuff(), 1);
    EXPECT_EQ(rows_held(), 792);
}

}  // namespace
