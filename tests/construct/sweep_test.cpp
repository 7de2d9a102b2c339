// Whole charts at every line width, normal and sideways, with and without
// margins: the token file must keep the chart inside its frame, keep every
// text inside its band clear of every line, draw every word of the design
// exactly once, and bracket every patterned band with the pen.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "construct/chart.h"
#include "construct/fixture.h"
#include "platform/dos/dosfile.h"
#include "support/support.h"

namespace construct_test {
namespace {

// Every construct nested several levels deep, with labels present and
// missing, empty bodies, an empty arm, wrapped and indented texts.
std::string nested_design() { return read_file(source_dir() + "/tests/construct/golden/nested.qx"); }

struct Seg {
    int32_t x0, y0, x1, y1;
};
struct Area {
    int32_t left, top, right, bottom;  // inclusive
};

// Edges are inclusive, so areas sharing one dot meet and neighbours do not: right 9 against left
// 10 is clear.
bool meet(const Area& a, const Area& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Runs of blanks give no empty words, and the last word is added after the loop since no blank
// need follow it.
std::vector<std::string> words_of(const std::string& s) {
    std::vector<std::string> out;
    std::string w;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!w.empty()) out.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) out.push_back(w);
    return out;
}

// The words inside the quoted texts of a design.
std::map<std::string, int> design_words(const std::string& design) {
    std::map<std::string, int> words;
    size_t at = 0;
    // Quotes are taken in pairs and the search goes on past the closing one, so keywords between
    // texts are not counted.
    while ((at = design.find('"', at)) != std::string::npos) {
        size_t end = design.find('"', at + 1);
        for (const std::string& w : words_of(design.substr(at + 1, end - at - 1))) ++words[w];
        at = end + 1;
    }
    return words;
}

struct Records {
    std::vector<Token> all;
};

// Reads on from where build_chart left app.token_stream, without opening or rewinding it, so it
// gives the records once per build.
Records read_all() {
    Records r;
    Token t;
    while (read_token(*app.token_stream, t)) r.all.push_back(t);
    return r;
}

struct Setting {
    int16_t line_width;
    int16_t sideways;
    int16_t left_margin;
    int16_t top_margin;
};

std::string describe(const Setting& s) {
    std::ostringstream o;
    o << "line width " << s.line_width << (s.sideways ? " sideways" : "") << " margins " << s.left_margin << ","
      << s.top_margin;
    return o.str();
}

struct Sweep : ConstructTest {
    std::string dir;
    std::string design;
    void SetUp() override {
        ConstructTest::SetUp();
        // The base fixture's stream is closed because check reads the one build_chart leaves in
        // app.token_stream.
        dos_close(app.token_stream);
        dir = make_temp_dir();
        design = nested_design();
        ASSERT_FALSE(design.empty());
        write_file(dir + "/nested.qx", design);
    }
    void TearDown() override {
        ConstructTest::TearDown();
        std::filesystem::remove_all(dir);
    }

    void check(const Setting& s);
};

void Sweep::check(const Setting& s) {
    SCOPED_TRACE(describe(s));
    // Options of the last setting are dropped first; use_line_width comes after the margins
    // because it derives the geometry from the options.
    reset(options);
    options.left_margin = s.left_margin;
    options.top_margin = s.top_margin;
    use_line_width(s.line_width, s.sideways);
    app.batch_mode = true;
    app.input_name = dir + "/nested.qx";
    ASSERT_EQ(build_chart(), 1);
    const Geometry& g = geometry;
    const int32_t lw = s.line_width, yl = g.y_line;
    // A line's coordinate is its top left dot, so the right side starts lw dots in from the edge:
    // width 629, margin 0 and lw 2 give 627, covering 627 and 628.
    const int32_t left = s.left_margin, right = left + options.chart_width - lw;
    const int32_t bottom = s.top_margin + options.chart_length - lw;
    Records rec = read_all();
    ASSERT_GT(rec.all.size(), 20u);

    // The title's texts come first, then the frame: left, bottom and right sides.
    size_t i = 0;
    while (i < rec.all.size() && token_kind(rec.all[i + 1]) == kind_drawtext) i += 2;
    ASSERT_EQ(i, 4u);  // two title lines
    const Token* f = &rec.all[i];
    int32_t frame_top = token_word(f[0], 4);
    EXPECT_EQ(frame_top, s.top_margin + 16 + g.y_pad);
    const int32_t expected_frame[4][3] = {
        {kind_moveto, left, frame_top}, {kind_lineto, left, bottom},
        {kind_lineto, right, bottom},   {kind_lineto, right, frame_top}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(token_kind(f[k]), expected_frame[k][0]) << "frame record " << k;
        EXPECT_EQ(token_word(f[k], 2), expected_frame[k][1]) << "frame record " << k;
        EXPECT_EQ(token_word(f[k], 4), expected_frame[k][2]) << "frame record " << k;
    }

    std::vector<Area> inks;   // of axis-parallel lines and patterned bands
    std::vector<Area> texts;  // of drawn runs
    std::map<std::string, int> drawn;
    // The pen's position after the records so far: a lineto starts from it and a drawtext is
    // placed by it.
    int32_t h = 0, v = 0;
    for (size_t k = 0; k < rec.all.size(); ++k) {
        const Token& t = rec.all[k];
        int16_t kind = token_kind(t);
        bool in_title = k < i;
        if (kind == kind_moveto || kind == kind_lineto) {
            int32_t nh = token_word(t, 2), nv = token_word(t, 4);
            if (!in_title) {
                EXPECT_TRUE(nh >= left && nh <= right && nv >= frame_top && nv <= bottom)
                    << "point " << nh << "," << nv << " outside the frame, record " << k;
            }
            // The pen reaches right and down from its point, so a line from 10,5 to 10,20 with lw
            // and yl 2 covers 10 to 11 and 5 to 21. A sloping line is left out, since the
            // rectangle around it covers far more than its ink.
            if (kind == kind_lineto && (nh == h || nv == v))
                inks.push_back({std::min(h, nh), std::min(v, nv), std::max(h, nh) + lw - 1, std::max(v, nv) + yl - 1});
            h = nh;
            v = nv;
        } else if (kind == kind_drawtext) {
            int32_t count = token_word(t, 8);
            // A moveto right before the text makes h and v its start.
            ASSERT_EQ(token_kind(rec.all[k - 1]), kind_moveto) << "record " << k;
            std::string run(reinterpret_cast<const char*>(input.buffer.data()) + token_text_ref(t), size_t(count));
            for (const std::string& w : words_of(run)) ++drawn[w];
            if (count == 0) continue;
            // Letters step ten dots and leave the last three blank, with eight rows ending at v:
            // three letters at 100,50 cover 100 to 127 and 43 to 50.
            Area a{h, v - 7, h + 10 * count - 3, v};
            if (!in_title) {
                EXPECT_GE(a.left, left + lw) << run;
                EXPECT_LE(a.right, right - 1) << run;
                EXPECT_GE(a.top, frame_top + yl) << run;
                EXPECT_LE(a.bottom, bottom - 1) << run;
            }
            // Only earlier texts are in the list, so a pair is compared once and no text with
            // itself.
            for (const Area& other : texts) EXPECT_FALSE(meet(a, other)) << "text \"" << run << "\" overlaps";
            texts.push_back(a);
        } else if (kind == kind_penpat) {
            ASSERT_LT(k + 3, rec.all.size());
            EXPECT_EQ(token_kind(rec.all[k + 1]), kind_pensize);
            EXPECT_EQ(token_word(rec.all[k + 1], 10), int16_t(g.x_bar));
            EXPECT_EQ(token_word(rec.all[k + 1], 12), int16_t(g.y_bar));
            const Token& fr = rec.all[k + 2];
            ASSERT_EQ(token_kind(fr), kind_framerect);
            // Right and bottom are exclusive and the middle stays empty, so the frame is kept as
            // four strips: l0 10, r0 30 and x_bar 4 give sides of 10 to 13 and 26 to 29.
            int32_t t0 = token_word(fr, 2), l0 = token_word(fr, 4), b0 = token_word(fr, 6), r0 = token_word(fr, 8);
            inks.push_back({l0, t0, r0 - 1, t0 + g.y_bar - 1});
            inks.push_back({l0, b0 - g.y_bar, r0 - 1, b0 - 1});
            inks.push_back({l0, t0, l0 + g.x_bar - 1, b0 - 1});
            inks.push_back({r0 - g.x_bar, t0, r0 - 1, b0 - 1});
            const Token& st = rec.all[k + 3];
            ASSERT_EQ(token_kind(st), kind_penstate);
            // A band must end with a full pattern and the line's own pen size, or later lines
            // would be drawn with the band's.
            for (int p = 0; p < 8; ++p) EXPECT_EQ(st.bytes[2 + p], 0xFF);
            EXPECT_EQ(token_word(st, 10), lw);
            EXPECT_EQ(token_word(st, 12), yl);
        }
    }
    // Done after the loop because a line may be drawn later than a text it touches.
    for (const Area& t : texts)
        for (const Area& l : inks)
            EXPECT_FALSE(meet(t, l)) << "text at " << t.left << "," << t.top << " touches a line at " << l.left << ","
                                     << l.top << ".." << l.right << "," << l.bottom;
    // Equal maps rule out a lost word, an extra one and one drawn twice.
    EXPECT_EQ(drawn, design_words(design));
}

TEST_F(Sweep, EveryLineWidthNormalAndSidewaysWithAndWithoutMargins) {
    // This makes 16 * 2 * 2 = 64 charts; a failed ASSERT ends only its own check, and the next
    // setting still runs.
    for (int16_t lw = 1; lw <= 16; ++lw)
        for (int16_t sideways = 0; sideways <= 1; ++sideways) {
            check({lw, sideways, 0, 0});
            check({lw, sideways, 45, 17});
        }
}

}  // namespace
}  // namespace construct_test
