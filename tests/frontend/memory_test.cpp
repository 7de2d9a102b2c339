// Running out of memory while loading, parsing and prettifying, and the
// free-memory listing with no memory left. The test program's allocator can
// be told to refuse one allocation after a number of others, or every
// allocation from a size up.
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include "construct/listings.h"
#include "frontend_fixture.h"
#include "platform/pc/backend.h"
#include "support/typed_keys.h"

namespace {

long allocations_before_refusal = -1;     // -1: never
size_t refuse_from_size = SIZE_MAX;

struct AllocationFaults {
    AllocationFaults(long before, size_t from_size) {
        allocations_before_refusal = before;
        refuse_from_size = from_size;
    }
    ~AllocationFaults() {
        allocations_before_refusal = -1;
        refuse_from_size = SIZE_MAX;
    }
};

}  // namespace

void* operator new(size_t n) {
    if (n >= refuse_from_size) throw std::bad_alloc();
    if (allocations_before_refusal >= 0 && allocations_before_refusal-- == 0) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The array and non-throwing forms are replaced too, so that every way of
// asking for memory meets the same refusals (a sanitizer's own forms would
// not).
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
// The replacement new takes its memory from malloc, so free gives it back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using OutOfMemory = FrontEnd;

TEST_F(OutOfMemory, AParseWithoutRoomForABoxFailsWithoutASyntaxError) {
    use_text("\"a\" \"b\" \"c\" \"d\" \"e\"");
    int16_t ok;
    {
        AllocationFaults faults(3, SIZE_MAX);
        ok = parse_design(tree.root, input);
    }
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(app.run_failed, 1);
    EXPECT_EQ(scan.error_code, SyntaxError::none);
    EXPECT_EQ(printed(), "Not enough memory available to process design.qx\n");
    int built = 0;
    for (const Box* b = tree.root.get(); b; b = b->next.get()) ++built;
    EXPECT_EQ(built, 3);
}

TEST_F(OutOfMemory, ALoadWithoutRoomForTheBufferGivesBothReports) {
    std::string path = dir + "/design.qx";
    ASSERT_TRUE(write_file(path, std::string(5000, 'a')));
    app.input_name = path;
    {
        AllocationFaults faults(-1, 6000);
        load_input();
    }
    EXPECT_EQ(input.input_length, 0);
    EXPECT_TRUE(app.input_name.empty());
    EXPECT_EQ(printed(), "Out of memory on file " + path + " \nOpen failure on " + path + "\f");
}

TEST_F(OutOfMemory, AnInteractiveLoadWithoutRoomShowsBothAlertsInTurn) {
    std::string path = dir + "/design.qx";
    ASSERT_TRUE(write_file(path, std::string(5000, 'a')));
    app.batch_mode = false;
    app.input_name = path;
    auto typing = std::make_unique<TypedKeys>();
    TypedKeys* typed = typing.get();
    backend = std::move(typing);
    struct DropBackend {
        ~DropBackend() { backend.reset(); }
    } drop_backend;
    typed->keys = {Key{13, 28}, Key{13, 28}};
    {
        AllocationFaults faults(-1, 6000);
        load_input();
    }
    ASSERT_EQ(typed->shots.size(), 2u);
    EXPECT_TRUE(screen_contains(typed->shots[0], "out of memory, no room for file"));
    EXPECT_TRUE(screen_contains(typed->shots[1], "open failure on selected file"));
    EXPECT_EQ(input.input_length, 0);
    EXPECT_TRUE(app.input_name.empty());
    EXPECT_EQ(printed(), "");
}

TEST_F(OutOfMemory, APrettifierThatCannotGrowTheBufferFailsTheRun) {
    std::string design;
    for (int i = 0; i < 200; ++i) design += "\"\"";
    use_text(design);
    {
        AllocationFaults faults(-1, size_t(input.buffer.size()) + 1);
        prettify_text(input);
    }
    EXPECT_EQ(app.run_failed, 1);
    EXPECT_EQ(scan.error_code, SyntaxError::none);
    EXPECT_EQ(printed(), "Not enough memory available to process design.qx\n");
}

}  // namespace

namespace {

// A sink that needs no memory of its own.
char listed[128];
size_t listed_length = 0;
void list_into_fixed(const char* data, size_t n) {
    for (size_t i = 0; i < n && listed_length < sizeof listed; ++i) listed[listed_length++] = data[i];
}
constexpr ListingSink fixed_sink = {list_into_fixed, nullptr};

TEST(FreeMemoryListing, WithNoMemoryLeftItCountsNothing) {
    listed_length = 0;
    uint32_t free_bytes = 1;
    {
        AllocationFaults faults(-1, 1);  // every allocation refused
        free_bytes = count_free_pages(fixed_sink);
    }
    EXPECT_EQ(free_bytes, 0u);
    EXPECT_EQ(std::string(listed, listed_length), "0  pages available (1000 bytes each)\n");
}

}  // namespace
