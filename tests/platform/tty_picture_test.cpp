// The graphics screen for terminals: choosing sixel, kitty or symbols, the
// screen in its monitor proportions, the image encodings and the braille
// mosaic with the screen's text read back as letters.
#include <gtest/gtest.h>
#include <zlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "platform/backend/tty_picture.h"
#include "platform/pc/vpc.h"

namespace {

TEST(TtyPicture, ModeFromSettingAndTerminal) {
    TerminalAnswers silent;
    TerminalAnswers sixel;
    sixel.attributes = sixel.sixel = true;
    TerminalAnswers kitty;
    kitty.attributes = kitty.kitty = true;
    TerminalAnswers one_register = sixel;
    one_register.colour_registers = 1;
    struct Case {
        const char* setting;
        TermEnv env;
        TerminalAnswers answers;
        PictureMode want;
    };
    const TermEnv xterm{"xterm-256color", "", false, false};
    const Case cases[] = {
        {"", xterm, silent, PictureMode::symbols},
        {"auto", xterm, sixel, PictureMode::sixel},                       // the terminal said so
        {"", xterm, kitty, PictureMode::kitty},                            // kitty over a remote shell
        {"", xterm, one_register, PictureMode::symbols},                   // no two colours to draw with
        {"", {"xterm-kitty", "", false, false}, silent, PictureMode::kitty},
        {"", {"xterm-256color", "", true, false}, silent, PictureMode::kitty},   // KITTY_WINDOW_ID
        {"", {"foot", "", false, false}, silent, PictureMode::sixel},
        {"", {"xterm-256color", "WezTerm", false, false}, kitty, PictureMode::sixel},
        {"", {"xterm-kitty", "", true, true}, sixel, PictureMode::symbols},    // inside a multiplexer
        {"", {"screen-256color", "", false, false}, kitty, PictureMode::symbols},
        {"", {"tmux-256color", "", false, false}, sixel, PictureMode::symbols},
        {"symbols", {"xterm-kitty", "", true, false}, kitty, PictureMode::symbols},
        {"sixel", {"tmux-256color", "", false, true}, silent, PictureMode::sixel},   // the user knows best
        {"kitty", xterm, silent, PictureMode::kitty},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_picture_mode(c.setting, c.env, c.answers), c.want)
            << "setting '" << c.setting << "' TERM " << c.env.term << " TERM_PROGRAM " << c.env.term_program;
    }
}

// The terminal is asked only where its answers matter: for the choice, or
// for the limits of the sixel images it will get.
TEST(TtyPicture, TerminalAskedOnlyWhereItsAnswersMatter) {
    const TermEnv xterm{"xterm-256color", "", false, false};
    EXPECT_TRUE(terminal_worth_asking("", xterm));
    EXPECT_TRUE(terminal_worth_asking("sixel", xterm));
    EXPECT_TRUE(terminal_worth_asking("", {"foot", "", false, false}));
    EXPECT_FALSE(terminal_worth_asking("symbols", xterm));
    EXPECT_FALSE(terminal_worth_asking("kitty", xterm));
    EXPECT_FALSE(terminal_worth_asking("", {"xterm-kitty", "", false, false}));
    EXPECT_FALSE(terminal_worth_asking("", {"tmux-256color", "", false, true}));
    // The Linux console would print a kitty query; every terminal answers the attributes, asked last.
    for (const char* term : {"linux", "vt100", "dumb"})
        EXPECT_EQ(terminal_query({term, "", false, false}).find("\x1b_G"), std::string::npos) << term;
    std::string q = terminal_query(xterm);
    EXPECT_NE(q.find("\x1b_G"), std::string::npos);
    EXPECT_EQ(q.rfind("\x1b[c"), q.size() - 3);
}

// The answers as terminals give them, in one read or together: a graphics
// limit, colour registers, a kitty acknowledgement, refusals and junk.
TEST(TtyPicture, TerminalAnswersRead) {
    struct Case {
        const char* what;
        std::string answers;
        bool complete, sixel, kitty;
        PixelSize limit;
        int registers;
    };
    const PixelSize assumed = assumed_sixel_limit;
    const int regs = assumed_colour_registers;
    const Case cases[] = {
        {"xterm as it comes", "\x1b[?1;0;16S\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;22c", true, true, false,
         {1000, 1000}, 16},
        {"a large limit", "\x1b[?1;0;1024S\x1b[?2;0;3840;2160S\x1b[?62;4c", true, true, false, {3840, 2160}, 1024},
        {"refused (status 3): assumed", "\x1b[?1;3;0S\x1b[?2;3;0S\x1b[?62;4c", true, true, false, assumed, regs},
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, false, true, assumed, regs},
        {"kitty refusing the image", "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?62;c", true, false, false, assumed, regs},
        {"only the attributes", "\x1b[?62;4;6c", true, true, false, assumed, regs},
        {"not yet complete", "\x1b[?1;0;256S\x1b[?2;0;800;6", false, false, false, assumed, 256},
        {"nothing", "", false, false, false, assumed, regs},
    };
    for (const Case& c : cases) {
        TerminalAnswers a = parse_terminal_answers(c.answers);
        EXPECT_EQ(terminal_answers_complete(c.answers), c.complete) << c.what;
        EXPECT_EQ(a.attributes, c.complete) << c.what;
        EXPECT_EQ(a.sixel, c.sixel) << c.what;
        EXPECT_EQ(a.kitty, c.kitty) << c.what;
        EXPECT_EQ(a.sixel_limit, c.limit) << c.what;
        EXPECT_EQ(a.colour_registers, c.registers) << c.what;
    }
}

TEST(TtyPicture, DeviceAttributesAnswer) {
    struct Case {
        const char* answer;
        bool sixel;
    };
    const Case cases[] = {
        {"\x1b[?62;4;6c", true},       {"\x1b[?63;1;2;4;6;9;15;22c", true}, {"junk\x1b[?64;22;4c", true},
        {"\x1b[?64;1;2;6;9;15c", false}, {"\x1b[?6c", false},               {"\x1b[?4c", false},   // 4 as the class
        {"\x1b[?62;44c", false},       {"\x1b[?62;4", false},               {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(da1_answer_has_sixel(c.answer), c.sixel) << c.answer + 1;
}

struct TtyScreens : ::testing::Test {
    void SetUp() override { reset(vpc); }
    void TearDown() override { reset(vpc); }
    // Lights pixel (x, y) of the colour screen in its interleaved memory.
    static void cga_light(int x, int y) { vpc.cga[(y & 1) * 0x2000 + (y >> 1) * 80 + x / 8] |= uint8_t(0x80 >> (x % 8)); }
    static void mono_card_light(int x, int y) {
        vpc.mono_card[(y & 3) * 0x2000 + (y >> 2) * 90 + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    static bool lit(const Picture& p, int x, int y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)] != 0; }
};

TEST_F(TtyScreens, ColourScreenShownAtTwiceItsHeight) {
    vpc.mode = VideoMode::cga_graphics;
    cga_light(5, 0);
    cga_light(639, 199);
    cga_light(100, 77);
    Picture p = display_picture(vpc);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 400);
    for (int y : {0, 1}) EXPECT_TRUE(lit(p, 5, y));
    for (int y : {154, 155}) EXPECT_TRUE(lit(p, 100, y));
    for (int y : {398, 399}) EXPECT_TRUE(lit(p, 639, y));
    EXPECT_FALSE(lit(p, 100, 153));
    EXPECT_FALSE(lit(p, 100, 156));
}

TEST_F(TtyScreens, MonoCardScreenStretchedToFourByThree) {
    vpc.monochrome = true;
    vpc.mode = VideoMode::mono_card_graphics;
    mono_card_light(0, 0);
    mono_card_light(719, 347);
    Picture p = display_picture(vpc);
    ASSERT_EQ(p.width, 720);
    ASSERT_EQ(p.height, 540);
    EXPECT_TRUE(lit(p, 0, 0));
    EXPECT_TRUE(lit(p, 719, 539));
    EXPECT_FALSE(lit(p, 719, 530));   // the last screen row covers only its share of the picture
}

TEST_F(TtyScreens, TextModeHasNoPicture) {
    EXPECT_TRUE(display_picture(vpc).pixels.empty());
    EXPECT_TRUE(native_picture(vpc).pixels.empty());
}


TEST(TtyPicture, ShownSizeIsAWholeMultipleWhereOneFits) {
    const PixelSize colour{640, 400}, mono{720, 540};
    struct Case {
        PixelSize monitor, room, want;
        const char* why;
    };
    const Case cases[] = {
        {colour, {800, 480}, {640, 400}, "80 x 24 cells of 10 x 20: one to one"},
        {colour, {1279, 1000}, {640, 400}, "not quite room for twice: once"},
        {colour, {2000, 1180}, {1280, 800}, "200 x 59 cells: twice"},
        {colour, {3840, 2100}, {3200, 2000}, "five times"},
        {colour, {600, 480}, {600, 375}, "too narrow: the width sets the size"},
        {colour, {800, 300}, {480, 300}, "too low: the height sets the size"},
        {mono, {800, 480}, {640, 480}, "the monochrome screen at 80 x 24 cells: smaller, 4:3 kept"},
        {mono, {2000, 1180}, {1440, 1080}, "twice"},
        {colour, {0, 480}, {0, 0}, "no room"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown_size(c.monitor, c.room), c.want) << c.why;
}

Picture test_picture(int w, int h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(size_t(w) * size_t(h), 0);
    for (int x = 0; x < w; ++x) p.pixels[size_t(10) * size_t(w) + size_t(x)] = 1;
    for (int y = 0; y < h; ++y) p.pixels[size_t(y) * size_t(w) + size_t(y % w)] = 1;
    return p;
}

TEST(TtyPicture, SixelImageIsOneWellFormedDeviceControlString) {
    std::string s = sixel_bytes(test_picture(640, 400));
    ASSERT_GE(s.size(), 4u);
    ASSERT_EQ(s.substr(0, 2), "\x1bP");
    size_t q = s.find('q');
    ASSERT_NE(q, std::string::npos);
    for (size_t i = 2; i < q; ++i) EXPECT_TRUE(std::isdigit(uint8_t(s[i])) || s[i] == ';') << "parameter byte " << i;
    EXPECT_EQ(s.substr(s.size() - 2), "\x1b\\");
    EXPECT_EQ(s.find("\x1b\\"), s.size() - 2);   // nothing ends it early
    // At full size the image is the picture's own size, its height made up to whole bands of six.
    EXPECT_EQ(s.compare(q + 1, std::strlen("\"1;1;640;402"), "\"1;1;640;402"), 0) << s.substr(q, 20);
    // Sixel data bytes lie between '?' and '~'; the rest is colour, repeat and band control.
    for (size_t i = q + 1; i < s.size() - 2; ++i) {
        char c = s[i];
        EXPECT_TRUE((c >= '?' && c <= '~') || std::isdigit(uint8_t(c)) || std::strchr("#;!$-\"", c)) << "byte " << i;
    }
}

// Paints a sixel image into a grid of lit pixels: registers defined as
// colours brighter than half are lit, everything never painted is dark.
// `painted`, when given, tells the pixels painted in any colour.
std::vector<std::vector<bool>> decode_sixel(const std::string& s, int width, int height,
                                            std::vector<std::vector<bool>>* painted = nullptr) {
    std::vector<std::vector<bool>> lit(size_t(height), std::vector<bool>(size_t(width), false));
    if (painted) painted->assign(size_t(height), std::vector<bool>(size_t(width), false));
    std::vector<bool> bright(256, false);
    size_t i = s.find('q') + 1;
    int x = 0, band = 0, colour = 0;
    auto number = [&]() {
        int v = 0;
        while (i < s.size() && std::isdigit(uint8_t(s[i]))) v = v * 10 + (s[i++] - '0');
        return v;
    };
    auto paint = [&](int bits, int count) {
        for (int n = 0; n < count; ++n, ++x)
            for (int b = 0; b < 6; ++b)
                if ((bits >> b & 1) && band + b < height && x < width) {
                    lit[size_t(band + b)][size_t(x)] = bright[size_t(colour)];
                    if (painted) (*painted)[size_t(band + b)][size_t(x)] = true;
                }
    };
    while (i < s.size() && s[i] != '\x1b') {
        char c = s[i];
        if (c == '"') {
            ++i;
            while (i < s.size() && (std::isdigit(uint8_t(s[i])) || s[i] == ';')) ++i;
        } else if (c == '#') {
            ++i;
            std::vector<int> p{number()};
            while (i < s.size() && s[i] == ';') {
                ++i;
                p.push_back(number());
            }
            colour = p[0] & 0xFF;
            if (p.size() == 5) bright[size_t(colour)] = p[2] + p[3] + p[4] > 150;
        } else if (c == '!') {
            ++i;
            int count = number();
            paint(s[i++] - '?', count);
        } else if (c == '$') {
            x = 0;
            ++i;
        } else if (c == '-') {
            x = 0;
            band += 6;
            ++i;
        } else {
            paint(c - '?', 1);
            ++i;
        }
    }
    return lit;
}

TEST(TtyPicture, SixelImageAtFullSizeIsThePicturePixelForPixel) {
    Picture p = test_picture(640, 400);
    for (int y = 390; y < 400; ++y) p.pixels[size_t(y) * 640 + 600] = 1;   // the last rows, in the part band
    std::vector<std::vector<bool>> got = decode_sixel(sixel_bytes(p), 640, 402);
    int wrong = 0;
    for (int y = 0; y < 402; ++y)
        for (int x = 0; x < 640; ++x) {
            bool want = y < 400 && p.pixels[size_t(y) * 640 + size_t(x)] != 0;
            if (got[size_t(y)][size_t(x)] != want && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
}

// Pictures that fit their room, of every kind of content: each pixel comes
// back as it was, and every pixel of the image is painted in one colour or
// the other, so no part of the image shown before stays visible under it.
TEST(TtyPicture, FullSizeSixelPaintsEveryPixelInItsOwnColour) {
    std::vector<uint8_t> noise(640 * 400);
    uint32_t seed = 99;
    for (uint8_t& b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16 & 1);
    }
    struct Case {
        const char* what;
        int width, height;
        std::function<bool(int x, int y)> lit;
    };
    const Case cases[] = {
        {"blank", 640, 400, [](int, int) { return false; }},
        {"all lit", 640, 400, [](int, int) { return true; }},
        {"checkered", 7, 5, [](int x, int y) { return (x + y) % 2 == 1; }},
        {"lit runs longer than a repeat", 720, 540, [](int x, int y) { return y % 9 < 4 && x > 3 && x < 700; }},
        {"one pixel in the last row of a part band", 300, 13, [](int x, int y) { return x == 299 && y == 12; }},
        {"lit left edge only", 640, 400, [](int x, int) { return x == 0; }},
        {"noise", 640, 400, [&noise](int x, int y) { return noise[size_t(y) * 640 + size_t(x)] != 0; }},
    };
    for (const Case& c : cases) {
        Picture p;
        p.width = c.width;
        p.height = c.height;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) p.pixels.push_back(c.lit(x, y) ? 1 : 0);
        std::string s = sixel_bytes(p);
        int bands_height = (c.height + 5) / 6 * 6;
        size_t q = s.find('q');
        ASSERT_NE(q, std::string::npos) << c.what;
        int w = 0, h = 0;
        ASSERT_EQ(std::sscanf(s.c_str() + q + 1, "\"1;1;%d;%d", &w, &h), 2) << c.what << ": " << s.substr(q, 20);
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, bands_height) << c.what;
        EXPECT_EQ(s.find("\x1b\\"), s.size() - 2) << c.what;
        std::vector<std::vector<bool>> painted;
        std::vector<std::vector<bool>> got = decode_sixel(s, c.width, bands_height, &painted);
        int wrong = 0, unpainted = 0;
        for (int y = 0; y < bands_height; ++y)
            for (int x = 0; x < c.width; ++x) {
                bool want = y < c.height && p.pixels[size_t(y) * size_t(c.width) + size_t(x)] != 0;
                if (got[size_t(y)][size_t(x)] != want && ++wrong <= 3) ADD_FAILURE() << c.what << ": pixel " << x << "," << y;
                if (!painted[size_t(y)][size_t(x)] && ++unpainted <= 3) ADD_FAILURE() << c.what << ": unpainted " << x << "," << y;
            }
    }
}

// A native screen with one-pixel lines across and down, and some text-like
// specks, in the sizes of the two adapters.
Picture chart_like(int w, int h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(size_t(w) * size_t(h), 0);
    for (int x = 3; x < w - 3; ++x) p.pixels[size_t(57) * size_t(w) + size_t(x)] = 1;     // across
    for (int y = 2; y < h - 2; ++y) p.pixels[size_t(y) * size_t(w) + 333] = 1;             // down
    for (int x = 0; x < w; x += 7) p.pixels[size_t(h - 5) * size_t(w) + size_t(x)] = 1;  // a status line's dots
    return p;
}

// How many pixels thick a line is where it crosses column x (across) or row y (down).
int thickness_across(const std::vector<std::vector<bool>>& lit, int x, int from_y, int to_y) {
    int n = 0;
    for (int y = from_y; y < to_y; ++y) n += lit[size_t(y)][size_t(x)];
    return n;
}
int thickness_down(const std::vector<std::vector<bool>>& lit, int y, int from_x, int to_x) {
    int n = 0;
    for (int x = from_x; x < to_x; ++x) n += lit[size_t(y)][size_t(x)];
    return n;
}

// The image for terminals of several sizes and both adapters: the size the
// screen is shown at, that the image stays inside the terminal above its
// last row, centred, that every pixel is painted black or white, and that a
// one-pixel line of the chart has the same thickness all along.
TEST(TtyPicture, PlacedImageFitsAndKeepsLinesEvenAndSharp) {
    const PixelSize large{4096, 4096}, assumed = assumed_sixel_limit;
    struct Case {
        const char* what;
        VideoMode mode;
        CellBox terminal;
        PixelSize shown;
        int col, row;
    };
    const Case cases[] = {
        {"colour, 80 x 25 cells of 10 x 20", VideoMode::cga_graphics, {80, 25, 10, 20}, {640, 400}, 8, 1},
        {"colour, 200 x 60, a large limit", VideoMode::cga_graphics, {200, 60, 10, 20, large}, {1280, 800}, 36, 9},
        {"colour, 200 x 60, the assumed limit", VideoMode::cga_graphics, {200, 60, 10, 20, assumed}, {1000, 625}, 50, 13},
        {"colour, 200 x 60, a limit below the screen's size", VideoMode::cga_graphics, {200, 60, 10, 20, {600, 400}},
         {600, 375}, 70, 20},
        {"monochrome, 80 x 25", VideoMode::mono_card_graphics, {80, 25, 10, 20, large}, {640, 480}, 8, 0},
        {"monochrome, 200 x 60", VideoMode::mono_card_graphics, {200, 60, 10, 20, large}, {1440, 1080}, 28, 2},
        {"monochrome, 200 x 60, the assumed limit", VideoMode::mono_card_graphics, {200, 60, 10, 20, assumed},
         {1000, 750}, 50, 10},
        {"colour, 120 x 40, room within the limit: whole", VideoMode::cga_graphics, {120, 40, 10, 20, assumed},
         {640, 400}, 28, 9},
        {"colour, 80 x 25 cells of 7 x 14", VideoMode::cga_graphics, {80, 25, 7, 14}, {537, 336}, 1, 0},
    };
    for (const Case& c : cases) {
        bool mono = c.mode == VideoMode::mono_card_graphics;
        Picture native = chart_like(mono ? 720 : 640, mono ? 348 : 200);
        PlacedImage image = place_image(native, c.mode, PictureMode::sixel, c.terminal);
        EXPECT_EQ(image.shown, c.shown) << c.what;
        EXPECT_EQ(image.col, c.col) << c.what;
        EXPECT_EQ(image.row, c.row) << c.what;
        // Inside the terminal and off its last row, in whole bands, centred within a cell.
        EXPECT_LE(image.col + image.cols, c.terminal.cols) << c.what;
        EXPECT_LE(image.row + image.rows, c.terminal.rows - 1) << c.what;
        EXPECT_LE(image.picture.height, (c.terminal.rows - 1) * c.terminal.cell_height) << c.what;
        EXPECT_EQ(image.picture.height % 6, 0) << c.what;
        EXPECT_LE(image.picture.width, c.terminal.sixel_limit.width) << c.what;
        EXPECT_LE(image.picture.height, c.terminal.sixel_limit.height) << c.what;
        EXPECT_LE(std::abs(2 * image.col + image.cols - c.terminal.cols), 1) << c.what;
        EXPECT_LE(std::abs(2 * image.row + image.rows - (c.terminal.rows - 1)), 1) << c.what;

        std::string s = image_bytes(image, PictureMode::sixel);
        // Two colour registers only: black and white.
        EXPECT_NE(s.find("#0;2;0;0;0#1;2;100;100;100"), std::string::npos) << c.what;
        size_t q = s.find('q');
        ASSERT_NE(q, std::string::npos) << c.what;
        std::string body = s.substr(q);
        for (size_t at = body.find('#'); at != std::string::npos; at = body.find('#', at + 1))
            EXPECT_TRUE(body.compare(at, 2, "#0") == 0 || body.compare(at, 2, "#1") == 0) << c.what;
        std::vector<std::vector<bool>> painted;
        std::vector<std::vector<bool>> lit = decode_sixel(s, image.picture.width, image.picture.height, &painted);
        int unpainted = 0;
        for (const auto& row : painted)
            for (bool p : row) unpainted += !p;
        EXPECT_EQ(unpainted, 0) << c.what << ": every pixel is black or white";

        // The line across: the same number of pixels thick at every column it crosses.
        int band_from = 57 * c.shown.height / native.height - 3, band_to = 58 * c.shown.height / native.height + 3;
        int first_x = 4 * c.shown.width / native.width + 1, last_x = (native.width - 4) * c.shown.width / native.width - 1;
        int across = thickness_across(lit, first_x, band_from, band_to);
        EXPECT_GE(across, 1) << c.what;
        int uneven = 0;
        for (int x = first_x; x < last_x; ++x) {
            if (x * native.width / c.shown.width == 333) continue;   // where the other line crosses it
            uneven += thickness_across(lit, x, band_from, band_to) != across;
        }
        EXPECT_EQ(uneven, 0) << c.what << ": the line across is " << across << " thick at its start";
        // The line down likewise at every row.
        int col_from = 333 * c.shown.width / native.width - 3, col_to = 334 * c.shown.width / native.width + 3;
        int first_y = 3 * c.shown.height / native.height + 1, last_y = (native.height - 10) * c.shown.height / native.height;
        int down = thickness_down(lit, first_y, col_from, col_to);
        EXPECT_GE(down, 1) << c.what;
        uneven = 0;
        for (int y = first_y; y < last_y; ++y) {
            if (y * native.height / c.shown.height == 57) continue;
            uneven += thickness_down(lit, y, col_from, col_to) != down;
        }
        EXPECT_EQ(uneven, 0) << c.what << ": the line down is " << down << " thick at its start";
        // At a whole multiple a pixel is a block of that size: lines are that thick.
        if (c.shown.width % native.width == 0 && c.shown.height % native.height == 0) {
            EXPECT_EQ(across, c.shown.height / native.height) << c.what;
            EXPECT_EQ(down, c.shown.width / native.width) << c.what;
        }
        // Every speck of the status line's row stays visible.
        int specks = 0;
        int speck_row = ((native.height - 5) * c.shown.height + native.height - 1) / native.height;
        for (int x = 0; x < c.shown.width; ++x)
            if (lit[size_t(speck_row)][size_t(x)] && (x == 0 || !lit[size_t(speck_row)][size_t(x - 1)])) ++specks;
        EXPECT_EQ(specks, (native.width + 6) / 7 + 1) << c.what << ": with the line down";
    }
}

// The standard alphabet of base64, as the kitty protocol carries its pixels.
std::vector<uint8_t> from_base64(const std::string& text) {
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (char ch : text) {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(alphabet, ch);
        if (!at || ch == 0) continue;
        bits = bits << 6 | uint32_t(at - alphabet);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(uint8_t(bits >> count));
        }
    }
    return out;
}

// A kitty image taken apart as a terminal reads it: the control keys of its
// first escape, the payload of every escape, and whether each says more is
// to come (m=1).
struct KittyEscapes {
    std::map<std::string, std::string> first_keys = {};
    std::vector<std::string> payloads = {};
    std::vector<bool> more = {};
    std::string fault = {};   // what is not a well-formed series of escapes
};

KittyEscapes kitty_escapes(const std::string& s) {
    KittyEscapes k;
    for (size_t at = 0; at < s.size();) {
        if (s.compare(at, 3, "\x1b_G") != 0) {
            k.fault = "no APC G at byte " + std::to_string(at);
            return k;
        }
        size_t end = s.find("\x1b\\", at);
        if (end == std::string::npos) {
            k.fault = "an escape without its end at byte " + std::to_string(at);
            return k;
        }
        std::string body = s.substr(at + 3, end - at - 3);
        size_t semi = body.find(';');
        std::string keys = body.substr(0, semi);
        k.payloads.push_back(semi == std::string::npos ? std::string() : body.substr(semi + 1));
        bool more = false;
        for (size_t from = 0; from <= keys.size();) {
            size_t comma = std::min(keys.find(',', from), keys.size());
            std::string pair = keys.substr(from, comma - from);
            size_t eq = pair.find('=');
            std::string key = pair.substr(0, eq), value = eq == std::string::npos ? "" : pair.substr(eq + 1);
            if (key == "m") more = value == "1";
            if (k.more.empty()) k.first_keys[key] = value;
            from = comma + 1;
        }
        k.more.push_back(more);
        at = end + 2;
    }
    return k;
}

// The pixels of a kitty image's payload, zlib-compressed as o=z says.
std::vector<uint8_t> inflated(const std::vector<uint8_t>& data, size_t expected) {
    std::vector<uint8_t> out(expected + 1);   // room for one byte too many, to see it
    uLongf size = uLongf(out.size());
    if (uncompress(out.data(), &size, data.data(), uLong(data.size())) != Z_OK) return {};
    out.resize(size);
    return out;
}

// A screen of scattered pixels, which compresses badly: its image takes many escapes.
Picture speckled(int w, int h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(size_t(w) * size_t(h));
    uint32_t seed = 12345;
    for (uint8_t& px : p.pixels) {
        seed = seed * 1103515245u + 12345u;
        px = (seed >> 16) & 1;
    }
    return p;
}

// The kitty image for both adapters' screens and several terminals, read
// back as a terminal reads it: the first escape places it in exactly the
// cells it was given at their size in pixels, its pixels come in escapes of
// at most 4096 bytes of base64, all but the last marked m=1, and inflated
// they are the picture's own, black or white, pixel for pixel.
TEST(TtyPicture, KittyImageReadsBackAsThePicturePixelForPixel) {
    struct Case {
        const char* what;
        Picture native;
        VideoMode mode;
        CellBox terminal;
        PixelSize image;   // the cells' size in pixels
        int cols, rows;
    };
    const Case cases[] = {
        {"colour screen, 80 x 25 cells", chart_like(640, 200), VideoMode::cga_graphics, {80, 25, 10, 20}, {640, 400},
         64, 20},
        {"colour screen, twice the size", chart_like(640, 200), VideoMode::cga_graphics, {200, 60, 10, 20},
         {1280, 800}, 128, 40},
        {"colour screen, cells of 9 x 17: dark up to whole cells", chart_like(640, 200), VideoMode::cga_graphics,
         {97, 31, 9, 17}, {648, 408}, 72, 24},
        {"monochrome card, 80 x 25 cells", chart_like(720, 348), VideoMode::mono_card_graphics, {80, 25, 10, 20},
         {640, 480}, 64, 24},
        {"monochrome card, twice the size", chart_like(720, 348), VideoMode::mono_card_graphics, {200, 60, 10, 20},
         {1440, 1080}, 144, 54},
        {"speckled colour screen: many escapes", speckled(640, 200), VideoMode::cga_graphics, {80, 25, 10, 20},
         {640, 400}, 64, 20},
        {"speckled monochrome screen, twice the size", speckled(720, 348), VideoMode::mono_card_graphics,
         {200, 60, 10, 20}, {1440, 1080}, 144, 54},
    };
    for (const Case& c : cases) {
        PlacedImage image = place_image(c.native, c.mode, PictureMode::kitty, c.terminal);
        ASSERT_EQ((PixelSize{image.picture.width, image.picture.height}), c.image) << c.what;
        std::string s = image_bytes(image, PictureMode::kitty);
        KittyEscapes k = kitty_escapes(s);
        ASSERT_EQ(k.fault, "") << c.what;
        ASSERT_FALSE(k.payloads.empty()) << c.what;
        // Transmitted and shown at once, 24-bit pixels compressed, in exactly these
        // cells; no id (the terminal stays quiet) and no say over the cursor.
        const std::map<std::string, std::string> want_keys = {
            {"a", "T"},
            {"f", "24"},
            {"o", "z"},
            {"s", std::to_string(c.image.width)},
            {"v", std::to_string(c.image.height)},
            {"c", std::to_string(c.cols)},
            {"r", std::to_string(c.rows)},
            {"m", k.payloads.size() > 1 ? "1" : "0"},
        };
        EXPECT_EQ(k.first_keys, want_keys) << c.what;
        std::string payload;
        for (size_t i = 0; i < k.payloads.size(); ++i) {
            bool last = i + 1 == k.payloads.size();
            EXPECT_LE(k.payloads[i].size(), 4096u) << c.what << ": escape " << i;
            EXPECT_EQ(k.more[i], !last) << c.what << ": escape " << i;
            if (!last) {
                EXPECT_EQ(k.payloads[i].size() % 4, 0u) << c.what << ": escape " << i << " ends inside a group";
                EXPECT_EQ(k.payloads[i].find('='), std::string::npos) << c.what << ": padding in escape " << i;
            }
            payload += k.payloads[i];
        }
        EXPECT_EQ(payload.size() % 4, 0u) << c.what;
        size_t pixels = size_t(c.image.width) * size_t(c.image.height);
        std::vector<uint8_t> rgb = inflated(from_base64(payload), pixels * 3);
        ASSERT_EQ(rgb.size(), pixels * 3) << c.what;
        int wrong = 0;
        for (size_t i = 0; i < pixels; ++i) {
            uint8_t want = image.picture.pixels[i] ? 255 : 0;
            bool ok = rgb[3 * i] == want && rgb[3 * i + 1] == want && rgb[3 * i + 2] == want;
            if (!ok && ++wrong <= 3)
                ADD_FAILURE() << c.what << ": pixel " << i % size_t(c.image.width) << "," << i / size_t(c.image.width)
                              << " is " << int(rgb[3 * i]);
        }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

// A chart screen is a few kilobytes, not the megabytes of its raw pixels.
TEST(TtyPicture, KittyImageOfAChartIsSmall) {
    Picture native = chart_like(640, 200);
    PlacedImage image = place_image(native, VideoMode::cga_graphics, PictureMode::kitty, CellBox{200, 60, 10, 20});
    EXPECT_LT(image_bytes(image, PictureMode::kitty).size(), 20000u);
}

TEST(TtyPicture, NoImageWithoutRoomOrPicture) {
    Picture native = chart_like(640, 200);
    EXPECT_TRUE(image_bytes(place_image(native, VideoMode::cga_graphics, PictureMode::sixel, CellBox{0, 0, 10, 20}),
                            PictureMode::sixel).empty());
    EXPECT_TRUE(image_bytes(place_image(Picture{}, VideoMode::cga_graphics, PictureMode::kitty, CellBox{80, 25, 10, 20}),
                            PictureMode::kitty).empty());
    EXPECT_TRUE(image_bytes(place_image(native, VideoMode::cga_graphics, PictureMode::symbols, CellBox{80, 25, 10, 20}),
                            PictureMode::symbols).empty());
}

// The mosaic takes the largest box of cells in the screen's proportions
// (cells of 10 x 20 are twice as tall as wide), centred.
TEST(TtyMosaic, PlacedInTheScreensProportions) {
    struct Case {
        VideoMode mode;
        CellBox terminal;
        int col, row, cols, rows;
    };
    const Case cases[] = {
        {VideoMode::cga_graphics, {80, 25, 10, 20}, 0, 0, 80, 25},
        {VideoMode::cga_graphics, {200, 60, 10, 20}, 4, 0, 192, 60},
        {VideoMode::cga_graphics, {120, 25, 10, 20}, 20, 0, 80, 25},
        {VideoMode::mono_card_graphics, {80, 25, 10, 20}, 7, 0, 66, 25},
        {VideoMode::mono_card_graphics, {200, 60, 10, 20}, 20, 0, 160, 60},
    };
    for (const Case& c : cases) {
        MosaicPlace m = place_mosaic(c.mode, c.terminal);
        EXPECT_EQ(m.col, c.col) << c.terminal.cols << "x" << c.terminal.rows;
        EXPECT_EQ(m.row, c.row) << c.terminal.cols << "x" << c.terminal.rows;
        EXPECT_EQ(m.cols, c.cols) << c.terminal.cols << "x" << c.terminal.rows;
        EXPECT_EQ(m.rows, c.rows) << c.terminal.cols << "x" << c.terminal.rows;
    }
}


// The terminal's pictures over time: every key wait that finds the screen
// changed gets one; while the program draws, one a frame at most, and the
// first change after a key wait waits a frame (a step shorter than a frame
// costs one picture), then drawing that goes on shows its progress.
TEST(TtyPicture, PicturesAreSpacedWhileDrawingAndAlwaysMadeBeforeAKeyWait) {
    struct Step {
        int64_t now;
        bool key_wait, changed;
        bool due;
        const char* why;
    };
    const Step steps[] = {
        {0, false, true, true, "the first change of a run is shown at once"},
        {10, false, true, false, "within the frame"},
        {32, false, true, false, "still within the frame"},
        {33, false, true, true, "a frame later"},
        {40, true, false, false, "a key wait with nothing new"},
        {41, true, true, true, "a key wait after a change, within the frame"},
        {2000, false, false, false, "no change while waiting"},
        {5000, false, true, false, "the first change after the key starts the frame"},
        {5020, false, true, false, "the step is still shorter than a frame"},
        {5025, true, true, true, "the step's one picture, before the next key wait"},
        {9000, false, true, false, "the next key's first change"},
        {9033, false, true, true, "a long step shows its progress a frame later"},
        {9050, false, true, false, "and not before the next frame"},
        {9066, false, true, true, "the next frame"},
        {9070, true, true, true, "a key wait always"},
        {9071, true, true, true, "and the next one, when it changed again"},
    };
    FramePacing pacing;
    for (const Step& s : steps)
        EXPECT_EQ(picture_due(pacing, s.now, s.key_wait, s.changed), s.due) << "at " << s.now << " ms: " << s.why;
}

// A picture slower than a frame (a large image) still leaves the work a
// frame of its own before the next one: the interval starts when the
// picture is out, not when it was begun.
TEST(TtyPicture, APictureSlowerThanAFrameLeavesTheWorkAFrame) {
    struct Step {
        int64_t now;
        bool key_wait;
        bool due;
        int64_t takes;   // how long the picture takes when it is made
        const char* why;
    };
    const Step steps[] = {
        {0, true, true, 0, "the screen before the key wait"},
        {1000, false, false, 0, "the first change after the key starts the frame"},
        {1033, false, true, 50, "a frame later: a picture of 50 ms"},
        {1084, false, false, 0, "just after it, the work goes on"},
        {1115, false, false, 0, "still within the frame since the picture was out"},
        {1116, false, true, 0, "a frame after the picture was out"},
        {1120, true, true, 0, "a key wait always"},
    };
    FramePacing pacing;
    for (const Step& s : steps) {
        bool due = picture_due(pacing, s.now, s.key_wait, true);
        EXPECT_EQ(due, s.due) << "at " << s.now << " ms: " << s.why;
        if (due) picture_made(pacing, s.now + s.takes);
    }
}

TEST(TtyMosaic, HasTheRowsAndColumnsAskedFor) {
    Picture p = test_picture(640, 200);
    for (auto [cols, rows] : {std::pair{80, 25}, std::pair{40, 10}, std::pair{1, 1}}) {
        std::vector<std::u32string> m = mosaic_rows(p, cols, rows);
        ASSERT_EQ(m.size(), size_t(rows));
        for (const std::u32string& r : m) EXPECT_EQ(r.size(), size_t(cols));
    }
}

TEST(TtyMosaic, EveryLitPixelLeavesADot) {
    Picture p;
    p.width = 640;
    p.height = 200;
    p.pixels.assign(640 * 200, 0);
    p.pixels[0] = 1;                                   // top left dot of cell (0, 0)
    p.pixels[size_t(7) * 640 + 15] = 1;                // bottom right dot of cell (1, 0)
    for (int x = 0; x < 640; ++x) p.pixels[size_t(13) * 640 + size_t(x)] = 1;   // a line one pixel thin
    std::vector<std::u32string> m = mosaic_rows(p, 80, 25);
    EXPECT_EQ(m[0][0], U'\u2801');
    EXPECT_EQ(m[0][1], U'\u2880');
    EXPECT_EQ(m[0][2], U' ');
    for (int c = 0; c < 80; ++c) EXPECT_EQ(m[1][size_t(c)], U'\u2824') << "column " << c;   // both dots of row 3 of 4
    for (int r = 2; r < 25; ++r) EXPECT_EQ(m[size_t(r)], std::u32string(80, U' ')) << "row " << r;
}

// A font with five glyphs: 'A', 'B', '-', A with diaeresis and a box line.
struct TinyFont {
    static constexpr uint8_t a_umlaut = 0x8E, box_horizontal = 0xC4;
    uint8_t glyphs[256 * 8] = {};
    TinyFont() {
        const uint8_t a[8] = {0x18, 0x24, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x00};
        const uint8_t b[8] = {0x7C, 0x42, 0x7C, 0x42, 0x42, 0x42, 0x7C, 0x00};
        const uint8_t dash[8] = {0, 0, 0, 0x7E, 0, 0, 0, 0};
        const uint8_t a_dots[8] = {0x24, 0x00, 0x18, 0x24, 0x7E, 0x42, 0x42, 0x00};
        const uint8_t box_line[8] = {0, 0, 0, 0xFF, 0, 0, 0, 0};
        std::memcpy(glyphs + 'A' * 8, a, 8);
        std::memcpy(glyphs + 'B' * 8, b, 8);
        std::memcpy(glyphs + '-' * 8, dash, 8);
        std::memcpy(glyphs + a_umlaut * 8, a_dots, 8);
        std::memcpy(glyphs + box_horizontal * 8, box_line, 8);
    }
};

void draw_glyph(Picture& p, const uint8_t* glyph, int x, int y) {
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 8; ++i)
            if (glyph[r] & (0x80 >> i)) p.pixels[size_t(y + r) * size_t(p.width) + size_t(x + i)] = 1;
}

Picture blank(int w, int h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(size_t(w) * size_t(h), 0);
    return p;
}

std::string ascii(const std::u32string& row) {
    std::string s;
    for (char32_t c : row) s += c < 0x80 ? char(c) : '#';
    return s;
}

TEST(TtyMosaic, TextOnTheScreenIsShownAsLetters) {
    TinyFont font;
    Picture p = blank(640, 200);
    // "AB BA" at the chart's ten dots a letter, from x = 163, on the row of cell 5.
    const char* word = "AB BA";
    for (int i = 0; word[i]; ++i)
        if (word[i] != ' ') draw_glyph(p, font.glyphs + word[i] * 8, 163 + 10 * i, 40);
    // "A-B" as status text in the cells of the text grid.
    draw_glyph(p, font.glyphs + 'A' * 8, 8 * 10, 8 * 20);
    draw_glyph(p, font.glyphs + '-' * 8, 8 * 11, 8 * 20);
    draw_glyph(p, font.glyphs + 'B' * 8, 8 * 12, 8 * 20);
    // A second text on the row, far to the right, keeps the cell under its first letter.
    draw_glyph(p, font.glyphs + 'B' * 8, 500, 40);
    // A dash alone, far from any letter, is taken for a bit of line.
    draw_glyph(p, font.glyphs + '-' * 8, 400, 100);

    std::vector<std::u32string> m = screen_mosaic(p, font.glyphs, 80, 25);
    ASSERT_EQ(m.size(), 25u);
    EXPECT_EQ(ascii(m[5]), std::string(20, ' ') + "AB BA" + std::string(38, ' ') + "B" + std::string(16, ' '));
    EXPECT_EQ(ascii(m[20]), std::string(10, ' ') + "A-B" + std::string(67, ' '));
    EXPECT_EQ(ascii(m[12]).find('-'), std::string::npos);
    EXPECT_NE(ascii(m[12]).find('#'), std::string::npos);   // it stays in the mosaic as dots
}

// Accented letters are letters; a box piece, like a dash, is text only
// beside a letter.
TEST(TtyMosaic, UpperHalfLettersAreShownAndItsBoxPiecesOnlyBesideLetters) {
    TinyFont font;
    Picture p = blank(640, 200);
    draw_glyph(p, font.glyphs + TinyFont::a_umlaut * 8, 8 * 10, 8 * 3);
    draw_glyph(p, font.glyphs + 'B' * 8, 8 * 20, 8 * 6);
    draw_glyph(p, font.glyphs + TinyFont::box_horizontal * 8, 8 * 21, 8 * 6);
    draw_glyph(p, font.glyphs + TinyFont::box_horizontal * 8, 8 * 60, 8 * 12);
    std::vector<std::u32string> m = screen_mosaic(p, font.glyphs, 80, 25);
    ASSERT_EQ(m.size(), 25u);
    EXPECT_EQ(m[3].substr(10, 2), U"\u00C4 ");
    EXPECT_EQ(m[6].substr(20, 3), U"B\u2500 ");
    EXPECT_EQ(m[12].find(U'\u2500'), std::u32string::npos);
}

// A box piece is text when a letter stands on its own pixel row at most
// three glyphs' width (24 pixels) away, on either side; a chart's ruled
// lines, one piece at every pixel along them, are never text.
TEST(TtyMosaic, BoxPieceIsTextOnlyWithinReachOfALetterOnItsRow) {
    struct Case {
        int dx, dy;   // where the piece stands from the letter
        bool text;
    };
    const Case cases[] = {
        {8, 0, true},   {24, 0, true},    {25, 0, false}, {-24, 0, true}, {-25, 0, false},
        {-8, 0, true},  {16, 1, false},   {16, -1, false}, {16, 8, false}, {200, 0, false},
    };
    TinyFont font;
    const int letter_x = 300, letter_y = 100;
    for (const Case& c : cases) {
        Picture p = blank(640, 200);
        draw_glyph(p, font.glyphs + 'B' * 8, letter_x, letter_y);
        draw_glyph(p, font.glyphs + TinyFont::box_horizontal * 8, letter_x + c.dx, letter_y + c.dy);
        // Ruled lines the whole width above and below, as a chart has them.
        for (int x = 0; x < 640; ++x) p.pixels[size_t(30) * 640 + size_t(x)] = p.pixels[size_t(170) * 640 + size_t(x)] = 1;
        std::vector<FoundGlyph> found = find_text(p, font.glyphs);
        bool letter = false, piece = false;
        for (const FoundGlyph& g : found) {
            letter |= g.ch == U'B' && g.x == letter_x && g.y == letter_y;
            piece |= g.ch == U'\u2500';
        }
        EXPECT_TRUE(letter) << "piece at " << c.dx << ", " << c.dy;
        EXPECT_EQ(piece, c.text) << "piece at " << c.dx << ", " << c.dy;
        EXPECT_EQ(found.size(), c.text ? 2u : 1u) << "piece at " << c.dx << ", " << c.dy;
    }
}

// A mosaic narrower than the terminal (the monochrome screen keeps its 4:3)
// sits in the middle; a status line longer than the room to its right moves
// into the margin and stays whole, one a shorter line keeps its place.
TEST(TtyMosaic, ALongStatusLineMovesIntoTheMarginWhole) {
    TinyFont font;
    Picture p = blank(720, 348);
    for (int i = 0; i < 78; ++i) draw_glyph(p, font.glyphs + 'A' * 8, 8 * i, 340);
    for (int i = 0; i < 10; ++i) draw_glyph(p, font.glyphs + 'B' * 8, 8 * i, 330);
    std::vector<std::u32string> m = screen_mosaic(p, font.glyphs, 66, 25, 7, 80);
    ASSERT_EQ(m.size(), 25u);
    for (const std::u32string& row : m) ASSERT_EQ(row.size(), 80u);
    std::string last = ascii(m[24]);
    EXPECT_EQ(last, std::string(2, ' ') + std::string(78, 'A')) << last;
    std::string above = ascii(m[23]);
    EXPECT_EQ(above.find('B'), 7u) << above;
    EXPECT_EQ(above.substr(7, 10), std::string(10, 'B')) << above;
}

TEST(TtyMosaic, LinesAreNotTakenForText) {
    TinyFont font;
    Picture p = blank(640, 200);
    for (int x = 0; x < 640; ++x) p.pixels[size_t(50) * 640 + size_t(x)] = 1;
    for (int y = 0; y < 200; ++y) p.pixels[size_t(y) * 640 + 300] = 1;
    for (int i = 0; i < 150; ++i) p.pixels[size_t(20 + i) * 640 + size_t(20 + 2 * i)] = 1;
    EXPECT_TRUE(find_text(p, font.glyphs).empty());
    EXPECT_TRUE(find_text(p, nullptr).empty());
}

}  // namespace
