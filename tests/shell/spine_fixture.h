// In-process tests of the program's spine: every subsystem's state back at
// its start, keys handed over one at a time while the program waits, the
// screens shown at each key wait kept, and a scratch working directory.
#pragma once
#include <gtest/gtest.h>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include "frontend/inputtext.h"
#include "platform/backend/backend.h"
#include "platform/keyboard.h"
#include "platform/lineedit.h"
#include "platform/printer.h"
#include "platform/video.h"
#include "platform/vpc.h"
#include "shell/appstate.h"
#include "shell/menu.h"
#include "shell/options.h"
#include "support/support.h"

namespace spine_test {

// One text screen as rows of code-page-437 bytes and attribute letters
// ('.' normal, 'r' reverse, 'b' blink, 'B' both).
struct Shot {
    std::vector<std::string> rows;
    std::vector<std::string> attrs;
    std::string row(int r) const { return rows[size_t(r - 1)]; }
    std::string at(int c, int r, size_t n) const { return rows[size_t(r - 1)].substr(size_t(c - 1), n); }
    std::string attr_row(int r) const { return attrs[size_t(r - 1)]; }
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

// Hands over one key each time the program waits; a wait with no key left
// ends the run as a used-up key script does.
struct TypedKeys : Backend {
    std::deque<Key> keys;
    std::vector<Shot> shots;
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

constexpr Key enter{13, 28}, esc{27, 1}, f1{0, 59}, up{0, 72}, down{0, 80};

struct SpineTest : ::testing::Test {
    TypedKeys* typed = nullptr;
    std::string old_dir;
    std::string dir;

    void SetUp() override {
        reset(app);
        reset(options);
        reset(geometry);
        reset(menus);
        reset(line_edit);
        reset(vpc);
        reset(video);
        reset(input);
        auto b = std::make_unique<TypedKeys>();
        typed = b.get();
        backend = std::move(b);
        char here[4096];
        old_dir = ::getcwd(here, sizeof here) ? here : "/";
        dir = another_dir();
        ASSERT_EQ(::chdir(dir.c_str()), 0);
        app.cur_dir = dir;
    }
    void TearDown() override {
        backend.reset();
        EXPECT_EQ(::chdir(old_dir.c_str()), 0);
        for (const std::string& d : made) {
            std::error_code ignored;
            std::filesystem::remove_all(d, ignored);
        }
    }

    std::vector<std::string> made;   // directories removed after the test
    std::string another_dir() {
        made.push_back(make_temp_dir());
        return made.back();
    }

    void press(Key k) { typed->keys.push_back(k); }
    void type(const std::string& text) {
        for (char c : text) press(c == '\r' ? enter : Key{uint8_t(c), 0});
    }
    size_t keys_left() const { return typed->keys.size(); }
    // The screen shown at the n-th key wait (from 0).
    const Shot& shown(size_t n) const { return typed->shots.at(n); }
};

}  // namespace spine_test
