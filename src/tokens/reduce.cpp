// Reduced views: the ratios the viewer offers for a chart, growing
// geometrically from full size to the one that fits the whole chart in the
// window, and the token file rewritten from its full-size master at a ratio.
#include "tokens/reduce.h"
#include <algorithm>
#include <cmath>
#include "platform/dosfile.h"
#include "platform/printer.h"
#include "shell/appstate.h"
#include "shell/boxes.h"
#include "shell/options.h"
#include "tokens/bbuff.h"
#include "tokens/tokenfile.h"

ReductionState red;

void reset(ReductionState& r) { r = ReductionState{}; }

namespace {

// No two neighbouring ratios are further apart than this factor.
constexpr double largest_step = 3.0;
constexpr int16_t last_table_index = int16_t(sizeof(ReductionState::reduction_ratio) / sizeof(double)) - 1;

double axis_factor(int32_t extent, int32_t window) {
    return extent > window ? double(extent) / double(window) : 1.0;
}

int16_t scaled(int16_t value, double ratio) { return int16_t(double(value) / ratio); }

void scale_word(Token& t, size_t at, double ratio) { set_token_word(t, at, scaled(token_word(t, at), ratio)); }

void scale_size(Token& t, double ratio) {
    set_token_word(t, token_at::width, scaled_pen_size(token_word(t, token_at::width), ratio));
    set_token_word(t, token_at::height, scaled_pen_size(token_word(t, token_at::height), ratio));
}

// The record at the ratio; texts, patterns and unknown kinds pass unchanged.
Token scaled_token(Token t, double ratio) {
    switch (token_kind(t)) {
    case kind_moveto:
    case kind_lineto:
        scale_word(t, token_at::h, ratio);
        scale_word(t, token_at::v, ratio);
        break;
    case kind_framerect:
        for (size_t at : {token_at::top, token_at::left, token_at::bottom, token_at::right})
            scale_word(t, at, ratio);
        break;
    case kind_pensize:
    case kind_penstate:
        scale_size(t, ratio);
        break;
    case kind_drawtext:
    case kind_penpat:
        break;
    default:
        printer_puts(bad_token_note);
        break;
    }
    return t;
}

}  // namespace

int16_t scaled_pen_size(int32_t size, double ratio) {
    int32_t scaled = int32_t(double(size) / ratio);
    return int16_t(scaled < 1 ? 1 : scaled);
}

void build_ratio_table() {
    red.chart_w = int32_t(options.chart_width) + options.left_margin + options.line_width;
    red.chart_h = int32_t(options.chart_length) + options.top_margin + int32_t(geometry.y_line);
    red.reduction_ratio[0] = 1.0;
    red.fit_index = 0;
    if (red.chart_w <= app.view_width && red.chart_h <= app.view_height) return;

    double fit = std::max(axis_factor(red.chart_w, app.view_width), axis_factor(red.chart_h, app.view_height));
    double halvings = std::log(fit) / std::log(2.0);
    double whole = std::floor(halvings);
    int16_t n = whole < 1.01 ? int16_t(1) : int16_t(whole);
    double step = std::pow(2.0, halvings / n);
    if (step > largest_step) {
        ++n;
        step = std::pow(2.0, halvings / n);
    }
    // The table's ten entries hold any fit below 1024; larger ones keep the
    // nine smallest steps and end at the fit.
    n = std::min(n, last_table_index);
    double r = 1.0;
    for (int16_t i = 0; i < n; ++i, r *= step) red.reduction_ratio[i] = r;
    red.reduction_ratio[n] = fit;
    red.fit_index = n;
}

void reduce(double ratio) {
    if (ratio < 1.0)
        fatal_box("Fatal error in  reduce(ratio) called", "with ratio less than 1.0", int32_t(ratio * 1000));
    clear_bbuff();
    dos_close(app.token_stream);
    dos_remove(token_file_name);
    DosFilePtr reduced = dos_open(token_file_name, "wb");
    DosFilePtr master = dos_open(token_copy_name, "rb");
    Token t;
    if (reduced && master)
        while (read_token(*master, t)) write_token(*reduced, scaled_token(t, ratio));
    dos_close(master);
    dos_close(reduced);
    app.token_stream = dos_open(token_file_name, "rb");
}
