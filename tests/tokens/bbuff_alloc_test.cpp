// The bit buffer's rows: the two shapes, emptying and clearing, and a
// system that has no room for the buffer.
#include <sys/resource.h>
#include <fstream>
#include <string>
#include "bbuff_fixture.h"

namespace {

// The process's data (its heap and private mappings) in bytes, as the
// system counts it against the data limit; 0 when it does not say.
size_t data_size_now() {
    std::ifstream status("/proc/self/status");
    std::string key;
    size_t kilobytes = 0;
    while (status >> key) {
        if (key == "VmData:" && status >> kilobytes) return kilobytes * 1024;
        status.ignore(4096, '\n');
    }
    return 0;
}

// While it lives, the process may grow its data by a little, less than a
// bit buffer takes: small allocations still succeed, the buffer does not.
struct DataLimit {
    rlimit before = {};
    bool set = false;
    explicit DataLimit(size_t room) {
        size_t now = data_size_now();
        if (now == 0 || ::getrlimit(RLIMIT_DATA, &before) != 0) return;
        rlimit tight = before;
        tight.rlim_cur = rlim_t(now + room);
        set = ::setrlimit(RLIMIT_DATA, &tight) == 0;
    }
    ~DataLimit() {
        if (set) ::setrlimit(RLIMIT_DATA, &before);
    }
};

}  // namespace

namespace {

using raster_test::RasterTest;

struct Alloc : RasterTest {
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
    for (int r = 0; r < bb.bb_rows; ++r) std::memset(bb.rows[r], 0xFF, size_t(bb.bb_rowbytes));
    clear_bbuff();
    EXPECT_EQ(ink_total(), 0);
    free_bbuff();
    EXPECT_EQ(rows_held(), 0);
    clear_bbuff();   // harmless with no rows
}

TEST_F(Alloc, NoRoomForTheBufferIsReportedOnceAndLeavesNoRows) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own memory cannot be limited";
#endif
    app.input_name = "big.qx";
    free_bbuff();  // the fixture's buffer, which would leave room for another
    int16_t allocated = 1;
    {
        DataLimit limit(64 * 1024);
        ASSERT_TRUE(limit.set);
        allocated = alloc_bbuff();
    }
    EXPECT_EQ(allocated, 0);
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

    app.run_failed = 0;
    EXPECT_EQ(alloc_bbuff(), 1);
    EXPECT_EQ(rows_held(), 792);
}

}  // namespace
