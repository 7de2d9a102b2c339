// Last words for the person at the terminal.
#pragma once
#include <string>

// A last word for the person at the terminal, for fatal ends that happen
// before or outside any screen they could read (a font nowhere to be found):
// kept until the process ends and then written to its standard output, after
// the backend has given the terminal back.
void report_to_user(const std::string& text);

// A program without a screen (qxtool) says them at once, its own way;
// nullptr keeps them for the end again.
void report_through(void (*say)(const std::string& text));
