// The syntax errors of the design language: one code per message, the same
// for the parser and the prettifier, and the report of the one error of a run.
#pragma once
#include <cstdint>
#include <string>

// The number of each code is the one the message table is kept by. Codes 8
// to 20 say a keyword was expected, 23 to 44 that one is misspelled.
enum class SyntaxError : int16_t {
    none = 0,
    not_a_statement = 1,
    no_statement = 2,
    case_needs_two_options = 3,
    quoted_text_expected = 4,
    expected_endloop = 8,
    expected_endfor_or_endloop = 9,
    expected_endwhile_or_endloop = 10,
    expected_then = 11,
    expected_endblock = 12,
    expected_end = 13,
    expected_until_or_endrepeat = 14,
    expected_do_or_loop = 15,
    expected_else_or_endif = 16,
    expected_endif = 17,
    expected_endcase = 18,
    expected_of = 19,
    expected_colon = 20,
    misspelled_title = 23,
    misspelled_call_or_case = 24,
    misspelled_goto = 25,
    misspelled_loop = 26,
    misspelled_repeat = 27,
    misspelled_for = 28,
    misspelled_while = 29,
    misspelled_if = 30,
    misspelled_block = 31,
    misspelled_begin = 32,
    misspelled_begin_or_block = 33,
    misspelled_call = 34,
    misspelled_case = 35,
    misspelled_until = 36,
    misspelled_endrepeat = 37,
    misspelled_do = 38,
    misspelled_endfor = 39,
    misspelled_endloop = 40,
    misspelled_endwhile = 41,
    misspelled_else = 42,
    misspelled_endif = 43,
    misspelled_of = 44,
};

// Reports the one syntax error of a run (screen or printer); run_failed = 2.
void show_syntax_error(SyntaxError code);

// The message of a syntax error, as shown; empty for none.
const char* syntax_message_text(SyntaxError code);

// The report batch mode prints for a syntax error at pos of the scanned
// text, form feed included.
std::string syntax_report_on_paper(SyntaxError code, int32_t pos);

// Where a position of the scanned text lies, both counted from 1: its line,
// and its column as a screen shows it (a tab to the next stop of eight,
// every other character one column). At the end of the text, the column
// after its last character.
struct TextPlace {
    int32_t line;
    int32_t column;
};
TextPlace place_in_text(int32_t pos);
