// Writes one of the benchmark designs to a file, for measuring or profiling
// the program from outside: bench_design largest|realistic|one-page|one-line FILE.
#include <cstdio>
#include <string>
#include "designs.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: bench_design largest|realistic|one-page|one-line FILE\n", stderr);
        return 2;
    }
    const std::string which = argv[1];
    std::string bytes;
    if (which == "largest") bytes = bench::largest_design();
    else if (which == "realistic") bytes = bench::realistic_design();
    else if (which == "one-page") bytes = bench::one_page_design();
    else if (which == "one-line") bytes = bench::one_line_design();
    else {
        std::fprintf(stderr, "bench_design: no design called %s\n", argv[1]);
        return 2;
    }
    if (bench::write_design(argv[2], bytes)) return 0;
    std::fprintf(stderr, "bench_design: cannot write %s\n", argv[2]);
    return 1;
}
