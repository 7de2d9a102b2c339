// PNG pictures through libpng's simplified interface: written as 8-bit grey
// (black ink on white paper), read back from whatever format a file has.
#include "platform/png.h"
#include <png.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "platform/wholefile.h"

// Converts between ink flags and 8-bit grey PNGs, and writes tall grey pictures a band at a time.
// The two bitmap functions hold the whole picture in memory and use libpng's one-call interface.
// The banded writer opens a WholeFile, lets write_png_rows ask the picture's fill for each band,
// and passes libpng's output through write_to_whole_file. One PngOutput serves both as libpng's
// write target and as its error target, so a failure in either place can be put into words at the
// end. The target name takes the new picture only when the rows and the commit both succeed.
bool write_png_bitmap(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels) {
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return false;
    std::vector<uint8_t> grey(size_t(width) * size_t(height));
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = pixels[i] ? 0 : 255;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_GRAY;
    bool ok = png_image_write_to_file(&image, path.c_str(), 0, grey.data(), width, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool read_png_bitmap(const std::string& path, int& width, int& height, std::vector<uint8_t>& pixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
    // Transparent pixels are blended onto white, so they read back as paper.
    png_color white = {255, 255, 255};
    if (!png_image_finish_read(&image, &white, grey.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // The caller's size and pixels are set only from here on, so a failed read leaves them as they
    // were.
    width = int(image.width);
    height = int(image.height);
    pixels.resize(grey.size());
    // The middle splits ink from paper: grey 127 gives 1, grey 128 gives 0.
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

// Given instead of null, because libpng's default flush would treat the PngOutput pointer as a
// FILE*.
void flush_nothing(png_structp) {}

// libpng requires that an error handler never returns; the jump lands at the setjmp in
// write_png_rows, which then returns false.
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
    // PNG stores whole pixels per metre: 300 dots per inch gives 300 / 0.0254 = 11811.02, stored
    // as 11811.
    auto per_metre = png_uint_32(std::lround(picture.dots_per_inch / metres_per_inch));
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int first = 0; first < picture.height; first += picture.band_rows) {
        // The last band may be short: height 100 with bands of 64 gives 64 rows, then 36.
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
    // White only for the first band; the buffer is reused, so later bands start with the previous
    // band's pixels.
    std::vector<uint8_t> band(size_t(picture.width) * size_t(picture.band_rows), 255);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, note_png_error, ignore_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (png && info) {
        png_set_write_fn(png, &out, write_to_whole_file, flush_nothing);
        written = write_png_rows(png, info, picture, band.data());
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (written && whole_file_commit(out.file)) return true;
    // The file's error comes first, since a failed write also leaves the vaguer "write failed" as
    // libpng's complaint. A fill that returns false sets neither and gets the last text.
    if (out.file.error) failure = whole_file_failure(out.file);
    else if (!out.complaint.empty()) failure = out.complaint;
    else if (!png || !info) failure = "out of memory";
    else failure = "the picture could not be made";
    whole_file_abandon(out.file);
    return false;
}
