// The parser of the design language: recursive descent on characters. Each
// rule decides on one folded character, reports the first error itself and
// returns 0 at once, so a run reports exactly one error. Every record is
// linked into its sequence the moment it is made, so the tree under the root
// is whole at every moment, also after a failure.
#include <memory>
#include <new>
#include "frontend/parser.h"
#include "platform/host/cp437.h"
#include "state/appstate.h"
#include "state/messages.h"

namespace {

// The slot that receives the next record of the sequence being built.
using Tail = std::unique_ptr<Box>*;
using ArmTail = std::unique_ptr<CaseArm>*;

constexpr uint8_t double_quote = '"';
constexpr uint8_t colon = ':';

int16_t statement(Tail& tail);
int16_t statement_list(Tail& tail);
int16_t keyword_statement(Tail& tail);

// Makes a Box of the kind with the last quoted text and appends it.
Box& append_box(Tail& tail, BoxKind kind) {
    *tail = std::make_unique<Box>();
    Box& b = **tail;
    b.kind = kind;
    b.text_start = scan.quoted_start;
    b.text_end = scan.quoted_end;
    tail = &b.next;
    return b;
}

// Makes an arm labelled with the last quoted text and appends it.
CaseArm& append_arm(ArmTail& tail) {
    *tail = std::make_unique<CaseArm>();
    CaseArm& a = **tail;
    a.text_start = scan.quoted_start;
    a.text_end = scan.quoted_end;
    tail = &a.next;
    return a;
}

/// text-then-white ::= text, with the white space after it
int16_t quoted_then_white() {
    if (!read_quoted()) return 0;
    skip_white();
    return 1;
}

/// sequence ::= { statement }, into the list that starts at head
int16_t nested_list(std::unique_ptr<Box>& head) {
    Tail tail = &head;
    return statement_list(tail);
}

// The part a block and an endless loop share once the keyword's first
// letter is read: the rest of the keyword, the head text, the body, the
// closing keyword and the foot text. Both make a block Box.
int16_t parse_block_with_foot(Tail& tail, const char* rest, SyntaxError misspelled, const char* closer,
                              SyntaxError unclosed) {
    if (!expect_rest(rest, misspelled)) return 0;
    skip_white();
    if (!quoted_then_white()) return 0;
    Box& b = append_box(tail, box_block);
    if (!nested_list(b.body)) return 0;
    if (!expect_word(closer, unclosed)) return 0;
    skip_white();
    if (!read_quoted()) return 0;
    b.foot_start = scan.quoted_start;
    b.foot_end = scan.quoted_end;
    return 1;
}

/// block ::= "block" text { statement } "endblock" text
int16_t parse_block(Tail& tail) {
    return parse_block_with_foot(tail, "ock", SyntaxError::misspelled_block, "endblock",
                                 SyntaxError::expected_endblock);
}

/// grouping ::= "begin" { statement } "end"; the statements join the enclosing sequence
int16_t parse_begin(Tail& tail) {
    if (!expect_rest("gin", SyntaxError::misspelled_begin)) return 0;
    skip_white();
    if (!statement_list(tail)) return 0;
    return expect_word("end", SyntaxError::expected_end);
}

/// begin-or-block ::= grouping | block, entered on the second letter
int16_t parse_begin_or_block(Tail& tail) {
    uint8_t c = folded_peek();
    if (c == 'l') return parse_block(tail);
    if (c == 'e') return parse_begin(tail);
    return syntax_fail(SyntaxError::misspelled_begin_or_block);
}

/// call ::= "call" text
int16_t parse_call(Tail& tail) {
    if (!expect_rest("l", SyntaxError::misspelled_call)) return 0;
    skip_white();
    if (!read_quoted()) return 0;
    append_box(tail, box_call);
    return 1;
}

/// case-body ::= "of" text ":" { text ":" | statement }
int16_t parse_case_body(Box& c) {
    if (!match_of()) return 0;
    skip_white();
    if (!quoted_then_white()) return 0;
    if (peek_char() != colon) return syntax_fail(SyntaxError::expected_colon);
    ++scan.scan_pos;
    skip_white();
    ArmTail arms = &c.arms;
    Tail tail = &append_arm(arms).body;
    while (is_statement_starter(folded_peek())) {
        if (peek_char() != double_quote) {
            if (!keyword_statement(tail)) return 0;
            skip_white();
            continue;
        }
        if (!quoted_then_white()) return 0;
        if (peek_char() != colon) {
            append_box(tail, box_simple);
            continue;
        }
        ++scan.scan_pos;
        skip_white();
        tail = &append_arm(arms).body;
    }
    return 1;
}

bool has_two_arms(const Box& c) { return c.arms && c.arms->next; }

/// case ::= "case" text case-body "endcase"
int16_t parse_case(Tail& tail) {
    if (!expect_rest("e", SyntaxError::misspelled_case)) return 0;
    skip_white();
    if (!quoted_then_white()) return 0;
    Box& c = append_box(tail, box_case);
    if (!parse_case_body(c)) return 0;
    if (!has_two_arms(c)) return syntax_fail(SyntaxError::case_needs_two_options);
    return expect_word("endcase", SyntaxError::expected_endcase);
}

/// call-or-case ::= call | case, entered on the third letter
int16_t parse_call_or_case(Tail& tail) {
    uint8_t c = folded_peek();
    if (c == 'l') return parse_call(tail);
    if (c == 's') return parse_case(tail);
    return syntax_fail(SyntaxError::misspelled_call_or_case);
}

// The part both counted loops share once the keyword is read:
// text ("do" | "loop") { statement } "end" tail-word.
int16_t parse_loop_with_end(Tail& tail, SyntaxError end_missing, int16_t (*match_tail)()) {
    skip_white();
    if (!quoted_then_white()) return 0;
    if (!match_do_or_loop()) return 0;
    skip_white();
    Box& b = append_box(tail, box_for);
    if (!nested_list(b.body)) return 0;
    if (!expect_word("end", end_missing)) return 0;
    return match_tail();
}

/// for-loop ::= "for" text ("do" | "loop") { statement } ("endfor" | "endloop")
int16_t parse_for(Tail& tail) {
    if (!expect_rest("or", SyntaxError::misspelled_for)) return 0;
    return parse_loop_with_end(tail, SyntaxError::expected_endfor_or_endloop, match_endfor_tail);
}

/// while-loop ::= "while" text ("do" | "loop") { statement } ("endwhile" | "endloop")
int16_t parse_while(Tail& tail) {
    if (!expect_rest("hile", SyntaxError::misspelled_while)) return 0;
    return parse_loop_with_end(tail, SyntaxError::expected_endwhile_or_endloop, match_endwhile_tail);
}

/// goto ::= "goto" text | "go" white "to" text
int16_t parse_goto(Tail& tail) {
    if (!expect_rest("o", SyntaxError::misspelled_goto)) return 0;
    skip_white();
    if (!expect_word("to", SyntaxError::misspelled_goto)) return 0;
    skip_white();
    if (!read_quoted()) return 0;
    append_box(tail, box_goto);
    return 1;
}

/// loop ::= "loop" text { statement } "endloop" text
int16_t parse_loop(Tail& tail) {
    return parse_block_with_foot(tail, "oop", SyntaxError::misspelled_loop, "endloop", SyntaxError::expected_endloop);
}

/// repeat ::= "repeat" { statement } ("until" | "endrepeat") text
int16_t parse_repeat(Tail& tail) {
    if (!expect_rest("epeat", SyntaxError::misspelled_repeat)) return 0;
    skip_white();
    Box& b = append_box(tail, box_repeat);
    b.text_start = 0;
    b.text_end = 0;
    if (!nested_list(b.body)) return 0;
    if (!match_until()) return 0;
    skip_white();
    if (!read_quoted()) return 0;
    b.text_start = scan.quoted_start;
    b.text_end = scan.quoted_end;
    return 1;
}

/// branch ::= [ text ":" ] { statement }, ended by the e of "else" or "endif",
/// which it consumes; a text without a colon is the branch's first statement.
int16_t parse_branch(std::unique_ptr<Box>& head, int32_t& label_start, int32_t& label_end,
                     SyntaxError unended) {
    Tail tail = &head;
    label_start = 0;
    label_end = 0;
    if (peek_char() != double_quote) {
        if (folded_peek() == 'e') {
            ++scan.scan_pos;
            return 1;
        }
        if (!keyword_statement(tail)) return 0;
        skip_white();
    } else {
        if (!quoted_then_white()) return 0;
        if (peek_char() == colon) {
            ++scan.scan_pos;
            label_start = scan.quoted_start;
            label_end = scan.quoted_end;
        } else {
            append_box(tail, box_simple);
        }
        skip_white();
    }
    if (!statement_list(tail)) return 0;
    if (folded_peek() != 'e') return syntax_fail(unended);
    ++scan.scan_pos;
    return 1;
}

/// else-part ::= "lse" branch "n" | "n", after the e the then branch consumed
int16_t parse_else_part(Box& b) {
    uint8_t c = folded_peek();
    if (c == 'n') {
        ++scan.scan_pos;
        return 1;
    }
    if (c != 'l') return syntax_fail(SyntaxError::expected_else_or_endif);
    if (!expect_rest("se", SyntaxError::misspelled_else)) return 0;
    skip_white();
    if (!parse_branch(b.else_body, b.else_start, b.else_end, SyntaxError::expected_endif)) return 0;
    if (folded_peek() != 'n') return syntax_fail(SyntaxError::misspelled_endif);
    ++scan.scan_pos;
    return 1;
}

/// if ::= "if" text "then" branch [ "else" branch ] "endif"
int16_t parse_if(Tail& tail) {
    if (!expect_rest("f", SyntaxError::misspelled_if)) return 0;
    skip_white();
    if (!quoted_then_white()) return 0;
    if (!expect_word("then", SyntaxError::expected_then)) return 0;
    skip_white();
    Box& b = append_box(tail, box_if);
    if (!parse_branch(b.then_body, b.then_start, b.then_end, SyntaxError::expected_else_or_endif)) return 0;
    if (!parse_else_part(b)) return 0;
    return expect_word("dif", SyntaxError::misspelled_endif);
}

/// keyword-statement ::= begin-or-block | call-or-case | for-loop | goto | if
///                     | loop | repeat | while-loop
int16_t keyword_statement(Tail& tail) {
    switch (folded_peek()) {
    case 'b':
        ++scan.scan_pos;
        return parse_begin_or_block(tail);
    case 'c':
        if (cp437_lower(next_char()) != 'a') return syntax_fail(SyntaxError::misspelled_call_or_case);
        ++scan.scan_pos;
        return parse_call_or_case(tail);
    case 'f': return parse_for(tail);
    case 'g': return parse_goto(tail);
    case 'i': return parse_if(tail);
    case 'l': return parse_loop(tail);
    case 'r': return parse_repeat(tail);
    case 'w': return parse_while(tail);
    default:
        return fail_no_statement();
    }
}

/// statement ::= text | keyword-statement
int16_t statement(Tail& tail) {
    if (peek_char() == double_quote) {
        if (!read_quoted()) return 0;
        append_box(tail, box_simple);
    } else if (!keyword_statement(tail)) {
        return 0;
    }
    skip_white();
    return 1;
}

/// statement-list ::= { statement }, ending at the first character that starts none
int16_t statement_list(Tail& tail) {
    while (is_statement_starter(folded_peek()))
        if (!statement(tail)) return 0;
    return 1;
}

/// design ::= [ "title" text ] statement { statement }
int16_t design(std::unique_ptr<Box>& root) {
    Tail tail = &root;
    skip_white();
    if (folded_peek() == 't') {
        if (!expect_word("title", SyntaxError::misspelled_title)) return 0;
        skip_white();
        if (!read_quoted()) return 0;
        append_box(tail, box_title);
        skip_white();
    }
    if (!statement(tail)) return 0;
    if (!statement_list(tail)) return 0;
    if (scan.scan_pos < scan.text->input_length) return syntax_fail(SyntaxError::not_a_statement);
    return 1;
}

}  // namespace

int16_t parse_design(std::unique_ptr<Box>& root, InputText& text) {
    scan_start(text);
    try {
        return design(root);
    } catch (const std::bad_alloc&) {
        out_of_memory_report();
        return 0;
    }
}
