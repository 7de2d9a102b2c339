// The parser of the design language and its scanner.
#pragma once
#include <cstdint>
#include <memory>
#include "frontend/box.h"
#include "frontend/inputtext.h"

struct ScanState {
    InputText* text = nullptr;       // the text being scanned; fetched anew on every access
    int32_t scan_pos = 0;
    int32_t quoted_start = 0;        // first character after the opening quote
    int32_t quoted_end = 0;          // the closing quote
};

extern ScanState scan;

// Scanner operations on the current text.
uint8_t peek_char();
uint8_t next_char();
void skip_white();
int16_t read_quoted();
int16_t match_until();
int16_t match_do_or_loop();
int16_t match_endfor_tail();
int16_t match_endwhile_tail();
bool is_white(uint8_t c);
bool is_statement_starter(uint8_t folded);

// Result nonzero on success; on failure root holds the part built so far.
int16_t parse_design(std::unique_ptr<Box>& root, InputText& text);

// Reports the one syntax error of a run (screen or printer); run_failed = 2.
void show_syntax_error(int16_t code);

// The message of a syntax error code, as shown.
const char* syntax_message_text(int16_t code);
