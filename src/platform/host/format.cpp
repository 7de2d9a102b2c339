/*
 * Two passes of vsnprintf: the first measures, the second writes.
 */
#include "platform/host/format.h"
#include <cstdio>

std::string format_text(const char* format, va_list args) {
    va_list again;
    // The measuring pass uses up args, so the second needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    std::string out;
    if (n > 0) {
        out.resize(size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(size_t(n));
    }
    va_end(again);
    return out;
}
