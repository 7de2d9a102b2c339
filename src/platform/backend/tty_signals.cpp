// Signal handlers of the terminal backend. Everything a handler touches is
// fixed storage filled before the handlers are installed, and it only calls
// write(2), tcgetattr(3), tcsetattr(3), sigaction(2), sigprocmask(2) and
// raise(3).
#include "platform/backend/tty_signals.h"
#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <unistd.h>
#include "platform/pc/program.h"

namespace {

constexpr int end_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t max_reset = 512;
constexpr size_t alt_stack_bytes = 64 * 1024;   // a stack overflow still gets a handler

struct SignalStore {
    char reset[max_reset] = {};
    size_t reset_len = 0;
    termios modes = {};
    int fd = -1;
    bool installed = false;
    struct sigaction old_end[std::size(end_signals)] = {};
    bool end_taken[std::size(end_signals)] = {};
    struct sigaction old_crash[std::size(crash_signals)] = {};
    bool stop_taken = false;            // SIGTSTP was not ignored at install
    struct sigaction old_continue = {};
};

SignalStore store;
volatile sig_atomic_t end_request = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t given_back = 0;   // the stop handler gave the terminal back
alignas(16) char alt_stack[alt_stack_bytes];

[[noreturn]] void die_by(int sig) {
    tty_emergency_restore();
    platform_emergency_cleanup();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// The first request is noted; the program ends cleanly at its next key
// wait. One that finds a request already noted means the program did not
// get there: the terminal is given back now.
void on_end_signal(int sig) {
    if (end_request != 0) die_by(sig);
    end_request = sig;
}

void on_crash_signal(int sig) { die_by(sig); }

void set_handler(int sig, void (*handler)(int)) {
    struct sigaction act {};
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    ::sigaction(sig, &act, nullptr);
}

void unblock(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// A stop from outside: the terminal goes back to the shell as it was, the
// process stops by the signal's own action, and on the way on gets the
// modes it had; the backend redraws the screen at its next chance.
void on_stop_signal(int sig) {
    int saved_errno = errno;
    termios program {};
    bool have_program = store.fd >= 0 && ::tcgetattr(store.fd, &program) == 0;
    tty_emergency_restore();
    given_back = 1;
    set_handler(sig, SIG_DFL);
    unblock(sig);
    ::raise(sig);
    set_handler(sig, on_stop_signal);
    if (have_program) ::tcsetattr(store.fd, TCSANOW, &program);
    continued = 1;
    errno = saved_errno;
}

void on_continue_signal(int) { continued = 1; }

void install(int sig, void (*handler)(int), int flags, struct sigaction* old) {
    struct sigaction act {};
    act.sa_handler = handler;
    act.sa_flags = flags;
    sigemptyset(&act.sa_mask);
    ::sigaction(sig, &act, old);
}

}  // namespace

void tty_signals_install(const std::string& reset, const termios& shell_modes, int tty_fd) {
    store.reset_len = std::min(reset.size(), max_reset);
    std::memcpy(store.reset, reset.data(), store.reset_len);
    store.modes = shell_modes;
    store.fd = tty_fd;
    end_request = 0;

    stack_t ss {};
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof alt_stack;
    ::sigaltstack(&ss, nullptr);

    for (size_t i = 0; i < std::size(end_signals); ++i) {
        struct sigaction old {};
        ::sigaction(end_signals[i], nullptr, &old);
        // A signal the user left ignored (a run under nohup) stays ignored.
        store.end_taken[i] = old.sa_handler != SIG_IGN;
        // A write to the printer that waits for its reader goes on after
        // the request is noted, instead of failing half-way.
        if (store.end_taken[i]) install(end_signals[i], on_end_signal, SA_RESTART, &store.old_end[i]);
    }
    for (size_t i = 0; i < std::size(crash_signals); ++i)
        install(crash_signals[i], on_crash_signal, SA_ONSTACK, &store.old_crash[i]);
    // The terminal library may have put its own stop handler in; ours
    // replaces it, and the default action comes back at the end.
    struct sigaction stop {};
    ::sigaction(SIGTSTP, nullptr, &stop);
    store.stop_taken = stop.sa_handler != SIG_IGN;
    if (store.stop_taken) set_handler(SIGTSTP, on_stop_signal);
    continued = 0;
    given_back = 0;
    install(SIGCONT, on_continue_signal, 0, &store.old_continue);
    store.installed = true;
}

void tty_signals_remove() {
    if (!store.installed) return;
    for (size_t i = 0; i < std::size(end_signals); ++i)
        if (store.end_taken[i]) ::sigaction(end_signals[i], &store.old_end[i], nullptr);
    for (size_t i = 0; i < std::size(crash_signals); ++i) ::sigaction(crash_signals[i], &store.old_crash[i], nullptr);
    if (store.stop_taken) set_handler(SIGTSTP, SIG_DFL);
    ::sigaction(SIGCONT, &store.old_continue, nullptr);
    store.installed = false;
}

int tty_end_request() { return end_request; }

bool tty_job_control() { return store.installed && store.stop_taken; }

// The whole process group stops, as it would for the suspend key in a
// terminal's cooked mode, so that a shell script that started the program
// stops with it and the shell that runs the job gets its prompt back.
void tty_stop_for_job_control() {
    if (!tty_job_control()) return;
    set_handler(SIGTSTP, SIG_DFL);
    unblock(SIGTSTP);
    ::kill(0, SIGTSTP);
    set_handler(SIGTSTP, on_stop_signal);
}

bool tty_continued_pending() { return continued != 0; }

TtyContinued tty_take_continued() {
    if (!continued) return TtyContinued::no;
    TtyContinued how = given_back ? TtyContinued::terminal_given_back : TtyContinued::terminal_kept;
    continued = 0;
    given_back = 0;
    return how;
}

void tty_emergency_restore() {
    if (store.fd < 0) return;
    size_t done = 0;
    while (done < store.reset_len) {
        ssize_t n = ::write(store.fd, store.reset + done, store.reset_len - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    ::tcsetattr(store.fd, TCSANOW, &store.modes);
}
