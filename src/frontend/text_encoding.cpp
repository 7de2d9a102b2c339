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

namespace {

// The letters a design beyond ASCII is written in: Latin with its accents
// (the Latin-1 letters and Latin Extended-A), Greek, Cyrillic.
bool is_letter(char32_t cp) {
    if (cp >= 0xC0 && cp <= 0xFF) return cp != 0xD7 && cp != 0xF7;
    return cp == 0xAA || cp == 0xB5 || cp == 0xBA || (cp >= 0x100 && cp <= 0x17F) || (cp >= 0x370 && cp <= 0x4FF);
}

// The code page's box-drawing and block pieces, shades included.
bool is_box_piece(uint8_t code) { return code >= 0xB0 && code <= 0xDF; }

// What one character of a well-formed UTF-8 reading says about the file,
// by what its bytes are in code page 437: a letter spelt with a byte that
// is no box piece there (ä is ├ñ, ß is ├ƒ, Ł is ┼é) says UTF-8; a character
// that is no letter spelt with box pieces only (¿ is ┬┐, ȼ is ╚╝) says code
// page 437. A letter of box pieces only (ü is ├╝, ô is ├┤), or anything
// else, says neither.
struct Evidence {
    bool letter = false;
    bool box = false;
};

void weigh(const uint8_t* bytes, size_t length, char32_t cp, Evidence& e) {
    bool all_box = true;
    for (size_t i = 0; i < length; ++i) all_box = all_box && is_box_piece(bytes[i]);
    if (is_letter(cp))
        e.letter = e.letter || !all_box;
    else
        e.box = e.box || all_box;
}

// Well-formed UTF-8 throughout, with at least one character above 127;
// what those say in e.
bool well_formed_beyond_ascii(const uint8_t* bytes, size_t n, Evidence& e) {
    bool beyond_ascii = false;
    for (size_t i = 0; i < n;) {
        char32_t cp = 0;
        const size_t length = read_utf8(bytes + i, n - i, cp);
        if (length == 0) return false;
        if (cp >= 0x80) {
            beyond_ascii = true;
            weigh(bytes + i, length, cp, e);
        }
        i += length;
    }
    return beyond_ascii;
}

constexpr uint8_t mark_bytes[] = {0xEF, 0xBB, 0xBF};

bool begins_with_mark(const uint8_t* bytes, size_t n) {
    return n >= 3 && bytes[0] == mark_bytes[0] && bytes[1] == mark_bytes[1] && bytes[2] == mark_bytes[2];
}

}  // namespace

bool is_utf8_design(const uint8_t* bytes, size_t n) {
    Evidence e;
    // A mark at the start says UTF-8 when what follows is UTF-8 beyond ASCII too.
    if (begins_with_mark(bytes, n)) return well_formed_beyond_ascii(bytes + 3, n - 3, e);
    if (!well_formed_beyond_ascii(bytes, n, e)) return false;
    return e.letter || !e.box;
}

size_t decode_design_text(uint8_t* text, size_t n, TextEncoding& encoding) {
    encoding = TextEncoding{};
    if (!is_utf8_design(text, n)) return n;
    encoding.utf8 = true;
    size_t from = 0, to = 0;
    char32_t cp = 0;
    // A mark at the start says how the file is spelt; it is not a letter of the design.
    if (begins_with_mark(text, n)) {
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
