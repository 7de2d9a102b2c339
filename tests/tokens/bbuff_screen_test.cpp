// The chart window while a pass draws: whenever the program shows the screen
// (after every drawn element and every progress figure), the window must
// hold exactly what a copy of the whole window from the buffer would put
// there, however little of it the pass copied since.
#include <random>
#include "bbuff_fixture.h"
#include "platform/pc/backend.h"

namespace {

using namespace raster_test;

// Holds the window against the buffer at every showing of the screen.
struct WatchingScreen : Backend {
    int32_t showings = 0;
    int32_t wrong = 0;             // showings where the window differed
    std::string first_wrong = {};

    void present(bool) override {
        ++showings;
        std::string where = window_difference();
        if (where.empty()) return;
        if (wrong++ == 0) first_wrong = where;
    }
    bool wait_input(int) override { return false; }
    int64_t now_ms() override { return 0; }

    // The window as the whole-window copy would write it, byte by byte.
    static std::string window_difference() {
        const bool mono = on_monochrome_adapter();
        const int32_t bytes = mono ? 89 : 79;
        const int32_t rows = std::min<int32_t>(app.view_height, mono ? 348 : 200);
        const int32_t column = bb.xoff / 8;
        for (int32_t i = 0; i < rows; ++i) {
            const uint8_t* screen = mono ? vpc.mono_card + (i % 4) * 0x2000 + (i / 4) * 90
                                         : vpc.cga + (i & 1) * 0x2000 + (i / 2) * 80;
            const int32_t r = bb.yoff + i;
            const uint8_t* row = r < bb.bb_rows ? bb.rows[r] : nullptr;
            for (int32_t j = 0; j < bytes; ++j) {
                uint8_t want = row && column + j < bb.bb_rowbytes ? row[column + j] : 0;
                if (screen[j] != want)
                    return "screen row " + std::to_string(i) + " byte " + std::to_string(j);
            }
        }
        return "";
    }
};

struct Screen : RasterTest {
    WatchingScreen* watching = nullptr;

    void SetUp() override {
        RasterTest::SetUp();
        auto b = std::make_unique<WatchingScreen>();
        watching = b.get();
        backend = std::move(b);
    }
    void TearDown() override {
        backend.reset();
        RasterTest::TearDown();
    }

    // Elements of every kind all over a chart of a few pages, the window's
    // corner among them: thick and thin pens, long and short lines, steep
    // ones, frames smaller than the pen, texts cut by the buffer's edges.
    static std::vector<Token> busy_file(uint32_t seed) {
        std::mt19937 random(seed);
        auto at = [&](int32_t most) { return int16_t(int32_t(random() % uint32_t(most))); };
        std::vector<Token> records;
        for (int i = 0; i < 2500; ++i) {
            switch (random() % 8) {
            case 0: records.push_back(moveto(at(2600), at(1400))); break;
            case 1: records.push_back(lineto(at(2600), at(1400))); break;
            case 2: records.push_back(lineto(int16_t(at(2600)), int16_t(at(40) + 100))); break;
            case 3: records.push_back(drawtext(int32_t(random() % 8), int16_t(random() % 30))); break;
            case 4: {
                int16_t top = at(1400), left = at(2600);
                records.push_back(framerect(top, left, int16_t(top + at(300)), int16_t(left + at(400))));
                break;
            }
            case 5: records.push_back(pensize(int16_t(random() % 18), int16_t(random() % 5))); break;
            default: records.push_back(moveto(at(700), at(260))); records.push_back(lineto(at(700), at(260))); break;
            }
        }
        return records;
    }

    void pass_with_window_at(int16_t left, int16_t top, int16_t vid_x, int16_t vid_y) {
        set_rect(bb.bbuffrect, left, top, int16_t(left + 2015), int16_t(top + 791));
        bb.vid_x = vid_x;
        bb.vid_y = vid_y;
        fillbbuff();
    }
};

TEST_F(Screen, WindowShowsTheBufferAtEveryShowingOfAPass) {
    load_text("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG");
    open_tokens(busy_file(20));
    struct Place {
        int16_t left, top, vid_x, vid_y;
    } places[] = {{0, 0, 0, 0}, {592, 0, 600, 0}, {592, 300, 600, 420}, {0, 600, 1300, 1000}};
    for (bool mono : {false, true}) {
        vpc.monochrome = mono;
        app.view_width = mono ? 712 : 632;
        app.view_height = mono ? 332 : 184;
        for (const Place& p : places)
            for (int pass = 0; pass < 2; ++pass) {   // the file's pass, then the index's
                watching->showings = watching->wrong = 0;
                pass_with_window_at(p.left, p.top, p.vid_x, p.vid_y);
                EXPECT_GT(watching->showings, 100) << "the pass shows its progress element by element";
                EXPECT_EQ(watching->wrong, 0) << (mono ? "mono" : "colour") << " window at " << p.vid_x << ","
                                              << p.vid_y << ": first at " << watching->first_wrong;
            }
    }
}

}  // namespace
