// The printer port. The stream goes byte for byte to the device or file the
// setting names (by default "tessary.prn" in the current directory), or to
// the virtual printer, which gets the whole stream at the end and turns it
// into page pictures.
#include "platform/printer.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>
#include "platform/dosfile.h"
#include "platform/escp.h"
#include "platform/format.h"
#include "platform/program.h"
#include "platform/termtext.h"

PrinterState printer;

namespace {

constexpr const char* default_printer_file = "tessary.prn";

struct PrinterSink {
    std::FILE* fp = nullptr;
    std::vector<uint8_t> collected = {};  // the virtual printer's stream
    bool failed = false;                  // a write did not go through
};

PrinterSink sink;

bool ends_with(const std::string& name, const char* tail) {
    size_t n = std::strlen(tail);
    return name.size() > n && name.compare(name.size() - n, n, tail) == 0;
}

}  // namespace

void printer_open() {
    if (printer.open) return;
    printer = PrinterState{};
    sink = PrinterSink{};
    printer.path = settings.printer.empty() ? default_printer_file : settings.printer;
    if (ends_with(printer.path, ".png") || ends_with(printer.path, ".pdf")) {
        // The pages are written at the end, perhaps from another directory.
        if (printer.path[0] != '/') printer.path = dos_getcwd() + "/" + printer.path;
        printer.png = true;
        printer.pdf = ends_with(printer.path, ".pdf");
        printer.open = true;
        return;
    }
    sink.fp = std::fopen(printer.path.c_str(), "wb");
    printer.open = sink.fp != nullptr;
}

void printer_open_stderr() {
    printer_close();
    printer = PrinterState{};
    sink = PrinterSink{};
    printer.open = true;
    printer.to_stderr = true;
    printer.path = "standard error";
}

void printer_write(const void* data, size_t n) {
    if (!printer.open || n == 0) return;
    if (printer.png) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        sink.collected.insert(sink.collected.end(), bytes, bytes + n);
        return;
    }
    if (printer.to_stderr) {
        // The tool's messages reach a terminal: names and texts of designs
        // must not act on it.
        std::string safe = terminal_safe(std::string(static_cast<const char*>(data), n));
        if (std::fwrite(safe.data(), 1, safe.size(), stderr) != safe.size()) sink.failed = true;
        return;
    }
    if (std::fwrite(data, 1, n, sink.fp) != n) sink.failed = true;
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
    if (!printer.open || printer.png) return;
    std::FILE* fp = printer.to_stderr ? stderr : sink.fp;
    if (std::fflush(fp) != 0) sink.failed = true;
}

void printer_close() {
    if (!printer.open) return;
    printer_flush();
    EscpPaper paper{printer.paper_width_inches, printer.paper_length_inches};
    if (printer.pdf) {
        escp_write_pdf(sink.collected, printer.path, paper);
    } else if (printer.png) {
        std::string prefix = printer.path.substr(0, printer.path.size() - 4);
        escp_write_pages(sink.collected, prefix, paper);
    } else if (sink.fp) {
        std::fclose(sink.fp);
    }
    sink = PrinterSink{};
    printer.open = false;
}

bool printer_is_open() { return printer.open; }

void printer_load_paper(double width_inches, double length_inches) {
    printer.paper_width_inches = width_inches;
    printer.paper_length_inches = length_inches;
}

void reset(PrinterState& p) {
    if (&p == &printer) printer_close();
    p = PrinterState{};
}

bool printer_writable() {
    if (!printer.open) return false;
    if (printer.png) return true;
    std::FILE* fp = printer.to_stderr ? stderr : sink.fp;
    return !sink.failed && !std::ferror(fp);
}

int16_t printer_ready() { return printer_writable() ? 1 : 0; }
