#include "platform/names.h"
#include "platform/cp437.h"

namespace {

// Decodes one UTF-8 character at i; returns its length, or 0 when the bytes
// there are not one.
size_t utf8_character(const std::string& s, size_t i, char32_t& cp) {
    uint8_t lead = uint8_t(s[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > s.size()) return 0;
    cp = length == 1 ? lead : char32_t(lead & (0x7F >> length));
    for (size_t k = 1; k < length; ++k) {
        uint8_t next = uint8_t(s[i + k]);
        if ((next >> 6) != 0x2) return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    return length;
}

}  // namespace

std::string name_on_screen(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        size_t length = utf8_character(name, i, cp);
        const int shown = length ? unicode_to_cp437(cp) : -1;
        out += shown >= 0 ? char(shown) : '?';
        i += length ? length : 1;
    }
    return out;
}

std::string name_cut_to(const std::string& name, size_t width) {
    std::string text = name_on_screen(name);
    if (text.size() <= width || width == 0) return text.substr(0, width);
    return text.substr(0, width - 1) + cut_mark;
}

std::string path_cut_to(const std::string& name, size_t width) {
    std::string text = name_on_screen(name);
    if (text.size() <= width || width == 0) return text.substr(0, width);
    return cut_mark + text.substr(text.size() - (width - 1));
}
