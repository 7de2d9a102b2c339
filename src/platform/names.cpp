/*
 * Turns UTF-8 names into code page 437, one byte a character, so that a text's size is its width
 * in columns when it is cut.
 */
#include "platform/names.h"
#include "platform/cp437.h"

std::string name_on_screen(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        size_t length = read_utf8(reinterpret_cast<const uint8_t*>(name.data()) + i, name.size() - i, cp);
        const int shown = length ? unicode_to_cp437(cp) : -1;
        out += shown >= 0 ? char(shown) : '?';
        // An unreadable byte becomes one '?' and is stepped over alone, so the loop always moves
        // on.
        i += length ? length : 1;
    }
    return out;
}

std::string name_cut_to(const std::string& name, size_t width) {
    std::string text = name_on_screen(name);
    // Width 0 must leave here, since width - 1 would wrap round.
    if (text.size() <= width || width == 0) return text.substr(0, width);
    return text.substr(0, width - 1) + cut_mark;
}

std::string path_cut_to(const std::string& name, size_t width) {
    std::string text = name_on_screen(name);
    if (text.size() <= width || width == 0) return text.substr(0, width);
    // Eight characters cut to width 5 keep the last four, after the mark.
    return cut_mark + text.substr(text.size() - (width - 1));
}
