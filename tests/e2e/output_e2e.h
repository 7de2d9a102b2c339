// Helpers for whole-program tests of the viewer and of printing: runs in
// directories of their own, the defaults file that sets a chart's size, the
// chart as qxtool renders it, and text read back from screen pictures.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include "support/support.h"

namespace output_e2e {

// A fresh empty directory for one run (removed when the test program ends).
inline std::string fresh_dir() { return make_temp_dir(); }

// "qx.dfl": the nine options as 16-bit little-endian values, the initial
// ones but for the chart size.
inline bool write_defaults(const std::string& dir, int16_t chart_width, int16_t chart_length) {
    return write_file(dir + "/qx.dfl", defaults_file({1016, 792, 0, 0, chart_width, chart_length, 2, 0, 0}));
}

inline void copy_example(const std::string& dir, const std::string& name) {
    std::string text = read_file(source_dir() + "/examples/" + name);
    ASSERT_FALSE(text.empty()) << name;
    ASSERT_TRUE(write_file(dir + "/" + name, text));
}

// The whole chart at full size as qxtool draws it, through the same renderer.
inline Bitmap rendered_chart(const std::string& dir, const std::string& design) {
    Bitmap chart;
    RunResult r = run_qxtool(dir, {"render", design, dir + "/rendered.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_bitmap(dir + "/rendered.png", chart));
    return chart;
}

inline bool ink(const Bitmap& b, int x, int y) { return x >= 0 && y >= 0 && x < b.width && y < b.height && b.pixel(x, y); }

// The graphics screens of a run, in order.
inline std::vector<Bitmap> graphics_screens(const RunResult& r) {
    std::vector<Bitmap> out;
    for (const Screen& s : r.screens) {
        if (s.kind != Screen::Kind::graphics) continue;
        Bitmap b;
        EXPECT_TRUE(read_bitmap(s.png, b)) << s.png;
        out.push_back(b);
    }
    return out;
}

// Text of a screen picture as every picture is read back: n cells from
// pixel x (a multiple of 8), their top row at pixel y.
inline std::string screen_text_from(const Bitmap& screen, int x, int y, size_t n) {
    return screen_cells(picture_text(screen, y, 1), x / 8 + 1, 1, n);
}

// The same for the colour screen's text cells (column and row from 0).
inline std::string screen_text_at(const Bitmap& screen, int col, int row, size_t n) {
    return screen_text_from(screen, col * 8, row * 8, n);
}

}  // namespace output_e2e
