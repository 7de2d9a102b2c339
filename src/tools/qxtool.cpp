// qxtool: the subcommands for developers and scripts, each run the way batch
// mode runs a file.
#include "tools/qxtool.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include "frontend/inputtext.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "platform/host/termtext.h"
#include "state/appstate.h"
#include "state/options.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"

namespace {

constexpr int usage_status = 2;

struct Subcommand {
    const char* name;
    const char* usage;
    size_t least_args;           // arguments after the subcommand's name
    size_t most_args;
    int (*run)(const std::vector<std::string>& args);
};

constexpr Subcommand subcommands[] = {
    {"parse", "parse FILE", 1, 1, qx_parse},
    {"prettify", "prettify FILE", 1, 1, qx_prettify},
    {"tokens", "tokens FILE", 1, 1, qx_tokens},
    {"boxes", "boxes FILE", 1, 1, qx_boxes},
    {"listtext", "listtext FILE", 1, 1, qx_listing},
    {"dumptext", "dumptext FILE", 1, 1, qx_listing},
    {"ratios", "ratios FILE", 1, 1, qx_ratios},
    {"render", "render FILE OUT.png [RATIO]", 2, 12, qx_render},
    {"prn2png", "prn2png PRN OUTPREFIX", 2, 2, qx_prn2png},
    {"export", "export FILE OUT [--dpi N] [--pixel-font]", 2, 20, qx_export},
};

void list_subcommands(std::FILE* to) {
    std::fprintf(to, "usage: qxtool SUBCOMMAND ARGUMENTS\n");
    for (const Subcommand& s : subcommands) std::fprintf(to, "  qxtool %s\n", s.usage);
}

int general_usage(const char* complaint, const std::string& what) {
    if (complaint) std::fprintf(stderr, "qxtool: %s%s\n", complaint, terminal_safe(what).c_str());
    list_subcommands(stderr);
    return usage_status;
}

int subcommand_usage(const Subcommand& s, size_t given) {
    const char* how = given < s.least_args ? "missing arguments" : "too many arguments";
    std::fprintf(stderr, "qxtool %s: %s\nusage: qxtool %s\n", s.name, how, s.usage);
    return usage_status;
}

const Subcommand* find_subcommand(const std::string& name) {
    for (const Subcommand& s : subcommands)
        if (name == s.name) return &s;
    return nullptr;
}

bool asks_for_help(const std::string& word) { return word == "help" || word == "-h" || word == "--help"; }

// Output that never reached its place (a full disk, a closed descriptor) is
// a failure of the whole run: a script that moves the output over the
// design would otherwise lose the design.
int with_output_checked(const char* name, int status) {
    errno = 0;
    bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) return status;
    // The reason is known when the last bytes failed; an earlier failure
    // left only the stream's error mark.
    std::string why = !flushed && errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : "";
    std::fprintf(stderr, "qxtool%s%s: the output could not be written%s\n", name ? " " : "", name ? name : "",
                 why.c_str());
    return 1;
}

}  // namespace

void qxtool_setup() {
    platform_start_batch();
    printer_open_stderr();
    app.batch_mode = true;
    app.start_dir = dos_getcwd();
    app.cur_dir = app.start_dir;
    // The adapter's built-in sizes, as the program starts, so the tool's
    // charts and ratios are the ones a batch run on the same adapter makes.
    adopt_adapter_sizes();
    // The stored options when there are any; the tool never writes the file.
    if (!read_defaults()) report_defaults_trouble_once();
    reset(input);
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
    if (argc < 2) return general_usage(nullptr, "");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (asks_for_help(args[0])) {
        list_subcommands(stdout);
        return with_output_checked(nullptr, 0);
    }
    const Subcommand* chosen = find_subcommand(args[0]);
    if (!chosen) return general_usage("unknown subcommand ", args[0]);
    const size_t given = args.size() - 1;
    if (given < chosen->least_args || given > chosen->most_args) return subcommand_usage(*chosen, given);

    int status = usage_status;
    try {
        status = chosen->run(args);
    } catch (const ProgramEnd& end) {
        status = end.status;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "qxtool %s: out of memory\n", chosen->name);
        status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qxtool %s: %s\n", chosen->name, e.what());
        status = 1;
    }
    printer_flush();
    platform_shutdown();
    return with_output_checked(chosen->name, status);
}
