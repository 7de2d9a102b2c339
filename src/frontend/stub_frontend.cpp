// Placeholder bodies until the front end is built; removed as each lands.
#include "frontend/box.h"
#include "frontend/inputtext.h"
#include "frontend/parser.h"

// Defines front-end names with bodies that read no text: the scanner calls leave scan untouched,
// and matchers and parse_design return 0, the failure result, without reporting an error. It
// shares definitions such as scan with scanner.cpp, so one program can't link both.
InputText input;
TreeState tree;
ScanState scan;
void reset(InputText& t) { t = InputText{}; }
void load_input() {}
uint16_t input_capacity(int32_t) { return 0; }
Box::~Box() = default;
CaseArm::~CaseArm() = default;
// Destroys the owned box and leaves slot null; an empty slot stays empty.
void free_boxes(std::unique_ptr<Box>& slot) { slot.reset(); }
void free_arms(std::unique_ptr<CaseArm>& slot) { slot.reset(); }
uint8_t peek_char() { return 0; }
uint8_t next_char() { return 0; }
void skip_white() {}
int16_t read_quoted() { return 0; }
int16_t match_until() { return 0; }
int16_t match_do_or_loop() { return 0; }
int16_t match_endfor_tail() { return 0; }
int16_t match_endwhile_tail() { return 0; }
bool is_white(uint8_t) { return false; }
bool is_statement_starter(uint8_t) { return false; }
int16_t parse_design(std::unique_ptr<Box>&, InputText&) { return 0; }
void show_syntax_error(int16_t) {}
const char* syntax_message_text(int16_t) { return ""; }
