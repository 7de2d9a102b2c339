// In-process tests of the menus and dialogs: the program's state back at its
// start, keys typed one at a time while the program waits (as a person
// types them, so flushing the type-ahead drops nothing), and every screen
// shown before a key wait kept for the test to read.
#pragma once
#include <gtest/gtest.h>
#include <deque>
#include <string>
#include <vector>
#include "frontend/inputtext.h"
#include "platform/backend/backend.h"
#include "platform/keyboard.h"
#include "platform/lineedit.h"
#include "platform/program.h"
#include "platform/video.h"
#include "platform/vpc.h"
#include "shell/appstate.h"
#include "shell/boxes.h"
#include "shell/menu.h"
#include "shell/option_menu.h"
#include "shell/options.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "tokens/tokenfile.h"

namespace menus_test {

// One text screen: rows of code-page-437 bytes, and attributes as letters
// ('.' normal, 'r' reverse, 'b' blink, 'B' both).
struct Shot {
    std::vector<std::string> rows;
    std::vector<std::string> attrs;
    // Row r (1..25) from column c (1..80), n cells.
    std::string at(int c, int r, int n) const { return rows[size_t(r - 1)].substr(size_t(c - 1), size_t(n)); }
    std::string attr_at(int c, int r, int n) const { return attrs[size_t(r - 1)].substr(size_t(c - 1), size_t(n)); }
    bool contains(const std::string& text) const {
        for (const std::string& row : rows)
            if (row.find(text) != std::string::npos) return true;
        return false;
    }
};

inline Shot snapshot() {
    Shot s;
    for (const auto& row : vpc.cells) {
        std::string text, attr;
        for (const TextCell& c : row) {
            text += char(c.ch);
            attr += ".rbB"[c.attr & 3];
        }
        s.rows.push_back(text);
        s.attrs.push_back(attr);
    }
    return s;
}

// A backend that hands over one key each time the program waits.
struct TypedKeys : Backend {
    std::deque<Key> keys;
    std::vector<Shot> shots;   // the screen at every key wait
    void present(bool before_key_wait) override {
        if (before_key_wait) shots.push_back(snapshot());
    }
    bool wait_input(int timeout_ms) override {
        if (timeout_ms == 0 || keys.empty()) return timeout_ms == 0;
        kbd_push(keys.front());
        keys.pop_front();
        return true;
    }
    int64_t now_ms() override { return 0; }
};

constexpr Key enter{13, 28}, esc{27, 1}, f1{0, 59}, up{0, 72}, down{0, 80}, left{0, 75}, right{0, 77};

struct MenusTest : ::testing::Test {
    TypedKeys* typed = nullptr;

    void SetUp() override {
        reset(app);
        reset(options);
        reset(geometry);
        reset(menus);
        reset(line_edit);
        reset(vpc);
        reset(video);
        reset(pen);
        reset(font);
        reset(input);
        derive_geometry();
        line_edit.help = help_for_screen;
        auto b = std::make_unique<TypedKeys>();
        typed = b.get();
        backend = std::move(b);
    }
    void TearDown() override { backend.reset(); }

    // Characters typed as they are; "\r" is Enter.
    void type(const std::string& text) {
        for (char c : text) typed->keys.push_back(c == '\r' ? enter : Key{uint8_t(c), 0});
    }
    void press(Key k) { typed->keys.push_back(k); }
    size_t keys_left() const { return typed->keys.size(); }
    Shot screen() const { return snapshot(); }
    // True when some screen shown at a key wait held the text.
    bool was_shown(const std::string& text) const {
        for (const Shot& s : typed->shots)
            if (s.contains(text)) return true;
        return false;
    }
};

}  // namespace menus_test
