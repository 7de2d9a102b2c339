// Signals while the terminal backend owns the terminal. Requests to end
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) only set a flag that the backend turns
// into a clean end at its next key wait; a second request, or a crash
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), gives the terminal back at
// once with async-signal-safe writes, removes the scratch files and lets the
// signal end the process. A stop from outside (SIGTSTP) gives the terminal
// back the same way before the process stops and takes it again when it
// goes on; every continue (SIGCONT, after a stop of any kind) is noted, so
// that the backend can draw the whole screen again.
#pragma once
#include <cstdint>
#include <string>
#include <termios.h>

// reset: the bytes that put the terminal back (keypad, attributes, cursor,
// alternate screen); shell_modes: the terminal's modes before the backend
// started. Both are copied into storage the handlers can read.
void tty_signals_install(const std::string& reset, const termios& shell_modes, int tty_fd);

// Puts back the handlers found at install.
void tty_signals_remove();

// The signal that asked the program to end, 0 when none did.
int tty_end_request();

// Stops the process group as the terminal's suspend key would, for a
// backend that has already given the terminal back itself; returns once the
// program is continued. Does nothing when the program was started with
// SIGTSTP ignored (no job control there).
void tty_stop_for_job_control();
bool tty_job_control();

// How the process went on after a stop, once; the note is cleared.
enum class TtyContinued : uint8_t {
    no,                  // it was not stopped since the last look
    terminal_kept,       // a stop it could not see (SIGSTOP): the terminal is as it was
    terminal_given_back, // a SIGTSTP handled here: the terminal was given back before the stop
};
TtyContinued tty_take_continued();
// Whether a continue is noted, without clearing the note.
bool tty_continued_pending();

// Gives the terminal back as a crash handler does (for tests and for the
// crash handlers themselves): writes the reset bytes, restores the modes.
void tty_emergency_restore();
