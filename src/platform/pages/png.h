// Writing one-bit pictures as PNG files and reading pictures back; the only
// place that knows libpng.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Fills out with picture row y packed eight pixels to a byte, the leftmost
// in bit 7, 1 for ink; bits past the picture's width are ignored.
using MonoRowSource = std::function<void(int32_t y, uint8_t* out)>;

// Writes a width x height picture of black ink on white paper as a one-bit
// grey PNG, a row at a time, whole (see wholefile.h): a failure leaves what
// the name had. Result true when the whole file was written.
[[nodiscard]] bool write_png_mono(const std::string& path, int32_t width, int32_t height, const MonoRowSource& row);

// The same from width x height bytes, 0 paper and nonzero ink.
[[nodiscard]] bool write_png_bitmap(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels);
// The same into a stream opened for writing (left open; the caller closes it).
[[nodiscard]] bool write_png_bitmap_to(std::FILE* out, int width, int height, const std::vector<uint8_t>& pixels);

// The same from rows packed already as a row source fills them, `stride`
// bytes apart (at least a byte for every eight pixels); bits past the width
// go out as they are.
[[nodiscard]] bool write_png_bits_to(std::FILE* out, int width, int height, const uint8_t* bits, size_t stride);

// Reads a picture of any format back (for tests): nonzero where the pixel is dark.
[[nodiscard]] bool read_png_bitmap(const std::string& path, int& width, int& height, std::vector<uint8_t>& pixels);

// A grey picture made a band of rows at a time and written whole (see
// wholefile.h), with its density recorded, so that a document tool shows it
// at its true size. fill(first_row, rows, grey) fills rows x width bytes,
// 0 black to 255 white; false from it stops the writing.
struct PngBands {
    int width = 0;
    int height = 0;
    int dots_per_inch = 0;
    int band_rows = 0;
    std::function<bool(int first_row, int rows, uint8_t* grey)> fill = {};
};
// false, with the reason in failure, when the file could not be written;
// the name then keeps what it had.
[[nodiscard]] bool write_png_grey_bands(const std::string& path, const PngBands& picture, std::string& failure);
