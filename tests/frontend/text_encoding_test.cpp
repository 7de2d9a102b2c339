// UTF-8 designs: which files are decoded, what the loaded text holds, and
// that writing the text back spells every character as the file did.
#include <gtest/gtest.h>
#include <string>
#include "frontend/text_encoding.h"

namespace {

struct Decoded {
    std::string text;
    TextEncoding encoding;
};

Decoded decode(const std::string& bytes) {
    Decoded d;
    d.text = bytes;
    auto* p = reinterpret_cast<uint8_t*>(d.text.data());
    d.text.resize(decode_design_text(p, d.text.size(), d.encoding));
    return d;
}

std::string encode(const std::string& text, const TextEncoding& encoding) {
    std::string out;
    EXPECT_TRUE(encode_design_text(reinterpret_cast<const uint8_t*>(text.data()), text.size(), encoding, out));
    return out;
}

TEST(DesignEncoding, OnlyWellFormedUtf8BeyondAsciiIsDecoded) {
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"plain ASCII", "\"size\"\n", false},
        {"a letter beyond ASCII", "\"Gr\xc3\xb6\xc3\x9f" "e\"", true},
        {"a code page text", "\"Gr\x94\xe1" "e\"", false},
        {"UTF-8 but one stray byte", "\"\xc3\xb6\x94\"", false},
        {"a sequence cut short at the end", "\"\xc3\xb6\"\xe2\x82", false},
        {"an overlong slash", "\"\xc0\xaf\"", false},
        {"an overlong three-byte form", "\"\xe0\x80\xaf\"", false},
        {"a surrogate half", "\"\xed\xa0\x80\"", false},
        {"past U+10FFFF", "\"\xf4\x90\x80\x80\"", false},
        {"a four-byte character", "\"\xf0\x9f\x98\x80\"", true},
        {"a byte order mark before ASCII alone", "\xef\xbb\xbf\"a\"", false},
        {"a byte order mark before a letter", "\xef\xbb\xbf\"\xc3\xa4\"", true},
        {"a byte order mark before a pair that reads as box pieces too", "\xef\xbb\xbf\"\xc2\xbf\"", true},
        {"a byte order mark before bytes that are no UTF-8", "\xef\xbb\xbf\"\x94\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Decoded d = decode(c.bytes);
        EXPECT_EQ(d.encoding.utf8, c.utf8);
        if (!c.utf8) {
            EXPECT_EQ(d.text, c.bytes) << "a code page text is loaded byte for byte";
            EXPECT_TRUE(d.encoding.placeholders.empty());
        }
    }
}

// Code page 437 designs whose high bytes happen to pair up as UTF-8, and
// real German in UTF-8, which read as code page 437 shows box pieces too
// (ä is ├ñ, ü is ├╝): the letters decide.
TEST(DesignEncoding, BoxPiecesThatPairUpAsUtf8StayCodePageAndGermanIsUtf8) {
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8;
    };
    const Case cases[] = {
        // German, saved as UTF-8.
        {"a German design",
         "title \"Pr\xc3\xbc" "fung\"\nbegin\n  \"Gr\xc3\xb6\xc3\x9f" "e lesen\"\n  if \"Gr\xc3\xb6\xc3\x9f" "e < 10\"\n"
         "  then \"zu klein\" else \"\xc3\xbc" "bernehmen\" endif\nend\n",
         true},
        {"only an \xc3\xbc, whose bytes are box pieces in the code page", "begin \"f\xc3\xbc" "r alle\" end\n", true},
        {"only an \xc3\xb6", "begin \"\xc3\xb6" "ffnen\" end\n", true},
        {"capitals", "begin \"\xc3\x84" "rger \xc3\x96" "l \xc3\x9c" "bel\" end\n", true},
        {"a letter beside a pair that reads as box pieces", "begin \"\xc3\xa4 \xc2\xbf\" end\n", true},
        // Code page 437 box drawings, whose bytes are well-formed UTF-8.
        {"a corner \xe2\x94\xac\xe2\x94\x90 (\xc2\xbf in UTF-8)",
         "title \"Stapel\"\nbegin\n  \"Kopf \xc2\xbf\"\n  \"leer\"\nend\n", false},
        {"a bottom \xe2\x95\x9a\xe2\x95\x9d (\xc8\xbc in UTF-8)", "begin \"\xc8\xbc\" end\n", false},
        {"a tee \xe2\x94\x9c\xe2\x94\xa4 beside a corner", "begin \"\xc3\xb4\" \"\xc2\xbf\" end\n", false},
        {"a shade and a corner", "begin \"\xc2\xb0\xc2\xbf\" end\n", false},
        // Not a box piece at all: UTF-8.
        {"a sign", "begin \"5 \xe2\x82\xac\" end\n", true},
        {"a copyright sign", "begin \"\xc2\xa9 2027\" end\n", true},
        {"Polish", "begin \"\xc5\x81\xc3\xb3" "d\xc5\xba\" end\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Decoded d = decode(c.bytes);
        EXPECT_EQ(d.encoding.utf8, c.utf8);
        if (!c.utf8) {
            EXPECT_EQ(d.text, c.bytes) << "a code page design is loaded byte for byte";
        }
    }
}

TEST(DesignEncoding, EachLetterBecomesOneCodePageCharacter) {
    Decoded d = decode("title \"Gr\xc3\xb6\xc3\x9f" "e \xce\xb1\xe2\x89\xa4\xcf\x80\" \"\xc3\xa9t\xc3\xa9\"\n");
    EXPECT_EQ(d.text, "title \"Gr\x94\xe1" "e \xe0\xf3\xe3\" \"\x82t\x82\"\n");
    EXPECT_TRUE(d.encoding.placeholders.empty());
    EXPECT_FALSE(d.encoding.byte_order_mark);
}

// A character the code page lacks takes one cell as the square and is kept
// aside in order; the square of the file itself is kept the same way, so
// that the n-th square is always put back as the n-th character kept.
TEST(DesignEncoding, CharactersTheCodePageLacksBecomeSquaresKeptInOrder) {
    Decoded d = decode("\"\xc5\x82\xc3\xb3" "d\xc5\xba \xe2\x82\xac \xe2\x96\xa0 \xe2\x9c\x93 \xc2\x85\"");
    EXPECT_EQ(d.text, "\"\xfe\xa2" "d\xfe \xfe \xfe \xfe \xfe\"");
    EXPECT_EQ(d.encoding.placeholders, (std::vector<char32_t>{U'\u0142', U'\u017a', U'\u20ac', U'\u25a0', U'\u2713', char32_t(0x85)}));
}

TEST(DesignEncoding, AByteOrderMarkIsNoPartOfTheText) {
    Decoded d = decode("\xef\xbb\xbf\"\xc3\xa4\"\n");
    EXPECT_EQ(d.text, "\"\x84\"\n");
    EXPECT_TRUE(d.encoding.byte_order_mark);
    // One further along is a character like any other the code page lacks.
    Decoded later = decode("\"a\xef\xbb\xbf\"");
    EXPECT_FALSE(later.encoding.byte_order_mark);
    EXPECT_EQ(later.text, "\"a\xfe\"");
}

TEST(DesignEncoding, WritingBackSpellsTheFileAsItWas) {
    const std::string files[] = {
        "title \"Gr\xc3\xb6\xc3\x9f" "e pr\xc3\xbc" "fen\"\n\"\xc5\x81\xc3\xb3" "d\xc5\xba: 5 \xe2\x82\xac\"\n",
        "\xef\xbb\xbf\"\xe2\x96\xa0 \xe2\x9c\x93 \xe2\x8c\x82 \xe2\x98\xba\"\r\x7f\x01\t\n",
        "\"\xc2\xa0\xc2\xb5\xc3\xbf\xf0\x9f\x98\x80\xc2\x80\"",
    };
    for (const std::string& file : files) {
        Decoded d = decode(file);
        ASSERT_TRUE(d.encoding.utf8);
        EXPECT_EQ(encode(d.text, d.encoding), file);
    }
    // A code page design goes back byte for byte.
    Decoded cp = decode("\"Gr\x94\xe1" "e \xfe\"\n");
    EXPECT_EQ(encode(cp.text, cp.encoding), "\"Gr\x94\xe1" "e \xfe\"\n");
}

// Moving white space keeps every character in its place within its text.
TEST(DesignEncoding, WhiteSpaceMovedAroundTheTextsKeepsEveryCharacter) {
    Decoded d = decode("  \"\xc5\x82\"   \"\xe2\x82\xac \xe2\x82\xac\"");
    std::string moved = "\"\xfe\"\n\"\xfe \xfe\"\n";
    EXPECT_EQ(encode(moved, d.encoding), "\"\xc5\x82\"\n\"\xe2\x82\xac \xe2\x82\xac\"\n");
}

TEST(DesignEncoding, AnyChangeInTheSquaresRefusesToWrite) {
    Decoded d = decode("\"\xc5\x82 \xe2\x82\xac\"");
    std::string out;
    const std::string fewer = "\"\xfe \"", more = "\"\xfe \xfe\xfe\"";
    EXPECT_FALSE(encode_design_text(reinterpret_cast<const uint8_t*>(fewer.data()), fewer.size(), d.encoding, out));
    EXPECT_FALSE(encode_design_text(reinterpret_cast<const uint8_t*>(more.data()), more.size(), d.encoding, out));
}

TEST(DesignEncoding, TheFilesCharactersStandBehindTheSquares) {
    Decoded d = decode("\"\xc5\x82\xc3\xb6\xe2\x82\xac\"");
    std::u32string chars = design_characters(reinterpret_cast<const uint8_t*>(d.text.data()), d.text.size(), d.encoding);
    EXPECT_EQ(chars, U"\"\u0142\u00f6\u20ac\"");
    // In a code page design the square is only the square.
    Decoded cp = decode("\"\xfe\x94\"");
    EXPECT_EQ(design_characters(reinterpret_cast<const uint8_t*>(cp.text.data()), cp.text.size(), cp.encoding),
              U"\"\u25a0\u00f6\"");
}

}  // namespace
