// PNG pictures through libpng's simplified interface: written as 8-bit grey
// (black ink on white paper), read back from whatever format a file has.
#include "platform/png.h"
#include <png.h>
#include <cstring>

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
