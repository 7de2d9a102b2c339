// The syntax error report: interactively the text around the error with the
// offending character blinking, in batch mode a few lines on the printer.
// Either way the run is marked failed, so nothing is drawn or written back.
#include <array>
#include <string>
#include "frontend/syntax_error.h"
#include "frontend/parser.h"
#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/printer.h"
#include "platform/pc/wakeup.h"
#include "state/appstate.h"

namespace {

// The error screen stays until a key. While a file is being followed, a
// save of it ends the wait as well, without taking a key, so that the
// design can be drawn again.
void leave_on_key_or_save() {
    if (!input_wake_set()) {
        read_key();
        return;
    }
    for (;;) {
        if (key_waiting()) {
            read_key();
            return;
        }
        if (input_wake_ready() && wake_was_change()) return;
        wait_for_key_or_wake();
    }
}

// The message pieces: a whole message, or the keyword text that goes
// between the keyword prefix and the expected or misspelled ending.
struct StoredText {
    SyntaxError code;
    const char* text;
};
constexpr StoredText stored_texts[] = {
    {SyntaxError::not_a_statement, "This is not a recognizable statement."},
    {SyntaxError::no_statement, "There must be at least one statement."},
    {SyntaxError::case_needs_two_options, "There must be at least two options in a case statement."},
    {SyntaxError::quoted_text_expected, "Text enclosed in double quotes was expected."},
    {SyntaxError::expected_endloop, "\"endloop\""},
    {SyntaxError::expected_endfor_or_endloop, "\"endfor\" or \"endloop\""},
    {SyntaxError::expected_endwhile_or_endloop, "\"endwhile\" or \"endloop\""},
    {SyntaxError::expected_then, "\"then\""},
    {SyntaxError::expected_endblock, "\"endblock\""},
    {SyntaxError::expected_end, "\"end\""},
    {SyntaxError::expected_until_or_endrepeat, "\"until\" or \"endrepeat\""},
    {SyntaxError::expected_do_or_loop, "\"do\" or \"loop\""},
    {SyntaxError::expected_else_or_endif, "\"else\" or \"endif\""},
    {SyntaxError::expected_endif, "\"endif\""},
    {SyntaxError::expected_endcase, "\"endcase\""},
    {SyntaxError::expected_of, "\"of\""},
    {SyntaxError::expected_colon, "\":\""},
    {SyntaxError::misspelled_title, "\"title\""},
    {SyntaxError::misspelled_call_or_case, "\"call\" or \"case\""},
    {SyntaxError::misspelled_goto, "\"goto\""},
    {SyntaxError::misspelled_loop, "\"loop\""},
    {SyntaxError::misspelled_repeat, "\"repeat\""},
    {SyntaxError::misspelled_for, "\"for\""},
    {SyntaxError::misspelled_while, "\"while\""},
    {SyntaxError::misspelled_if, "\"if\""},
    {SyntaxError::misspelled_block, "\"block\""},
    {SyntaxError::misspelled_begin, "\"begin\""},
    {SyntaxError::misspelled_begin_or_block, "\"begin\" or \"block\""},
    {SyntaxError::misspelled_call, "\"call\""},
    {SyntaxError::misspelled_case, "\"case\""},
    {SyntaxError::misspelled_until, "\"until\""},
    {SyntaxError::misspelled_endrepeat, "\"endrepeat\""},
    {SyntaxError::misspelled_do, "\"do\""},
    {SyntaxError::misspelled_endfor, "\"endfor\""},
    {SyntaxError::misspelled_endloop, "\"endloop\""},
    {SyntaxError::misspelled_endwhile, "\"endwhile\""},
    {SyntaxError::misspelled_else, "\"else\""},
    {SyntaxError::misspelled_endif, "\"endif\""},
    {SyntaxError::misspelled_of, "\"of\""},
};
constexpr const char* keyword_prefix = "The keyword ";
constexpr const char* expected_ending = " was expected.";
constexpr const char* misspelled_ending = " is misspelled.";

constexpr int16_t code_number(SyntaxError code) { return int16_t(code); }
constexpr bool is_keyword_code(SyntaxError code) { return code >= SyntaxError::expected_endloop; }
constexpr bool is_misspelling(SyntaxError code) { return code >= SyntaxError::misspelled_title; }
constexpr size_t message_slots = size_t(code_number(SyntaxError::misspelled_of)) + 1;

constexpr uint8_t line_feed = '\n';
constexpr uint8_t tab = '\t';
constexpr int32_t tab_width = 8;
constexpr uint8_t visible_space = 254;   // a small filled square in code page 437
constexpr int32_t screen_cols = 80;
constexpr int32_t rows_before = 12;      // rows of text looked back for
constexpr int32_t rows_shown = 22;       // rows of text filled in all
constexpr int16_t message_row = 24;

const char* stored_text(SyntaxError code) {
    for (const StoredText& t : stored_texts)
        if (t.code == code) return t.text;
    return nullptr;
}

std::string compose_message(SyntaxError code) {
    const char* text = stored_text(code);
    if (!text) return std::string();
    if (!is_keyword_code(code)) return text;
    return std::string(keyword_prefix) + text + (is_misspelling(code) ? misspelled_ending : expected_ending);
}

int32_t text_count() { return scan.text ? scan.text->input_length : 0; }

// Follows one character of the text across the screen: a line feed ends the
// row it is on (a line longer than the screen took col / 80 + 1 rows), any
// other character takes a column.
void count_cell(uint8_t c, int32_t& col, int32_t& rows) {
    if (c == line_feed) {
        rows += col / screen_cols + 1;
        col = 0;
        return;
    }
    col += 1;
}

bool error_at_end(int32_t pos) { return pos >= text_count(); }

int32_t line_number(int32_t pos) {
    int32_t line = 1;
    for (int32_t i = 0; i < pos && i < text_count(); ++i)
        if (text_char_at(i) == line_feed) ++line;
    return line;
}

// The first character shown: about twelve screen rows of text back from pos,
// starting just after a line break, or the text's start.
int32_t display_start(int32_t pos) {
    int32_t i = pos, col = 0, rows = 0;
    while (i != 0 && rows < rows_before) {
        count_cell(text_char_at(i), col, rows);
        i -= 1;
    }
    return rows >= rows_before ? i + 2 : i;
}

// The marked cell: the character at pos, where a space or a zero byte (which
// would show as blank) is the small square so that the cell can be seen;
// at the end there is nothing to mark, and a blank cell stands for it.
uint8_t marked_character(int32_t pos) {
    if (error_at_end(pos)) return ' ';
    uint8_t c = text_char_at(pos);
    return c == ' ' || c == 0 ? visible_space : c;
}

// The design's text is shown as stored and never obeyed: a control byte
// (ESC, form feed, backspace ...) is its glyph in one cell, as the rows
// were counted, and only line breaks and tabs move the cursor.
void show_text_around(int32_t pos) {
    clear_screen();
    cursor_pos(1, 1);
    int32_t col = 0, rows = 0;
    for (int32_t i = display_start(pos); i < pos && i < text_count(); ++i) {
        uint8_t c = text_char_at(i);
        con_put_stored(c);
        count_cell(c, col, rows);
    }
    save_cursor();
    blink_reverse_video();
    con_put_stored(marked_character(pos));
    normal_video();
    int32_t i = pos + 1;
    if (text_char_at(i) == line_feed) rows += 1;
    while (rows < rows_shown && i < text_count()) {
        con_put_stored(text_char_at(i));
        ++i;
        count_cell(text_char_at(i), col, rows);
    }
    cursor_pos(1, message_row);
    reverse_video();
}

// "back to reverse video" after a blinking word: the attribute sequences
// only add, so the blink is switched off by starting from normal.
void steady_reverse_video() {
    normal_video();
    reverse_video();
}

void report_on_screen(SyntaxError code, int32_t pos) {
    show_text_around(pos);
    con_puts(compose_message(code).c_str());
    con_puts("\n");
    if (error_at_end(pos)) {
        con_puts("Above error detected at ");
        blink_reverse_video();
        con_puts("end");
        steady_reverse_video();
        con_puts(" of input. <CR> to exit");
    } else {
        con_puts("Check ");
        blink_reverse_video();
        con_puts("blinking");
        steady_reverse_video();
        con_puts(" character above.       <CR> to exit");
    }
    normal_video();
    restore_cursor();
    leave_on_key_or_save();
}

void report_on_printer(SyntaxError code, int32_t pos) { printer_puts(syntax_report_on_paper(code, pos).c_str()); }

}  // namespace

std::string syntax_report_on_paper(SyntaxError code, int32_t pos) {
    std::string report = "Syntax error on file " + app.input_name + " line " + std::to_string(line_number(pos)) + " .\n";
    report += compose_message(code) + "\n";
    if (error_at_end(pos)) report += "Above error detected at end of input.";
    return report + "\f";
}

TextPlace place_in_text(int32_t pos) {
    TextPlace place{1, 1};
    for (int32_t i = 0; i < pos && i < text_count(); ++i) {
        uint8_t c = text_char_at(i);
        if (c == line_feed) {
            place.line += 1;
            place.column = 1;
        } else {
            // A tab goes to the next stop of eight, as on the screen.
            place.column = c == tab ? (place.column - 1) / tab_width * tab_width + tab_width + 1 : place.column + 1;
        }
    }
    return place;
}

const char* syntax_message_text(SyntaxError code) {
    static const std::array<std::string, message_slots> shown = [] {
        std::array<std::string, message_slots> all;
        for (const StoredText& t : stored_texts) all[size_t(code_number(t.code))] = compose_message(t.code);
        return all;
    }();
    const int16_t n = code_number(code);
    if (n < 0 || size_t(n) >= message_slots) return "";
    return shown[size_t(n)].c_str();
}

void show_syntax_error(SyntaxError code) {
    scan.error_code = code;
    if (app.batch_mode)
        report_on_printer(code, scan.scan_pos);
    else
        report_on_screen(code, scan.scan_pos);
    app.run_failed = 2;
}
