// The prettifier: the grammar of the design language once more, with rules
// that build nothing but put the white space right as they pass: every
// statement on its own line, two spaces a level, one space between a keyword
// and its text. Only white space changes; keywords keep their letter case,
// texts are copied as they stand. The first syntax error stops the run, and
// the caller then leaves the file alone.
#include "prettify/prettify.h"
#include <cstring>
#include <new>
#include <string>
#include "frontend/parser.h"
#include "platform/host/cp437.h"
#include "platform/pc/printer.h"
#include "state/appstate.h"
#include "state/messages.h"

PrettifyState pretty;

namespace {

// The count is 16-bit: a text that would grow past this cannot be kept.
constexpr int32_t largest_count = 32767;

constexpr uint8_t double_quote = '"';
constexpr uint8_t colon = ':';
constexpr uint8_t line_feed = '\n';

InputText& text() { return *scan.text; }
int32_t count() { return text().input_length; }

// Inserts at the edit range, which then moves past the inserted characters.
int16_t insert_text(const char* chars, int32_t n) {
    if (n <= 0) return 1;
    if (count() + n > largest_count) {
        report_prettified_too_long();
        return 0;
    }
    if (!insert_at_edit(text(), chars, n)) {
        out_of_memory_report();
        return 0;
    }
    return 1;
}

int16_t insert_at(int32_t pos, const char* chars, int32_t n) {
    // A scan position is never negative: an empty range there is never refused.
    (void)set_edit_range(text(), pos, pos);
    return insert_text(chars, n);
}

std::string indentation() { return std::string(size_t(2 * pretty.indent_depth), ' '); }

// ---- layout steps ------------------------------------------------------------

// Removes the white space at the position; the position stays where it was.
void drop_white() {
    int32_t start = scan.scan_pos;
    skip_white();
    // The skip only moves forward from a scan position: the range is in order,
    // and holds characters whenever the position moved.
    (void)set_edit_range(text(), start, scan.scan_pos);
    if (scan.scan_pos > start) {
        (void)delete_edit_range(text());
        scan.scan_pos = start;
    }
}

// Exactly one white character c at the position, nothing after it; the
// position ends behind it.
int16_t exactly_one(char c) {
    if (peek_char() == uint8_t(c)) {
        ++scan.scan_pos;
        drop_white();
        return 1;
    }
    drop_white();
    if (!insert_text(&c, 1)) return 0;
    ++scan.scan_pos;
    return 1;
}

int16_t one_space() { return exactly_one(' '); }
int16_t one_newline() { return exactly_one(char(line_feed)); }

// The indentation of the current level, inserted at the position.
int16_t indent_here() {
    std::string spaces = indentation();
    if (!insert_at(scan.scan_pos, spaces.data(), int32_t(spaces.size()))) return 0;
    scan.scan_pos += int32_t(spaces.size());
    return 1;
}

int16_t step_past() {
    ++scan.scan_pos;
    return 1;
}

int16_t dropping_white() {
    drop_white();
    return 1;
}

// ---- rules -----------------------------------------------------------------

int16_t keyword_statement();
int16_t statement_list();

// A statement list one level deeper.
int16_t deeper_list() {
    ++pretty.indent_depth;
    int16_t ok = statement_list();
    --pretty.indent_depth;
    return ok;
}

// The part a block and an endless loop share once the keyword's first
// letter is read: the rest of the keyword, the head text, the body one level
// deeper, the closing keyword and the foot text.
int16_t block_with_foot(const char* rest, SyntaxError misspelled, const char* closer, SyntaxError unclosed) {
    return expect_rest(rest, misspelled) && one_space() && read_quoted() && one_newline() && deeper_list() &&
           indent_here() && expect_word(closer, unclosed) && one_space() && read_quoted();
}

/// block ::= "block" text { statement } "endblock" text
int16_t block() {
    return block_with_foot("ock", SyntaxError::misspelled_block, "endblock", SyntaxError::expected_endblock);
}

/// grouping ::= "begin" { statement } "end"
int16_t begin() {
    return expect_rest("gin", SyntaxError::misspelled_begin) && one_newline() && deeper_list() && indent_here() &&
           expect_word("end", SyntaxError::expected_end);
}

int16_t begin_or_block() {
    uint8_t c = folded_peek();
    if (c == 'l') return block();
    if (c == 'e') return begin();
    return syntax_fail(SyntaxError::misspelled_begin_or_block);
}

/// case-item ::= text ":" | statement; labels at the arm level, statements one deeper
int16_t case_item() {
    if (peek_char() != double_quote) {
        ++pretty.indent_depth;
        int16_t ok = keyword_statement();
        --pretty.indent_depth;
        return ok && one_newline();
    }
    if (!indent_here()) return 0;
    int32_t quote = scan.scan_pos;
    if (!read_quoted()) return 0;
    drop_white();
    if (peek_char() == colon) {
        if (!insert_at(scan.scan_pos, " ", 1)) return 0;
        scan.scan_pos += 2;
    } else {
        if (!insert_at(quote, "  ", 2)) return 0;
        scan.scan_pos += 2;
    }
    return one_newline();
}

/// case-body ::= "of" text ":" { case-item }
int16_t case_body() {
    if (!match_of()) return 0;
    if (!one_newline()) return 0;
    ++pretty.indent_depth;
    if (!(indent_here() && read_quoted() && one_space())) return 0;
    if (peek_char() != colon) return syntax_fail(SyntaxError::expected_colon);
    ++scan.scan_pos;
    if (!one_newline()) return 0;
    while (is_statement_starter(folded_peek()))
        if (!case_item()) return 0;
    --pretty.indent_depth;
    return 1;
}

/// case ::= "case" text case-body "endcase"; the arms are not counted here
int16_t case_statement() {
    return expect_rest("e", SyntaxError::misspelled_case) && one_space() && read_quoted() && one_space() &&
           case_body() && indent_here() && expect_word("endcase", SyntaxError::expected_endcase);
}

/// call ::= "call" text
int16_t call() { return expect_rest("l", SyntaxError::misspelled_call) && one_space() && read_quoted(); }

int16_t call_or_case() {
    uint8_t c = folded_peek();
    if (c == 'l') return call();
    if (c == 's') return case_statement();
    return syntax_fail(SyntaxError::misspelled_call_or_case);
}

// The part both counted loops share once the keyword is read:
// text ("do" | "loop") { statement } "end" tail-word.
int16_t counted_loop_rest(SyntaxError end_missing, int16_t (*match_tail)()) {
    return one_space() && read_quoted() && one_space() && match_do_or_loop() && one_newline() && deeper_list() &&
           indent_here() && expect_word("end", end_missing) && match_tail();
}

/// for-loop ::= "for" text ("do" | "loop") { statement } ("endfor" | "endloop")
int16_t for_loop() {
    return expect_rest("or", SyntaxError::misspelled_for) &&
           counted_loop_rest(SyntaxError::expected_endfor_or_endloop, match_endfor_tail);
}

/// while-loop ::= "while" text ("do" | "loop") { statement } ("endwhile" | "endloop")
int16_t while_loop() {
    return expect_rest("hile", SyntaxError::misspelled_while) &&
           counted_loop_rest(SyntaxError::expected_endwhile_or_endloop, match_endwhile_tail);
}

/// goto ::= "goto" text; "go  to" comes out as "goto"
int16_t go_to() {
    return expect_rest("o", SyntaxError::misspelled_goto) && dropping_white() &&
           expect_word("to", SyntaxError::misspelled_goto) && one_space() && read_quoted();
}

/// loop ::= "loop" text { statement } "endloop" text
int16_t loop() {
    return block_with_foot("oop", SyntaxError::misspelled_loop, "endloop", SyntaxError::expected_endloop);
}

/// repeat ::= "repeat" { statement } ("until" | "endrepeat") text
int16_t repeat() {
    return expect_rest("epeat", SyntaxError::misspelled_repeat) && one_newline() && deeper_list() && indent_here() &&
           match_until() && one_space() && read_quoted();
}

// The opening of a branch that starts with a text: a label stays on the
// keyword's line as `"label" :`; a statement moves to a line of its own.
int16_t branch_text() {
    int32_t quote = scan.scan_pos;
    if (!read_quoted()) return 0;
    drop_white();
    if (peek_char() == colon) {
        if (!insert_at(quote, " ", 1)) return 0;
        ++scan.scan_pos;
        if (!insert_at(scan.scan_pos, " ", 1)) return 0;
        scan.scan_pos += 2;
        if (!one_newline()) return 0;
        ++pretty.indent_depth;
        return 1;
    }
    if (!insert_at(quote, "\n", 1)) return 0;
    ++scan.scan_pos;
    ++pretty.indent_depth;
    std::string spaces = indentation();
    if (!insert_at(quote + 1, spaces.data(), int32_t(spaces.size()))) return 0;
    scan.scan_pos += int32_t(spaces.size());
    return one_newline();
}

/// branch ::= [ text ":" ] { statement }, up to and past the e of "else" or "endif"
int16_t branch(SyntaxError unended) {
    if (peek_char() != double_quote && folded_peek() == 'e')
        return one_newline() && indent_here() && step_past();
    if (peek_char() == double_quote) {
        if (!branch_text()) return 0;
    } else {
        if (!one_newline()) return 0;
        ++pretty.indent_depth;
        if (!(keyword_statement() && one_newline())) return 0;
    }
    if (!statement_list()) return 0;
    --pretty.indent_depth;
    if (folded_peek() != 'e') return syntax_fail(unended);
    return indent_here() && step_past();
}

/// else-part ::= "lse" branch "n" | "n", after the e the then branch took
int16_t else_part() {
    uint8_t c = folded_peek();
    if (c == 'n') return step_past();
    if (c != 'l') return syntax_fail(SyntaxError::expected_else_or_endif);
    if (!(expect_rest("se", SyntaxError::misspelled_else) && dropping_white() && branch(SyntaxError::expected_endif)))
        return 0;
    if (folded_peek() != 'n') return syntax_fail(SyntaxError::misspelled_endif);
    return step_past();
}

/// if ::= "if" text "then" branch [ "else" branch ] "endif"
int16_t if_statement() {
    return expect_rest("f", SyntaxError::misspelled_if) && one_space() && read_quoted() && one_space() &&
           expect_word("then", SyntaxError::expected_then) && dropping_white() &&
           branch(SyntaxError::expected_else_or_endif) && else_part() &&
           expect_word("dif", SyntaxError::misspelled_endif);
}

/// keyword-statement, indented at the current level
int16_t keyword_statement() {
    if (!indent_here()) return 0;
    switch (folded_peek()) {
    case 'b':
        ++scan.scan_pos;
        return begin_or_block();
    case 'c':
        if (cp437_lower(next_char()) != 'a') return syntax_fail(SyntaxError::misspelled_call_or_case);
        ++scan.scan_pos;
        return call_or_case();
    case 'f': return for_loop();
    case 'g': return go_to();
    case 'i': return if_statement();
    case 'l': return loop();
    case 'r': return repeat();
    case 'w': return while_loop();
    default: return fail_no_statement();
    }
}

/// statement ::= text | keyword-statement
int16_t statement() {
    if (peek_char() == double_quote) return indent_here() && read_quoted();
    return keyword_statement();
}

/// statement-list ::= { statement }, each on its own line
int16_t statement_list() {
    while (is_statement_starter(folded_peek()))
        if (!(statement() && one_newline())) return 0;
    return 1;
}

/// design ::= [ "title" text ] statement { statement }
int16_t design() {
    drop_white();
    if (folded_peek() == 't' &&
        !(expect_word("title", SyntaxError::misspelled_title) && one_space() && read_quoted() && one_newline()))
        return 0;
    if (!(statement() && one_newline() && statement_list())) return 0;
    if (scan.scan_pos < count()) return syntax_fail(SyntaxError::not_a_statement);
    return 1;
}

// Room for the text, its terminating 0 and n more characters.
bool make_room(InputText& t, int32_t n) {
    size_t needed = size_t(t.input_length) + size_t(n) + 1;
    if (t.buffer.size() >= needed) return true;
    try {
        t.buffer.resize(needed, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool range_is_sane(const InputText& t) {
    return t.input_length >= 0 && t.edit_start >= 0 && t.edit_end >= 0 &&
           t.buffer.size() >= size_t(t.input_length);
}

}  // namespace

void reset(PrettifyState& s) { s = PrettifyState{}; }

void report_prettified_too_long() {
    if (app.batch_mode)
        printer_printf("%s: %s\n\f", prettified_too_long, app.input_name.c_str());
    else
        alert_box(prettified_too_long);
    app.run_failed = 1;
}

void report_input_changed_meanwhile() {
    if (app.batch_mode)
        printer_printf("%s: %s\n\f", input_changed_meanwhile, app.input_name.c_str());
    else
        alert_box(input_changed_meanwhile);
    app.run_failed = 1;
}

int16_t set_edit_range(InputText& t, int32_t start, int32_t end) {
    if (end < start || start < 0 || end < 0) return 0;
    t.edit_start = int16_t(start > t.input_length ? t.input_length : start);
    t.edit_end = int16_t(end > t.input_length ? t.input_length : end);
    return 1;
}

int16_t delete_edit_range(InputText& t) {
    int32_t n = t.edit_end - t.edit_start;
    if (n <= 0 || t.edit_end > t.input_length || !range_is_sane(t)) return 0;
    uint8_t* p = t.buffer.data();
    std::memmove(p + t.edit_start, p + t.edit_end, size_t(t.input_length - t.edit_end));
    t.input_length = int16_t(t.input_length - n);
    p[t.input_length] = 0;
    t.edit_end = t.edit_start;
    return 1;
}

int16_t insert_at_edit(InputText& t, const char* chars, int32_t n) {
    if (t.edit_start > t.input_length || n <= 0 || !range_is_sane(t)) return 0;
    if (int32_t(t.input_length) + n > largest_count || int32_t(t.edit_end) + n > largest_count) return 0;
    if (!make_room(t, n)) return 0;
    uint8_t* p = t.buffer.data();
    std::memmove(p + t.edit_start + n, p + t.edit_start, size_t(t.input_length - t.edit_start));
    std::memcpy(p + t.edit_start, chars, size_t(n));
    t.input_length = int16_t(t.input_length + n);
    p[t.input_length] = 0;
    t.edit_start = int16_t(t.edit_start + n);
    t.edit_end = int16_t(t.edit_end + n);
    return 1;
}

void prettify_text(InputText& t) {
    scan_start(t);
    pretty.indent_depth = 0;
    try {
        design();
    } catch (const std::bad_alloc&) {
        out_of_memory_report();
    }
}
