// The syntax error report: interactively the text around the error with the
// offending character blinking, in batch mode a few lines on the printer.
// Either way the run is marked failed, so nothing is drawn or written back.
#include <array>
#include <string>
#include "frontend/parser.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "state/appstate.h"

namespace {

// The stored texts by code. Codes below 8 are whole messages; 5, 6 and 7 are
// the pieces that frame the keyword texts of codes 8 to 22 (expected) and
// 23 to 46 (misspelled). Empty entries are codes never raised.
constexpr int16_t code_count = 47;
constexpr const char* stored_texts[code_count] = {
    /* 0 */ "",
    /* 1 */ "This is not a recognizable statement.",
    /* 2 */ "There must be at least one statement.",
    /* 3 */ "There must be at least two options in a case statement.",
    /* 4 */ "Text enclosed in double quotes was expected.",
    /* 5 */ "The keyword ",
    /* 6 */ " was expected.",
    /* 7 */ " is misspelled.",
    /* 8 */ "\"endloop\"",
    /* 9 */ "\"endfor\" or \"endloop\"",
    /* 10 */ "\"endwhile\" or \"endloop\"",
    /* 11 */ "\"then\"",
    /* 12 */ "\"endblock\"",
    /* 13 */ "\"end\"",
    /* 14 */ "\"until\" or \"endrepeat\"",
    /* 15 */ "\"do\" or \"loop\"",
    /* 16 */ "\"else\" or \"endif\"",
    /* 17 */ "\"endif\"",
    /* 18 */ "\"endcase\"",
    /* 19 */ "\"of\"",
    /* 20 */ "\":\"",
    /* 21 */ "",
    /* 22 */ "",
    /* 23 */ "\"title\"",
    /* 24 */ "\"call\" or \"case\"",
    /* 25 */ "\"goto\"",
    /* 26 */ "\"loop\"",
    /* 27 */ "\"repeat\"",
    /* 28 */ "\"for\"",
    /* 29 */ "\"while\"",
    /* 30 */ "\"if\"",
    /* 31 */ "\"block\"",
    /* 32 */ "\"begin\"",
    /* 33 */ "\"begin\" or \"block\"",
    /* 34 */ "\"call\"",
    /* 35 */ "\"case\"",
    /* 36 */ "\"until\"",
    /* 37 */ "\"endrepeat\"",
    /* 38 */ "\"do\"",
    /* 39 */ "\"endfor\"",
    /* 40 */ "\"endloop\"",
    /* 41 */ "\"endwhile\"",
    /* 42 */ "\"else\"",
    /* 43 */ "\"endif\"",
    /* 44 */ "\"of\"",
    /* 45 */ "",
    /* 46 */ "",
};
constexpr int16_t first_keyword_code = 8;
constexpr int16_t first_misspelled_code = 23;

constexpr uint8_t line_feed = '\n';
constexpr uint8_t visible_space = 254;   // a small filled square in code page 437
constexpr int32_t screen_cols = 80;
constexpr int32_t rows_before = 12;      // rows of text looked back for
constexpr int32_t rows_shown = 22;       // rows of text filled in all
constexpr int16_t message_row = 24;

std::string compose_message(int16_t code) {
    if (code < 0 || code >= code_count) return std::string();
    if (code < first_keyword_code) return stored_texts[code];
    return std::string(stored_texts[5]) + stored_texts[code] +
           stored_texts[code < first_misspelled_code ? 6 : 7];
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

void show_text_around(int32_t pos) {
    clear_screen();
    cursor_pos(1, 1);
    int32_t col = 0, rows = 0;
    for (int32_t i = display_start(pos); i < pos && i < text_count(); ++i) {
        uint8_t c = text_char_at(i);
        con_putc(c);
        count_cell(c, col, rows);
    }
    save_cursor();
    blink_reverse_video();
    uint8_t marked = text_char_at(pos);
    // At the end there is nothing to mark: a blank cell stands for it.
    con_putc(error_at_end(pos) ? ' ' : marked == ' ' ? visible_space : marked);
    normal_video();
    int32_t i = pos + 1;
    if (text_char_at(i) == line_feed) rows += 1;
    while (rows < rows_shown && i < text_count()) {
        con_putc(text_char_at(i));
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

void report_on_screen(int16_t code, int32_t pos) {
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
    read_key();
}

void report_on_printer(int16_t code, int32_t pos) {
    printer_printf("Syntax error on file %s line %d .\n", app.input_name.c_str(), int(line_number(pos)));
    printer_puts(compose_message(code).c_str());
    printer_puts("\n");
    if (error_at_end(pos)) printer_puts("Above error detected at end of input.");
    printer_puts("\f");
}

}  // namespace

const char* syntax_message_text(int16_t code) {
    static const std::array<std::string, code_count> shown = [] {
        std::array<std::string, code_count> all;
        for (int16_t c = 0; c < code_count; ++c) all[size_t(c)] = compose_message(c);
        return all;
    }();
    if (code < 0 || code >= code_count) return "";
    return shown[size_t(code)].c_str();
}

void show_syntax_error(int16_t code) {
    scan.error_code = code;
    if (app.batch_mode)
        report_on_printer(code, scan.scan_pos);
    else
        report_on_screen(code, scan.scan_pos);
    app.run_failed = 2;
}
