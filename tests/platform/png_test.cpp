// One-bit pictures: what goes in as bytes (any nonzero value is ink) comes
// back from the file pixel for pixel, at widths that end inside a byte, on
// a byte and inside the eight-pixel steps of the packing.
#include <gtest/gtest.h>
#include <random>
#include "platform/png.h"
#include "support/support.h"

namespace {

TEST(OneBitPng, PixelBytesComeBackPixelForPixelAtEveryWidth) {
    std::string dir = make_temp_dir();
    std::mt19937 random(11);
    for (int width : {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1016}) {
        const int height = 3;
        std::vector<uint8_t> pixels(size_t(width) * height);
        const uint8_t inks[] = {1, 2, 0x7F, 0x80, 0xFF};
        for (uint8_t& p : pixels) p = random() % 2 ? inks[random() % 5] : 0;
        const std::string path = dir + "/w" + std::to_string(width) + ".png";
        ASSERT_TRUE(write_png_bitmap(path, width, height, pixels));
        int w = 0, h = 0;
        std::vector<uint8_t> back;
        ASSERT_TRUE(read_png_bitmap(path, w, h, back));
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(back[i] != 0, pixels[i] != 0) << "width " << width << " pixel " << i;
        std::string png = read_file(path);
        EXPECT_EQ(int(png[24]), 1) << "one bit a pixel";
    }
}

TEST(OneBitPng, AFileThatCannotBeMadeIsReported) {
    std::vector<uint8_t> pixels(16, 1);
    EXPECT_FALSE(write_png_bitmap("/nonexistent-dir/x.png", 4, 4, pixels));
    EXPECT_FALSE(write_png_bitmap("/dev/full", 4, 4, pixels));
    EXPECT_FALSE(write_png_bitmap(make_temp_dir() + "/short.png", 4, 5, pixels)) << "fewer pixels than the size";
}

}  // namespace
