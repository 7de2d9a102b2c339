// One-bit pictures: what goes in as bytes (any nonzero value is ink) comes
// back from the file pixel for pixel, at widths that end inside a byte, on
// a byte and inside the eight-pixel steps of the packing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <random>
#include "platform/host/handles.h"
#include "platform/pages/png.h"
#include "support/support.h"

namespace {

const std::string old_picture = "an earlier picture, whole";

// A picture of scattered ink, which packs into a file of over a kilobyte.
std::vector<uint8_t> scattered_pixels(int width, int height) {
    std::mt19937 random(5);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    for (uint8_t& p : pixels) p = random() % 2;
    return pixels;
}

// What the writer makes of the picture in a plain stream.
std::string png_bytes(int width, int height, const std::vector<uint8_t>& pixels) {
    FilePtr f(std::tmpfile());
    EXPECT_TRUE(f && write_png_bitmap_to(f.get(), width, height, pixels));
    std::string bytes;
    std::rewind(f.get());
    for (int c; (c = std::fgetc(f.get())) != EOF;) bytes += char(c);
    return bytes;
}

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

// A picture written over an earlier one takes its place whole, the same
// bytes the stream writer makes, and the file stays what it was: its mode,
// a link under its name (a link to nothing yet: the picture is made where
// it points). Nothing is left beside it.
TEST(OneBitPng, APictureReplacesTheEarlierOneAndTheFileKeepsWhatItWas) {
    struct Case {
        const char* what;
        mode_t mode;          // of the earlier picture; 0: there is none
        const char* link;     // under the name, to kept/picture.png; null: none
    };
    const Case cases[] = {
        {"plain file 0640", 0640, nullptr},
        {"plain file 0604", 0604, nullptr},
        {"relative link", 0640, "kept/picture.png"},
        {"absolute link", 0600, ""},
        {"link to nothing yet", 0, "kept/picture.png"},
    };
    const int width = 300, height = 40;
    const std::vector<uint8_t> pixels = scattered_pixels(width, height);
    const std::string want = png_bytes(width, height, pixels);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        ASSERT_EQ(::mkdir((dir + "/kept").c_str(), 0755), 0);
        std::string name = dir + "/screens.log-1.png";
        std::string target = c.link ? dir + "/kept/picture.png" : name;
        if (c.mode) {
            ASSERT_TRUE(write_file(target, old_picture));
            ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        }
        if (c.link) {
            ASSERT_EQ(::symlink(*c.link ? c.link : target.c_str(), name.c_str()), 0);
        }
        ASSERT_TRUE(write_png_bitmap(name, width, height, pixels));
        EXPECT_EQ(read_file(target), want);
        if (c.mode) {
            EXPECT_EQ(mode_of(target), unsigned(c.mode));
        }
        struct stat st {};
        ASSERT_EQ(::lstat(name.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link != nullptr);
        EXPECT_EQ(directory_entries(dir), (std::set<std::string>{"kept", "screens.log-1.png"}));
        EXPECT_EQ(directory_entries(dir + "/kept"),
                  c.link ? std::set<std::string>{"picture.png"} : std::set<std::string>{});
    }
}

// The write fails part way (the file size limit): the result says so, the
// earlier picture is still there, whole, and no temporary file is left.
TEST(OneBitPng, AFailedWriteLeavesTheEarlierPictureAndNoTemporaryFile) {
    std::string dir = make_temp_dir();
    std::string name = dir + "/chart.png";
    ASSERT_TRUE(write_file(name, old_picture));
    const int width = 300, height = 40;
    const std::vector<uint8_t> pixels = scattered_pixels(width, height);
    ASSERT_GT(png_bytes(width, height, pixels).size(), 1024u);
    bool written = true;
    {
        FileSizeLimit limit(512);
        ASSERT_TRUE(limit.set);
        written = write_png_bitmap(name, width, height, pixels);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(read_file(name), old_picture);
    EXPECT_EQ(directory_entries(dir), std::set<std::string>{"chart.png"});
}

// A band that cannot be drawn is reported as that, not as a lack of
// memory, and the earlier picture stays.
TEST(GreyBandsPng, ABandThatCannotBeDrawnIsSaidSoAndTheOldFileStays) {
    std::string dir = make_temp_dir();
    std::string path = dir + "/picture.png";
    ASSERT_TRUE(write_file(path, old_picture));
    PngBands picture;
    picture.width = 40;
    picture.height = 30;
    picture.dots_per_inch = 100;
    picture.band_rows = 10;
    picture.fill = [](int first_row, int, uint8_t*) { return first_row < 10; };
    std::string failure;
    EXPECT_FALSE(write_png_grey_bands(path, picture, failure));
    EXPECT_EQ(failure, "the picture could not be made");
    EXPECT_EQ(read_file(path), old_picture);
}

}  // namespace
