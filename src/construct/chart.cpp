// The draw-chart driver: owns the token file and the tree of one build,
// fits the chart to the chart size of the options (asking before enlarging
// it interactively, enlarging silently in batch mode) and refuses a chart
// whose sizes would not fit a token's 16-bit coordinates.
#include "construct/chart.h"
#include <cerrno>
#include "construct/emit.h"
#include "construct/layout.h"
#include "frontend/box.h"
#include "frontend/parser.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "state/appstate.h"
#include "state/messages.h"
#include "state/options.h"
#include "tokens/tokenfile.h"

namespace {

constexpr const char* open_failure_text = "open failure on \\qx.tok";
constexpr const char* too_large_text = "Chart too large to draw (over 32767 dots)";
constexpr const char* expand_question = "     Do you want it expanded?";

// Batch mode has no screen to answer on: the driver's messages go to the printer.
void report(const char* text, bool line_end) {
    if (!app.batch_mode) {
        alert_box(text);
        return;
    }
    printer_puts(text);
    if (line_end) printer_puts("\n");
}

double inches(int32_t dots, int option) { return double(dots) / option_dots_per_inch(option); }

// Raises a chart size to the need, after asking when there is someone to ask.
// 0 when the user declined.
int16_t fit_chart_size(int16_t& size, int32_t need, int option, const char* now_format) {
    if (need <= size) return 1;
    if (!app.batch_mode &&
        !caution_box(now_format, inches(size, option), "Drawing it requires %5.2f inches.", inches(need, option),
                     expand_question))
        return 0;
    size = int16_t(need);
    app.options_changed = true;
    return 1;
}

// The far edge of the chart, margin + size - line width, must be a token coordinate too.
bool fits_on_page(int16_t margin, int16_t size) {
    int32_t edge = int32_t(margin) + size - options.line_width;
    return edge >= -32768 && edge <= largest_chart_dots;
}

bool too_large(int32_t need) { return layout.too_large || need > largest_chart_dots; }

// The gaps and bars derived from a line width far out of range (a defaults
// file is not checked) wrap in their 16 bits, and a chart laid out with them
// puts its texts outside its frame: any of them beyond a token's reach in
// 32 bits refuses the chart.
bool geometry_wrapped() { return widest_geometry_part() > largest_chart_dots; }

int16_t refuse_too_large() {
    report(too_large_text, true);
    return 0;
}

// The token files live in the scratch directory; when it has no room or
// cannot be written the user is told so, and a batch run, which would meet
// it again with every file, ends. Other failures to open are the design's.
int16_t refuse_token_file(int error) {
    std::string trouble = scratch_trouble_text(error);
    if (trouble.empty()) {
        report(open_failure_text, false);
        return 0;
    }
    if (app.batch_mode) end_batch_run(trouble);
    alert_box(trouble);
    return 0;
}

}  // namespace

int16_t lay_out_design(InputText& text) {
    reset(layout);
    layout.text = &text;
    if (!parse_design(tree.root, text)) return 0;
    if (geometry_wrapped()) return refuse_too_large();
    Box* root = tree.root.get();

    uint16_t root_units = stretch_of_list(root);

    int32_t width_need = int32_t(natural_width_of_list(root)) + options.line_width;
    if (too_large(width_need)) return refuse_too_large();
    if (!fit_chart_size(options.chart_width, width_need, chart_width_option, "Chart  width is now %5.2f inches."))
        return 0;
    if (!fits_on_page(options.left_margin, options.chart_width)) return refuse_too_large();
    set_list_width(root, uint16_t(options.chart_width - options.line_width));

    int32_t root_length_need = int32_t(length_of_list(root)) + options.line_width;
    if (too_large(root_length_need)) return refuse_too_large();
    if (!fit_chart_size(options.chart_length, root_length_need, chart_length_option,
                        "Chart length is now %5.2f inches."))
        return 0;
    if (!fits_on_page(options.top_margin, options.chart_length)) return refuse_too_large();
    stretch_list(root, uint16_t(options.chart_length - root_length_need), root_units);
    return 1;
}

int16_t construct_chart(InputText& text) {
    if (!lay_out_design(text)) return 0;
    const Options& o = options;
    emit_chart(tree.root.get(), o.top_margin, o.left_margin, int16_t(o.top_margin + o.chart_length - o.line_width),
               int16_t(o.left_margin + o.chart_width - o.line_width));
    return 1;
}

int16_t build_chart() {
    load_input();
    if (input.input_length == 0) return 0;
    free_boxes(tree.root);
    if (app.token_stream) dos_close(app.token_stream);

    app.token_stream = dos_open(token_file_name, "w+b");
    if (!app.token_stream) return refuse_token_file(errno);
    token_writes.error = 0;
    if (!construct_chart(input) || app.run_failed) {
        free_boxes(tree.root);
        return 0;
    }

    // Every record must have reached the file; any write that failed is
    // one the scratch directory could not take.
    int16_t written = int16_t(dos_close_written(app.token_stream));
    int write_error = token_writes.error != 0 ? token_writes.error : written ? 0 : errno;
    if (write_error != 0) {
        free_boxes(tree.root);
        return refuse_token_file(scratch_trouble_text(write_error).empty() ? EIO : write_error);
    }
    if (!copy_token(token_file_name, token_copy_name)) end_program(1);

    app.token_stream = dos_open(token_file_name, "rb");
    if (!app.token_stream) {
        free_boxes(tree.root);
        return refuse_token_file(errno);
    }
    if (dos_length(*app.token_stream) == 0) fatal_box("token file has 0 length!", "", 0);
    free_boxes(tree.root);
    return 1;
}
