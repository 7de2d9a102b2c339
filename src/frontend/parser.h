// The parser of the design language and its scanner.
#pragma once
#include <cstdint>
#include <memory>
#include "frontend/box.h"
#include "frontend/inputtext.h"
#include "frontend/syntax_error.h"

struct ScanState {
    InputText* text = nullptr;       // the text being scanned; fetched anew on every access
    int32_t scan_pos = 0;
    int32_t quoted_start = 0;        // first character after the opening quote
    int32_t quoted_end = 0;          // the closing quote
    SyntaxError error_code = SyntaxError::none;  // the syntax error reported last
};

extern ScanState scan;
void reset(ScanState& s);

// Makes text the scanner's current text and puts the position on its first character.
void scan_start(InputText& text);         // also forgets the last error

// Scanner operations on the current text.
uint8_t text_char_at(int32_t pos);       // the character at a position, 0 outside the text
uint8_t peek_char();
uint8_t next_char();
void skip_white();
[[nodiscard]] int16_t read_quoted();
[[nodiscard]] int16_t match_until();
[[nodiscard]] int16_t match_do_or_loop();
[[nodiscard]] int16_t match_endfor_tail();
[[nodiscard]] int16_t match_endwhile_tail();
[[nodiscard]] int16_t match_of();                      // "of" after a case selector: expected without the o, misspelled without the f
uint8_t folded_peek();                   // peek_char, case-folded (cp437_lower)
bool is_white(uint8_t c);
bool is_statement_starter(uint8_t folded);

// Keyword matching, shared by the parser and the prettifier. expect_word
// compares the current character with the word's first letter and fetches
// each further letter with next_char; expect_rest is entered on the letter
// before rest. The first mismatch reports code there; after the last letter
// the position moves past it. Nothing is required after a keyword.
[[nodiscard]] int16_t expect_word(const char* word, SyntaxError code);
[[nodiscard]] int16_t expect_rest(const char* rest, SyntaxError code);

// Reports the error at the current position and gives 0 for the failing
// rule to return.
[[nodiscard]] int16_t syntax_fail(SyntaxError code);
// The error of a keyword statement that begins with no statement starter:
// no statement at all when the whole text is empty, otherwise not a statement.
[[nodiscard]] int16_t fail_no_statement();

// Result nonzero on success; on failure root holds the part built so far.
[[nodiscard]] int16_t parse_design(std::unique_ptr<Box>& root, InputText& text);
