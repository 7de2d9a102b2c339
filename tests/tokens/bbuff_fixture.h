// What the rasteriser and reduction tests share: a fresh program state with a
// buffer allocated, token files written record by record, a glyph table and
// font files of the test's own making, and pixel access on the buffer.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "frontend/inputtext.h"
#include "platform/pc/settings.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "state/appstate.h"
#include "state/options.h"
#include "support/support.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "tokens/ratios.h"
#include "tokens/reduce.h"
#include "tokens/tokenfile.h"
#include "support/program_state.h"

namespace raster_test {

// Records as they lie in a token file.
inline Token point(int16_t kind, int16_t h, int16_t v) {
    Token t;
    set_token_word(t, 0, kind);
    set_token_word(t, token_at::h, h);
    set_token_word(t, token_at::v, v);
    return t;
}
inline Token moveto(int16_t h, int16_t v) { return point(kind_moveto, h, v); }
inline Token lineto(int16_t h, int16_t v) { return point(kind_lineto, h, v); }
inline Token drawtext(int32_t ref, int16_t count) {
    Token t;
    set_token_word(t, 0, kind_drawtext);
    set_token_word(t, token_at::ref_low, int16_t(ref & 0xFFFF));
    set_token_word(t, token_at::ref_high, int16_t(ref >> 16));
    set_token_word(t, token_at::count, count);
    return t;
}
inline Token framerect(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    Token t;
    set_token_word(t, 0, kind_framerect);
    set_token_word(t, token_at::top, top);
    set_token_word(t, token_at::left, left);
    set_token_word(t, token_at::bottom, bottom);
    set_token_word(t, token_at::right, right);
    return t;
}
inline Token penpat(const uint8_t (&p)[8]) {
    Token t;
    set_token_word(t, 0, kind_penpat);
    std::memcpy(t.bytes + token_at::pattern, p, 8);
    return t;
}
inline Token pensize(int16_t w, int16_t h) {
    Token t;
    set_token_word(t, 0, kind_pensize);
    set_token_word(t, token_at::width, w);
    set_token_word(t, token_at::height, h);
    return t;
}
inline Token penstate(const uint8_t (&p)[8], int16_t w, int16_t h) {
    Token t = pensize(w, h);
    set_token_word(t, 0, kind_penstate);
    std::memcpy(t.bytes + token_at::pattern, p, 8);
    return t;
}
inline Token of_kind(int16_t kind) {
    Token t;
    set_token_word(t, 0, kind);
    return t;
}

constexpr uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline void write_records(const std::string& name, const std::vector<Token>& records, const std::string& tail = "") {
    DosFilePtr f = dos_open(name, "wb");
    ASSERT_TRUE(f);
    for (const Token& t : records) ASSERT_TRUE(write_token(*f, t));
    if (!tail.empty()) {
        ASSERT_EQ(dos_write(*f, tail.data(), tail.size()), tail.size());
    }
}

inline std::vector<Token> read_records(const std::string& name) {
    std::vector<Token> out;
    DosFilePtr f = dos_open(name, "rb");
    Token t;
    while (f && read_token(*f, t)) out.push_back(t);
    return out;
}

// A glyph table where every glyph is told apart by its own rows.
template <size_t bytes>
inline void fill_glyphs(uint8_t (&glyphs)[bytes], uint8_t salt) {
    for (int c = 0; c < int(bytes / 8); ++c)
        for (int r = 0; r < 8; ++r) glyphs[c * 8 + r] = uint8_t((c * 37 + r * 11 + salt) | 0x81);
    for (int r = 0; r < 8; ++r) glyphs[' ' * 8 + r] = glyphs[r] = 0;  // blank and the text's terminator
}

struct RasterTest : ::testing::Test {
    std::string dir;                   // the test's own directory, holding its fonts
    std::string printed_path;          // what went to the printer stream

    void SetUp() override {
        reset_program_state();
        dir = make_temp_dir();
        write_fonts();
        app.data_dir = dir;
        printed_path = dir + "/printed.prn";
        settings.printer = printed_path;
        printer_open();
        app.batch_mode = true;
        ASSERT_EQ(alloc_bbuff(), 1);
        set_rect(bb.bbuffrect, 0, 0, 2015, 791);
    }
    void TearDown() override {
        free_bbuff();
        dos_close(app.token_stream);
        // Left over or not, the next test starts without them.
        (void)dos_remove(token_file_name);
        (void)dos_remove(token_copy_name);
        printer_close();
        settings.printer.clear();
    }

    // Four font files, each with its own glyphs, so a test can tell which was
    // loaded; fonts of the lower half only, as they were first made.
    void write_fonts() {
        const char* names[] = {"qxfont8.dvc", "qxfont4.dvc", "qxfont2.dvc", "qxfont1.dvc"};
        for (int i = 0; i < 4; ++i) {
            uint8_t glyphs[lower_half_font_bytes];
            fill_glyphs(glyphs, uint8_t(i * 64));
            ASSERT_TRUE(write_file(dir + "/" + names[i], std::string(reinterpret_cast<char*>(glyphs), sizeof glyphs)));
        }
    }
    std::vector<uint8_t> font_file(const char* name) {
        std::string s = read_file(dir + "/" + name);
        return std::vector<uint8_t>(s.begin(), s.end());
    }

    // The token stream as fillbbuff finds it after a build.
    void open_tokens(const std::vector<Token>& records, const std::string& tail = "") {
        write_records(token_file_name, records, tail);
        app.token_stream = dos_open(token_file_name, "rb");
        ASSERT_TRUE(app.token_stream);
    }

    void load_text(const std::string& text) {
        input.buffer.assign(text.begin(), text.end());
        input.buffer.push_back(0);
        input.input_length = int16_t(text.size());
    }

    // Buffer pixel (column, row).
    static bool pixel(int c, int r) {
        const uint8_t* row = bb.rows[r];
        return (row[c >> 3] >> (7 - (c & 7))) & 1;
    }
    // Inked buffer pixels inside the inclusive rectangle of buffer coordinates.
    static int ink_in(int left, int top, int right, int bottom) {
        int n = 0;
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) n += pixel(c, r);
        return n;
    }
    static int ink_total() { return ink_in(0, 0, bb.bb_rowbytes * 8 - 1, bb.bb_rows - 1); }

    std::string printed() {
        printer_flush();
        return read_file(printed_path);
    }
    // Runs what must end the program through the fatal box; gives the status.
    template <typename F>
    static int fatal_status(F&& f) {
        kbd_push(Key{13, 28});
        try {
            f();
        } catch (const ProgramEnd& end) {
            return end.status;
        }
        return -1;
    }
};

}  // namespace raster_test
