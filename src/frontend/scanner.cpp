// The scanner: one current position in the loaded text, looked at one
// character at a time. The text record is consulted on every access, because
// the prettifier inserts and deletes characters while it scans.
#include <cstddef>
#include "frontend/parser.h"
#include "platform/host/cp437.h"

// Scans the design text through one shared cursor that both single-character reads and
// whole-keyword matches advance. Letters are folded before they are compared, so the words passed
// in must be lower case. A failed match leaves the cursor on the offending character, reports it
// there and returns 0, with no way back to an earlier position. scan_start must run before
// anything else is read.
ScanState scan;

namespace {

constexpr uint8_t double_quote = '"';

// One word of a matcher pair: chosen by its first letter, misspelled with its code.
struct KeywordChoice {
    const char* word;
    SyntaxError misspelled;
};

// The first letter chose between two words; anything else is the expected-error.
int16_t match_one_of(const KeywordChoice& first, const KeywordChoice& second, SyntaxError expected) {
    // Only the first letter is peeked at, so the two words must begin differently. Once one is
    // chosen, the other is never tried.
    uint8_t c = folded_peek();
    if (c == uint8_t(first.word[0])) return expect_word(first.word, first.misspelled);
    if (c == uint8_t(second.word[0])) return expect_word(second.word, second.misspelled);
    return syntax_fail(expected);
}

}  // namespace

void reset(ScanState& s) { s = ScanState{}; }

uint8_t text_char_at(int32_t pos) {
    // The 0 given outside the text is what stops the scanning loops at the end.
    if (!scan.text || pos < 0 || pos >= scan.text->input_length) return 0;
    size_t index = uint16_t(pos);
    if (index >= scan.text->buffer.size()) return 0;
    return scan.text->buffer[index];
}

bool is_white(uint8_t c) { return (c >= 9 && c <= 13) || c == ' '; }

// Letters such as e and u are left out so that a statement list stops at "end" or "until".
bool is_statement_starter(uint8_t folded) {
    switch (folded) {
    case double_quote:
    case 'b': case 'c': case 'f': case 'g': case 'i': case 'l': case 'r': case 'w':
        return true;
    default:
        return false;
    }
}

void scan_start(InputText& text) {
    // Only the address is kept, so the text must outlive the scan.
    scan.text = &text;
    scan.scan_pos = 0;
    scan.error_code = SyntaxError::none;
}

uint8_t peek_char() { return text_char_at(scan.scan_pos); }

uint8_t folded_peek() { return cp437_lower(peek_char()); }

uint8_t next_char() {
    ++scan.scan_pos;
    return peek_char();
}

void skip_white() {
    while (is_white(peek_char())) ++scan.scan_pos;
}

int16_t syntax_fail(SyntaxError code) {
    show_syntax_error(code);
    return 0;
}

int16_t fail_no_statement() {
    // Text of nothing but white space has a length above 0 and so counts as not a statement.
    const bool empty = scan.text && scan.text->input_length == 0;
    return syntax_fail(empty ? SyntaxError::no_statement : SyntaxError::not_a_statement);
}

int16_t expect_rest(const char* rest, SyntaxError code) {
    // Steps before comparing, because the caller stands on a letter already matched.
    for (const char* p = rest; *p; ++p)
        if (cp437_lower(next_char()) != uint8_t(*p)) return syntax_fail(code);
    ++scan.scan_pos;
    return 1;
}

int16_t expect_word(const char* word, SyntaxError code) {
    if (folded_peek() != uint8_t(word[0])) return syntax_fail(code);
    return expect_rest(word + 1, code);
}

/// text ::= '"' { any character but '"' and 0 } '"'
int16_t read_quoted() {
    if (peek_char() != double_quote) return syntax_fail(SyntaxError::quoted_text_expected);
    ++scan.scan_pos;
    // For "ab" with its opening quote at 0, the start is 1, the end 3 and the cursor finishes on
    // 4. Line breaks inside the quotes are accepted.
    scan.quoted_start = scan.scan_pos;
    while (peek_char() != 0 && peek_char() != double_quote) ++scan.scan_pos;
    if (peek_char() != double_quote) return syntax_fail(SyntaxError::quoted_text_expected);
    scan.quoted_end = scan.scan_pos;
    ++scan.scan_pos;
    return 1;
}

int16_t match_until() {
    // "endloop" here picks "endrepeat" by its e and fails at the l as a misspelling.
    return match_one_of({"until", SyntaxError::misspelled_until}, {"endrepeat", SyntaxError::misspelled_endrepeat},
                        SyntaxError::expected_until_or_endrepeat);
}

int16_t match_do_or_loop() {
    return match_one_of({"do", SyntaxError::misspelled_do}, {"loop", SyntaxError::misspelled_loop},
                        SyntaxError::expected_do_or_loop);
}

int16_t match_endfor_tail() {
    // The caller has already consumed "end", so only the remainder is matched.
    return match_one_of({"for", SyntaxError::misspelled_endfor}, {"loop", SyntaxError::misspelled_endloop},
                        SyntaxError::expected_endfor_or_endloop);
}

int16_t match_endwhile_tail() {
    return match_one_of({"while", SyntaxError::misspelled_endwhile}, {"loop", SyntaxError::misspelled_endloop},
                        SyntaxError::expected_endwhile_or_endloop);
}

int16_t match_of() {
    if (folded_peek() != 'o') return syntax_fail(SyntaxError::expected_of);
    return expect_rest("f", SyntaxError::misspelled_of);
}
