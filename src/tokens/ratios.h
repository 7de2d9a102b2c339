// The reduction ratios the viewer offers for a chart, and the pen sizes at a ratio.
#pragma once
#include <cstdint>

struct ReductionState {
    double reduction_ratio[10] = {1.0};
    int16_t fit_index = 0;
    int16_t cur_red_index = 0;
    int32_t chart_w = 0;             // full-size chart extent in dots
    int32_t chart_h = 0;
};

extern ReductionState red;
void reset(ReductionState& r);

void build_ratio_table();
// A pen dimension at a ratio: the quotient truncated, and never below 1.
int16_t scaled_pen_size(int32_t size, double ratio);
