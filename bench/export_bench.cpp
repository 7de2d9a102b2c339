// qxtool on the largest design as a user runs it from a script or a make
// rule: `qxtool render` (the bitmap the export is measured against) and
// `qxtool export` into SVG, PDF and PNG, each a process of its own in a
// directory of its own. Each run's wall time is the time measured.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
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

// One qxtool run; the wall time, or a negative number when it failed.
double run_qxtool(std::vector<std::string> args) {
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
    if (spawned != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(end - start).count();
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

void BM_LargestExportPng(benchmark::State& state) {
    timed(state, {"export", "largest.qx", "out.png", "--dpi", "120"});
}
BENCHMARK(BM_LargestExportPng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
