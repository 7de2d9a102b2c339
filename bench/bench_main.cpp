// The main of the in-process benchmarks: a fatal end inside the program
// unwinds to here, and the platform is cleaned up as at every end.
#include <benchmark/benchmark.h>
#include "platform/pc/backend.h"
#include "platform/pc/program.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    benchmark::Shutdown();
    backend.reset();
    platform_shutdown();
    return status;
}
