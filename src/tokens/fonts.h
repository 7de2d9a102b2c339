// The four chart fonts and the text metrics shared by layout and rendering.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/dos/dosfile.h"
#include "platform/pc/vpc.h"

// Dots a character advances at ratio 1: its 8-pixel glyph and 2 of space.
constexpr int16_t full_size_advance = 10;

// The bytes last read from one font file, good while the file's stamp stays.
struct FontFileCopy {
    std::string path = {};
    DosFileStamp stamp = {};
    size_t got = 0;
    uint8_t bytes[font_table_bytes] = {};
};

struct FontState {
    uint8_t glyphs[font_table_bytes] = {};  // 256 glyphs of 8 rows, bit 7 leftmost
    int16_t ascent = 7;
    int16_t cell_height = 8;
    double char_advance = full_size_advance;  // 10 / ratio while a pass runs
    // Every pass loads its font and the full-size one again: a file whose
    // stamp has not moved is taken from here instead of being read anew.
    std::vector<FontFileCopy> copies = {};
    WallClock clock = wall_clock_ns;        // the time the copies' stamps are judged at
};

extern FontState font;
void reset(FontState& f);

constexpr int16_t line_pitch = 8;

// Finds "qxfont8.dvc" and sets app.data_dir; ends the program if it is nowhere.
// The search: the current directory, the directories of PATH, then the data
// directory that comes with the program (builtin_data_dir()).
void locate_fonts();
// The same search ending in the given directory instead.
void locate_fonts(const std::string& builtin_dir);
// The directories the search tries along PATH, in order: each entry with one
// trailing '/' dropped; an empty entry (a ':' at the start or two in a row)
// is the root and the last one tried.
std::vector<std::string> path_font_dirs(const std::string& path);
// Loads the font for a reduction ratio; ends the program if it cannot.
void load_font(double ratio);
// The file name for a ratio.
const char* font_file_for(double ratio);
// Width in dots of n characters at the ratio in use.
int32_t text_width(int32_t count);
