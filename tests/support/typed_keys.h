// In-process screen tests: a backend that hands over one key each time the
// program waits (as a person types, so flushing the type-ahead drops
// nothing), and the text screen shown at every such wait kept.
//
//     auto b = std::make_unique<TypedKeys>();
//     TypedKeys* typed = b.get();
//     backend = std::move(b);
//     typed->keys.push_back(Key{13, 28});
//     draw_main_menu(); read_key();
//     EXPECT_EQ(screen_cells(typed->shots.at(0), 30, 2, 17), "Tessary Main Menu");
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>
#include "platform/pc/backend.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/vpc.h"
#include "support/screen.h"

// Hands over one key each time the program waits; a wait with no key left
// ends the run as a used-up key script does.
struct TypedKeys : Backend {
    std::deque<Key> keys;
    std::vector<Screen> shots;   // the screen at every key wait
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
