// The headless backend: key scripts, the virtual clock, the screen log and
// the end of a used-up script.
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "platform/pc/settings.h"
#include "platform/backend/choose.h"
#include "platform/pc/backend.h"
#include "platform/backend/headless.h"
#include "platform/pages/png.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "support/support.h"

namespace {

struct Expected {
    uint8_t ch;
    uint8_t scan;
};

std::vector<Expected> keys_of(const std::string& script) {
    std::vector<Expected> out;
    for (const ScriptItem& item : parse_key_script(script))
        if (item.kind == ScriptItem::press) out.push_back({item.key.ch, item.key.scan});
    return out;
}

void expect_keys(const std::string& script, const std::vector<Expected>& want) {
    std::vector<Expected> got = keys_of(script);
    ASSERT_EQ(got.size(), want.size()) << script;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].ch, want[i].ch) << script << " key " << i;
        EXPECT_EQ(got[i].scan, want[i].scan) << script << " key " << i;
    }
}

TEST(KeyScript, NamedKeysCarryTheirPcCodes) {
    struct Case {
        const char* name;
        Expected key;
    };
    const Case cases[] = {
        {"<Enter>", {13, 28}},  {"<Esc>", {27, 1}},      {"<BS>", {8, 14}},        {"<Tab>", {9, 15}},
        {"<C-U>", {21, 22}},    {"<F1>", {0, 59}},       {"<Up>", {0, 72}},        {"<Down>", {0, 80}},
        {"<Left>", {0, 75}},    {"<Right>", {0, 77}},    {"<PgUp>", {0, 73}},      {"<PgDn>", {0, 81}},
        {"<Home>", {0, 71}},    {"<End>", {0, 79}},      {"<C-Left>", {0, 115}},   {"<C-Right>", {0, 116}},
        {"<C-Home>", {0, 119}}, {"<C-End>", {0, 117}},
    };
    for (const Case& c : cases) expect_keys(c.name, {c.key});
}

TEST(KeyScript, PlainBytesNewlinesAndAngleBrackets) {
    expect_keys("aZ5 ", {{'a', 30}, {'Z', 44}, {'5', 6}, {' ', 57}});
    expect_keys("x\ny", {{'x', 45}, {13, 28}, {'y', 21}});
    expect_keys("x\r\ny", {{'x', 45}, {13, 28}, {'y', 21}});     // CR LF is one Enter
    expect_keys("<<Esc>", {{'<', 51}, {'E', 18}, {'s', 31}, {'c', 46}, {'>', 52}});
    expect_keys("<Nope>", {{'<', 51}, {'N', 49}, {'o', 24}, {'p', 25}, {'e', 18}, {'>', 52}});
    expect_keys("a<", {{'a', 30}, {'<', 51}});
    expect_keys("<esc>", {{'<', 51}, {'e', 18}, {'s', 31}, {'c', 46}, {'>', 52}});  // names are exact
    expect_keys("\xe9", {{0xE9, 0}});
    // Ctrl-Z and Ctrl-L, the terminal's own keys there, stay keys of a script.
    expect_keys("a\x1a\x0c", {{'a', 30}, {26, 44}, {12, 38}});
}

// A script written in UTF-8 types its letters as a terminal would: each
// letter one key of its code page character; a byte that is no part of a
// UTF-8 letter stays the key of that code.
TEST(KeyScript, Utf8LettersAreTheirCodePageKeys) {
    expect_keys("d\xc3\xbcr", {{'d', 32}, {0x81, 0}, {'r', 19}});
    expect_keys("\xc3\x9f\xce\xb1\xe2\x89\xa4", {{0xE1, 0}, {0xE0, 0}, {0xF3, 0}});
    expect_keys("a\xe2\x82\xac" "b", {{'a', 30}, {'b', 48}});          // the euro sign is no key of the PC
    expect_keys("\x81\xc3", {{0x81, 0}, {0xC3, 0}});                    // code page bytes, no UTF-8
    expect_keys("\xc0\xaf", {{0xC0, 0}, {0xAF, 0}});                    // an overlong slash is two bytes
}

TEST(KeyScript, WaitsAndPrintScreen) {
    std::vector<ScriptItem> items = parse_key_script("a<wait:250>b<PrtSc><wait:x>");
    ASSERT_EQ(items.size(), 4u + 8u);  // "<wait:x>" is eight plain keys
    EXPECT_EQ(items[1].kind, ScriptItem::wait);
    EXPECT_EQ(items[1].ms, 250);
    EXPECT_EQ(items[3].kind, ScriptItem::print_screen);
    EXPECT_EQ(items[4].key.ch, '<');
}

// Runs the program's side of a headless session in this process.
struct Headless : ::testing::Test {
    std::string dir = make_temp_dir();
    std::string log = dir + "/screens.log";

    void start(const std::string& script) { start_logging_to(script, log); }
    void start_logging_to(const std::string& script, const std::string& log_name) {
        reset(vpc);
        reset(video);
        settings = Settings{};
        settings.keys = script;
        settings.keys_set = true;
        settings.screen_log = log_name;
        backend = make_headless_backend();
    }
    void TearDown() override { backend.reset(); }
};

TEST_F(Headless, ClockAdvancesPerKeyAndWait) {
    start("ab<wait:1000>c");
    EXPECT_EQ(clock_ms(), 0);
    read_key();
    EXPECT_EQ(clock_ms(), 100);
    read_key();
    EXPECT_EQ(clock_ms(), 200);
    int16_t scan = 0;
    EXPECT_EQ(read_key(&scan), 'c');
    EXPECT_EQ(scan, 46);
    int32_t s = 0;
    int16_t ms = 0;
    clock_read(s, ms);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(ms, 300);
}

TEST_F(Headless, PollsFindNoKeyAndFlushKeepsTheScript) {
    start("xy");
    EXPECT_FALSE(key_waiting());
    flush_keys();
    EXPECT_EQ(read_key(), 'x');
    idle_wait();  // an idle wait is a wait: the next key arrives
    EXPECT_TRUE(key_waiting());
    flush_keys();
    EXPECT_FALSE(key_waiting());
    EXPECT_EQ(clock_ms(), 200);
}

TEST_F(Headless, UsedUpScriptEndsWithStatus3) {
    start("a");
    read_key();
    EXPECT_FALSE(key_waiting());  // a poll never ends the program
    testing::internal::CaptureStderr();
    try {
        read_key();
        ADD_FAILURE() << "read_key returned with the script used up";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 3);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "keyboard input ended\n");
}

TEST_F(Headless, IdleWaitWithUsedUpScriptEndsToo) {
    start("");
    testing::internal::CaptureStderr();
    EXPECT_THROW(idle_wait(), ProgramEnd);
    testing::internal::GetCapturedStderr();
}

TEST_F(Headless, LogsTheTextScreenBeforeEveryKeyWait) {
    start("12");
    cursor_pos(3, 2);
    con_puts("A\xc4");
    reverse_video();
    con_puts("R");
    blink_video();
    con_puts("B");
    normal_video();
    blink_video();
    con_puts("b");
    normal_video();
    read_key();
    clear_screen();
    con_puts("second");
    read_key();
    std::vector<Screen> screens = read_screen_log(log);
    ASSERT_EQ(screens.size(), 2u);
    const Screen& s = screens[0];
    EXPECT_EQ(s.kind, Screen::Kind::text);
    EXPECT_EQ(s.number, 1);
    ASSERT_EQ(s.rows.size(), 25u);
    ASSERT_EQ(s.attrs.size(), 25u);
    EXPECT_EQ(s.rows[1], "  A\u2500RBb" + std::string(73, ' '));
    EXPECT_EQ(s.attrs[1], "....rBb" + std::string(73, '.'));
    EXPECT_EQ(s.attrs[0], std::string(80, '.'));
    EXPECT_EQ(screen_row(screens[1], 1), "second");
    EXPECT_EQ(screens[1].number, 2);
}

TEST_F(Headless, LogsGraphicsScreensAsPicturesBesideTheLog) {
    start("k");
    graphics_mode();
    // Pixel (0, 1) is bit 7 of the first odd-row byte; pixel (639, 199) the last bit.
    vpc.cga[0x2000] = 0x80;
    vpc.cga[0x2000 + 99 * 80 + 79] = 0x01;
    read_key();
    std::vector<Screen> screens = read_screen_log(log);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].kind, Screen::Kind::graphics);
    EXPECT_EQ(screens[0].png, dir + "/screens.log-1.png");
    EXPECT_NE(read_file(log).find("--- screen 1 graphics screens.log-1.png\n"), std::string::npos);
    Bitmap b;
    ASSERT_TRUE(read_bitmap(screens[0].png, b));
    EXPECT_EQ(b.width, 640);
    EXPECT_EQ(b.height, 200);
    EXPECT_TRUE(b.pixel(0, 1));
    EXPECT_TRUE(b.pixel(639, 199));
    EXPECT_EQ(b.dark_count(), 2);
}

TEST_F(Headless, PicturesStayBesideARelativeLogAfterAChangeOfDirectory) {
    std::string home = dos_getcwd();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    start_logging_to("k", "relative.log");
    std::string elsewhere = make_temp_dir();
    ASSERT_EQ(chdir(elsewhere.c_str()), 0);   // as the change-directory dialog does
    graphics_mode();
    read_key();
    ASSERT_EQ(chdir(home.c_str()), 0);
    std::vector<Screen> screens = read_screen_log(dir + "/relative.log");
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].png, dir + "/relative.log-1.png");
    EXPECT_TRUE(file_exists(dir + "/relative.log-1.png"));
    EXPECT_FALSE(file_exists(elsewhere + "/relative.log-1.png"));
}

TEST_F(Headless, MonoCardScreenIsReadInFourBanks) {
    start("k");
    vpc.monochrome = true;
    graphics_mode();
    // Row 5 is in bank 1 at offset (5 / 4) * 90 = 90; pixel 719 is bit 0 of byte 89.
    vpc.mono_card[0x2000 + 90 + 89] = 0x01;
    read_key();
    std::vector<Screen> screens = read_screen_log(log);
    ASSERT_EQ(screens.size(), 1u);
    Bitmap b;
    ASSERT_TRUE(read_bitmap(screens[0].png, b));
    EXPECT_EQ(b.width, 720);
    EXPECT_EQ(b.height, 348);
    EXPECT_TRUE(b.pixel(719, 5));
    EXPECT_EQ(b.dark_count(), 1);
}

TEST_F(Headless, PrintScreenKeySetsTheFlagOnlyInGraphics) {
    start("<PrtSc>a");
    graphics_mode();
    idle_wait();
    EXPECT_TRUE(video.print_screen_flag);
    EXPECT_FALSE(key_waiting());  // the event is not a key
    EXPECT_EQ(read_key(), 'a');
    text_mode();
    EXPECT_FALSE(video.int5_hooked);
}

}  // namespace
