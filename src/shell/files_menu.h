// The files menu: the names that match the mask, in columns, to choose the
// input file from.
#pragma once
#include <cstdint>
#include <string>

// Leaves the chosen name in chosen, or an empty string after Esc.
void choose_input_file(std::string& chosen);
// 1 when nothing was to be done or the drive change worked, 0 when it failed.
[[nodiscard]] int16_t set_drive_from_path(const std::string& path);
