// The token file: the chart as a flat list of 14-byte pen-plotter records,
// 16-bit little-endian numbers.
#pragma once
#include <cstdint>
#include <string>
#include "platform/dos/dosfile.h"

enum TokenKind : int16_t {
    kind_moveto = 1, kind_lineto = 2, kind_drawtext = 3, kind_framerect = 4,
    kind_penpat = 5, kind_pensize = 6, kind_penstate = 7,
};

constexpr size_t token_bytes = 14;

// One record as it lies in the file; the payload is decoded per kind.
struct Token {
    uint8_t bytes[token_bytes] = {};
};

struct Rect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

struct PenState {
    uint8_t pattern[8] = {};
    int16_t width = 1;
    int16_t height = 1;
};

// The current pen, shared by the writers and the renderer.
struct Pen {
    int16_t h = 0;
    int16_t v = 0;
    int16_t width = 2;
    int16_t height = 1;
    uint8_t pattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

extern Pen pen;
void reset(Pen& p);
// The pen size of a full-size chart: as wide as a vertical line
// (options.line_width) and as high as a horizontal one (geometry.y_line).
void use_line_pen_size();

// Counts every record written to any token file, so that what was learnt
// from a file's records (the renderer's index) can tell it is out of date.
// Every write is checked too: the writers keep the first failure of the
// token stream under construction.
struct TokenWrites {
    uint64_t records = 0;
    int error = 0;               // errno of the first failed write of the stream; 0: none
};

extern TokenWrites token_writes;
void reset(TokenWrites& w);

// The scratch names of the working file and its full-size master.
constexpr const char* token_file_name = "\\qx.tok";
constexpr const char* token_copy_name = "\\qx.tmp";

// Field access on a record.
int16_t token_kind(const Token& t);
int16_t token_word(const Token& t, size_t offset);         // signed 16-bit at offset
void set_token_word(Token& t, size_t offset, int16_t value);
int32_t token_text_ref(const Token& t);                     // drawtext: offsets 2 and 4

// Set-rectangle: arguments in the order left, top, right, bottom.
void set_rect(Rect& r, int16_t left, int16_t top, int16_t right, int16_t bottom);

// The writers append one record to app.token_stream; results are ignored.
void tok_moveto(int16_t h, int16_t v);
void tok_lineto(int16_t h, int16_t v);
void tok_drawtext(int32_t text_ref, int16_t start, int16_t count);
void tok_framerect(const Rect& r);
void tok_penpat(const uint8_t pattern[8]);
void tok_pensize(int16_t width, int16_t height);
void tok_penstate(const PenState& s);
void get_pen_state(PenState& s);

// Reads the next whole record; false at the end (a short fragment is not read).
[[nodiscard]] bool read_token(DosFile& f, Token& t);
[[nodiscard]] bool write_token(DosFile& f, const Token& t);

// Copies a token file record by record; 1 on success, 0 after "copy_token error"
// (or, when the scratch files had no room or could not be written, after
// the alert that says so).
[[nodiscard]] int16_t copy_token(const std::string& source, const std::string& destination);

// What the user is told when the scratch files cannot be made or written
// (errno in error): "no room for scratch files in DIR" or "cannot write
// scratch files in DIR", DIR being where they are made; empty for an error
// that is neither (too many open files, say).
std::string scratch_trouble_text(int error);
