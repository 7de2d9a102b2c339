// Signals while the terminal backend owns the terminal. Requests to end
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) only set a flag that the backend turns
// into a clean end at its next key wait; a second request, or a crash
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), gives the terminal back at
// once with async-signal-safe writes, removes the scratch files and lets the
// signal end the process.
#pragma once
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

// Gives the terminal back as a crash handler does (for tests and for the
// crash handlers themselves): writes the reset bytes, restores the modes.
void tty_emergency_restore();
