// The printer port: the byte stream that was LPT1. TESSARY_PRINTER names a
// device or file written byte for byte (opened, and truncated, when the
// printer is first asked whether it is ready or given a byte); a name ending
// in ".png" selects the virtual printer, which decodes the stream as an
// ESC/P printer would and writes every page as NAME-1.png, NAME-2.png, ...;
// a name ending in ".pdf" has it write all pages as one PDF file, NAME.pdf
// (a PDF printer whose module is missing ends the run at once, saying so).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What became of the bytes sent: a printer that stopped taking them says
// why, so that the program can tell the user and end as it must.
enum class PrinterTrouble : uint8_t {
    none,
    write_failed,     // the device or file refused bytes (full, read-only, gone bad)
    reader_gone,      // a pipe whose reader has closed it: nothing will ever arrive
    out_of_memory,    // the virtual printer had no room for the stream or a page
};

struct PrinterState {
    bool open = false;
    std::string path = {};        // where the stream goes
    bool to_stderr = false;       // qxtool: batch messages go to standard error
    bool virtual_pages = false;   // the virtual printer, its pages PNG pictures or one PDF
    std::string cannot_print = {};  // why the printer named cannot print at all (its module is missing)
    double paper_width_inches = 0;    // the paper it is loaded with; 0: its own sheets
    double paper_length_inches = 0;
};

extern PrinterState printer;
// Closes the stream (the virtual printer writes its pages) and starts afresh.
void reset(PrinterState& p);

// From the setting; a failure is not reported (the printer is then not
// ready). A pipe without a reader is not waited for: it is not ready either.
void printer_open();
void printer_open_stderr();               // qxtool's sink
// qxtool: the messages sent to standard error are handed to take instead
// (nullptr: to standard error again), so that the tool can say them its own way.
void printer_send_messages_to(void (*take)(const char*, size_t));
void printer_write(const void* data, size_t n);
void printer_puts(const char* text);
void printer_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printer_flush();
// Flushes and closes; the virtual printer writes its pages. Never throws.
// The trouble met at the end, or none.
PrinterTrouble printer_close();
bool printer_is_open();
// The paper the program prints on, for the virtual printer: its form is as
// long as the paper (for PNG pages from the next sheet on) and its PDF pages
// are the paper's size (the paper of the last print counts for the whole PDF).
void printer_load_paper(double width_inches, double length_inches);
// The printer's "ready" status: the sink is open and can still be written.
bool printer_writable();
// The same as the BIOS printer service reports it: 1 ready, 0 not.
int16_t printer_ready();
// The first trouble since the stream was opened (or since it was forgotten).
PrinterTrouble printer_trouble();
// Why the first trouble came (an errno; EFBIG: the output reached the file
// size limit), kept past printer_close; 0 when none came.
int printer_trouble_error();
// The user has been told: the next print tries again.
void printer_forget_trouble();
