// The virtual printer: decodes a printer byte stream as an Epson ESC/P
// dot-matrix printer would and writes every page as a PNG picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes PREFIX-1.png, PREFIX-2.png, ...; returns the number of pages written.
int epson_write_pages(const std::vector<uint8_t>& stream, const std::string& prefix);
