// The line editor: echoes at the cursor, knows Backspace and Ctrl-U, offers
// F1 help in the middle of an entry, and starts with a key handed on by the
// menu when there is one.
#include "platform/pc/lineedit.h"
#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/vpc.h"

LineEditState line_edit;

void reset(LineEditState& s) { s = LineEditState{}; }

namespace {
constexpr int max_entry = 48;
constexpr uint8_t no_pending_key = 255;

constexpr int value_field = 12;   // the width an entry's field is blanked to

void erase_last_on_screen() { con_puts("\b \b"); }

// Help may redraw the whole screen (the options menu does, showing the old
// value): the characters typed so far are shown again where the entry began.
void show_entry_again(int16_t col, int16_t row, const char* entry, int n) {
    cursor_pos(col, row);
    for (int i = 0; i < value_field; ++i) con_putc(' ');
    cursor_pos(col, row);
    con_put_glyphs(entry, size_t(n));
}
}  // namespace

void push_back_key(uint8_t ch) { line_edit.pending_key = ch; }
void drop_pending_key() { line_edit.pending_key = no_pending_key; }

uint8_t get_key(int16_t* scan) {
    if (line_edit.pending_key != no_pending_key) {
        uint8_t ch = line_edit.pending_key;
        line_edit.pending_key = no_pending_key;
        if (scan) *scan = 0;
        return ch;
    }
    return read_key(scan);
}

void edit_line(char* buffer) {
    const int16_t start_col = int16_t(vpc.cursor_col + 1), start_row = int16_t(vpc.cursor_row + 1);
    int n = 0;
    while (n < max_entry) {
        int16_t scan = 0;
        uint8_t c = get_key(&scan);
        if (c == ch_enter) break;
        if (c == ch_ctrl_u && n > 0) {
            while (n > 0) {
                --n;
                erase_last_on_screen();
            }
        } else if (c == ch_backspace && n > 0) {
            --n;
            erase_last_on_screen();
        } else if (c != 0 && c != ch_backspace && c != ch_ctrl_u) {
            // Esc and Tab are stored like letters, and echoed like them: one
            // cell each, so that Backspace takes back exactly one.
            buffer[n++] = char(c);
            con_put_glyph(c);
        } else if (c == 0 && scan == scan_f1 && line_edit.help) {
            line_edit.help();
            show_entry_again(start_col, start_row, buffer, n);
        }
    }
    buffer[n] = 0;
}
