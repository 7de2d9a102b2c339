// The code page's own tables: the way back from Unicode and the case fold;
// reading and writing UTF-8.
#include <gtest/gtest.h>
#include <string>
#include "platform/host/cp437.h"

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

// One reading of a character: its length and code point, or 0 for bytes
// that are not one well-formed character.
TEST(Utf8, ReadsOnlyWellFormedCharacters) {
    const struct {
        const char* what;
        std::string bytes;
        size_t length;
        char32_t cp;
    } cases[] = {
        {"ASCII", "a", 1, U'a'},
        {"a zero byte", std::string(1, '\0'), 1, 0},
        {"two bytes", "\xc3\xb6", 2, U'\u00f6'},
        {"the least of two bytes", "\xc2\x80", 2, 0x80},
        {"three bytes", "\xe2\x82\xac", 3, U'\u20ac'},
        {"the last before the surrogates", "\xed\x9f\xbf", 3, 0xD7FF},
        {"four bytes", "\xf0\x9f\x98\x80", 4, 0x1F600},
        {"the last code point", "\xf4\x8f\xbf\xbf", 4, 0x10FFFF},
        {"only the first character is read", "\xc3\xa4\xc3\xb6", 2, U'\u00e4'},
        {"a stray continuation byte", "\x80", 0, 0},
        {"a lead byte of no sequence", "\xf8\x88\x80\x80\x80", 0, 0},
        {"a code page letter", "\x94", 0, 0},
        {"cut short", "\xe2\x82", 0, 0},
        {"cut short by ASCII", "\xe2\x82" "a", 0, 0},
        {"an overlong slash", "\xc0\xaf", 0, 0},
        {"an overlong two-byte form", "\xc1\xbf", 0, 0},
        {"an overlong three-byte form", "\xe0\x9f\xbf", 0, 0},
        {"an overlong four-byte form", "\xf0\x8f\xbf\xbf", 0, 0},
        {"a surrogate half", "\xed\xa0\x80", 0, 0},
        {"past U+10FFFF", "\xf4\x90\x80\x80", 0, 0},
        {"nothing at all", "", 0, 0},
    };
    for (const auto& c : cases) {
        char32_t cp = 0;
        size_t length = read_utf8(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), cp);
        EXPECT_EQ(length, c.length) << c.what;
        if (length) {
            EXPECT_EQ(uint32_t(cp), uint32_t(c.cp)) << c.what;
        }
    }
}

TEST(Utf8, WhatIsWrittenReadsBackAsTheSameCharacter) {
    for (char32_t cp : {char32_t(0), char32_t(0x7F), char32_t(0x80), char32_t(0x7FF), char32_t(0x800),
                        char32_t(0xFFFD), char32_t(0x10000), char32_t(0x10FFFF)}) {
        std::string s;
        append_utf8(s, cp);
        char32_t back = 0;
        EXPECT_EQ(read_utf8(reinterpret_cast<const uint8_t*>(s.data()), s.size(), back), s.size()) << uint32_t(cp);
        EXPECT_EQ(uint32_t(back), uint32_t(cp));
    }
}

}  // namespace
