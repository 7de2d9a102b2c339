// How a design file spells its characters. The loaded text is always code
// page 437, one character a cell; a file saved as UTF-8 is decoded into it
// on load and spelt as UTF-8 again when it is written back, with every
// character it had, those the code page lacks included.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The code a character the code page lacks is loaded as: the small filled
// square, which the chart fonts and the text screens draw as a block in the
// middle of the cell, so a letter that cannot be shown takes one cell and is
// plainly not any other letter.
constexpr uint8_t placeholder_code = 254;
constexpr char32_t placeholder_itself = 0x25A0;   // the square's own character, ■
constexpr char32_t byte_order_mark = 0xFEFF;

struct TextEncoding {
    bool utf8 = false;             // the file is UTF-8 (else code page 437, byte for byte)
    bool byte_order_mark = false;  // it began with U+FEFF, which is no part of the text
    // For each placeholder code in the text, in the order of the text: the
    // character of the file it stands for (the square itself where the file
    // had the square). The prettifier moves only white space and keywords,
    // so the n-th square of the text is always the n-th of the file.
    std::vector<char32_t> placeholders = {};
};

// Whether bytes are a UTF-8 design: well-formed UTF-8 throughout, with at
// least one character above 127, and not a code-page-437 design whose high
// bytes happen to pair up as UTF-8 (box pieces such as ┬┐ or ╚╝). Such a
// file is taken for UTF-8 when one of its characters above 127 is a letter
// spelt with a byte that is no box piece in the code page (ä, ß, é, Ł), or
// when none of them is a character other than a letter spelt with box
// pieces only (¿ as ┬┐). A leading EF BB BF is a byte order mark, and the
// file UTF-8, when the rest is well-formed UTF-8 with a character above
// 127. Anything else is code page 437, byte for byte.
bool is_utf8_design(const uint8_t* bytes, size_t n);

// Turns the n bytes at text into the loaded text in place when they are a
// UTF-8 design, and says how to spell it back in encoding; otherwise they
// stay as they are and encoding says code page 437. The new count.
size_t decode_design_text(uint8_t* text, size_t n, TextEncoding& encoding);

// The bytes that spell the text as the file spelt it (line ends still single
// LFs). False when the text holds more or fewer squares than were loaded:
// then some character could not be put back, and nothing may be written.
bool encode_design_text(const uint8_t* text, size_t n, const TextEncoding& encoding, std::string& out);
constexpr const char* characters_not_kept = "a character of the file could not be put back, file not updated";

// The character of the file at each position of the text: the code page's
// character, or for a square the one it stands for.
std::u32string design_characters(const uint8_t* text, size_t n, const TextEncoding& encoding);
