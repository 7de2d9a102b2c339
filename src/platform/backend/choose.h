// The backends and the choice among them.
#pragma once
#include <memory>
#include <string>
#include "platform/pc/backend.h"

std::unique_ptr<Backend> make_headless_backend();
std::unique_ptr<Backend> make_tty_backend();   // null when no terminal can be used
// The window, from its module: null when the module is missing or broken
// or no window can be opened; why then says which, or what SDL said.
std::unique_ptr<Backend> make_window_backend(std::string& why);

// True when the terminal backend has shown a graphics screen as a mosaic of symbols.
bool tty_drew_mosaic();

// What the backends of this build can show, one line, for --version.
std::string displays_built_in();

// Sets the backend in use from TESSARY_DISPLAY and the terminal, after
// platform_start has read the settings; ends the program when the one asked
// for cannot be used. With no setting: a terminal keeps the terminal
// backend; a program started with no terminal at all (from a desktop's
// menu) on a desktop gets the window.
void choose_backend();

// What the environment says, for the choice: a desktop to open a window on
// (DISPLAY or WAYLAND_DISPLAY), and whether the program has no terminal at
// all and no key script on standard input (standard input closed or a
// device such as /dev/null that is no terminal).
struct DisplayEnv {
    bool desktop = false;
    bool no_terminal = false;
};
DisplayEnv display_env_now();
