// One libFuzzer target: the entry named by TESSARY_FUZZ_TARGET. A check that
// fails ends the run like a sanitizer fault, so libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#include "fuzz_entries.h"

#ifndef TESSARY_FUZZ_TARGET
#error "TESSARY_FUZZ_TARGET names the entry this target runs"
#endif

namespace {

const FuzzEntry* entry = nullptr;

// The runs work in a directory of their own, so every path libFuzzer is
// given (corpus folders, inputs, artifact prefix, dictionary) is made
// absolute before it reads them.
const char* const path_flags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-seed_inputs="};

std::string absolute(const std::string& path, const std::string& cwd) {
    if (path.empty() || path[0] == '/') return path;
    return cwd + "/" + path;
}

std::string absolute_argument(const std::string& arg, const std::string& cwd) {
    if (arg.empty() || arg[0] != '-') return absolute(arg, cwd);
    for (const char* flag : path_flags) {
        std::string f = flag;
        if (arg.compare(0, f.size(), f) == 0) return f + absolute(arg.substr(f.size()), cwd);
    }
    return arg;
}

void make_paths_absolute(int* argc, char*** argv) {
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return;
    for (int i = 0; i < *argc; ++i) args.push_back(i == 0 ? (*argv)[i] : absolute_argument((*argv)[i], cwd));
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    *argv = pointers.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    entry = find_fuzz_entry(TESSARY_FUZZ_TARGET);
    if (!entry) {
        std::fprintf(stderr, "fuzz: no entry named %s\n", TESSARY_FUZZ_TARGET);
        std::abort();
    }
    make_paths_absolute(argc, argv);
    fuzz_under_libfuzzer = true;
    fuzz_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzVerdict verdict = entry->run(data, size);
    if (!verdict.empty()) {
        std::fprintf(stderr, "fuzz %s: %s\n", entry->name, verdict.c_str());
        std::abort();
    }
    return 0;
}
