// Start and end of the program on the virtual PC.
#pragma once
#include <cstdint>
#include <string>

// Reads the settings, sets the BIOS equipment word, opens the printer and
// installs the clean-up handlers; choose_backend then starts the backend.
void platform_start();
// Starts the platform with no backend at all (qxtool, tests): reading a key ends the program.
void platform_start_batch();

// The BIOS equipment word at 0040:0010; its video bits follow vpc.monochrome.
uint16_t bios_equipment_word();

// Ends the program from anywhere: unwinds to main, which cleans up (scratch
// files removed, printer closed, terminal restored) and exits with status.
[[noreturn]] void end_program(int status);
struct ProgramEnd { int status; };

// When a request to end the run (a signal, Ctrl-C at the terminal) is
// taken: interactively at every key wait and every poll for a key in the
// middle of work; in a batch run only between its files, so that the file
// under way is finished and written first.
struct EndRequests {
    bool between_files_only = false;
};
extern EndRequests end_requests;
void reset(EndRequests& e);
// Ends the program when a request to end has come (a batch run calls it
// between its files).
void end_if_requested();

// The clean-up run at every end; safe to call twice.
void platform_shutdown();

// What must not outlive even a killed process (the scratch files and their
// directory), safe to call from a signal handler. platform_start installs
// handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT that call it and then end
// the process by the signal; a backend that installs its own handlers for
// these signals must call it too (or chain to the handler it replaced).
void platform_emergency_cleanup();
