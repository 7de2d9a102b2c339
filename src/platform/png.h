// Writing one-bit and grey pictures as PNG files; the only place that knows libpng.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// pixels: width x height bytes, 0 paper (white) and nonzero ink (black).
// Result true when the file was written.
bool write_png_bitmap(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels);

// Reads such a file back (for tests): nonzero where the pixel is dark.
bool read_png_bitmap(const std::string& path, int& width, int& height, std::vector<uint8_t>& pixels);
