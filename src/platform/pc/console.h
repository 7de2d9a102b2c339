// The console: the program's "standard output". In text mode every byte goes
// through the ANSI interpreter onto the 80 x 25 text screen; in colour
// graphics mode characters are drawn into graphics memory at the cursor, as
// the BIOS does in mode 6. Nothing written here ever reaches the real
// terminal: backends draw the resulting screen.
#pragma once
#include <cstddef>
#include <cstdint>

void con_write(const char* bytes, size_t n);
void con_putc(int ch);
void con_puts(const char* text);                       // no newline added
void con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Characters shown as they are: each byte is its code-page glyph in one cell
// at the cursor, with the current attribute, and nothing in it is read as a
// control character or the start of an escape sequence. Text that comes
// from a file, a file name or the keyboard goes out this way, so that it can
// never move the cursor, clear the screen or change an attribute.
void con_put_glyph(uint8_t ch);
void con_put_glyphs(const char* bytes, size_t n);
// One character of a text shown as it is stored (a design, a help file): a
// line break and a tab keep their meaning, every other byte is its glyph.
void con_put_stored(uint8_t ch);

// The console text primitives; positions are (column, row) from 1.
void clear_screen();                    // ESC [2J
void cursor_pos(int16_t col, int16_t row);  // ESC [row;colH
void blink_video();                     // ESC [5m
void reverse_video();                   // ESC [7m
void blink_reverse_video();             // ESC [5;7m
void normal_video();                    // ESC [0m
void save_cursor();                     // ESC [s
void restore_cursor();                  // ESC [u
