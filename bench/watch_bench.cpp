// tessary --watch on the largest design, a whole process on the headless
// screen: from a save (a new file renamed over the design, as editors save)
// to the screen log's next picture of the chart, which is written once the
// new chart is on the screen. One run of the program takes every save of a
// benchmark's iterations; each save changes one text of the design, so
// every rebuild draws a chart that differs from the one before.
//
// The time includes the settle of the watch (the few milliseconds of quiet
// after a finished save), the whole rebuild (load, parse, layout, emission,
// the render of the window) and the PNG of the logged picture.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "designs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t screens_in(const std::string& log) {
    const std::string text = read_all(log);
    size_t n = 0;
    for (size_t at = text.find("--- screen "); at != std::string::npos; at = text.find("--- screen ", at + 1)) ++n;
    return n;
}

// "qx.dfl" with a chart size that holds the largest chart, so that the
// first draw asks nothing.
std::string defaults_for_largest() {
    const int16_t values[] = {1016, 792, 0, 0, 4200, 20700, 2, 0, 0};
    std::string bytes;
    for (int16_t v : values) {
        bytes += char(uint16_t(v) & 0xFF);
        bytes += char(uint16_t(v) >> 8);
    }
    return bytes;
}

// The design with its first text's first letter turned to another, the
// same size (a save that changes the chart but not its size limit).
std::string variant(const std::string& design, size_t n) {
    std::string v = design;
    const size_t quote = v.find('"');
    if (quote != std::string::npos && quote + 1 < v.size()) v[quote + 1] = char('a' + n % 26);
    return v;
}

void BM_WatchLargestSaveToScreen(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("tessary-watch-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string design = bench::largest_design();
    const std::string plan = (dir / "plan.qx").string(), log = (dir / "screens.log").string();
    bench::write_design(plan, design);
    bench::write_design((dir / "qx.dfl").string(), defaults_for_largest());
    std::string keys = "<Enter>";
    for (benchmark::IterationCount i = 0; i < state.max_iterations; ++i) keys += "<wait-change>";
    keys += "<Esc>e";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TESSARY_", 0) != 0) env.push_back(*e);
    for (const std::string& s : {std::string("TESSARY_DISPLAY=headless"), "TESSARY_KEYS=" + keys, "TESSARY_SCREEN_LOG=" + log,
                                 std::string("TESSARY_PRINTER=/dev/null")})
        env.push_back(s);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* program = std::getenv("BENCH_TESSARY") ? std::getenv("BENCH_TESSARY") : TESSARY_PROGRAM;
    std::vector<std::string> args = {program, "--watch", "plan.qx"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const fs::path before = fs::current_path();
    fs::current_path(dir);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program, nullptr, nullptr, argv.data(), envp.data());
    fs::current_path(before);
    if (spawned != 0) {
        state.SkipWithError("tessary did not start");
        return;
    }
    auto wait_for_screens = [&](size_t n) {
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (screens_in(log) < n && Clock::now() < until) std::this_thread::sleep_for(std::chrono::microseconds(200));
        return screens_in(log) >= n;
    };
    // The about screen, then the first chart.
    size_t screens = 2;
    bool alive = wait_for_screens(screens);
    size_t n = 0;
    for (auto _ : state) {
        if (!alive) break;
        const std::string text = variant(design, ++n);
        bench::write_design(plan + ".new~", text);
        const auto saved = Clock::now();
        fs::rename(plan + ".new~", plan);
        alive = wait_for_screens(++screens);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - saved).count());
    }
    int status = 0;
    if (!alive) ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    if (!alive || !WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the watch did not draw every save");
}
BENCHMARK(BM_WatchLargestSaveToScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
