// Text made safe for the real terminal: printable UTF-8 passes, everything
// a terminal could take for a command is spelt out.
#include "platform/host/termtext.h"
#include <cstdint>
#include <cstdio>

namespace {

bool passes_as_is(uint8_t c) { return c == '\n' || c == '\t' || c == '\f' || (c >= 0x20 && c < 0x7F); }

void spell_out(std::string& out, uint8_t c) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(c));
    out += hex;
}

// The length of the UTF-8 character at i when it is a whole, printable one
// (not a C1 control, not an overlong or surrogate form), else 0.
size_t printable_utf8_at(const std::string& s, size_t i) {
    uint8_t lead = uint8_t(s[i]);
    size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > s.size()) return 0;
    uint32_t cp = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        uint8_t next = uint8_t(s[i + k]);
        if ((next >> 6) != 0x2) return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    constexpr uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (cp >= 0x80 && cp <= 0x9F) return 0;   // the C1 controls, CSI among them
    return length;
}

}  // namespace

std::string terminal_safe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint8_t c = uint8_t(text[i]);
        if (passes_as_is(c)) {
            out += char(c);
            ++i;
            continue;
        }
        size_t length = c >= 0x80 ? printable_utf8_at(text, i) : 0;
        if (length == 0) {
            spell_out(out, c);
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}
