// The backends and the choice among them.
#pragma once
#include <memory>
#include "platform/backend.h"

std::unique_ptr<Backend> make_headless_backend();
std::unique_ptr<Backend> make_tty_backend();   // null when no terminal can be used

// Sets the backend in use from TESSARY_DISPLAY and the terminal, after
// platform_start has read the settings; ends the program when the one asked
// for cannot be used.
void choose_backend();
