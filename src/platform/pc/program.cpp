// Start and end of the program on the virtual PC: the settings, the BIOS
// equipment word and the clean-up run at every end.
#include "platform/pc/program.h"
#include <csignal>
#include <cstdio>
#include <memory>
#include "platform/pc/backend.h"
#include "platform/dos/dosfile.h"
#include "platform/host/carefulwrite.h"
#include "platform/host/fixedname.h"
#include "platform/pc/printer.h"
#include "platform/pc/settings.h"
#include "platform/host/report.h"
#include "platform/host/termtext.h"
#include "platform/pc/vpc.h"

std::unique_ptr<Backend> backend;

namespace {

// Equipment word bits 4-5: initial video mode 10 = 80 x 25 colour, 11 = monochrome.
constexpr uint16_t equipment_colour = 0x0020;
constexpr uint16_t equipment_mono = 0x0030;

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void end_by_signal(int sig) {
    platform_emergency_cleanup();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Signals the user left ignored (a run under nohup) stay ignored; the
// others remove what must not outlive the process before it ends. A file
// size limit that an output reaches makes the write fail, which the output
// reports as too large, its earlier file whole; the signal would end the
// program on the spot without a word.
void install_ending_handlers() {
    for (int sig : cleanup_signals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction act {};
        act.sa_handler = end_by_signal;
        sigemptyset(&act.sa_mask);
        ::sigaction(sig, &act, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

// A pipe closed by its reader (the printer's) is a failed write the program
// reports and ends on cleanly, not a signal that kills it on the spot.
void install_cleanup_handlers() {
    std::signal(SIGPIPE, SIG_IGN);
    install_ending_handlers();
}

}  // namespace

EndRequests end_requests;

void reset(EndRequests& e) { e = EndRequests{}; }

void end_if_requested() {
    if (backend) backend->take_end_request();
}

namespace {
// A rewrite in place that a kill or the machine stopping left unfinished
// has left the file's old content in a copy: the user hears where, once.
void name_interrupted_rewrites() {
    for (const std::string& copy : take_interrupted_rewrite_copies())
        report_to_user("tessary: a rewrite of a file was interrupted; its old content is kept in " + copy);
}

void start_common() {
    name_interrupted_rewrites();
    read_settings();
    vpc.monochrome = adapter_is_mono();
}
}  // namespace

void platform_start() {
    start_common();
    printer_open();
    // A printer that cannot print at all (the PDF printer without its
    // module) ends the run at once, saying why, rather than print into
    // nothing.
    if (!printer.cannot_print.empty()) {
        std::fprintf(stderr, "tessary: %s\n", terminal_safe(printer.cannot_print).c_str());
        end_program(1);
    }
    install_cleanup_handlers();
}

void platform_start_batch() {
    start_common();
    backend.reset();
    // A tool killed while it writes leaves no temporary file beside its
    // output and no scratch directory.
    install_ending_handlers();
}

uint16_t bios_equipment_word() { return vpc.monochrome ? equipment_mono : equipment_colour; }

void end_program(int status) { throw ProgramEnd{status}; }

// Every step is harmless when already done, so a second call does nothing.
void platform_shutdown() {
    if (backend) {
        backend->stop();
        backend.reset();
    }
    // A fatal end comes here with the printer still open. Trouble met
    // before has been reported; only the virtual printer's pages, made now,
    // can still fail.
    PrinterTrouble known = printer_trouble();
    if (printer_close() == PrinterTrouble::out_of_memory && known == PrinterTrouble::none)
        report_to_user("tessary: out of memory while the printer's pages were made");
    scratch_remove();
}

void platform_emergency_cleanup() {
    fixed_name_cleanup_from_signal();
    scratch_remove_from_signal();
}
