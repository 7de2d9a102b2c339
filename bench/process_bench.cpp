// Whole-process batch printing: the program started as a user starts it
// from a script (`echo | tessary design.qx`), headless, its printer stream
// going to /dev/null, in a directory of its own. Each run's wall time, from
// the start of the process to its end, is the time measured; the peak
// resident memory comes from the kernel's account of the ended child.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "designs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A directory of its own for the runs, removed when the benchmarks end.
struct RunDirectory {
    fs::path path;
    RunDirectory() {
        std::string templ = (fs::temp_directory_path() / "tessary-bench-XXXXXX").string();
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

// The environment of a batch run: the caller's, less every setting of
// ours, with the headless display, one Enter for the start screen and the
// printer on /dev/null.
std::vector<std::string> batch_environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TESSARY_", 0) != 0) env.emplace_back(*e);
    env.emplace_back("TESSARY_DISPLAY=headless");
    env.emplace_back("TESSARY_KEYS=\n");
    env.emplace_back("TESSARY_PRINTER=/dev/null");
    return env;
}

struct RunResult {
    bool ok = false;
    double seconds = 0;
    double peak_mib = 0;
};

// One run of the program on one design; the child's rusage gives its peak.
RunResult run_batch(const std::string& design_name) {
    RunResult result;
    std::vector<std::string> env = batch_environment();
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string program = TESSARY_PROGRAM;
    std::string design = design_name;
    char* argv[] = {program.data(), design.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, run_directory().path.c_str());

    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return result;
    auto end = std::chrono::steady_clock::now();
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.seconds = std::chrono::duration<double>(end - start).count();
    result.peak_mib = double(usage.ru_maxrss) / 1024.0;   // ru_maxrss is in KiB
    return result;
}

bool place_design(const std::string& name, const std::string& bytes) {
    return !run_directory().path.empty() && bench::write_design((run_directory().path / name).string(), bytes);
}

void batch_print(benchmark::State& state, const std::string& name, const std::string& bytes) {
    if (!place_design(name, bytes)) {
        state.SkipWithError("cannot write the design");
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        RunResult r = run_batch(name);
        if (!r.ok) {
            state.SkipWithError("the batch run failed");
            break;
        }
        state.SetIterationTime(r.seconds);
        peak = std::max(peak, r.peak_mib);
    }
    state.counters["peak_MiB"] = peak;
}

void BM_BatchPrintOnePage(benchmark::State& state) { batch_print(state, "one-page.qx", bench::one_page_design()); }
BENCHMARK(BM_BatchPrintOnePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BatchPrintLargest(benchmark::State& state) { batch_print(state, "largest.qx", bench::largest_design()); }
BENCHMARK(BM_BatchPrintLargest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
