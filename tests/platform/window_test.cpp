// The window backend in the test's own process, on SDL's offscreen video
// driver (no display needed): key events in through SDL's queue, the
// window's pixels read back and compared with the virtual PC's screens.
#include <gtest/gtest.h>
#include <SDL.h>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "platform/pc/settings.h"
#include "platform/pc/backend.h"
#include "platform/backend/choose.h"
#include "platform/backend/snapshot.h"
#include "platform/window/window.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_place.h"
#include "platform/window/window_screen.h"
#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "support/program_state.h"
#include "support/support.h"

namespace {

// ---- pure parts: placement and blink -----------------------------------------

struct PlaceCase {
    int w, h, num, den, win_w, win_h;
    Placement want;
};

// The screen as large as the window has room for in its true shape: a
// whole multiple where the room is one, a fractional size otherwise; the
// monochrome card at 4:3 (720 x 540 square pixels) at every size.
TEST(WindowPlacement, LargestSizeInTheScreensTrueShapeCentred) {
    const int mn = mono_card_aspect_num, md = mono_card_aspect_den;
    const PlaceCase cases[] = {
        // The text screen and the colour screen: pixels twice as tall.
        {640, 200, 2, 1, 1280, 800, {0, 0, 1280, 800, 2, 4}},
        {640, 200, 2, 1, 1500, 900, {30, 0, 1440, 900, 0, 0}},      // fills the room: 2.25 times
        {640, 200, 2, 1, 1279, 800, {0, 0, 1279, 799, 0, 0}},
        {640, 200, 2, 1, 2000, 1300, {0, 25, 2000, 1250, 0, 0}},
        {640, 200, 2, 1, 1930, 1200, {5, 0, 1920, 1200, 3, 6}},
        // The monochrome card at its true 4:3, never a third too tall.
        {720, 348, mn, md, 1280, 800, {107, 0, 1066, 800, 0, 0}},
        {720, 348, mn, md, 1440, 1044, {24, 0, 1392, 1044, 0, 0}},
        {720, 348, mn, md, 720, 540, {0, 0, 720, 540, 0, 0}},
        // Smaller than the screen: shrunk, in its shape.
        {640, 200, 2, 1, 640, 300, {80, 0, 480, 300, 0, 0}},
    };
    for (const PlaceCase& c : cases) {
        Placement p = place_screen(c.w, c.h, c.num, c.den, c.win_w, c.win_h);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " in " + std::to_string(c.win_w) + "x" +
                     std::to_string(c.win_h));
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
        EXPECT_EQ(p.width, c.want.width);
        EXPECT_EQ(p.height, c.want.height);
        EXPECT_EQ(p.scale_x, c.want.scale_x);
        EXPECT_EQ(p.scale_y, c.want.scale_y);
        if (c.w == 720) {
            EXPECT_NEAR(double(p.width) / p.height, 4.0 / 3.0, 0.01) << "the monochrome screen at 4:3";
        }
    }
}

// Nearest pixels at a fractional size: every screen pixel gets a whole
// run of window pixels, the runs tile the window, and each is one of two
// lengths, so a line keeps one thickness all along.
TEST(WindowPlacement, FractionalSizesShowEveryPixelInRunsOfEvenLength) {
    for (auto [pixels, shown] : {std::pair{640, 1164}, std::pair{200, 728}, std::pair{348, 1044}, std::pair{720, 1066}}) {
        int shortest = shown, longest = 0;
        for (int i = 0; i < pixels; ++i) {
            int run = first_shown_of(i + 1, pixels, shown) - first_shown_of(i, pixels, shown);
            shortest = std::min(shortest, run);
            longest = std::max(longest, run);
            EXPECT_EQ(int64_t(first_shown_of(i, pixels, shown)) * pixels / shown, i) << pixels << " in " << shown;
        }
        EXPECT_EQ(first_shown_of(pixels, pixels, shown), shown);
        EXPECT_GE(shortest, 1);
        EXPECT_LE(longest - shortest, 1) << pixels << " in " << shown;
    }
}

TEST(WindowPlacement, FirstWindowUsesTheWorkArea) {
    struct Case {
        int area_w, area_h, want_w, want_h;
        const char* why;
    };
    const Case cases[] = {
        {1920, 1053, 1280, 800, "a 1080p desktop with a panel: twice, whole"},
        {1366, 741, 1121, 701, "a laptop: most of the work area, not 640 x 400"},
        {1366, 768, 1164, 728, "a laptop without panels"},
        {3840, 2120, 3200, 2000, "five times"},
        {1600, 1200, 1280, 800, "twice"},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        initial_window_size(c.area_w, c.area_h, w, h);
        EXPECT_EQ(w, c.want_w) << c.why;
        EXPECT_EQ(h, c.want_h) << c.why;
    }
}

TEST(WindowPlaceKept, FileNamedReadAndCheckedAgainstTheScreens) {
    EXPECT_EQ(window_place_path("/s", "/home/u"), "/s/tessary/window");
    EXPECT_EQ(window_place_path("relative", "/home/u"), "/home/u/.local/state/tessary/window");
    EXPECT_EQ(window_place_path(nullptr, "/home/u"), "/home/u/.local/state/tessary/window");
    EXPECT_EQ(window_place_path(nullptr, nullptr), "");

    const WindowPlace place{100, 50, 1280, 800, true};
    WindowPlace read;
    ASSERT_TRUE(read_window_place(window_place_text(place), read));
    EXPECT_EQ(read, place);
    for (const char* bad : {"", "1 2 3", "1 2 0 5", "1 2 3 4 wide", "1 2 3 4 maximized x", "a b c d", "1 2 99999 4"})
        EXPECT_FALSE(read_window_place(bad, read)) << bad;

    const std::vector<ScreenArea> laptop{{0, 0, 1366, 741}};
    EXPECT_TRUE(window_place_fits({100, 20, 1100, 700, false}, laptop, 320, 200));
    EXPECT_FALSE(window_place_fits({100, 20, 1920, 1000, false}, laptop, 320, 200)) << "larger than the screen now";
    EXPECT_FALSE(window_place_fits({1900, 20, 800, 500, false}, laptop, 320, 200)) << "on a screen unplugged since";
    EXPECT_FALSE(window_place_fits({0, 0, 100, 100, false}, laptop, 320, 200)) << "smaller than a window may be";
    EXPECT_TRUE(window_place_fits({1900, 20, 800, 500, false}, {{0, 0, 1366, 741}, {1366, 0, 1920, 1053}}, 320, 200));
}

// The icon is the desktop entry's picture: transparent corners, a dark
// square, the chart's frame and lines light.
TEST(WindowIcon, IsTheDesktopEntrysPicture) {
    std::vector<uint32_t> icon = window_icon_pixels(window_icon_size);
    ASSERT_EQ(icon.size(), size_t(window_icon_size * window_icon_size));
    auto at = [&](int x, int y) { return icon[size_t(y) * window_icon_size + size_t(x)]; };
    EXPECT_EQ(at(0, 0) >> 24, 0u) << "outside the square: transparent";
    EXPECT_EQ(at(3, 3) >> 24, 0u) << "the rounded corner";
    EXPECT_EQ(at(32, 4) & 0xFFFFFF, 0x1C1C1Cu) << "the dark square";
    EXPECT_EQ(at(32, 9) & 0xFFFFFF, 0xE0E0E0u) << "the chart's frame";
    EXPECT_EQ(at(32, 31) & 0xFFFFFF, 0xE0E0E0u) << "the decision's point";
    EXPECT_EQ(at(20, 50) & 0xFFFFFF, 0x1C1C1Cu) << "inside a box";
    for (uint32_t p : icon) EXPECT_TRUE(p >> 24 == 0 || p >> 24 == 0xFF);
}

TEST(WindowBlink, CharactersAndCursorBlinkFromTheStartOfEachWait) {
    EXPECT_TRUE(blink_state_at(0).characters_shown);
    EXPECT_TRUE(blink_state_at(0).cursor_shown);
    EXPECT_TRUE(blink_state_at(132).cursor_shown);
    EXPECT_FALSE(blink_state_at(133).cursor_shown);
    EXPECT_TRUE(blink_state_at(133).characters_shown);
    EXPECT_FALSE(blink_state_at(267).characters_shown);
    EXPECT_TRUE(blink_state_at(534).characters_shown);
    EXPECT_EQ(ms_to_next_blink(0), 133);
    EXPECT_EQ(ms_to_next_blink(266), 1);
}

// In the hidden phase a blinking character is gone and its cell keeps its
// background: paper for a plain cell, ink for a reversed one; the cursor
// comes and goes by its own phase.
TEST(WindowBlink, HiddenPhaseTakesTheCharacterAndKeepsTheBackground) {
    VirtualPc pc;
    pc.cells[0][0] = TextCell{'X', attr_blink};
    pc.cells[0][1] = TextCell{'X', uint8_t(attr_blink | attr_reverse)};
    pc.cells[0][2] = TextCell{'X', attr_normal};
    pc.cursor_row = 1;
    pc.cursor_col = 0;
    auto cell_bits = [](const ScreenImage& img, int col, int row) {
        std::vector<uint8_t> out;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) out.push_back(img.lit[size_t(row * 8 + y) * 640 + size_t(col * 8 + x)]);
        return out;
    };
    ScreenImage shown = screen_image(pc, BlinkState{true, true});
    ScreenImage hidden = screen_image(pc, BlinkState{false, false});
    EXPECT_EQ(cell_bits(hidden, 0, 0), std::vector<uint8_t>(64, 0));
    EXPECT_EQ(cell_bits(hidden, 1, 0), std::vector<uint8_t>(64, 1));
    EXPECT_EQ(cell_bits(hidden, 2, 0), cell_bits(shown, 2, 0));
    EXPECT_NE(cell_bits(shown, 0, 0), cell_bits(hidden, 0, 0));
    // The cursor: the two bottom rows of its cell lit while shown.
    std::vector<uint8_t> cursor = cell_bits(shown, 0, 1);
    EXPECT_EQ(std::vector<uint8_t>(cursor.begin() + 48, cursor.end()), std::vector<uint8_t>(16, 1));
    EXPECT_EQ(cell_bits(hidden, 0, 1), std::vector<uint8_t>(64, 0));
}

// ---- keys -------------------------------------------------------------------

struct KeyCase {
    SDL_Keycode code;
    uint16_t mods;
    uint8_t ch;
    uint8_t scan;
};

TEST(WindowKeys, KeysThatTypeNoCharacterGiveTheirPcPairs) {
    const KeyCase cases[] = {
        {SDLK_RETURN, 0, ch_enter, scan_enter},      {SDLK_KP_ENTER, 0, ch_enter, scan_enter},
        {SDLK_ESCAPE, 0, ch_esc, scan_esc},          {SDLK_BACKSPACE, 0, ch_backspace, scan_backspace},
        {SDLK_TAB, 0, ch_tab, scan_tab},             {SDLK_u, KMOD_LCTRL, ch_ctrl_u, scan_u},
        {SDLK_F1, 0, 0, scan_f1},                    {SDLK_F10, 0, 0, scan_f10},
        {SDLK_UP, 0, 0, scan_up},                    {SDLK_DOWN, 0, 0, scan_down},
        {SDLK_LEFT, 0, 0, scan_left},                {SDLK_RIGHT, 0, 0, scan_right},
        {SDLK_LEFT, KMOD_RCTRL, 0, scan_ctrl_left},  {SDLK_RIGHT, KMOD_LCTRL, 0, scan_ctrl_right},
        {SDLK_HOME, 0, 0, scan_home},                {SDLK_END, 0, 0, scan_end},
        {SDLK_HOME, KMOD_LCTRL, 0, scan_ctrl_home},  {SDLK_END, KMOD_LCTRL, 0, scan_ctrl_end},
        {SDLK_PAGEUP, 0, 0, scan_pgup},              {SDLK_PAGEDOWN, 0, 0, scan_pgdn},
        {SDLK_DELETE, 0, 0, scan_del},               {SDLK_INSERT, 0, 0, scan_ins},
        // The keypad with Num Lock off moves; with it on its digits are text.
        {SDLK_KP_8, 0, 0, scan_up},                  {SDLK_KP_3, 0, 0, scan_pgdn},
    };
    for (const KeyCase& c : cases) {
        WindowKey k = window_key_down(c.code, c.mods);
        SCOPED_TRACE(SDL_GetKeyName(c.code));
        EXPECT_EQ(k.kind, WindowKey::key);
        EXPECT_EQ(k.pc_key.ch, c.ch);
        EXPECT_EQ(k.pc_key.scan, c.scan);
    }
    EXPECT_EQ(window_key_down(SDLK_KP_8, KMOD_NUM).kind, WindowKey::none);
    // Letters, digits and signs come as text, in the keyboard's layout.
    EXPECT_EQ(window_key_down(SDLK_a, 0).kind, WindowKey::none);
    EXPECT_EQ(window_key_down(SDLK_1, KMOD_LSHIFT).kind, WindowKey::none);
    EXPECT_EQ(window_key_down(SDLK_c, KMOD_LCTRL).kind, WindowKey::interrupt);
    EXPECT_EQ(window_key_down(SDLK_PRINTSCREEN, 0).kind, WindowKey::print_screen);
    // Paste, and Ctrl letters the program has no use for type nothing unseen.
    EXPECT_EQ(window_key_down(SDLK_v, KMOD_LCTRL).kind, WindowKey::paste);
    EXPECT_EQ(window_key_down(SDLK_INSERT, KMOD_LSHIFT).kind, WindowKey::paste);
    for (SDL_Keycode unused : {SDLK_a, SDLK_b, SDLK_q, SDLK_x, SDLK_z})
        EXPECT_EQ(window_key_down(unused, KMOD_LCTRL).kind, WindowKey::none) << SDL_GetKeyName(unused);
}

TEST(WindowKeys, PastedTextIsItsFirstLineOfCharacters) {
    std::vector<Key> keys = window_paste_keys("a\tb\x01" "c\xC3\xA9\nsecond line");
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].ch, 'a');
    EXPECT_EQ(keys[1].ch, ' ');
    EXPECT_EQ(keys[2].ch, 'b');
    EXPECT_EQ(keys[3].ch, 'c');
    EXPECT_EQ(keys[4].ch, 0x82);   // e acute in the code page
    EXPECT_TRUE(window_paste_keys("\r\nafter").empty());
}

TEST(WindowKeys, TypedTextBecomesCodePageCharactersWithTheirScanCodes) {
    std::vector<Key> keys = window_text_keys("aZ5 \xC3\xA9\xC3\x9F\xE2\x82\xAC\xC3\x91?");   // é ß € Ñ
    ASSERT_EQ(keys.size(), 8u);   // the euro sign is not in the code page
    const Key want[] = {{'a', 30}, {'Z', 44}, {'5', 6}, {' ', 57}, {0x82, 0}, {0xE1, 0}, {0xA5, 0}, {'?', 53}};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].ch, want[i].ch) << i;
        EXPECT_EQ(keys[i].scan, want[i].scan) << i;
    }
    EXPECT_TRUE(window_text_keys("\x80\xC3").empty());   // broken UTF-8 types nothing
}

// Bytes that are not one well-formed character type nothing, and the text
// after them still types: the reader moves on by one byte. A longer form
// than a character needs is not that character.
TEST(WindowKeys, BrokenTextTypesNothingAndWhatFollowsStillTypes) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<uint8_t> typed;
    };
    const Case cases[] = {
        {"a stray continuation byte", "\x80" "a", {'a'}},
        {"a sequence cut short by a letter", "\xE2\x82" "b", {'b'}},
        {"a sequence cut short by the end", "c\xC3", {'c'}},
        {"a cut sequence, then a whole one", "\xC3\xC3\xA9", {0x82}},
        {"a longer form of a letter", "\xC1\x81" "d", {'d'}},
        {"a longer form of a code-page letter", "\xE0\x83\xA9" "e", {'e'}},
        {"a surrogate half", "\xED\xA0\x80" "f", {'f'}},
        {"past the last code point", "\xF4\x90\x80\x80" "g", {'g'}},
        {"a lead byte of no sequence", "\xF8\x88\x80\x80\x80" "h", {'h'}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> typed;
        for (Key k : window_text_keys(c.text)) typed.push_back(k.ch);
        EXPECT_EQ(typed, c.typed) << c.what;
    }
}

TEST(WindowKeys, EveryKeyPressTheScriptNeedsMapsBackToItsPair) {
    const Key keys[] = {{ch_enter, scan_enter}, {ch_esc, scan_esc}, {0, scan_f1}, {0, scan_ctrl_left},
                        {0, scan_ctrl_end}, {ch_ctrl_u, scan_u}, {0, scan_pgdn}, {ch_tab, scan_tab}};
    for (Key k : keys) {
        int32_t code = 0;
        uint16_t mods = 0;
        ASSERT_TRUE(window_key_press_for(k, code, mods)) << int(k.scan);
        WindowKey back = window_key_down(code, mods);
        EXPECT_EQ(back.pc_key.ch, k.ch);
        EXPECT_EQ(back.pc_key.scan, k.scan);
    }
    int32_t code = 0;
    uint16_t mods = 0;
    EXPECT_FALSE(window_key_press_for(Key{'x', 45}, code, mods));
}

// ---- the live window ------------------------------------------------------------

// A window on the offscreen driver, closed at the end of each test.
class WindowBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The window keeps its place in the test's folder, not in the user's.
        if (state_dir.empty()) state_dir = make_temp_dir();
        ::setenv("XDG_STATE_HOME", state_dir.c_str(), 1);
        reset_program_state();
        reset(settings);
        std::string why;
        backend = make_window_backend(why);
        ASSERT_TRUE(backend) << why;
        // Room for both graphics screens at a sharp scale.
        SDL_SetWindowSize(window(), 1600, 1200);
        backend->wait_input(0);
    }
    void TearDown() override {
        if (backend) backend->stop();
        backend.reset();
        reset_program_state();
    }

    std::string state_dir = {};

    static SDL_Window* window() {
        for (Uint32 id = 1; id < 64; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
        return nullptr;
    }
    static void push_key(SDL_Keycode code, uint16_t mods = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = code;
        e.key.keysym.mod = mods;
        SDL_PushEvent(&e);
    }
    static void push_text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    static std::vector<Key> queued() { return std::vector<Key>(vpc.keys.begin(), vpc.keys.end()); }

    // What the window shows at picture pixel (x, y): lit when the window
    // pixel at its place is bright. A sharp picture is sampled in the
    // middle of each scaled pixel, and every window pixel of it must agree.
    struct Shot {
        std::vector<uint32_t> rgb;
        int width = 0, height = 0;
        bool bright(int x, int y) const { return ((rgb[size_t(y) * size_t(width) + size_t(x)] >> 8) & 0xFF) >= 0x80; }
    };
    static Shot shot() {
        Shot s;
        EXPECT_TRUE(window_pixels(s.rgb, s.width, s.height));
        return s;
    }
    // The window's picture read back at the screen's own resolution; false
    // (with a failure) when the scaled pixels of one screen pixel disagree
    // or the bars are not plain.
    static bool read_back(const Shot& s, int w, int h, int num, int den, std::vector<uint8_t>& lit) {
        Placement p = place_screen(w, h, num, den, s.width, s.height);
        lit.assign(size_t(w) * size_t(h), 0);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                bool inside = x >= p.x && y >= p.y && x < p.x + p.width && y < p.y + p.height;
                uint32_t px = s.rgb[size_t(y) * size_t(s.width) + size_t(x)] & 0xFFFFFF;
                if (!inside) {
                    if (px != window_bar_colour) {
                        ADD_FAILURE() << "bar pixel " << x << "," << y << " is " << std::hex << px;
                        return false;
                    }
                    continue;
                }
                if (px != window_lit_colour && px != window_dark_colour) {
                    ADD_FAILURE() << "screen pixel " << x << "," << y << " is " << std::hex << px;
                    return false;
                }
                int sx = int(int64_t(x - p.x) * w / p.width), sy = int(int64_t(y - p.y) * h / p.height);
                uint8_t v = px == window_lit_colour;
                uint8_t& cell = lit[size_t(sy) * size_t(w) + size_t(sx)];
                bool first = (x - p.x) * w % p.width < w && (y - p.y) * h % p.height < h;
                if (first) cell = v;
                else if (cell != v) {
                    ADD_FAILURE() << "screen pixel " << sx << "," << sy << " is not drawn evenly";
                    return false;
                }
            }
        return true;
    }
};

TEST_F(WindowBackendTest, KeyEventsAndTypedTextArriveAsPcKeys) {
    push_key(SDLK_F1);
    push_key(SDLK_a);            // comes as text, not as a key press
    push_text("a\xC3\xA9");
    push_key(SDLK_u, KMOD_LCTRL);
    push_key(SDLK_LEFT, KMOD_LCTRL);
    EXPECT_TRUE(backend->wait_input(0));
    std::vector<Key> keys = queued();
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].scan, scan_f1);
    EXPECT_EQ(keys[1].ch, 'a');
    EXPECT_EQ(keys[1].scan, 30);
    EXPECT_EQ(keys[2].ch, 0x82);
    EXPECT_EQ(keys[3].ch, ch_ctrl_u);
    EXPECT_EQ(keys[4].scan, scan_ctrl_left);
}

TEST_F(WindowBackendTest, AKeyWaitReturnsWithTheKeyThatCame) {
    push_key(SDLK_ESCAPE);
    EXPECT_TRUE(backend->wait_input(-1));
    ASSERT_EQ(vpc.keys.size(), 1u);
    EXPECT_EQ(vpc.keys.front().ch, ch_esc);
}

// Ctrl-C ends the program as in a terminal.
TEST_F(WindowBackendTest, CtrlCEndsAsAnInterrupt) {
    push_key(SDLK_c, KMOD_LCTRL);
    int status = -1;
    try {
        backend->wait_input(-1);
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(status, 130);
}

// The close button leaves as leaving from the main menu does: Esc at each
// key wait until the main menu shows, then its Exit key (whose question
// about changed options follows); a screen that never gives way ends the
// program as Ctrl-C does.
TEST_F(WindowBackendTest, ClosingTheWindowLeavesThroughTheMainMenu) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    con_puts("\x1b[2JHelp screen");
    EXPECT_TRUE(backend->wait_input(-1));
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].ch, ch_esc);
    vpc.keys.clear();
    backend->wait_input(0);   // a poll from work under way types nothing
    EXPECT_TRUE(vpc.keys.empty());
    con_puts("\x1b[2J\x1b[2;30HTessary Main Menu\x1b[5;15HCurrent directory:  /tmp");
    EXPECT_TRUE(backend->wait_input(-1));
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].ch, 'e');
    vpc.keys.clear();
    // Closed again while the question about the options stands (over the
    // main menu): Esc, which keeps nothing, never a second Exit key.
    SDL_PushEvent(&quit);
    EXPECT_TRUE(backend->wait_input(-1));
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].ch, ch_esc);
    vpc.keys.clear();
}

TEST_F(WindowBackendTest, AScreenThatEscDoesNotLeaveEndsAsCtrlCAfterAFewTries) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    con_puts("\x1b[2JA screen Esc does not leave");
    int status = -1;
    try {
        for (int i = 0; i < 20; ++i) {
            backend->wait_input(-1);
            vpc.keys.clear();
        }
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(status, 130);
}

// A batch run has no main menu to leave from: between its files a close
// ends it as Ctrl-C does.
TEST_F(WindowBackendTest, ABatchRunClosedEndsBetweenItsFiles) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    int status = -1;
    try {
        backend->take_end_request();
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(status, 130);
}

// The wheel moves the chart as Up and Down do, and only in graphics mode.
TEST_F(WindowBackendTest, TheWheelScrollsTheChart) {
    auto turn = [](int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
    };
    auto key_wait = [this] {
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);   // the wait returns once the events are taken
        backend->wait_input(1);
    };
    turn(1);
    key_wait();
    EXPECT_TRUE(vpc.keys.empty()) << "no key in text mode";
    graphics_mode();
    turn(1);
    backend->wait_input(0);
    EXPECT_TRUE(vpc.keys.empty()) << "no key from a turn during work";
    turn(1);
    turn(-2);
    key_wait();
    ASSERT_EQ(queued().size(), 3u);
    EXPECT_EQ(queued()[0].scan, scan_up);
    EXPECT_EQ(queued()[1].scan, scan_down);
    EXPECT_EQ(queued()[2].scan, scan_down);
    text_mode();
}

// Ctrl-V and Shift-Insert type the clipboard, the middle button the selection.
TEST_F(WindowBackendTest, PasteTypesTheClipboardsText) {
    ASSERT_EQ(SDL_SetClipboardText("plan.qx\nmore"), 0);
    push_key(SDLK_v, KMOD_LCTRL);
    backend->wait_input(0);
    std::string typed;
    for (const Key& k : queued()) typed += char(k.ch);
    EXPECT_EQ(typed, "plan.qx");
    vpc.keys.clear();
    push_key(SDLK_INSERT, KMOD_LSHIFT);
    backend->wait_input(0);
    EXPECT_EQ(queued().size(), 7u);
    vpc.keys.clear();
    ASSERT_EQ(SDL_SetPrimarySelectionText("sel"), 0);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_MIDDLE;
    SDL_PushEvent(&e);
    backend->wait_input(0);
    typed.clear();
    for (const Key& k : queued()) typed += char(k.ch);
    EXPECT_EQ(typed, "sel");
    vpc.keys.clear();
    push_key(SDLK_q, KMOD_LCTRL);
    backend->wait_input(0);
    EXPECT_TRUE(vpc.keys.empty()) << "Ctrl-Q types nothing";
    graphics_mode();
    push_key(SDLK_v, KMOD_LCTRL);
    backend->wait_input(0);
    EXPECT_TRUE(vpc.keys.empty()) << "no paste on the chart, where letters are commands";
    text_mode();
}

// The window's place and size are kept in the state folder when it closes
// and taken again by the next window.
TEST_F(WindowBackendTest, TheWindowKeepsItsPlaceBetweenRuns) {
    SDL_SetWindowSize(window(), 900, 600);
    backend->wait_input(0);
    backend->stop();
    WindowPlace kept;
    ASSERT_TRUE(load_window_place(state_dir + "/tessary/window", kept));
    EXPECT_EQ(kept.width, 900);
    EXPECT_EQ(kept.height, 600);
    EXPECT_FALSE(kept.maximized);
    backend.reset();
    std::string why;
    backend = make_window_backend(why);
    ASSERT_TRUE(backend) << why;
    int w = 0, h = 0;
    SDL_GetWindowSize(window(), &w, &h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 600);
}

TEST_F(WindowBackendTest, PrintScreenInGraphicsModeSetsTheProgramsFlag) {
    graphics_mode();
    push_key(SDLK_PRINTSCREEN);
    EXPECT_TRUE(backend->wait_input(0));
    EXPECT_TRUE(video.print_screen_flag);
    EXPECT_TRUE(vpc.keys.empty());
}

// Text with every attribute, the frame characters and accents: each cell of
// the window shows the cell's glyph, inverted when reversed, the cursor as
// an underline, the blinking text shown when the wait begins.
TEST_F(WindowBackendTest, TextScreenShowsEveryCellsGlyphAndAttribute) {
    con_puts("\x1b[2J\x1b[7m reverse \x1b[0m normal \x1b[5mblink\x1b[0m \x1b[5;7mboth\x1b[0m");
    cursor_pos(5, 3);
    con_puts("\xC9\xCD\xBB \x82t\x82 \x9A\xE1\xB1\xDB");
    cursor_pos(80, 25);
    con_puts("!");
    cursor_pos(20, 10);   // column, row
    backend->present(true);
    std::vector<uint8_t> lit;
    ASSERT_TRUE(read_back(shot(), 640, 200, 2, 1, lit));
    for (int r = 0; r < text_rows; ++r)
        for (int c = 0; c < text_cols; ++c) {
            const TextCell& cell = vpc.cells[r][c];
            const uint8_t* glyph = window_glyph(cell.ch);
            for (int y = 0; y < 8; ++y) {
                uint8_t bits = glyph[y];
                if (r == 9 && c == 19 && y >= 6) bits = 0xFF;   // the cursor
                if (cell.attr & attr_reverse) bits = uint8_t(~bits);
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(lit[size_t(r * 8 + y) * 640 + size_t(c * 8 + x)], (bits >> (7 - x)) & 1)
                        << "row " << r << " col " << c;
            }
        }
}

TEST_F(WindowBackendTest, GraphicsScreensShowTheCardsMemoryPixelForPixel) {
    for (bool mono : {false, true}) {
        vpc.monochrome = mono;
        graphics_mode();
        // A pattern that shows any slip of a row or a bank.
        uint8_t* mem = mono ? vpc.mono_card : vpc.cga;
        size_t bytes = mono ? sizeof vpc.mono_card : sizeof vpc.cga;
        for (size_t i = 0; i < bytes; ++i) mem[i] = uint8_t(i * 37 + (i >> 7));
        mark_dirty();
        backend->present(true);
        int w = 0, h = 0;
        std::vector<uint8_t> want = graphics_pixels(vpc, w, h);
        std::vector<uint8_t> lit;
        ASSERT_TRUE(read_back(shot(), w, h, mono ? mono_card_aspect_num : 2, mono ? mono_card_aspect_den : 1, lit));
        for (uint8_t& p : want) p = p ? 1 : 0;
        EXPECT_EQ(lit, want) << (mono ? "monochrome card" : "colour adapter");
        text_mode();
    }
}

TEST_F(WindowBackendTest, ResizingRescalesTheScreenSharpAndCentred) {
    con_puts("\x1b[2JHello");
    backend->present(true);
    SDL_Window* w = window();
    ASSERT_NE(w, nullptr);
    SDL_SetWindowSize(w, 1500, 900);
    backend->wait_input(0);   // the window's events are taken
    Shot s = shot();
    ASSERT_EQ(s.width, 1500);
    ASSERT_EQ(s.height, 900);
    std::vector<uint8_t> lit;
    ASSERT_TRUE(read_back(s, 640, 200, 2, 1, lit));
    // 'H' at the top left of a screen that fills the height (1440 x 900), 30 in.
    EXPECT_EQ(s.rgb[30] & 0xFFFFFF, 0xE0E0E0u);   // H's top left pixel
    EXPECT_EQ(s.rgb[29] & 0xFFFFFF, 0x1C1C1Cu);
}

TEST_F(WindowBackendTest, TitleNamesTheProgramAndTheOpenDesign) {
    backend->present(true);
    EXPECT_STREQ(SDL_GetWindowTitle(window()), "Tessary");
    set_design_name("ledger.qx");
    backend->present(true);
    EXPECT_STREQ(SDL_GetWindowTitle(window()), "Tessary - ledger.qx");
}

// While the program draws, a change waits for its frame; before a key wait
// everything shows.
TEST_F(WindowBackendTest, PicturesWhileDrawingAreThrottledAndAlwaysShownBeforeAWait) {
    // A change the backend has not seen, so that the wait shows a picture.
    vpc.cells[0][0].ch = 'A';
    ++vpc.generation;
    backend->present(true);
    std::vector<uint8_t> before;
    ASSERT_TRUE(read_back(shot(), 640, 200, 2, 1, before));
    con_puts("\x1b[2J\x1b[7mXXXXXXXX");   // mark_dirty presents, too soon after the wait
    std::vector<uint8_t> soon;
    ASSERT_TRUE(read_back(shot(), 640, 200, 2, 1, soon));
    EXPECT_EQ(soon, before);
    backend->present(true);
    std::vector<uint8_t> waiting;
    ASSERT_TRUE(read_back(shot(), 640, 200, 2, 1, waiting));
    EXPECT_NE(waiting, before);
    EXPECT_EQ(waiting, screen_image(vpc, BlinkState{}).lit);
}

}  // namespace
