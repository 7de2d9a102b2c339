// In-process tests of the program's spine: every subsystem's state back at
// its start, keys handed over one at a time while the program waits, the
// screens shown at each key wait kept, and a scratch working directory.
#pragma once
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include "frontend/inputtext.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/lineedit.h"
#include "platform/pc/printer.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "state/appstate.h"
#include "shell/menu.h"
#include "state/options.h"
#include "support/support.h"
#include "support/typed_keys.h"
#include "support/program_state.h"

namespace spine_test {

constexpr Key enter{13, 28}, esc{27, 1}, f1{0, 59}, up{0, 72}, down{0, 80};

struct SpineTest : ::testing::Test {
    TypedKeys* typed = nullptr;
    std::string old_dir;
    std::string dir;

    void SetUp() override {
        reset_program_state();
        reset(printer);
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
    const Screen& shown(size_t n) const { return typed->shots.at(n); }
};

}  // namespace spine_test
