// The code page's own tables: the way back from Unicode and the case fold.
#include <gtest/gtest.h>
#include "platform/cp437.h"

namespace {

TEST(CodePage, MapsBackToItself) {
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F) continue;
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode[b]), b) << "byte " << b;
    }
    for (int b = 1; b < 0x20; ++b) EXPECT_EQ(unicode_to_cp437(cp437_to_unicode[b]), -1) << "byte " << b;
    EXPECT_EQ(unicode_to_cp437(0x7F), -1);
    EXPECT_EQ(unicode_to_cp437(0x2302), -1);   // the house glyph of 127
    EXPECT_EQ(unicode_to_cp437(0x4E2D), -1);   // a character the PC has not
}

TEST(CodePage, TheCaseFoldTakesOnlyTheAsciiCapitals) {
    const struct { uint8_t in, out; } cases[] = {
        {'A', 'a'}, {'Z', 'z'}, {'M', 'm'},
        {'@', '@'}, {'[', '['},          // the neighbours of the capitals
        {'a', 'a'}, {'z', 'z'}, {'5', '5'}, {0, 0},
        {0x80, 0x80}, {0x8E, 0x8E},      // capital C cedilla and A diaeresis keep their case
        {0xC1, 0xC1}, {0xE1, 0xE1},      // bytes a Latin-1 fold would change
    };
    for (const auto& c : cases) EXPECT_EQ(cp437_lower(c.in), c.out) << "byte " << int(c.in);
}

}  // namespace
