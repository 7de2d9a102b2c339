// Helpers for whole-program tests of the spine: expected screens and the
// defaults file as the program leaves them.
#pragma once
#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "support/support.h"

namespace spine_e2e {

// A fresh empty directory for one run (removed when the test program ends).
inline std::string fresh_dir() { return make_temp_dir(); }

inline std::string padded(const std::string& utf8_row, size_t cells) {
    // Each of the few non-ASCII characters used here takes three bytes for one cell.
    size_t shown = 0;
    for (unsigned char c : utf8_row) shown += (c & 0xC0) != 0x80;
    return utf8_row + std::string(cells > shown ? cells - shown : 0, ' ');
}

inline std::string real_dir(const std::string& dir) {
    char buf[PATH_MAX];
    return ::realpath(dir.c_str(), buf) ? std::string(buf) : dir;
}

// The main menu of a run in dir, with no input file selected.
inline std::vector<std::string> main_menu_rows(const std::string& dir) {
    std::vector<std::string> rows(25, std::string(80, ' '));
    rows[1] = padded(std::string(29, ' ') + "Tessary Main Menu", 80);
    rows[4] = padded(std::string(14, ' ') + "Current directory:  " + real_dir(dir), 80);
    const char* items[] = {"change Directory", "file Mask", "Select input file", "Prettify input file",
                           "draw Chart", "Hard copy", "Options", "About this program", "Exit"};
    for (int i = 0; i < 9; ++i) rows[size_t(10 + i)] = padded(std::string(19, ' ') + items[i], 80);
    rows[24] = padded("  \u25b2\u25bc   \u263c" + std::string(18, ' ') +
                          "\u263c  <CR> Select  \u263c  <F1> Help  \u263c",
                      80);
    return rows;
}

// Attribute rows with item i of the main menu in reverse video.
inline std::vector<std::string> main_menu_attrs(int highlighted) {
    static const size_t lengths[] = {16, 9, 17, 19, 10, 9, 7, 18, 4};
    std::vector<std::string> attrs(25, std::string(80, '.'));
    attrs[size_t(10 + highlighted)].replace(19, lengths[highlighted], lengths[highlighted], 'r');
    return attrs;
}

// The row of the main menu (11..19) whose item is in reverse video, or 0.
inline int highlighted_row(const Screen& s) {
    for (int r = 11; r <= 19; ++r)
        if (s.attrs.size() >= size_t(r) && s.attrs[size_t(r - 1)].find('r') != std::string::npos) return r;
    return 0;
}

inline bool is_main_menu(const Screen& s) { return screen_contains(s, "Tessary Main Menu"); }

inline std::vector<int> defaults_in(const std::string& dir) {
    std::string bytes = read_file(dir + "/qx.dfl");
    std::vector<int> values;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        values.push_back(int16_t(uint16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8))));
    return values;
}

// A directory holding copies of the fonts, so the program takes its help
// files from there too.
inline std::string dir_with_fonts() {
    std::string dir = fresh_dir();
    for (const char* font : {"qxfont8.dvc", "qxfont4.dvc", "qxfont2.dvc", "qxfont1.dvc"})
        EXPECT_TRUE(write_file(dir + "/" + font, read_file(test_data_dir() + "/" + font)));
    return dir;
}

}  // namespace spine_e2e
