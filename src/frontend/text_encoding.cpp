// UTF-8 designs: decoded into code page 437 on load, spelt as UTF-8 again
// on write-back. A character the code page has becomes its code; one it
// lacks becomes the square, and is kept aside in order so that the same
// character goes back in its place.
#include "frontend/text_encoding.h"
#include "platform/host/cp437.h"

namespace {

// The code page's code for a character of a UTF-8 file. ASCII stays
// itself, controls too (unicode_to_cp437 gives none for those, as the
// screens never take them from outside); the rest as the code page has it,
// or the square.
uint8_t code_for(char32_t cp) {
    if (cp < 0x80) return uint8_t(cp);
    const int code = unicode_to_cp437(cp);
    return code >= 0 ? uint8_t(code) : placeholder_code;
}

}  // namespace

bool is_utf8_design(const uint8_t* bytes, size_t n) {
    bool beyond_ascii = false;
    for (size_t i = 0; i < n;) {
        char32_t cp = 0;
        const size_t length = read_utf8(bytes + i, n - i, cp);
        if (length == 0) return false;
        beyond_ascii = beyond_ascii || cp >= 0x80;
        i += length;
    }
    return beyond_ascii;
}

size_t decode_design_text(uint8_t* text, size_t n, TextEncoding& encoding) {
    encoding = TextEncoding{};
    if (!is_utf8_design(text, n)) return n;
    encoding.utf8 = true;
    size_t from = 0, to = 0;
    char32_t cp = 0;
    // A mark at the start says how the file is spelt; it is not a letter of the design.
    if (read_utf8(text, n, cp) == 3 && cp == byte_order_mark) {
        encoding.byte_order_mark = true;
        from = 3;
    }
    // Every character takes at least one byte, so the text never overtakes the bytes still to read.
    while (from < n) {
        const size_t length = read_utf8(text + from, n - from, cp);
        const uint8_t code = code_for(cp);
        if (code == placeholder_code) encoding.placeholders.push_back(cp);
        text[to++] = code;
        from += length;
    }
    return to;
}

bool encode_design_text(const uint8_t* text, size_t n, const TextEncoding& encoding, std::string& out) {
    out.clear();
    if (!encoding.utf8) {
        out.assign(reinterpret_cast<const char*>(text), n);
        return true;
    }
    if (encoding.byte_order_mark) append_utf8(out, byte_order_mark);
    size_t square = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = text[i];
        if (c == placeholder_code) {
            if (square == encoding.placeholders.size()) return false;
            append_utf8(out, encoding.placeholders[square++]);
        } else if (c < 0x80) {
            out += char(c);
        } else {
            append_cp437(out, c);
        }
    }
    return square == encoding.placeholders.size();
}

std::u32string design_characters(const uint8_t* text, size_t n, const TextEncoding& encoding) {
    std::u32string out(n, U' ');
    size_t square = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = text[i];
        const bool kept = encoding.utf8 && c == placeholder_code && square < encoding.placeholders.size();
        out[i] = kept ? encoding.placeholders[square++] : cp437_to_unicode[c];
    }
    return out;
}
