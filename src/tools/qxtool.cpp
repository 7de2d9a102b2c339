// qxtool: the subcommands for developers and scripts, each run the way batch
// mode runs a file.
#include "tools/qxtool.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include "frontend/inputtext.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "platform/host/report.h"
#include "platform/host/termtext.h"
#include "state/appstate.h"
#include "state/options.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "frontend/parser.h"
#include "tools/tool_cli.h"
#include "version.h"

namespace {

constexpr size_t any_number = std::numeric_limits<size_t>::max();

struct Subcommand {
    const char* name;
    const char* usage;
    size_t least_args;           // arguments after the subcommand's name
    size_t most_args;
    int (*run)(const std::vector<std::string>& args);
    bool reads_options = true;   // words beginning with "-" are its to read
    bool one_design = false;     // its first argument is the one design (taken here, "-" too)
};

constexpr Subcommand subcommands[] = {
    {"parse", "parse FILE", 1, 1, qx_parse, false, true},
    {"prettify", "prettify FILE", 1, 1, qx_prettify, false, true},
    {"tokens", "tokens FILE", 1, 1, qx_tokens, false, true},
    {"boxes", "boxes FILE", 1, 1, qx_boxes, false, true},
    {"listtext", "listtext FILE", 1, 1, qx_listing, false, true},
    {"dumptext", "dumptext FILE", 1, 1, qx_listing, false, true},
    {"ratios", "ratios FILE", 1, 1, qx_ratios, false, true},
    {"render", "render FILE OUT.png [RATIO] [KNOBS] | render -o DIR [--ratio R] [KNOBS] FILE...", 1, any_number,
     qx_render},
    {"prn2png", "prn2png PRN OUTPREFIX", 2, 2, qx_prn2png, false, false},
    {"export", "export FILE OUT [--dpi N] [--pixel-font] [KNOBS] | export -o DIR --format F [KNOBS] FILE...",
     1, any_number,
     qx_export},
    {"import", "import FILE [-o OUT] [--function NAME] [--list] [--lang c|python] [--comments]", 1, 9, qx_import},
};

constexpr const char* general_notes =
    "\n"
    "FILE may be - for standard input, OUT - for standard output.\n"
    "Errors are one line each on standard error: \"FILE:LINE:COL: MESSAGE\" for a\n"
    "design's syntax error, as editors read it, \"qxtool: MESSAGE\" otherwise.\n"
    "Exit status: 0 done, 1 a design refused or an output not made, 2 wrong use.\n"
    "A subcommand followed by --help shows its use; --version shows the version.\n";

void list_subcommands(std::FILE* to) {
    std::fprintf(to, "usage: qxtool SUBCOMMAND ARGUMENTS\n");
    for (const Subcommand& s : subcommands) std::fprintf(to, "  qxtool %s\n", s.usage);
}

int general_usage(const std::string& complaint) {
    if (!complaint.empty()) say_error(complaint);
    list_subcommands(stderr);
    return usage_status;
}

int subcommand_usage(const Subcommand& s, const std::string& complaint) {
    say_error(std::string(s.name) + ": " + complaint);
    std::fprintf(stderr, "usage: qxtool %s\n", s.usage);
    return usage_status;
}

const Subcommand* find_subcommand(const std::string& name) {
    for (const Subcommand& s : subcommands)
        if (name == s.name) return &s;
    return nullptr;
}

bool asks_for_help(const std::string& word) { return word == "help" || word == "-h" || word == "--help"; }

// Words of the subcommand beginning with "-" ("-" alone is a stream) that
// it does not read as options itself.
const std::string* unknown_option(const Subcommand& s, const std::vector<std::string>& args) {
    if (s.reads_options) return nullptr;
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i].size() > 1 && args[i][0] == '-') return &args[i];
    return nullptr;
}

bool wants_subcommand_help(const std::vector<std::string>& args) {
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] == "--help" || args[i] == "-h") return true;
    return false;
}

// Output that never reached its place (a full disk, a closed descriptor) is
// a failure of the whole run: a script that moves the output over the
// design would otherwise lose the design.
int with_output_checked(int status) {
    errno = 0;
    bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) return status;
    // The reason is known when the last bytes failed; an earlier failure
    // left only the stream's error mark.
    std::string why = !flushed && errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : "";
    say_error("the output could not be written" + why);
    return 1;
}

// The design of a one-file subcommand: its messages are said under the
// name it was given.
DesignName single_design;

}  // namespace

void qxtool_setup() {
    platform_start_batch();
    printer_open_stderr();
    app.batch_mode = true;
    // Each design of a run starts afresh, whatever the one before met.
    scan.error_code = SyntaxError::none;
    app.run_failed = 0;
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

const DesignName& design_in_hand() { return single_design; }

int main(int argc, char** argv) {
    if (argc < 2) return general_usage("");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (asks_for_help(args[0])) {
        list_subcommands(stdout);
        std::fputs(general_notes, stdout);
        return with_output_checked(0);
    }
    if (args[0] == "--version") {
        std::printf("qxtool %s\n", tessary_version);
        return with_output_checked(0);
    }
    if (args[0].size() > 1 && args[0][0] == '-') return general_usage("unknown option " + args[0]);
    const Subcommand* chosen = find_subcommand(args[0]);
    if (!chosen) return general_usage("unknown subcommand " + args[0]);
    if (wants_subcommand_help(args)) {
        std::printf("usage: qxtool %s\n", chosen->usage);
        return with_output_checked(0);
    }
    if (const std::string* option = unknown_option(*chosen, args))
        return subcommand_usage(*chosen, "unknown option " + *option);
    const size_t given = args.size() - 1;
    if (given < chosen->least_args) return subcommand_usage(*chosen, "missing arguments");
    if (given > chosen->most_args) return subcommand_usage(*chosen, "too many arguments");

    collect_batch_messages();
    report_through(say_error);
    int status = usage_status;
    try {
        // A one-file subcommand's design; the several of export and render
        // are each taken by the subcommand.
        if (chosen->one_design) {
            if (!take_design_name(args[1], single_design)) throw ProgramEnd{1};
            args[1] = single_design.path;
        }
        status = chosen->run(args);
    } catch (const ProgramEnd& end) {
        status = end.status;
    } catch (const std::bad_alloc&) {
        say_error(std::string(chosen->name) + ": out of memory");
        status = 1;
    } catch (const std::exception& e) {
        say_error(std::string(chosen->name) + ": " + e.what());
        status = 1;
    }
    say_batch_messages(single_design);
    printer_send_messages_to(nullptr);
    platform_shutdown();
    return with_output_checked(status);
}
