// The terminal backend's key decoder: what terminals send, turned into the
// PC's (character, scan code) pairs, with the escape delay given as time.
#include <gtest/gtest.h>
#include <curses.h>
#include <string>
#include <vector>
#include "platform/backend/tty_keys.h"
#include "platform/host/cp437.h"

namespace {

// Feeds the key decoder hand-made input and compares the events that come out with the expected PC
// keys. chr() and code() make one input, a character or an ncurses key code; decode() runs a list
// of them through a decoder, and keys_of() reduces the events to pairs that the test library can
// compare and print. Time is passed in as a number, so no test sleeps. The test of the escape
// delay calls the decoder directly, as it needs times of its own.
struct Pair {
    int ch;
    int scan;
    bool operator==(const Pair&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pair& p) { return os << "(" << p.ch << "," << p.scan << ")"; }

constexpr TtyKeyCodes no_codes{};

TtyInput chr(uint32_t c) { return TtyInput{false, c}; }
TtyInput code(int c) { return TtyInput{true, uint32_t(c)}; }

// Feeds the inputs at time 0, then lets the escape delay pass.
std::vector<TtyEvent> decode(const std::vector<TtyInput>& inputs, const TtyKeyCodes& codes = no_codes) {
    // A new decoder for each call keeps a half-read sequence of one case out of the next.
    TtyKeyDecoder d;
    std::vector<TtyEvent> out;
    for (const TtyInput& in : inputs) tty_feed(d, codes, in, 0, out);
    // Input that stops inside a sequence stays pending until the delay is over; 1000 ms is well
    // past the 25 ms it lasts.
    tty_expire(d, 1000, out);
    return out;
}

std::vector<TtyInput> bytes(const std::string& s) {
    std::vector<TtyInput> v;
    // Taken as unsigned char, a byte above 127 is not sign-extended into a huge character code.
    for (unsigned char c : s) v.push_back(chr(c));
    return v;
}

// An event that is no key fails the test here, though its pair is still added; tests of other
// kinds look at the events themselves.
std::vector<Pair> keys_of(const std::vector<TtyEvent>& events) {
    std::vector<Pair> out;
    for (const TtyEvent& e : events) {
        EXPECT_EQ(e.kind, TtyEvent::key);
        out.push_back(Pair{e.pc_key.ch, e.pc_key.scan});
    }
    return out;
}

TEST(TtyKeys, ControlCharactersAndPrintables) {
    struct Case {
        uint32_t input;
        Pair want;
    };
    // Carriage return and line feed both mean Enter, and 8 and 127 both Backspace, as terminals
    // differ in what they send. The scan code belongs to the physical key: '<' has 51, the comma
    // key it shares, and character 21, Ctrl-U, has 22, the U key.
    const Case cases[] = {
        {13, {13, 28}}, {10, {13, 28}},  {8, {8, 14}},     {127, {8, 14}}, {9, {9, 15}},
        {21, {21, 22}}, {'a', {'a', 30}}, {'Z', {'Z', 44}}, {'5', {'5', 6}}, {' ', {' ', 57}},
        {'<', {'<', 51}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys_of(decode({chr(c.input)})), std::vector<Pair>{c.want}) << "input " << c.input;
}

TEST(TtyKeys, KeyCodesNcursesRecognised) {
    struct Case {
        int code;
        Pair want;
    };
    // Character 0 marks a key that types nothing, which leaves the scan code alone to tell such
    // keys apart.
    const Case cases[] = {
        {KEY_UP, {0, 72}},    {KEY_DOWN, {0, 80}},   {KEY_LEFT, {0, 75}},  {KEY_RIGHT, {0, 77}},
        {KEY_PPAGE, {0, 73}}, {KEY_NPAGE, {0, 81}},  {KEY_HOME, {0, 71}},  {KEY_END, {0, 79}},
        {KEY_F(1), {0, 59}},  {KEY_F(10), {0, 68}},  {KEY_ENTER, {13, 28}}, {KEY_BACKSPACE, {8, 14}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys_of(decode({code(c.code)})), std::vector<Pair>{c.want}) << "code " << c.code;
}

TEST(TtyKeys, CtrlKeysFromTheTerminalDescription) {
    // ncurses numbers the extended names at run time; the decoder is told which is which.
    TtyKeyCodes codes{600, 601, 602, 603};
    // The codes stand in the order Ctrl-Left, Ctrl-Right, Ctrl-Home, Ctrl-End, which their scan
    // codes 115, 116, 119 and 117 show.
    EXPECT_EQ(keys_of(decode({code(600), code(601), code(602), code(603)}, codes)),
              (std::vector<Pair>{{0, 115}, {0, 116}, {0, 119}, {0, 117}}));
    // Without those names the same numbers mean nothing.
    EXPECT_TRUE(decode({code(600)}).empty());
}

TEST(TtyKeys, RawSequencesOfCommonTerminals) {
    struct Case {
        const char* after_esc;
        Pair want;
    };
    // One key has several spellings, such as Home as [H, [1~ or, through ncurses, KEY_HOME. In
    // [1;5D the 5 is the modifier for Ctrl, so it must give 115 and not the 75 of a plain Left.
    const Case cases[] = {
        {"[1;5D", {0, 115}}, {"[1;5C", {0, 116}}, {"[1;5H", {0, 119}}, {"[1;5F", {0, 117}},   // xterm, tmux
        {"Od", {0, 115}},    {"Oc", {0, 116}},    {"[7^", {0, 119}},   {"[8^", {0, 117}},     // rxvt
        {"[A", {0, 72}},     {"OB", {0, 80}},     {"[D", {0, 75}},     {"OC", {0, 77}},
        {"[5~", {0, 73}},    {"[6~", {0, 81}},    {"[1~", {0, 71}},    {"[4~", {0, 79}},
        {"[H", {0, 71}},     {"OF", {0, 79}},     {"OP", {0, 59}},     {"[11~", {0, 59}},
        {"[[A", {0, 59}},    {"OM", {13, 28}},                                                  // console F1, keypad Enter
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys_of(decode(bytes(std::string("\x1b") + c.after_esc))), std::vector<Pair>{c.want})
            << "ESC " << c.after_esc;
}

// A lone Esc is the Esc key 25 ms after it came, when nothing followed.
TEST(TtyKeys, EscapeAloneWaitsForTheDelay) {
    TtyKeyDecoder d;
    std::vector<TtyEvent> out;
    // Fed at 1000, the Esc falls due at 1025; at 1024 one millisecond is left and nothing may come
    // out yet.
    tty_feed(d, no_codes, chr(27), 1000, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(tty_ms_until_expiry(d, 1000), 25);
    tty_expire(d, 1024, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(tty_ms_until_expiry(d, 1024), 1);
    tty_expire(d, 1025, out);
    EXPECT_EQ(keys_of(out), (std::vector<Pair>{{27, 1}}));
    // With nothing pending the answer is -1, since 0 would read as due now.
    EXPECT_EQ(tty_ms_until_expiry(d, 5000), -1);
}

TEST(TtyKeys, EscapeFollowedByWhatIsNoSequence) {
    struct Case {
        std::vector<TtyInput> inputs;
        std::vector<Pair> want;
        const char* what;
    };
    // Two outcomes are told apart. Bytes that form no sequence come back as separate keys with Esc
    // first, while a complete but unknown sequence vanishes whole. The letter after a dropped one
    // proves that the decoder is ready for plain keys again: ESC [1;3D then b gives only b, with
    // no stray digits.
    const Case cases[] = {
        {bytes("\x1bx"), {{27, 1}, {'x', 45}}, "Esc then a letter"},
        {bytes("\x1b\x1b"), {{27, 1}, {27, 1}}, "Esc twice"},
        {bytes("\x1b["), {{27, 1}, {'[', 26}}, "Esc then [ and nothing more"},
        {{chr(27), code(KEY_UP)}, {{27, 1}, {0, 72}}, "Esc then a recognised key"},
        {bytes("\x1b[?62;4;6c" "a"), {{'a', 30}}, "a terminal's answer is dropped whole"},
        {bytes("\x1b[?2;0;1000;1000S" "a"), {{'a', 30}}, "a late graphics limit is dropped whole"},
        {bytes("\x1b_Gi=31;OK\x1b\\" "a"), {{'a', 30}}, "a late kitty answer is dropped whole"},
        {bytes("\x1bP1$r0m\x1b\\" "a"), {{'a', 30}}, "a device control string likewise"},
        {bytes("\x1b_" + std::string(80, 'x') + "\x1b\\" "a"), {{'a', 30}}, "however long"},
        {bytes("\x1bP"), {{27, 1}, {'P', 25}}, "Esc then P and nothing more"},
        {bytes("\x1b[1;3D" "b"), {{'b', 48}}, "Alt with an arrow is no key of the PC program"},
        {bytes("\x1b[" + std::string(40, '1') + "~c"), {{'c', 46}}, "an overlong sequence is dropped whole"},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_of(decode(c.inputs)), c.want) << c.what;
}

// Ctrl-C, Ctrl-Z and Ctrl-L are the terminal's own: ending, suspending and
// drawing again, never keys for the program, even in the middle of a sequence.
TEST(TtyKeys, TerminalKeysAreEventsEvenInsideASequence) {
    struct Case {
        char byte;
        TtyEvent::Kind kind;
    };
    for (Case c : {Case{'\x03', TtyEvent::interrupt}, Case{'\x1a', TtyEvent::suspend}, Case{'\x0c', TtyEvent::repaint}})
        for (const std::string& s : {std::string(1, c.byte), "\x1b[1" + std::string(1, c.byte)}) {
            std::vector<TtyEvent> out = decode(bytes(s));
            // Exactly one event means that the interrupted ESC [ 1 leaves no keys behind, neither
            // at once nor when decode() lets the delay pass.
            ASSERT_EQ(out.size(), 1u) << int(c.byte);
            EXPECT_EQ(out.back().kind, c.kind) << int(c.byte);
        }
    struct CodeCase {
        int code;
        TtyEvent::Kind kind;
    };
    for (CodeCase c : {CodeCase{KEY_RESIZE, TtyEvent::resize}, CodeCase{KEY_SUSPEND, TtyEvent::suspend},
                       CodeCase{KEY_REFRESH, TtyEvent::repaint}}) {
        std::vector<TtyEvent> out = decode({code(c.code)});
        ASSERT_EQ(out.size(), 1u) << c.code;
        EXPECT_EQ(out[0].kind, c.kind) << c.code;
    }
}

// The picture 0x263A stands for code 1 in code page 437, so passing it on would look like Ctrl-A.
TEST(TtyKeys, UnicodeTypedBecomesTheCodePageCharacter) {
    EXPECT_EQ(keys_of(decode({chr(0x00E9), chr(0x2591), chr(0x00A0)})),
              (std::vector<Pair>{{0x82, 0}, {0xB0, 0}, {0xFF, 0}}));
    // Characters the PC cannot show, and the PC's pictures of control codes, are no key.
    EXPECT_TRUE(decode({chr(0x4E2D), chr(0x263A), chr(0x1F600)}).empty());
}

}  // namespace
