// The program-wide state.
#include "state/appstate.h"
#include "state/options.h"
#include "platform/pc/program.h"

AppState app;

void reset(AppState& s) { s = AppState{}; }

namespace {
// Equipment word bits 4 and 5 both set: the initial video mode is 80 x 25 monochrome.
constexpr uint16_t equipment_video_bits = 0x0030;
}  // namespace

bool on_monochrome_adapter() { return (bios_equipment_word() & equipment_video_bits) == equipment_video_bits; }

void adopt_adapter_sizes() {
    if (!on_monochrome_adapter()) return;
    app.view_width = mono_view_width;
    app.view_height = mono_view_height;
    options.chart_width = mono_chart_width;
    options.chart_length = mono_chart_length;
}
