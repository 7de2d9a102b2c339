// Placeholder until this subcommand is built.
#include <cstdio>
#include "tools/qxtool.h"

int qx_prn2png(const std::vector<std::string>& args) {
    std::fprintf(stderr, "qxtool %s: not built yet\n", args[0].c_str());
    return 2;
}
