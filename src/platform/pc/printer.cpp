// The printer port. The stream goes byte for byte to the device or file the
// setting names (by default "tessary.prn" in the current directory), or to
// the virtual printer, which decodes the stream as it comes and hands each
// page to its sink as soon as the page leaves the printer: PNG pictures
// written one by one, or the pages of one PDF file, which takes its name
// when the stream ends.
#include "platform/host/report.h"
#include "platform/pc/settings.h"
#include "platform/pc/printer.h"
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>
#include "platform/dos/dosfile.h"
#include "platform/pc/escp.h"
#include "platform/host/fixedname.h"
#include "platform/host/format.h"
#include "platform/host/termtext.h"
#include "platform/pc/vpc.h"

PrinterState printer;

namespace {

constexpr const char* default_printer_file = "tessary.prn";

struct PrinterSink {
    FilePtr fp = {};
    bool file_named = false;              // a device or file, opened when first wanted
    bool named_by_user = false;
    std::unique_ptr<PageSink> page_sink = {};  // the virtual printer's pages
    EscpPrinter pages = {};               // the virtual printer
    std::string page_failure = {};        // why a page was not kept
    PrinterTrouble trouble = PrinterTrouble::none;
};

PrinterSink sink;
// Where the tool's messages go instead of standard error, when it takes them.
void (*message_taker)(const char*, size_t) = nullptr;
// The errno of the first trouble, kept past the close for the last words.
int trouble_error = 0;

// The first trouble is the one that counts; errno says which it is.
void note_trouble(int error) {
    if (sink.trouble != PrinterTrouble::none) return;
    trouble_error = error;
    sink.trouble = error == EPIPE ? PrinterTrouble::reader_gone
                   : error == ENOMEM ? PrinterTrouble::out_of_memory
                                     : PrinterTrouble::write_failed;
}

EscpPaper paper_loaded() { return EscpPaper{printer.paper_width_inches, printer.paper_length_inches}; }

// Each page goes to the sink when it leaves the virtual printer, made at
// the rows per inch the sink asks for. Text is drawn with the full-size
// chart font the program has loaded. A page that cannot be kept stops the
// printer: the trouble counts from then on, and is told at the end.
void start_page_pictures() {
    escp_start(sink.pages, vpc.bios_font, paper_loaded(), [](const EscpPage& page) {
        errno = 0;
        if (sink.page_sink->take_page(page, paper_loaded())) return true;
        // The picture library had no memory: the out-of-memory report says so.
        if (errno == ENOMEM) {
            note_trouble(ENOMEM);
            return false;
        }
        sink.page_failure = sink.page_sink->failure;
        note_trouble(EIO);
        return false;
    }, sink.page_sink->rows_per_inch);
}

void feed_page_pictures(const void* data, size_t n) {
    try {
        escp_feed(sink.pages, static_cast<const uint8_t*>(data), n);
    } catch (const std::bad_alloc&) {
        note_trouble(ENOMEM);
    }
}

// The last pages out of the virtual printer; what went wrong is told now.
PrinterTrouble finish_page_pictures(PrinterTrouble trouble) {
    try {
        // A stream past the page limit keeps the pages taken; the rest is
        // said not to be printed.
        if (escp_finish(sink.pages) < 0) sink.page_failure = escp_runaway_failure();
        errno = 0;
        if (!sink.page_sink->finish(trouble == PrinterTrouble::none)) {
            if (errno == ENOMEM && trouble == PrinterTrouble::none) trouble = PrinterTrouble::out_of_memory;
            if (sink.page_failure.empty() && errno != ENOMEM) sink.page_failure = sink.page_sink->failure;
        }
    } catch (const std::bad_alloc&) {
        if (trouble == PrinterTrouble::none) trouble = PrinterTrouble::out_of_memory;
    }
    if (!sink.page_failure.empty()) {
        report_to_user("tessary: virtual printer: " + sink.page_failure);
        if (trouble == PrinterTrouble::none) trouble = PrinterTrouble::write_failed;
    }
    return trouble;
}

}  // namespace

void printer_open() {
    if (printer.open) return;
    printer = PrinterState{};
    sink = PrinterSink{};
    trouble_error = 0;
    const bool named_by_user = !settings.printer.empty();
    printer.path = named_by_user ? settings.printer : default_printer_file;
    if (names_page_sink(printer.path)) {
        // The pages are written as they come, perhaps from another directory.
        if (printer.path[0] != '/') printer.path = dos_getcwd() + "/" + printer.path;
        std::string why;
        sink.page_sink = make_page_sink(printer.path, why);
        // Without its module the PDF printer cannot print at all.
        if (!sink.page_sink) {
            printer.cannot_print = why;
            return;
        }
        printer.virtual_pages = true;
        printer.open = true;
        start_page_pictures();
        return;
    }
    // The device or file is opened when the printer is first asked whether
    // it is ready or given a byte: a run that prints nothing leaves no
    // printer file behind, and an existing one is not emptied.
    sink.file_named = true;
    sink.named_by_user = named_by_user;
    printer.open = true;
}

namespace {

// A pipe nobody reads is a printer that is not ready; the file the program
// names itself follows no other user's link. One that cannot be opened is
// tried again the next time, as a printer switched on later would print.
bool stream_at_hand() {
    if (!sink.file_named) return true;
    if (!sink.fp) sink.fp = open_output_stream(printer.path, !sink.named_by_user);
    return sink.fp != nullptr;
}

}  // namespace

void printer_open_stderr() {
    printer_close();
    printer = PrinterState{};
    sink = PrinterSink{};
    printer.open = true;
    printer.to_stderr = true;
    printer.path = "standard error";
}

void printer_send_messages_to(void (*take)(const char*, size_t)) { message_taker = take; }

void printer_write(const void* data, size_t n) {
    if (!printer.open || n == 0) return;
    if (printer.virtual_pages) {
        if (sink.trouble == PrinterTrouble::none) feed_page_pictures(data, n);
        return;
    }
    if (printer.to_stderr && message_taker) {
        message_taker(static_cast<const char*>(data), n);
        return;
    }
    if (printer.to_stderr) {
        // The tool's messages reach a terminal: names and texts of designs
        // must not act on it.
        std::string safe = terminal_safe(std::string(static_cast<const char*>(data), n));
        if (std::fwrite(safe.data(), 1, safe.size(), stderr) != safe.size()) note_trouble(errno);
        return;
    }
    if (!stream_at_hand()) {
        note_trouble(EIO);
        return;
    }
    if (std::fwrite(data, 1, n, sink.fp.get()) != n) note_trouble(errno);
}

void printer_puts(const char* text) { printer_write(text, std::strlen(text)); }

void printer_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = format_text(format, args);
    va_end(args);
    printer_write(out.data(), out.size());
}

void printer_flush() {
    if (!printer.open || printer.virtual_pages) return;
    std::FILE* fp = printer.to_stderr ? stderr : sink.fp.get();
    if (fp && std::fflush(fp) != 0) note_trouble(errno);
}

PrinterTrouble printer_close() {
    if (!printer.open) return PrinterTrouble::none;
    printer_flush();
    printer.open = false;
    PrinterTrouble trouble = sink.trouble;
    if (printer.virtual_pages) {
        trouble = finish_page_pictures(trouble);
    } else if (sink.fp) {
        if (!close_file(sink.fp) && trouble == PrinterTrouble::none) {
            trouble = PrinterTrouble::write_failed;
            trouble_error = errno;
        }
    }
    sink = PrinterSink{};
    return trouble;
}

bool printer_is_open() { return printer.open; }

void printer_load_paper(double width_inches, double length_inches) {
    printer.paper_width_inches = width_inches;
    printer.paper_length_inches = length_inches;
    if (printer.open && printer.virtual_pages) escp_load_paper(sink.pages, paper_loaded());
}

void reset(PrinterState& p) {
    if (&p == &printer) printer_close();
    p = PrinterState{};
}

bool printer_writable() {
    if (!printer.open || sink.trouble != PrinterTrouble::none) return false;
    if (printer.virtual_pages) return true;
    if (!printer.to_stderr && !stream_at_hand()) return false;
    std::FILE* fp = printer.to_stderr ? stderr : sink.fp.get();
    return !std::ferror(fp);
}

PrinterTrouble printer_trouble() {
    if (sink.trouble == PrinterTrouble::none && printer.open && !printer.virtual_pages) {
        std::FILE* fp = printer.to_stderr ? stderr : sink.fp.get();
        if (fp && std::ferror(fp)) return PrinterTrouble::write_failed;
    }
    return sink.trouble;
}

int printer_trouble_error() { return trouble_error; }

void printer_forget_trouble() {
    sink.trouble = PrinterTrouble::none;
    trouble_error = 0;
    if (sink.fp) std::clearerr(sink.fp.get());
    // The virtual printer takes pages again after one it could not write.
    if (!sink.pages.runaway) sink.pages.stopped = false;
}

int16_t printer_ready() { return printer_writable() ? 1 : 0; }
