// Designs with the line ends of another system: the runs that write a
// design back keep them as the file had them.
#pragma once
#include <string>

// The text with every line feed made carriage return and line feed.
inline std::string with_crlf(const std::string& lf_text) {
    std::string out;
    for (char c : lf_text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
