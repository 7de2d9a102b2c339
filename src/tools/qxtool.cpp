#include "tools/qxtool.h"
#include <cstdio>
#include <cstring>
#include "frontend/inputtext.h"
#include "platform/printer.h"
#include "platform/program.h"
#include "shell/appstate.h"
#include "shell/options.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"

namespace {

struct Subcommand {
    const char* name;
    const char* usage;
    int (*run)(const std::vector<std::string>& args);
};

constexpr Subcommand subcommands[] = {
    {"parse", "parse FILE", qx_parse},
    {"prettify", "prettify FILE", qx_prettify},
    {"tokens", "tokens FILE", qx_tokens},
    {"boxes", "boxes FILE", qx_boxes},
    {"listtext", "listtext FILE", qx_listing},
    {"dumptext", "dumptext FILE", qx_listing},
    {"ratios", "ratios FILE", qx_ratios},
    {"render", "render FILE OUT.png [RATIO]", qx_render},
    {"prn2png", "prn2png PRN OUTPREFIX", qx_prn2png},
};

int usage() {
    std::fprintf(stderr, "usage: qxtool SUBCOMMAND ARGS\n");
    for (const Subcommand& s : subcommands) std::fprintf(stderr, "  qxtool %s\n", s.usage);
    return 2;
}

}  // namespace

void qxtool_setup() {
    platform_start_batch();
    printer_open_stderr();
    app.batch_mode = true;
    app.cur_dir = dos_getcwd();
    read_defaults();
    derive_geometry();
    locate_fonts();
    init_renderer();
}

bool qxtool_load(const std::string& file) {
    app.input_name = file;
    load_input();
    printer_flush();
    return input.input_length != 0;
}

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = 2;
    try {
        const Subcommand* chosen = nullptr;
        for (const Subcommand& s : subcommands)
            if (args[0] == s.name) chosen = &s;
        if (!chosen) return usage();
        status = chosen->run(args);
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    printer_flush();
    platform_shutdown();
    return status;
}
