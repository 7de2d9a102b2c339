// The render pass over a page of a dense chart, and the window copy it makes
// after every drawn element. The token file is made here: a chart four pages
// long of statement rows, column rules, condition diagonals, patterned call
// frames and a text in every cell, of which the pass draws the first page and
// passes over the rest.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include "frontend/inputtext.h"
#include "platform/dos/dosfile.h"
#include "platform/host/ownfiles.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "state/appstate.h"
#include "state/options.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "tokens/ratios.h"
#include "tokens/reduce.h"
#include "tokens/tokenfile.h"

namespace {

constexpr int16_t chart_width = 2000;
constexpr int16_t chart_length = 4 * 792;
constexpr int16_t row_pitch = 12;      // one statement line and its rules
constexpr int16_t column_pitch = 250;
constexpr uint8_t hatch[8] = {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11};

const std::string cell_text = "compute the sum";

void write_dense_chart() {
    input.buffer.assign(cell_text.begin(), cell_text.end());
    input.buffer.push_back(0);
    input.input_length = int16_t(cell_text.size());

    app.token_stream = dos_open(token_file_name, "w+b");
    Rect frame;
    set_rect(frame, 0, 0, chart_width, chart_length);
    tok_framerect(frame);
    for (int16_t y = 0; y < chart_length; y = int16_t(y + row_pitch)) {
        tok_moveto(0, y);
        tok_lineto(chart_width, y);
        for (int16_t x = 0; x < chart_width; x = int16_t(x + column_pitch)) {
            tok_moveto(x, y);
            tok_lineto(x, int16_t(y + row_pitch));
            tok_moveto(int16_t(x + 40), int16_t(y + 9));
            tok_drawtext(0, 0, int16_t(cell_text.size()));
        }
        if ((y / row_pitch) % 8 == 0) {
            // An if: the condition's two diagonals across the row.
            tok_moveto(0, y);
            tok_lineto(chart_width / 2, int16_t(y + row_pitch));
            tok_lineto(chart_width, y);
        }
        if ((y / row_pitch) % 8 == 4) {
            // A call: a hatched frame inside the row, the pen restored after it.
            PenState saved;
            get_pen_state(saved);
            tok_penpat(hatch);
            tok_pensize(8, 2);
            Rect call;
            set_rect(call, 10, int16_t(y + 1), int16_t(chart_width - 10), int16_t(y + row_pitch - 1));
            tok_framerect(call);
            tok_penstate(saved);
        }
    }
    dos_close(app.token_stream);
    app.token_stream = dos_open(token_file_name, "rb");
}

void set_up_once() {
    static bool done = false;
    if (done) return;
    done = true;
    reset(app);
    reset(options);
    reset(geometry);
    reset(vpc);
    reset(bb);
    reset(red);
    app.data_dir = builtin_data_dir();
    init_renderer();
    // Without its rows the buffer cannot be drawn in; the report has been shown.
    if (!alloc_bbuff()) std::exit(1);
    graphics_mode();
    write_dense_chart();
}

void first_page_window() {
    set_rect(bb.bbuffrect, 0, 0, 2015, 791);
    bb.vid_x = 0;
    bb.vid_y = 0;
}

void BM_FillbbuffDensePage(benchmark::State& state) {
    set_up_once();
    first_page_window();
    red.cur_red_index = 0;
    for (auto _ : state) {
        fillbbuff();
        benchmark::DoNotOptimize(bb.rows[0][0]);
    }
    state.SetLabel(std::to_string(dos_length(*app.token_stream) / token_bytes) + " records");
}
BENCHMARK(BM_FillbbuffDensePage)->Unit(benchmark::kMillisecond);

void BM_WindowCopy(benchmark::State& state) {
    set_up_once();
    for (auto _ : state) {
        bb2screen(672, 288);
        benchmark::DoNotOptimize(vpc.cga[0]);
    }
}
BENCHMARK(BM_WindowCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
