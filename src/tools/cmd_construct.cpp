// Placeholder until this subcommand group is built.
#include <cstdio>
#include "tools/qxtool.h"

int qx_tokens(const std::vector<std::string>& args) {
    std::fprintf(stderr, "qxtool %s: not built yet\n", args[0].c_str());
    return 2;
}

int qx_boxes(const std::vector<std::string>& args) {
    std::fprintf(stderr, "qxtool %s: not built yet\n", args[0].c_str());
    return 2;
}

int qx_listing(const std::vector<std::string>& args) {
    std::fprintf(stderr, "qxtool %s: not built yet\n", args[0].c_str());
    return 2;
}

