// In-process tests of the menus and dialogs: the program's state back at its
// start, keys typed one at a time while the program waits (as a person
// types them, so flushing the type-ahead drops nothing), and every screen
// shown before a key wait kept for the test to read.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "shell/help.h"
#include "frontend/inputtext.h"
#include "platform/pc/backend.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/lineedit.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "state/appstate.h"
#include "state/messages.h"
#include "shell/menu.h"
#include "shell/dialogs.h"
#include "shell/files_menu.h"
#include "shell/options_menu.h"
#include "state/options.h"
#include "support/typed_keys.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "tokens/tokenfile.h"
#include "support/program_state.h"

namespace menus_test {

constexpr Key enter{13, 28}, esc{27, 1}, f1{0, 59}, up{0, 72}, down{0, 80}, left{0, 75}, right{0, 77};

struct MenusTest : ::testing::Test {
    TypedKeys* typed = nullptr;

    void SetUp() override {
        reset_program_state();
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
    Screen screen() const { return snapshot(); }
    // True when some screen shown at a key wait held the text.
    bool was_shown(const std::string& text) const {
        for (const Screen& s : typed->shots)
            if (screen_contains(s, text)) return true;
        return false;
    }
};

}  // namespace menus_test
