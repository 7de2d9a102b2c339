// Charts built in the test's own process, as qxtool builds them, so that the
// renderer's picture and the vector drawing of the same token file can be
// laid over each other dot for dot.
#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "construct/chart.h"
#include "export/drawing.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "state/appstate.h"
#include "state/options.h"
#include "support/program_state.h"
#include "support/support.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "tokens/ratios.h"

namespace export_test {

// Every construct of the design language, with texts below and above the
// first half of the code page, a tab, a goto and a call.
constexpr const char* every_construct = R"(title "Every construct"
"a plain statement"
call "a_call"
goto "a_goto"
block "a block"
  "inside the block"
endblock "block done"
begin
  "begin and end"
end
if "a condition" then
  "yes side"
else
  "no side"
  "more on the no side"
endif
case "a choice" of
  "one" :
    "first arm"
  "two" :
    call "second_arm"
  "three" :
    goto "third_arm"
endcase
for "i = 1 to 10" do
  "body of for"
endfor
while "more to do" do
  "body of while"
endwhile
repeat
  "body of repeat"
until "done"
loop "for ever"
  "body of loop"
endloop "never"
"bytes: caf)" "\x82" R"( ~ tab	here"
)";

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels = {};
    bool ink(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

// The program started as qxtool starts it, with these options.
inline void start_with(int16_t line_width, int16_t sideways) {
    reset_program_state();
    platform_start_batch();
    printer_open_stderr();
    app.batch_mode = true;
    app.start_dir = dos_getcwd();
    app.cur_dir = app.start_dir;
    options.line_width = line_width;
    options.print_sideways = sideways;
    derive_geometry();
    locate_fonts();
    init_renderer();
}

inline bool build_design(const std::string& dir, const std::string& text) {
    std::string path = dir + "/design.qx";
    if (!write_file(path, text)) return false;
    app.input_name = path;
    return build_chart() != 0;
}

// The whole chart rendered piece by piece through the bit buffer, as
// qxtool render draws it.
inline Picture rendered_chart() {
    build_ratio_table();
    red.cur_red_index = 0;
    Picture pic;
    pic.width = red.chart_w;
    pic.height = red.chart_h;
    pic.pixels.assign(size_t(pic.width) * size_t(pic.height), 0);
    if (!alloc_bbuff()) return pic;
    constexpr int32_t margin = 16;
    int32_t piece_w = (int32_t(bb.bb_rowbytes) * 8 - 3 * margin) / 8 * 8;
    int32_t piece_h = bb.bb_rows - 2 * margin;
    for (int32_t top = 0; top < pic.height; top += piece_h)
        for (int32_t left = 0; left < pic.width; left += piece_w) {
            int32_t w = std::min(piece_w, pic.width - left), h = std::min(piece_h, pic.height - top);
            int32_t bl = std::max<int32_t>(left - margin, 0), bt = std::max<int32_t>(top - margin, 0);
            set_rect(bb.bbuffrect, int16_t(bl), int16_t(bt), int16_t(left + w + margin - 1),
                     int16_t(top + h + margin - 1));
            bb.vid_x = int16_t(bl);
            bb.vid_y = int16_t(bt);
            fillbbuff();
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    int32_t c = left - bl + x, r = top - bt + y;
                    if (bb.rows[r][size_t(c >> 3)] & (0x80 >> (c & 7)))
                        pic.pixels[size_t(top + y) * size_t(pic.width) + size_t(left + x)] = 1;
                }
        }
    free_bbuff();
    return pic;
}

// Where a sloped line's dots may lie one dot off: the box around the area
// it sweeps, one dot wider each way.
struct Slack {
    int32_t left, top, right, bottom;
};

inline std::vector<Slack> sloped_line_slack(const ChartDrawing& d) {
    std::vector<Slack> out;
    for (const InkArea& a : d.areas) {
        if (a.corner_count == 4 && a.corners[0].x == a.corners[3].x && a.corners[0].y == a.corners[1].y) continue;
        Slack s{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (size_t i = 0; i < a.corner_count; ++i) {
            s.left = std::min(s.left, int32_t(a.corners[i].x) - 1);
            s.top = std::min(s.top, int32_t(a.corners[i].y) - 1);
            s.right = std::max(s.right, int32_t(a.corners[i].x) + 1);
            s.bottom = std::max(s.bottom, int32_t(a.corners[i].y) + 1);
        }
        out.push_back(s);
    }
    return out;
}

// The cells that hold text, where a face's letters differ from the chart font's.
inline bool in_text_cell(const ChartDrawing& d, int32_t x, int32_t y) {
    for (const TextRun& t : d.texts) {
        int32_t right = t.h + int32_t(t.text.size()) * text_cell_width;
        if (x >= t.h && x < right && y >= t.v - text_cell_ascent && y < t.v - text_cell_ascent + text_cell_height)
            return true;
    }
    return false;
}

// Compares two pictures of the same chart: every dot the same, except dots
// near a sloped line that a dot on the other picture touches, and (when
// asked) dots in text cells. The result says where they differ, or is empty.
inline std::string differences(const Picture& want, const Picture& got, const ChartDrawing& d, bool skip_text) {
    if (want.width != got.width || want.height != got.height)
        return "sizes differ: " + std::to_string(want.width) + "x" + std::to_string(want.height) + " and " +
               std::to_string(got.width) + "x" + std::to_string(got.height);
    std::vector<Slack> slack = sloped_line_slack(d);
    auto near_ink = [](const Picture& p, int32_t x, int32_t y) {
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                int32_t nx = x + dx, ny = y + dy;
                if ((dx || dy) && nx >= 0 && ny >= 0 && nx < p.width && ny < p.height && p.ink(nx, ny)) return true;
            }
        return false;
    };
    int64_t count = 0;
    std::string first;
    for (int32_t y = 0; y < want.height; ++y)
        for (int32_t x = 0; x < want.width; ++x) {
            bool w = want.ink(x, y), g = got.ink(x, y);
            if (w == g) continue;
            if (skip_text && in_text_cell(d, x, y)) continue;
            bool sloped = std::any_of(slack.begin(), slack.end(), [&](const Slack& s) {
                return x >= s.left && x <= s.right && y >= s.top && y <= s.bottom;
            });
            // One dot off: the picture that lacks this dot has ink right beside it.
            if (sloped && near_ink(w ? got : want, x, y)) continue;
            if (count < 5) first += " " + std::to_string(x) + "," + std::to_string(y) + (w ? " missing" : " extra");
            ++count;
        }
    return count ? std::to_string(count) + " dots differ:" + first : "";
}

}  // namespace export_test
