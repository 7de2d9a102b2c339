// printf-style formatting into a string, for the writers that take a format
// (the console, the printer stream): the text is formed whole, whatever its
// length, and then written as bytes.
#pragma once
#include <cstdarg>
#include <string>

std::string format_text(const char* format, va_list args);
