// The loaded design: one buffer holding the whole input file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "frontend/text_encoding.h"
#include "platform/dos/dosfile.h"

// The largest design file that loads; a larger one is refused.
constexpr int32_t largest_design_file = 27999;

struct InputText {
    int16_t input_length = 0;        // characters in the buffer; 0: nothing loaded
    std::vector<uint8_t> buffer = {};  // code page 437, LF line ends, a 0 behind the last character
    uint16_t capacity = 0;           // the size the loader allocated (the buffer may grow past it)
    int16_t edit_start = 0;          // the prettifier's edit range
    int16_t edit_end = 0;
    // How the file held the text, so that writing it back keeps the rest:
    int32_t crlf_line_ends = 0;      // lines that ended in CR LF
    int32_t lf_line_ends = 0;        // lines that ended in a lone LF
    std::string after_end = {};      // the Ctrl-Z that ended the text and every byte behind it
    TextEncoding encoding = {};      // how the file spelt the text: written back the same way
    // The file as it was read, so that the write-back can tell a file
    // changed since (saved by an editor, or a link put in its place).
    DosFileStamp loaded = {};
    bool loaded_known = false;
};

inline uint8_t* input_text(InputText& t) { return t.buffer.data(); }

extern InputText input;
void reset(InputText& t);

// Reads app.input_name into input; afterwards input.input_length is 0 when
// nothing could be loaded (the reason has been reported). A file in UTF-8
// is loaded as code page 437, one character a letter (see text_encoding.h);
// the size rule counts the file's bytes.
void load_input();

// Whether the text is written back with CR LF line ends: the ends its lines
// used most, CR LF on a tie.
bool written_with_crlf(const InputText& t);

// The bytes the design file is stored as: the text spelt as the file spells
// it (UTF-8 or code page 437), with the line ends it used most, then
// whatever followed the Ctrl-Z that ended it, unchanged. False when some
// character of the file could not be put back; then nothing may be written.
bool stored_design_file(const InputText& t, std::string& out);

// Buffer capacity for a file of size bytes; 0 when the file is refused.
uint16_t input_capacity(int32_t size);

// Puts a text into the record as a load of a file of n bytes would (same
// capacity, a 0 behind the last character); for qxtool and tests. Texts
// longer than a loadable file are cut to that size. The text is code page
// 437 as it stands: nothing is decoded.
void set_input_text(InputText& t, const char* text, size_t n);
