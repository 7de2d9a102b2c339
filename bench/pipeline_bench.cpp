// The program's own work on its largest inputs, measured inside one process
// set up as a batch run: building the chart of the largest design (parse,
// layout, emission, the whole driver), rendering a page of it, printing it
// page by page into a printer stream that goes nowhere, prettifying the
// worst line, and the chart viewer's scroll step that leaves the bit buffer,
// with the picture the terminal backend makes of the screen afterwards.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include "construct/chart.h"
#include "construct/emit.h"
#include "construct/layout.h"
#include "designs.h"
#include "frontend/box.h"
#include "frontend/inputtext.h"
#include "frontend/parser.h"
#include "output/print.h"
#include "output/viewer.h"
#include "platform/pc/backend.h"
#include "platform/backend/tty_picture.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "prettify/prettify.h"
#include "state/appstate.h"
#include "state/options.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "tokens/ratios.h"
#include "tokens/reduce.h"
#include "tokens/tokenfile.h"

namespace {

// ---- the run ------------------------------------------------------------------

// Once: the platform without a backend, batch mode, the printer stream on
// /dev/null, fonts from the build, the built-in options.
void start_batch_run() {
    static bool started = false;
    if (started) return;
    started = true;
    ::setenv("TESSARY_PRINTER", "/dev/null", 1);
    platform_start_batch();
    printer_open();
    app.batch_mode = true;
    app.start_dir = dos_getcwd();
    app.cur_dir = app.start_dir;
    reset(options);
    reset(geometry);
    derive_geometry();
    reset(input);
    locate_fonts();
    init_renderer();
}

// The driver enlarges the chart size to what the design needs; every build
// starts from the built-in size again, as every batch file does.
void built_in_options() {
    reset(options);
    derive_geometry();
}

void load_text(const std::string& design) { set_input_text(input, design.data(), design.size()); }

const std::string& largest() {
    static const std::string design = bench::largest_design();
    return design;
}

// The design as a file in the run's scratch directory, for the driver to load.
std::string design_file(const std::string& name, const std::string& bytes) {
    std::string path = scratch_dir() + "/" + name;
    if (!bench::write_design(path, bytes)) return {};
    return path;
}

void fresh_token_file() {
    if (app.token_stream) dos_close(app.token_stream);
    app.token_stream = dos_open(token_file_name, "w+b");
}

int32_t token_count() { return app.token_stream ? dos_length(*app.token_stream) / int32_t(token_bytes) : 0; }

int32_t boxes_in(const Box* first) {
    int32_t n = 0;
    for (const Box* b = first; b; b = b->next.get()) {
        n += 1 + boxes_in(b->body.get()) + boxes_in(b->then_body.get()) + boxes_in(b->else_body.get());
        for (const CaseArm* a = b->arms.get(); a; a = a->next.get()) n += boxes_in(a->body.get());
    }
    return n;
}

std::string chart_label() {
    return std::to_string(options.chart_width) + " x " + std::to_string(options.chart_length) + " dots, " +
           std::to_string(token_count()) + " records";
}

// The five layout walks of the driver on the parsed tree, the chart size
// already raised to the need.
void lay_out_parsed_tree() {
    Box* root = tree.root.get();
    uint16_t units = stretch_of_list(root);
    int32_t width_need = int32_t(natural_width_of_list(root)) + options.line_width;
    if (width_need > options.chart_width) options.chart_width = int16_t(width_need);
    set_list_width(root, uint16_t(options.chart_width - options.line_width));
    int32_t length_need = int32_t(length_of_list(root)) + options.line_width;
    if (length_need > options.chart_length) options.chart_length = int16_t(length_need);
    stretch_list(root, uint16_t(options.chart_length - length_need), units);
}

void emit_laid_out_tree() {
    const Options& o = options;
    emit_chart(tree.root.get(), o.top_margin, o.left_margin, int16_t(o.top_margin + o.chart_length - o.line_width),
               int16_t(o.left_margin + o.chart_width - o.line_width));
}

// The driver's whole road from the file: the chart in "\qx.tok", open for reading.
bool build_from_file(const std::string& name, const std::string& bytes) {
    app.input_name = design_file(name, bytes);
    built_in_options();
    app.run_failed = 0;
    return !app.input_name.empty() && build_chart() == 1;
}

// ---- building the chart of the largest design ------------------------------

void BM_LargestParse(benchmark::State& state) {
    start_batch_run();
    load_text(largest());
    int32_t boxes = 0;
    for (auto _ : state) {
        if (!parse_design(tree.root, input)) {
            state.SkipWithError("the largest design does not parse");
            break;
        }
        state.PauseTiming();
        boxes = boxes_in(tree.root.get());
        free_boxes(tree.root);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(input.input_length) + " bytes, " + std::to_string(boxes) + " boxes");
}
BENCHMARK(BM_LargestParse)->Unit(benchmark::kMillisecond);

void BM_LargestLayout(benchmark::State& state) {
    start_batch_run();
    load_text(largest());
    free_boxes(tree.root);
    if (!parse_design(tree.root, input)) {
        state.SkipWithError("the largest design does not parse");
        return;
    }
    for (auto _ : state) {
        built_in_options();
        lay_out_parsed_tree();
        benchmark::DoNotOptimize(tree.root->box_length);
    }
    state.SetLabel(std::to_string(options.chart_width) + " x " + std::to_string(options.chart_length) + " dots");
    free_boxes(tree.root);
}
BENCHMARK(BM_LargestLayout)->Unit(benchmark::kMillisecond);

void BM_LargestEmit(benchmark::State& state) {
    start_batch_run();
    load_text(largest());
    free_boxes(tree.root);
    if (!parse_design(tree.root, input)) {
        state.SkipWithError("the largest design does not parse");
        return;
    }
    built_in_options();
    lay_out_parsed_tree();
    for (auto _ : state) {
        state.PauseTiming();
        fresh_token_file();
        state.ResumeTiming();
        emit_laid_out_tree();
        if (!dos_flush(*app.token_stream)) {
            state.SkipWithError("the token file could not be written");
            break;
        }
    }
    state.SetLabel(chart_label());
    free_boxes(tree.root);
}
BENCHMARK(BM_LargestEmit)->Unit(benchmark::kMillisecond);

// Parse, layout and emission together, as construct_chart runs them, with
// the tree freed after each build as the driver frees it. The first build
// of a run makes "\qx.tok"; every later one (the chart drawn again, printed
// after being viewed, the next file of a batch) opens the old one for
// writing, which empties it first.
void construct_largest(benchmark::State& state, bool first_build) {
    start_batch_run();
    load_text(largest());
    for (auto _ : state) {
        if (first_build) {
            state.PauseTiming();
            if (app.token_stream) dos_close(app.token_stream);
            (void)dos_remove(token_file_name);   // the first build makes it anew, whether it was there or not
            state.ResumeTiming();
        }
        built_in_options();
        fresh_token_file();
        if (!construct_chart(input)) {
            state.SkipWithError("the largest design is refused");
            break;
        }
        if (!dos_flush(*app.token_stream)) {
            state.SkipWithError("the token file could not be written");
            break;
        }
        free_boxes(tree.root);
    }
    state.SetLabel(chart_label());
}

void BM_LargestConstructFirstBuild(benchmark::State& state) { construct_largest(state, true); }
BENCHMARK(BM_LargestConstructFirstBuild)->Unit(benchmark::kMillisecond);

void BM_LargestConstructRebuild(benchmark::State& state) { construct_largest(state, false); }
BENCHMARK(BM_LargestConstructRebuild)->Unit(benchmark::kMillisecond);

// The driver as "draw Chart" runs it: load the file, construct, copy the
// token file to its master, reopen it for reading.
void BM_LargestBuildChart(benchmark::State& state) {
    start_batch_run();
    const std::string path = design_file("largest.qx", largest());
    for (auto _ : state) {
        app.input_name = path;
        built_in_options();
        if (!build_chart()) {
            state.SkipWithError("the largest design is refused");
            break;
        }
    }
    state.SetLabel(chart_label());
}
BENCHMARK(BM_LargestBuildChart)->Unit(benchmark::kMillisecond);

// ---- rendering and printing --------------------------------------------------

// The render pass over the whole bit buffer at the chart's top left corner:
// a page and more of the largest chart, every record of the file read.
void BM_LargestFillbbuffPage(benchmark::State& state) {
    start_batch_run();
    if (!build_from_file("largest.qx", largest()) || !alloc_bbuff()) {
        state.SkipWithError("no chart to render");
        return;
    }
    graphics_mode();
    reset(red);
    set_rect(bb.bbuffrect, 0, 0, int16_t(bb.bb_rowbytes * 8 - 1), int16_t(bb.bb_rows - 1));
    bb.vid_x = bb.vid_y = 0;
    for (auto _ : state) {
        fillbbuff();
        benchmark::DoNotOptimize(bb.rows[0][0]);
    }
    state.SetLabel(chart_label());
}
BENCHMARK(BM_LargestFillbbuffPage)->Unit(benchmark::kMillisecond);

// Pages of the chart on the built-in paper, normal orientation, as printchart cuts them.
int32_t pages_of_chart() {
    int32_t w = int32_t(options.chart_width) + options.left_margin + options.line_width;
    int32_t h = int32_t(options.chart_length) + options.top_margin + int32_t(geometry.y_line);
    auto pieces = [](int32_t size, int32_t piece) { return (size + piece - 1) / piece; };
    return pieces(w, options.paper_width) * pieces(h, options.paper_length);
}

void print_design(benchmark::State& state, const std::string& name, const std::string& design) {
    start_batch_run();
    if (!build_from_file(name, design) || !alloc_bbuff()) {
        state.SkipWithError("no chart to print");
        return;
    }
    reset(red);
    for (auto _ : state) {
        reset(print_job);
        printchart();
    }
    state.SetLabel(chart_label() + ", pages: " + std::to_string(pages_of_chart()));
}

void BM_OnePagePrintchart(benchmark::State& state) { print_design(state, "one-page.qx", bench::one_page_design()); }
BENCHMARK(BM_OnePagePrintchart)->Unit(benchmark::kMillisecond);

void BM_LargestPrintchart(benchmark::State& state) { print_design(state, "largest.qx", largest()); }
BENCHMARK(BM_LargestPrintchart)->Unit(benchmark::kMillisecond);

// ---- prettifying -------------------------------------------------------------

void BM_PrettifyOneLine(benchmark::State& state) {
    start_batch_run();
    const std::string design = bench::one_line_design();
    for (auto _ : state) {
        state.PauseTiming();
        load_text(design);
        reset(pretty);
        app.run_failed = 0;
        state.ResumeTiming();
        prettify_text(input);
        if (app.run_failed) {
            state.SkipWithError("the one-line design does not prettify");
            break;
        }
    }
    state.SetLabel(std::to_string(design.size()) + " bytes become " + std::to_string(input.input_length));
}
BENCHMARK(BM_PrettifyOneLine)->Unit(benchmark::kMillisecond);

// ---- the chart viewer ----------------------------------------------------------

constexpr uint8_t extended = 0;
constexpr int16_t scan_down = 0x50;
constexpr int16_t scan_home = 0x47;

// The viewer as "draw Chart" opens it on the largest chart, at full size.
bool open_viewer() {
    if (!build_from_file("largest.qx", largest()) || !alloc_bbuff()) return false;
    reset(viewer);
    reset(red);
    bb.vid_x = bb.vid_y = 0;
    build_ratio_table();
    viewer.margin_x = int16_t(((int32_t(bb.bb_rowbytes) * 8 - app.view_width) / 16) * 8 - 16);
    viewer.margin_y = int16_t(((int32_t(bb.bb_rows) - app.view_height) / 16) * 8 - 16);
    show_full();
    return true;
}

// One arrow key down from the last window position the buffer holds, so
// that the step leaves the buffer and renders the chart around the new
// window; at the chart's end the window goes home first.
bool scroll_down_out_of_buffer() {
    int16_t edge = int16_t(bb.bbuffrect.bottom - app.view_height);
    if (edge + 2 * viewer.v_step >= viewer.max_y) {
        viewer_key(extended, scan_home);
        edge = int16_t(bb.bbuffrect.bottom - app.view_height);
    }
    bb.vid_y = edge;
    viewer_key(extended, scan_down);
    return bb.vid_y > edge && viewer.just_drawn == 1;
}

void BM_ViewerScrollRender(benchmark::State& state) {
    start_batch_run();
    if (!open_viewer()) {
        state.SkipWithError("no chart to view");
        return;
    }
    for (auto _ : state) {
        if (!scroll_down_out_of_buffer()) {
            state.SkipWithError("the step did not render");
            break;
        }
    }
    state.SetLabel(chart_label());
}
BENCHMARK(BM_ViewerScrollRender)->Unit(benchmark::kMillisecond);

// What the terminal backend shows on a terminal of 80 x 25 cells of 10 x 20
// pixels: the screen at one terminal pixel a monitor pixel.
constexpr CellBox terminal_room = {80, 25, 10, 20};
// A large window: 200 x 60 cells, the colour screen at twice its size.
constexpr CellBox large_terminal_room = {200, 60, 10, 20};

size_t terminal_bytes(PictureMode mode, const CellBox& room = terminal_room) {
    if (mode == PictureMode::symbols) {
        MosaicPlace place = place_mosaic(vpc.mode, room);
        std::vector<std::u32string> rows =
            screen_mosaic(native_picture(vpc), vpc.bios_font, place.cols, place.rows, place.col, room.cols);
        size_t n = 0;
        for (const std::u32string& r : rows) n += r.size();
        return n;
    }
    return image_bytes(place_image(native_picture(vpc), vpc.mode, mode, room), mode).size();
}

void screen_picture(benchmark::State& state, PictureMode mode, const CellBox& room = terminal_room) {
    start_batch_run();
    if (!open_viewer()) {
        state.SkipWithError("no chart to view");
        return;
    }
    scroll_down_out_of_buffer();
    size_t bytes = 0;
    for (auto _ : state) bytes = terminal_bytes(mode, room);
    if (bytes == 0) state.SkipWithError("this build makes no terminal pictures");
    state.counters["out_bytes"] = double(bytes);
}

void BM_ScreenPictureSixel(benchmark::State& state) { screen_picture(state, PictureMode::sixel); }
BENCHMARK(BM_ScreenPictureSixel)->Unit(benchmark::kMillisecond);

void BM_ScreenPictureSixelLarge(benchmark::State& state) { screen_picture(state, PictureMode::sixel, large_terminal_room); }
BENCHMARK(BM_ScreenPictureSixelLarge)->Unit(benchmark::kMillisecond);

void BM_ScreenPictureKitty(benchmark::State& state) { screen_picture(state, PictureMode::kitty); }
BENCHMARK(BM_ScreenPictureKitty)->Unit(benchmark::kMillisecond);

void BM_ScreenPictureKittyLarge(benchmark::State& state) { screen_picture(state, PictureMode::kitty, large_terminal_room); }
BENCHMARK(BM_ScreenPictureKittyLarge)->Unit(benchmark::kMillisecond);

void BM_ScreenPictureMosaic(benchmark::State& state) { screen_picture(state, PictureMode::symbols); }
BENCHMARK(BM_ScreenPictureMosaic)->Unit(benchmark::kMillisecond);

// A backend that presents by the terminal backend's own frame rule
// (picture_due, picture_made): while the program draws, at most one picture
// a frame, counted from when the last picture was out, the first change
// after a key wait starting the frame; before a key wait, always, unless
// nothing changed. Each picture is made into terminal bytes
// and dropped.
struct PresentingBackend : Backend {
    PictureMode mode = PictureMode::sixel;
    FramePacing pacing = {};
    uint64_t shown_generation = 0;
    int64_t pictures = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    void present(bool before_key_wait) override {
        bool changed = vpc.generation != shown_generation;
        if (!picture_due(pacing, now_ms(), before_key_wait, changed)) return;
        shown_generation = vpc.generation;
        if (vpc.mode == VideoMode::text) return;
        benchmark::DoNotOptimize(terminal_bytes(mode));
        picture_made(pacing, now_ms());
        ++pictures;
    }
    bool wait_input(int) override { return true; }
    int64_t now_ms() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }
};

// The scroll step as the person sees it: the key, the render pass with the
// pictures the backend makes while it runs, and the picture made before the
// viewer waits for the next key.
void scroll_presented(benchmark::State& state, PictureMode mode) {
    start_batch_run();
    if (!open_viewer()) {
        state.SkipWithError("no chart to view");
        return;
    }
    auto presenting = std::make_unique<PresentingBackend>();
    PresentingBackend* shown = presenting.get();
    shown->mode = mode;
    backend = std::move(presenting);
    // The viewer's screen as it stands before the first key: every measured
    // step starts from a key wait, as a person's steps do, rather than the
    // first from a backend that has shown nothing yet.
    backend->present(true);
    const int64_t pictures_before = shown->pictures;
    int64_t steps = 0;
    for (auto _ : state) {
        if (!scroll_down_out_of_buffer()) {
            state.SkipWithError("the step did not render");
            break;
        }
        backend->present(true);
        ++steps;
    }
    state.counters["pictures_per_step"] = steps ? double(shown->pictures - pictures_before) / double(steps) : 0.0;
    backend.reset();
}

void BM_ViewerScrollPresentedSixel(benchmark::State& state) { scroll_presented(state, PictureMode::sixel); }
BENCHMARK(BM_ViewerScrollPresentedSixel)->Unit(benchmark::kMillisecond);

void BM_ViewerScrollPresentedMosaic(benchmark::State& state) { scroll_presented(state, PictureMode::symbols); }
BENCHMARK(BM_ViewerScrollPresentedMosaic)->Unit(benchmark::kMillisecond);

}  // namespace
