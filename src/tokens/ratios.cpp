// The reduction ratios the viewer offers for a chart, growing geometrically
// from full size to the one that fits the whole chart in the window.
#include "tokens/ratios.h"
#include <algorithm>
#include <cmath>
#include "state/appstate.h"
#include "state/options.h"

ReductionState red;

void reset(ReductionState& r) { r = ReductionState{}; }

namespace {

// No two neighbouring ratios are further apart than this factor.
constexpr double largest_step = 3.0;
constexpr int16_t last_table_index = int16_t(sizeof(ReductionState::reduction_ratio) / sizeof(double)) - 1;

double axis_factor(int32_t extent, int32_t window) {
    return extent > window ? double(extent) / double(window) : 1.0;
}

}  // namespace

int16_t scaled_pen_size(int32_t size, double ratio) {
    int32_t scaled = int32_t(double(size) / ratio);
    return int16_t(scaled < 1 ? 1 : scaled);
}

void build_ratio_table() {
    const ChartExtent chart = chart_extent();
    red.chart_w = chart.width;
    red.chart_h = chart.height;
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
