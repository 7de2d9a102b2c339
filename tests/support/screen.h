// The one way tests read a screen. A text screen is rows of cells: each row
// in UTF-8 (the code page's characters as Unicode, as the headless screen
// log writes them) and, cell for cell, one attribute letter: '.' normal,
// 'r' reverse, 'b' blink, 'B' both. The same record comes from a screen log
// of a whole run, from the virtual PC in-process (snapshot) and from the
// status lines of a graphics picture, and is what a golden screen file holds.
//
//     Screen s = snapshot();
//     EXPECT_EQ(screen_cells(s, 30, 2, 17), "Tessary Main Menu");
//     EXPECT_EQ(screen_attrs(s, 20, 11, 16), std::string(16, 'r'));
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Screen {
    enum class Kind { text, graphics };
    Kind kind = Kind::text;
    int number = 0;                      // N of "--- screen N ..." in a log
    std::vector<std::string> rows = {};  // text: one UTF-8 string a row
    std::vector<std::string> attrs = {}; // text: one letter a cell
    std::string png = {};                // graphics: full path of the picture
};

// Parses the text of a screen log; picture names are taken relative to log_dir.
std::vector<Screen> parse_screen_log(const std::string& log_text, const std::string& log_dir);
// Reads and parses a log file (empty when there is none).
std::vector<Screen> read_screen_log(const std::string& path);

// The virtual PC's text screen as it is now, exactly as the headless log
// would record it.
Screen snapshot();

// The rows joined with newlines.
std::string screen_text(const Screen& s);
// True when some row contains the text (UTF-8).
bool screen_contains(const Screen& s, const std::string& text);
// Row r (from 1) with trailing blanks removed.
std::string screen_row(const Screen& s, int r);
// n cells of row r from column c (both from 1), as UTF-8; cut at the row's end.
std::string screen_cells(const Screen& s, int c, int r, size_t n);
// Their attribute letters.
std::string screen_attrs(const Screen& s, int c, int r, size_t n);

// How many cells a UTF-8 text takes: one a character.
size_t cell_count(const std::string& utf8);

// The text of a golden screen file: the rows without trailing blanks, a line
// "--- attributes", then the attribute rows without trailing '.'.
std::string golden_text(const Screen& s);

struct Bitmap;
// Text of a graphics screen picture, read back through the full-size chart
// font the screen draws its text with: rows of 8 x 8 cells from pixel row
// top, each as wide as the picture. A glyph drawn inverted reads with 'r',
// a cell no glyph fits as U+FFFD.
Screen picture_text(const Bitmap& picture, int top, int rows);
// The two status lines under the chart window: the window's height is the
// row where status line 1 begins (184 colour, 332 monochrome).
Screen status_lines_of(const Bitmap& picture, int window_height);
// Colour graphics memory (16 KB in the card's layout) as a picture.
Bitmap cga_picture(const uint8_t* memory);
