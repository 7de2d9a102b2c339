// The draw-chart driver: from the selected input file to a complete token file.
#pragma once
#include <cstdint>
#include "frontend/inputtext.h"

// Loads the input, builds the chart into "\qx.tok", copies it to "\qx.tmp" and
// leaves app.token_stream open on it for reading at offset 0. 1 on success;
// 0 after the reason was shown (or an enlargement was declined). The tree is
// freed on return in every case.
[[nodiscard]] int16_t build_chart();

// Parses, lays out, fits and emits; needs app.token_stream open for writing.
[[nodiscard]] int16_t construct_chart(InputText& text);

// The parse and the five layout walks with the fitting questions, without
// emitting: on success tree.root holds the laid-out tree, which the caller
// frees. 0 when the parse failed, an enlargement was declined or the chart
// was refused as too large (each reported).
[[nodiscard]] int16_t lay_out_design(InputText& text);
