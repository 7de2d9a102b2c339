// qxtool on the largest design as a user runs it from a script or a make
// rule: `qxtool render` (the bitmap the export is measured against) and
// `qxtool export` into SVG, PDF and PNG, each a process of its own in a
// directory of its own. Each run's wall time is the time measured.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <png.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "designs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunDirectory {
    fs::path path;
    RunDirectory() {
        std::string templ = (fs::temp_directory_path() / "tessary-export-bench-XXXXXX").string();
        if (::mkdtemp(templ.data())) path = templ;
        if (!path.empty()) bench::write_design((path / "largest.qx").string(), bench::largest_design());
    }
    ~RunDirectory() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

RunDirectory& run_directory() {
    static RunDirectory dir;
    return dir;
}

// One qxtool run: its wall time (negative when it failed) and its peak memory.
struct Run {
    double seconds = -1;
    double peak_mib = 0;
};
Run run_qxtool_measured(std::vector<std::string> args);

// One qxtool run; the wall time, or a negative number when it failed.
double run_qxtool(std::vector<std::string> args) { return run_qxtool_measured(std::move(args)).seconds; }

Run run_qxtool_measured(std::vector<std::string> args) {
    std::string program = QXTOOL_PROGRAM;
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, run_directory().path.c_str());
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};
    int status = 0;
    struct rusage usage = {};
    if (::wait4(pid, &status, 0, &usage) != pid) return {};
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return {std::chrono::duration<double>(end - start).count(), double(usage.ru_maxrss) / 1024};
}

void timed(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state) {
        double seconds = run_qxtool(args);
        if (seconds < 0) {
            state.SkipWithError("qxtool failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_LargestRender(benchmark::State& state) { timed(state, {"render", "largest.qx", "out.png"}); }
BENCHMARK(BM_LargestRender)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LargestExportSvg(benchmark::State& state) { timed(state, {"export", "largest.qx", "out.svg"}); }
BENCHMARK(BM_LargestExportSvg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LargestExportPdf(benchmark::State& state) { timed(state, {"export", "largest.qx", "out.pdf"}); }
BENCHMARK(BM_LargestExportPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LargestExportPdfPixelFont(benchmark::State& state) {
    timed(state, {"export", "largest.qx", "out.pdf", "--pixel-font"});
}
BENCHMARK(BM_LargestExportPdfPixelFont)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor of a PNG export: a grey PNG of the export's size written at
// zlib level 1 without row filters from a cleared buffer, in this process,
// a row at a time (no process start, no chart, no drawing).
bool png_size(const std::string& path, uint32_t& width, uint32_t& height) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char head[24];
    bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    if (!read) return false;
    auto word = [&](int i) {
        return uint32_t(head[i]) << 24 | uint32_t(head[i + 1]) << 16 | uint32_t(head[i + 2]) << 8 | head[i + 3];
    };
    width = word(16);
    height = word(20);
    return true;
}

bool write_blank_png(const std::string& path, uint32_t width, uint32_t height) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> row(width, 255);
    bool done = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, out);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_write_info(png, info);
        for (uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
        png_write_end(png, info);
        done = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(out) == 0 && done;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The export and its floor in turn every iteration; the export's wall
// time is the iteration's time.
void png_against_floor(benchmark::State& state, const char* dpi) {
    const std::string out = (run_directory().path / "out.png").string();
    const std::string floor_out = (run_directory().path / "floor.png").string();
    std::vector<double> times, floors;
    double peak = 0;
    uint32_t width = 0, height = 0;
    for (auto _ : state) {
        Run r = run_qxtool_measured({"export", "largest.qx", "out.png", "--dpi", dpi});
        if (r.seconds < 0 || !png_size(out, width, height)) {
            state.SkipWithError("qxtool failed");
            return;
        }
        auto start = std::chrono::steady_clock::now();
        if (!write_blank_png(floor_out, width, height)) {
            state.SkipWithError("the floor's PNG could not be written");
            return;
        }
        floors.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        times.push_back(r.seconds);
        peak = std::max(peak, r.peak_mib);
        state.SetIterationTime(r.seconds);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["floor_ms"] = median(floors) * 1e3;
    state.counters["x_floor"] = median(times) / median(floors);
    state.SetLabel(std::to_string(width) + " x " + std::to_string(height) + " pixels");
}

void BM_LargestExportPng(benchmark::State& state) { png_against_floor(state, "120"); }
BENCHMARK(BM_LargestExportPng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LargestExportPng300(benchmark::State& state) { png_against_floor(state, "300"); }
BENCHMARK(BM_LargestExportPng300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
