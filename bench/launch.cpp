// Starts one program, waits for it, and writes how long it ran and the
// largest resident size it reached:
//
//     bench_launch REPORT PROGRAM [ARG ...]
//
// REPORT then holds one line, "SECONDS PEAK_KIB STATUS": the wall time from
// just before the start to the end, the child's peak resident size as the
// kernel kept it, and its exit status (128 + the signal when one ended it).
//
// The benchmarks start every measured process through this small program
// instead of directly. A new process shares its parent's memory
// until it loads its program, and the kernel counts the parent's resident
// pages in the child's peak: started from the benchmark harness, every
// program would seem to need at least the harness's own size.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <cstdio>
#include "platform/host/handles.h"

extern char** environ;

namespace {

double seconds_between(const timespec& a, const timespec& b) {
    return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
}

int exit_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 255;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: bench_launch REPORT PROGRAM [ARG ...]\n", stderr);
        return 2;
    }
    timespec start = {}, end = {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::fprintf(stderr, "bench_launch: cannot start %s\n", argv[2]);
        return 1;
    }
    int status = 0;
    struct rusage usage = {};
    if (::wait4(pid, &status, 0, &usage) != pid) return 1;
    ::clock_gettime(CLOCK_MONOTONIC, &end);

    FilePtr report(std::fopen(argv[1], "w"));
    if (!report) return 1;
    std::fprintf(report.get(), "%.9f %ld %d\n", seconds_between(start, end), long(usage.ru_maxrss), exit_status(status));
    return close_file(report) ? 0 : 1;
}
