// In-process screen tests: a backend that hands over one key each time the
// program waits (as a person types, so flushing the type-ahead drops
// nothing), and the text screen shown at every such wait kept as a Shot.
//
//     auto b = std::make_unique<TypedKeys>();
//     TypedKeys* typed = b.get();
//     backend = std::move(b);
//     typed->keys.push_back(Key{13, 28});
//     draw_main_menu(); read_key();
//     EXPECT_EQ(typed->shots.at(0).at(30, 2, 17), "Tessary Main Menu");
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>
#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/vpc.h"

// One text screen: rows of code-page-437 bytes, and attributes as letters
// ('.' normal, 'r' reverse, 'b' blink, 'B' both).
struct Shot {
    std::vector<std::string> rows;
    std::vector<std::string> attrs;
    // Row r (1..25), all 80 cells.
    std::string row(int r) const { return rows[size_t(r - 1)]; }
    std::string attr_row(int r) const { return attrs[size_t(r - 1)]; }
    // Row r (1..25) from column c (1..80), n cells.
    std::string at(int c, int r, size_t n) const { return rows[size_t(r - 1)].substr(size_t(c - 1), n); }
    std::string attr_at(int c, int r, size_t n) const { return attrs[size_t(r - 1)].substr(size_t(c - 1), n); }
    bool contains(const std::string& text) const {
        for (const std::string& r : rows)
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
};

// The virtual PC's text screen as it is now.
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
