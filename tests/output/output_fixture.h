// In-process tests of the viewer and of printing: every subsystem back at its
// start, the real fonts and help files, the printer stream in a file of the
// test's own, and a keyboard that hands over one key each time the program
// waits, on a virtual clock (100 ms a key, and waits of the test's choosing).
// At every key wait the backend notes where the viewer stands and what the
// screen shows.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include "frontend/box.h"
#include "frontend/inputtext.h"
#include "output/print.h"
#include "output/viewer.h"
#include "platform/pc/settings.h"
#include "platform/pc/backend.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "state/appstate.h"
#include "shell/menu.h"
#include "state/options.h"
#include "support/support.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "tokens/ratios.h"
#include "tokens/reduce.h"
#include "tokens/tokenfile.h"
#include "support/program_state.h"

namespace output_test {

constexpr Key enter{13, 28}, esc{27, 1}, f1{0, 59}, up{0, 72}, down{0, 80}, left{0, 75}, right{0, 77},
    pgup{0, 73}, pgdn{0, 81}, home{0, 71}, end_key{0, 79}, ctrl_left{0, 115}, ctrl_right{0, 116},
    ctrl_home{0, 119}, ctrl_end{0, 117};
inline Key letter(char c) { return Key{uint8_t(c), 0}; }

// What the program showed when it waited for a key.
struct Moment {
    VideoMode mode = VideoMode::text;
    int16_t vid_x = 0, vid_y = 0;
    int16_t max_x = 0, max_y = 0;
    int16_t v_step = 0, h_step = 0;
    int16_t index = 0;                   // cur_red_index
    Rect rect = {};                      // bbuffrect
    std::vector<uint8_t> cga = {};       // the colour graphics memory
    Screen text = {};                    // the text screen
    bool tokens_are_master = false;      // "\qx.tok" holds the same records as "\qx.tmp"
    // Pixel (x, y) of the colour graphics screen.
    bool lit(int x, int y) const { return (cga[size_t((y & 1) * 0x2000 + (y >> 1) * 80 + x / 8)] >> (7 - x % 8)) & 1; }
};

// Text written on the colour graphics screen (column and row from 0), read
// back as every screen picture is.
inline std::string cga_text(const uint8_t* cga, int col, int row, size_t n) {
    return screen_cells(picture_text(cga_picture(cga), row * 8, 1), col + 1, 1, n);
}

struct ScriptedPc : Backend {
    struct Item {
        Key key = {};
        int64_t wait_ms = -1;            // >= 0: time passes, no key
        bool print_screen = false;       // the Print Screen key
    };
    std::deque<Item> items;
    int64_t clock = 0;
    std::vector<Moment> moments;

    void present(bool before_key_wait) override {
        if (before_key_wait) moments.push_back(capture());
    }
    bool wait_input(int timeout_ms) override {
        if (timeout_ms == 0) return true;   // a poll finds no key: they come only while the program waits
        while (!items.empty()) {
            Item item = items.front();
            items.pop_front();
            if (item.wait_ms >= 0) {
                clock += item.wait_ms;
                continue;
            }
            clock += 100;
            if (item.print_screen) kbd_push_print_screen();
            else kbd_push(item.key);
            return true;
        }
        return false;
    }
    int64_t now_ms() override { return clock; }

    static Moment capture() {
        Moment m;
        m.mode = vpc.mode;
        m.vid_x = bb.vid_x;
        m.vid_y = bb.vid_y;
        m.max_x = viewer.max_x;
        m.max_y = viewer.max_y;
        m.v_step = viewer.v_step;
        m.h_step = viewer.h_step;
        m.index = red.cur_red_index;
        m.rect = bb.bbuffrect;
        m.cga.assign(vpc.cga, vpc.cga + cga_bytes);
        m.tokens_are_master = read_file(dos_path(token_file_name)) == read_file(dos_path(token_copy_name));
        m.text = snapshot();
        return m;
    }
};

struct OutputTest : ::testing::Test {
    ScriptedPc* pc = nullptr;
    std::string dir;
    std::string old_dir;
    std::string printed_path;

    void SetUp() override {
        reset_program_state();
        auto b = std::make_unique<ScriptedPc>();
        pc = b.get();
        backend = std::move(b);
        dir = make_temp_dir();
        char here[4096];
        old_dir = ::getcwd(here, sizeof here) ? here : "/";
        ASSERT_EQ(::chdir(dir.c_str()), 0);
        app.data_dir = test_data_dir();
        app.cur_dir = dir;
        printed_path = dir + "/printed.prn";
        settings.printer = printed_path;
        printer_open();
        derive_geometry();
        init_renderer();
    }
    void TearDown() override {
        free_bbuff();
        dos_close(app.token_stream);
        // Left over or not, the next test starts without them.
        (void)dos_remove(token_file_name);
        (void)dos_remove(token_copy_name);
        scratch_remove();   // the program's own directory for them, as at its end
        printer_close();
        settings.printer.clear();
        backend.reset();
        EXPECT_EQ(::chdir(old_dir.c_str()), 0);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    void press(Key k) { pc->items.push_back({k, -1}); }
    void press(std::initializer_list<Key> keys) {
        for (Key k : keys) press(k);
    }
    void press_times(Key k, int n) {
        for (int i = 0; i < n; ++i) press(k);
    }
    void pass_time(int64_t ms) { pc->items.push_back({Key{}, ms}); }
    void press_print_screen() { pc->items.push_back({Key{}, -1, true}); }

    // The screen at the n-th key wait (from 0), and the last one.
    const Moment& shown(size_t n) const { return pc->moments.at(n); }
    const Moment& last_shown() const { return pc->moments.back(); }

    // Runs what may end the program; gives the status, or -1 when it returned.
    template <typename F>
    static int ending_status(F&& f) {
        try {
            f();
        } catch (const ProgramEnd& end) {
            return end.status;
        }
        return -1;
    }

    std::string printed() {
        printer_flush();
        return read_file(printed_path);
    }

    // Writes a design file in the working directory and selects it.
    void design(const std::string& name, const std::string& text) {
        ASSERT_TRUE(write_file(dir + "/" + name, text));
        app.input_name = name;
    }
    void example(const std::string& name) {
        design(name, read_file(source_dir() + "/examples/" + name));
    }
};

}  // namespace output_test
