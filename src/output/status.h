// The two status lines under the chart window.
#pragma once
#include <cstdint>
#include <string>

constexpr int16_t status_line_1 = 7;    // baselines below the chart window
constexpr int16_t status_line_2 = 15;

// Writes text at pixel x on a status line (1 or 2). On the colour adapter the
// text is cut before the row's last column, where a character would wrap and
// scroll the whole graphics screen up (a long file name); the monochrome
// screen shows every character up to its edge.
void show_status(int16_t x, int line, const std::string& text);
// The input file's name as the status lines show it: as the menus show it,
// each character a glyph (a control byte is "?"), ready for graphics text,
// which would read "%%" as one "%".
std::string name_for_status();
// Code-page text (a name already made so) ready for graphics text in the same way.
std::string text_for_status(const std::string& screen_text);
// The same with one %s replaced by the input file's name.
void show_status_with_name(int16_t x, int line, const char* format);
// n blanks from pixel x on a status line.
void blank_status(int16_t x, int line, int n);
