// PNG pictures: written as one-bit grey (black ink on white paper) through
// libpng's row interface, read back through its simplified interface from
// whatever format a file has.
#include "platform/pages/png.h"
#include <png.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include "platform/host/handles.h"
#include "platform/host/wholefile.h"

namespace {

// Every pixel is black or white, so the picture goes out at one bit a pixel.
// Level 1 without row filters is the fastest by far on charts and printed
// pages; higher levels and filters make files up to half as large at two to
// seven times the time (the benchmarks' results list what was tried).
constexpr int compression_level = 1;
constexpr int row_filters = PNG_FILTER_NONE;

// The rows of a picture: each made by a source into a scratch row, or
// packed already, `stride` bytes apart.
struct MonoRows {
    const MonoRowSource* source = nullptr;
    const uint8_t* packed = nullptr;
    size_t stride = 0;
};

// Ink is a 1 bit in our rows; in a grey PNG 0 is black. A row goes out
// inverted, a word at a time (what libpng would do a byte at a time).
void invert_row(const uint8_t* from, uint8_t* to, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, from + i, 8);
        word = ~word;
        std::memcpy(to + i, &word, 8);
    }
    for (; i < n; ++i) to[i] = uint8_t(~from[i]);
}

const uint8_t* row_at(const MonoRows& rows, png_uint_32 y, uint8_t* scratch, size_t row_bytes) {
    if (rows.packed) {
        invert_row(rows.packed + size_t(y) * rows.stride, scratch, row_bytes);
    } else {
        (*rows.source)(int32_t(y), scratch);
        invert_row(scratch, scratch, row_bytes);
    }
    return scratch;
}

// libpng reports a failure by a long jump back here, so nothing in this
// function may need a destructor run between the setjmp and the end; the
// scratch row is the caller's, a byte for every eight pixels.
bool write_rows(std::FILE* file, png_uint_32 width, png_uint_32 height, const MonoRows& rows, uint8_t* scratch) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, compression_level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, row_filters);
    png_write_info(png, info);
    const size_t row_bytes = (size_t(width) + 7) / 8;
    for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, row_at(rows, y, scratch, row_bytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// The picture goes to a temporary file beside its name and takes the name
// once it is complete, so a failure or a kill on the way leaves the earlier
// picture whole (or none). Not synced: every such picture (a rendered
// chart, a screen of the log) can be made again, and the rename alone keeps
// the old one or the new one whole against a kill.
bool write_png_mono(const std::string& path, int32_t width, int32_t height, const MonoRowSource& row) {
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> row_bits((size_t(width) + 7) / 8);
    WholeFileWay way;
    way.synced = false;
    WholeFile file;
    if (!whole_file_open(file, path, way)) return false;
    FilePtr out = whole_file_stream(file);
    bool written =
        out && write_rows(out.get(), png_uint_32(width), png_uint_32(height), MonoRows{&row}, row_bits.data());
    // Closing the stream writes out what it still holds.
    written = close_file(out) && written;
    return written && whole_file_commit(file);
}

namespace {

// Eight pixel bytes become one byte of bits, the first pixel in bit 7: each
// nonzero byte first gets its top bit set, then one multiplication gathers
// the eight top bits into the word's top byte.
uint8_t packed_eight(const uint8_t* pixels) {
    static_assert(std::endian::native == std::endian::little, "the first pixel is the word's low byte");
    uint64_t x = 0;
    std::memcpy(&x, pixels, sizeof x);
    const uint64_t low_seven = 0x7F7F7F7F7F7F7F7Full, top_bits = 0x8080808080808080ull;
    const uint64_t nonzero = (((x & low_seven) + low_seven) | x) & top_bits;
    return uint8_t(((nonzero >> 7) * 0x8040201008040201ull) >> 56);
}

// Rows of width x height bytes, 0 paper and nonzero ink, packed for the writer.
MonoRowSource packed_rows(int width, const std::vector<uint8_t>& pixels) {
    return [&pixels, width](int32_t y, uint8_t* out) {
        const uint8_t* from = pixels.data() + size_t(y) * size_t(width);
        int32_t x = 0;
        for (; x + 8 <= width; x += 8) out[x >> 3] = packed_eight(from + x);
        if (x == width) return;
        out[x >> 3] = 0;
        for (; x < width; ++x)
            if (from[x]) out[x >> 3] = uint8_t(out[x >> 3] | (0x80 >> (x & 7)));
    };
}

bool fits(int width, int height, const std::vector<uint8_t>& pixels) {
    return width > 0 && height > 0 && pixels.size() >= size_t(width) * size_t(height);
}

}  // namespace

bool write_png_bitmap(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels) {
    if (!fits(width, height, pixels)) return false;
    return write_png_mono(path, width, height, packed_rows(width, pixels));
}

bool write_png_bitmap_to(std::FILE* out, int width, int height, const std::vector<uint8_t>& pixels) {
    if (!out || !fits(width, height, pixels)) return false;
    std::vector<uint8_t> row_bits((size_t(width) + 7) / 8);
    MonoRowSource source = packed_rows(width, pixels);
    bool written = write_rows(out, png_uint_32(width), png_uint_32(height), MonoRows{&source}, row_bits.data());
    return written && std::fflush(out) == 0 && !std::ferror(out);
}

bool write_png_bits_to(std::FILE* out, int width, int height, const uint8_t* bits, size_t stride) {
    if (!out || !bits || width <= 0 || height <= 0 || stride < (size_t(width) + 7) / 8) return false;
    std::vector<uint8_t> row_bits((size_t(width) + 7) / 8);
    MonoRows rows;
    rows.packed = bits;
    rows.stride = stride;
    bool written = write_rows(out, png_uint_32(width), png_uint_32(height), rows, row_bits.data());
    return written && std::fflush(out) == 0 && !std::ferror(out);
}

bool read_png_bitmap(const std::string& path, int& width, int& height, std::vector<uint8_t>& pixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
    png_color white = {255, 255, 255};
    if (!png_image_finish_read(&image, &white, grey.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    pixels.resize(grey.size());
    for (size_t i = 0; i < grey.size(); ++i) pixels[i] = grey[i] < 128 ? 1 : 0;
    return true;
}

namespace {

constexpr double metres_per_inch = 0.0254;

struct PngOutput {
    WholeFile file = {};
    std::string complaint = {};   // what libpng said, when it stopped
};

void write_to_whole_file(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (!whole_file_write(out->file, data, n)) png_error(png, "write failed");
}

void flush_nothing(png_structp) {}

void note_png_error(png_structp png, png_const_charp message) {
    auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
    out->complaint = message;
    png_longjmp(png, 1);
}

void ignore_png_warning(png_structp, png_const_charp) {}

// libpng leaves by a long jump on any error, so everything this function
// needs lives with its caller: nothing here has a destructor to skip.
bool write_png_rows(png_structp png, png_infop info, const PngBands& picture, uint8_t* band) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    auto per_metre = png_uint_32(std::lround(picture.dots_per_inch / metres_per_inch));
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    // A chart is large and mostly paper: the fastest compression keeps
    // it small, and each row is stored as its difference from the one
    // above, which for lines and boxes is mostly nothing.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    for (int first = 0; first < picture.height; first += picture.band_rows) {
        int rows = std::min(picture.band_rows, picture.height - first);
        if (!picture.fill(first, rows, band)) return false;
        for (int r = 0; r < rows; ++r) png_write_row(png, band + size_t(r) * size_t(picture.width));
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool write_png_grey_bands(const std::string& path, const PngBands& picture, std::string& failure) {
    failure.clear();
    if (picture.width <= 0 || picture.height <= 0 || picture.band_rows <= 0 || !picture.fill) {
        failure = "the picture has no pixels";
        return false;
    }
    PngOutput out;
    if (!whole_file_open(out.file, path)) {
        failure = whole_file_failure(out.file);
        return false;
    }
    std::vector<uint8_t> band(size_t(picture.width) * size_t(picture.band_rows), 255);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, note_png_error, ignore_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (png && info) {
        png_set_write_fn(png, &out, write_to_whole_file, flush_nothing);
        written = write_png_rows(png, info, picture, band.data());
    }
    // Asked before the structures go: destroying them clears the pointers.
    const bool made = png && info;
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (written && whole_file_commit(out.file)) return true;
    if (out.file.error) failure = whole_file_failure(out.file);
    else if (!out.complaint.empty()) failure = out.complaint;
    else if (!made) failure = "out of memory";
    else failure = "the picture could not be made";
    whole_file_abandon(out.file);
    return false;
}
