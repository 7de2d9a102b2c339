// Text on its way to the real terminal: printable characters pass, anything
// a terminal could take for a command is spelt out.
#include <gtest/gtest.h>
#include "platform/host/termtext.h"

namespace {

struct Case {
    const char* what;
    std::string in;
    std::string out;
};

const Case cases[] = {
    {"plain text", "unable to locate qxfont8.dvc\n", "unable to locate qxfont8.dvc\n"},
    {"tab and form feed", "a\tb\f", "a\tb\f"},
    {"a title-setting sequence", "/tmp/\x1b]0;owned\x07/x", "/tmp/\\x1b]0;owned\\x07/x"},
    {"a cursor move", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
    {"carriage return and backspace", "a\rb\bc", "a\\x0db\\x08c"},
    {"delete", "a\x7f", "a\\x7f"},
    {"UTF-8 letters", "caf\xc3\xa9 \xe2\x94\x80", "caf\xc3\xa9 \xe2\x94\x80"},
    {"a C1 control in UTF-8", "a\xc2\x9b" "2J", "a\\xc2\\x9b2J"},
    {"a raw C1 byte", "a\x9b" "2J", "a\\x9b2J"},
    {"a cut UTF-8 character", "a\xc3", "a\\xc3"},
    {"an overlong form of ESC", "a\xc0\x9b", "a\\xc0\\x9b"},
    {"a zero byte", std::string("a\0b", 3), "a\\x00b"},
};

TEST(TerminalText, ControlsAreSpeltOutAndTextPasses) {
    for (const Case& c : cases) EXPECT_EQ(terminal_safe(c.in), c.out) << c.what;
}

}  // namespace
