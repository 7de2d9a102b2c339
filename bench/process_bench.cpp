// Whole processes as a user runs them from a script, each against its floor:
// batch printing (`echo | tessary design.qx`, headless) into /dev/null, into
// PNG pages, and `qxtool render` of a chart into one PNG picture, for the
// one-page, the largest and the realistic design of designs.h.
//
// Every process, measured or floor, is started through bench_launch, a small
// program that reports the wall time from start to end and the peak
// resident size the kernel kept for the child; started from this harness
// directly, a child's peak would include the harness's own pages.
//
// BENCH_TESSARY and BENCH_QXTOOL, when set, name other builds' programs to
// measure in place of this build's (an older build, for figures before and
// after a change).
//
// The floor of a run is what its work must cost at the least (bench_floor):
// a C program, linked as the programs are, that starts, clears a one-bit
// bitmap of the chart's size once, and writes the same pictures as one-bit
// PNG at zlib level 1, or the same printer bytes to /dev/null. A run and its floor take turns, so that a
// change of the machine's speed touches both; the counters give the floor's
// median time (floor_ms) and the ratio of the two medians (x_floor).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "designs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A directory of its own for the runs, removed when the benchmarks end. It
// holds the designs and what the runs write (pictures, pages, printer
// streams), the floors' as well as the programs'; it lies on a memory file
// system where there is one, so that a disk's write-back and discards of
// the files of the run before do not swing the figures. The programs' own
// scratch files stay where a user's go (TMPDIR, else /tmp).
fs::path run_directory_base() {
    std::error_code ignored;
    const fs::path memory = "/dev/shm";
    if (fs::is_directory(memory, ignored) && ::access(memory.c_str(), W_OK) == 0) return memory;
    return fs::temp_directory_path();
}

struct RunDirectory {
    fs::path path;
    RunDirectory() {
        std::string templ = (run_directory_base() / "tessary-bench-XXXXXX").string();
        if (::mkdtemp(templ.data())) path = templ;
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

std::string in_run_directory(const std::string& name) { return (run_directory().path / name).string(); }

// The caller's environment less every setting of ours, with these added.
std::vector<std::string> environment_with(const std::vector<std::string>& settings) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TESSARY_", 0) != 0) env.emplace_back(*e);
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
}

// A batch run: the headless display, one Enter for the start screen, the
// printer where given.
std::vector<std::string> batch_environment(const std::string& printer) {
    return environment_with({"TESSARY_DISPLAY=headless", "TESSARY_KEYS=\n", "TESSARY_PRINTER=" + printer});
}

// One process to start: its program and arguments, environment, and where
// its standard output goes.
struct Command {
    std::vector<std::string> argv = {};
    std::vector<std::string> env = {};
    std::string out = "/dev/null";
};

struct Measured {
    bool ok = false;
    double seconds = 0;
    double peak_mib = 0;
    std::string err = {};   // what it wrote on standard error
};

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the command through bench_launch in the run directory.
Measured launch(const Command& command) {
    Measured m;
    const std::string report = in_run_directory("launch.report"), err = in_run_directory("launch.err");
    std::vector<std::string> args = {BENCH_LAUNCH, report};
    args.insert(args.end(), command.argv.begin(), command.argv.end());
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = command.env;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, command.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, run_directory().path.c_str());
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return m;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return m;
    long peak_kib = 0;
    int child_status = -1;
    std::istringstream line(read_whole(report));
    line >> m.seconds >> peak_kib >> child_status;
    m.err = read_whole(err);
    m.peak_mib = double(peak_kib) / 1024.0;
    m.ok = bool(line) && child_status == 0;
    return m;
}

// ---- what the floors are given ------------------------------------------------

// A PNG file's size from its header.
bool png_size(const std::string& path, uint32_t& width, uint32_t& height) {
    std::string head = read_whole(path).substr(0, 24);
    if (head.size() < 24) return false;
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(head[at])) << 24 | uint32_t(uint8_t(head[at + 1])) << 16 |
               uint32_t(uint8_t(head[at + 2])) << 8 | uint32_t(uint8_t(head[at + 3]));
    };
    width = be32(16);
    height = be32(20);
    return width > 0 && height > 0;
}

// Appends a PNG picture to a pictures file for bench_floor: its size, then
// its rows packed a bit a pixel, 1 ink.
bool append_picture(const std::string& png_path, std::string& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png_path.c_str())) return false;
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    const uint32_t size[2] = {image.width, image.height};
    out.append(reinterpret_cast<const char*>(size), sizeof size);
    const size_t row_bytes = (size_t(image.width) + 7) / 8;
    for (uint32_t y = 0; y < image.height; ++y) {
        std::string row(row_bytes, '\0');
        for (uint32_t x = 0; x < image.width; ++x)
            if (grey[size_t(y) * image.width + x] < 128) row[x >> 3] = char(uint8_t(row[x >> 3]) | (0x80 >> (x & 7)));
        out += row;
    }
    return true;
}

bool write_whole(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out.flush());
}

// What one design's runs make, found once by running them: the chart's size,
// the picture qxtool renders, the printed pages and the printer stream, the
// last two as files bench_floor reads.
struct Design {
    std::string file = {};
    uint32_t chart_width = 0, chart_height = 0;
    std::string render_pictures = {};   // the rendered chart as a pictures file
    std::string page_pictures = {};     // the printed pages as a pictures file
    int pages = 0;
    std::string stream = {};            // the printer stream
    std::string failure = {};
};

std::string program(const char* setting, const char* built) {
    const char* other = std::getenv(setting);
    return other && *other ? other : built;
}

Command render_command(const Design& d) {
    return {.argv = {program("BENCH_QXTOOL", QXTOOL_PROGRAM), "render", d.file, "render.png"},
            .env = environment_with({})};
}
Command print_command(const Design& d, const std::string& printer) {
    return {.argv = {program("BENCH_TESSARY", TESSARY_PROGRAM), d.file}, .env = batch_environment(printer)};
}
constexpr const char* pages_printer = "pages.png";   // pages-1.png, pages-2.png ...

std::string page_name(const char* prefix, int n) { return in_run_directory(std::string(prefix) + "-" + std::to_string(n) + ".png"); }

Design prepare(const std::string& file, const std::string& bytes) {
    Design d;
    d.file = file;
    if (run_directory().path.empty() || !bench::write_design(in_run_directory(file), bytes)) {
        d.failure = "cannot write the design";
        return d;
    }
    std::string pictures;
    if (!launch(render_command(d)).ok || !png_size(in_run_directory("render.png"), d.chart_width, d.chart_height) ||
        !append_picture(in_run_directory("render.png"), pictures)) {
        d.failure = "qxtool render failed";
        return d;
    }
    d.render_pictures = in_run_directory(file + ".render.pictures");
    if (!write_whole(d.render_pictures, pictures)) d.failure = "cannot write the pictures";

    for (int n = 1; fs::exists(page_name("pages", n)); ++n) fs::remove(page_name("pages", n));
    if (!launch(print_command(d, in_run_directory(pages_printer))).ok) d.failure = "printing into pages failed";
    pictures.clear();
    while (fs::exists(page_name("pages", d.pages + 1)))
        if (!append_picture(page_name("pages", ++d.pages), pictures)) d.failure = "cannot read a page";
    d.page_pictures = in_run_directory(file + ".page.pictures");
    if (d.pages == 0 || !write_whole(d.page_pictures, pictures)) d.failure = "no pages printed";

    const std::string stream = in_run_directory(file + ".prn");
    if (!launch(print_command(d, stream)).ok || read_whole(stream).empty()) d.failure = "printing into a file failed";
    d.stream = stream;
    return d;
}

const Design& design(const std::string& file) {
    static std::map<std::string, Design> prepared;
    auto found = prepared.find(file);
    if (found != prepared.end()) return found->second;
    std::string bytes = file == "one-page.qx" ? bench::one_page_design()
                        : file == "largest.qx" ? bench::largest_design()
                                               : bench::realistic_design();
    return prepared.emplace(file, prepare(file, bytes)).first->second;
}

// ---- the floors -------------------------------------------------------------

enum class Floor { start, stream, render_picture, page_pictures };

Command floor_command(const Design& d, Floor floor) {
    Command c = {.argv = {BENCH_FLOOR}, .env = environment_with({})};
    if (floor == Floor::start) return c;
    c.argv.push_back(std::to_string(d.chart_width));
    c.argv.push_back(std::to_string(d.chart_height));
    if (floor == Floor::stream) c.argv.insert(c.argv.end(), {"stream", d.stream});
    if (floor == Floor::render_picture) c.argv.insert(c.argv.end(), {"pictures", d.render_pictures, "floor"});
    if (floor == Floor::page_pictures) c.argv.insert(c.argv.end(), {"pictures", d.page_pictures, "floor"});
    return c;
}

// The floor's time: its wall time less the reading of its input.
double floor_seconds(const Measured& m) {
    double load = 0;
    size_t at = m.err.find("load ");
    if (at != std::string::npos) load = std::atof(m.err.c_str() + at + 5);
    return m.seconds - load;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs the command and its floor in turn every iteration; the command's
// wall time is the iteration's time.
void against_floor(benchmark::State& state, const Design& d, const Command& command, Floor floor) {
    if (!d.failure.empty()) {
        state.SkipWithError(d.failure.c_str());
        return;
    }
    const Command floor_run = floor_command(d, floor);
    std::vector<double> times, floors;
    double peak = 0, floor_peak = 0;
    for (auto _ : state) {
        Measured m = launch(command);
        Measured f = launch(floor_run);
        if (!m.ok || !f.ok) {
            state.SkipWithError(m.ok ? "the floor run failed" : "the run failed");
            return;
        }
        state.SetIterationTime(m.seconds);
        times.push_back(m.seconds);
        floors.push_back(floor_seconds(f));
        peak = std::max(peak, m.peak_mib);
        floor_peak = std::max(floor_peak, f.peak_mib);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["floor_peak_MiB"] = floor_peak;
    state.counters["floor_ms"] = median(floors) * 1e3;
    state.counters["x_floor"] = median(times) / median(floors);
    state.SetLabel(std::to_string(d.chart_width) + " x " + std::to_string(d.chart_height) + " dots" +
                   (floor == Floor::page_pictures ? ", " + std::to_string(d.pages) + " pages" : ""));
}

void BM_ProcessStart(benchmark::State& state) {
    const Command start = {.argv = {BENCH_FLOOR}, .env = environment_with({})};
    double peak = 0;
    for (auto _ : state) {
        Measured m = launch(start);
        if (!m.ok) {
            state.SkipWithError("the floor's process did not run");
            return;
        }
        state.SetIterationTime(m.seconds);
        peak = std::max(peak, m.peak_mib);
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_ProcessStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BatchPrintOnePage(benchmark::State& state) {
    const Design& d = design("one-page.qx");
    against_floor(state, d, print_command(d, "/dev/null"), Floor::stream);
}
BENCHMARK(BM_BatchPrintOnePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RenderOnePage(benchmark::State& state) {
    const Design& d = design("one-page.qx");
    against_floor(state, d, render_command(d), Floor::render_picture);
}
BENCHMARK(BM_RenderOnePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BatchPrintLargest(benchmark::State& state) {
    const Design& d = design("largest.qx");
    against_floor(state, d, print_command(d, "/dev/null"), Floor::stream);
}
BENCHMARK(BM_BatchPrintLargest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BatchPrintLargestPages(benchmark::State& state) {
    const Design& d = design("largest.qx");
    against_floor(state, d, print_command(d, pages_printer), Floor::page_pictures);
}
BENCHMARK(BM_BatchPrintLargestPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RenderLargest(benchmark::State& state) {
    const Design& d = design("largest.qx");
    against_floor(state, d, render_command(d), Floor::render_picture);
}
BENCHMARK(BM_RenderLargest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BatchPrintRealistic(benchmark::State& state) {
    const Design& d = design("realistic.qx");
    against_floor(state, d, print_command(d, "/dev/null"), Floor::stream);
}
BENCHMARK(BM_BatchPrintRealistic)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BatchPrintRealisticPages(benchmark::State& state) {
    const Design& d = design("realistic.qx");
    against_floor(state, d, print_command(d, pages_printer), Floor::page_pictures);
}
BENCHMARK(BM_BatchPrintRealisticPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RenderRealistic(benchmark::State& state) {
    const Design& d = design("realistic.qx");
    against_floor(state, d, render_command(d), Floor::render_picture);
}
BENCHMARK(BM_RenderRealistic)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
