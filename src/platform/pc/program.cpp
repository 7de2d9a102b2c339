// Start and end of the program on the virtual PC: the settings, the BIOS
// equipment word and the clean-up run at every end.
#include "platform/pc/program.h"
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/pc/backend.h"
#include "platform/dos/dosfile.h"
#include "platform/host/fixedname.h"
#include "platform/host/paths.h"
#include "platform/pc/printer.h"
#include "platform/pc/settings.h"
#include "platform/host/report.h"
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

// Signals the user left ignored (a run under nohup) stay ignored. A pipe
// closed by its reader (the printer's) is a failed write the program
// reports and ends on cleanly, not a signal that kills it on the spot.
void install_cleanup_handlers() {
    std::signal(SIGPIPE, SIG_IGN);
    for (int sig : cleanup_signals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction act {};
        act.sa_handler = end_by_signal;
        sigemptyset(&act.sa_mask);
        ::sigaction(sig, &act, nullptr);
    }
}

bool is_dir(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string real_path(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

// The directory the running program was started from, links resolved:
// the system names the program's file by its own path already, which one
// read of the link gives (a walk of every directory above it would cost a
// call to the system each); empty when the system does not say.
std::string executable_dir() {
    char link[4096];
    ssize_t n = ::readlink("/proc/self/exe", link, sizeof link);
    if (n <= 0 || size_t(n) >= sizeof link || link[0] != '/') return std::string();
    return directory_of(std::string(link, size_t(n)));
}

// Where the installed data lie from the running program's directory: the
// loading program lies in libexec/tessary, every other in bin.
const char* data_from_program_dir(const std::string& own_dir) {
    const std::string loading_dir = std::string("/") + TESSARY_LOADING_DIR_IN_PREFIX;
    bool loading = own_dir.size() > loading_dir.size() &&
                   own_dir.compare(own_dir.size() - loading_dir.size(), loading_dir.size(), loading_dir) == 0;
    return loading ? TESSARY_DATA_FROM_LOADING_DIR : TESSARY_DATA_FROM_BIN;
}

bool lies_within(const std::string& path, const std::string& dir) {
    if (dir == "/") return true;
    return path.compare(0, dir.size(), dir) == 0 && (path.size() == dir.size() || path[dir.size()] == '/');
}

}  // namespace

EndRequests end_requests;

void reset(EndRequests& e) { e = EndRequests{}; }

void end_if_requested() {
    if (backend) backend->take_end_request();
}

namespace {
void start_common() {
    read_settings();
    vpc.monochrome = adapter_is_mono();
}
}  // namespace

void platform_start() {
    start_common();
    printer_open();
    install_cleanup_handlers();
}

void platform_start_batch() {
    start_common();
    backend.reset();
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

// The data that belongs to this program: an installed program's lies at the
// same place from its own directory as from the prefix it was configured
// for, wherever the whole was installed; a program of the build tree uses
// the build's. A program found in neither place (copied somewhere alone)
// takes the configured installation's.
std::string builtin_data_dir() {
    std::string own_dir = executable_dir();
    if (own_dir.empty()) return is_dir(TESSARY_BUILD_DATA_DIR) ? TESSARY_BUILD_DATA_DIR : TESSARY_INSTALL_DATA_DIR;
    std::string beside = real_path(own_dir + "/" + data_from_program_dir(own_dir));
    if (!beside.empty() && is_dir(beside.c_str())) return beside;
    std::string build = real_path(TESSARY_BUILD_DIR);
    if (!build.empty() && lies_within(own_dir, build) && is_dir(TESSARY_BUILD_DATA_DIR)) return TESSARY_BUILD_DATA_DIR;
    return TESSARY_INSTALL_DATA_DIR;
}

// Found as the data are: at its place from the running program's, the
// build's own for a program of the build tree, else the configured one.
std::string loading_program() {
    std::string own_dir = executable_dir();
    if (own_dir.empty()) return TESSARY_INSTALL_LOADING_PROGRAM;
    std::string beside = own_dir + "/" + TESSARY_LOADING_FROM_BIN;
    if (::access(beside.c_str(), X_OK) == 0) return beside;
    std::string build = real_path(TESSARY_BUILD_DIR);
    if (!build.empty() && lies_within(own_dir, build)) return TESSARY_BUILD_LOADING_PROGRAM;
    return TESSARY_INSTALL_LOADING_PROGRAM;
}
