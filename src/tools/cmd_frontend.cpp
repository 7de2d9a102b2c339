// qxtool parse and prettify: the front end run as batch mode runs it, with
// its reports on standard error.
#include <cstdio>
#include <string>
#include "frontend/box.h"
#include "frontend/inputtext.h"
#include "frontend/parser.h"
#include "platform/pc/printer.h"
#include "prettify/prettify.h"
#include "state/appstate.h"
#include "tools/qxtool.h"
#include "tools/tool_cli.h"

// qxtool's main has checked the argument counts.

// Prints "ok", or the batch report of the syntax error and "position P" (the
// report is the subcommand's output; standard error has the one line that
// says the error, as for every subcommand).
int qx_parse(const std::vector<std::string>& args) {
    qxtool_setup();
    if (!qxtool_load(args[1])) return 1;
    int16_t ok = parse_design(tree.root, input);
    free_boxes(tree.root);
    printer_flush();
    if (ok) {
        std::printf("ok\n");
        return 0;
    }
    if (scan.error_code != SyntaxError::none) {
        std::fputs(syntax_report_for(design_in_hand()).c_str(), stdout);
        std::printf("position %d\n", int(scan.scan_pos));
    }
    return 1;
}

// Writes the prettified text to standard output as Prettify would store
// it: spelt as the file spells it (UTF-8 stays UTF-8), with its line ends
// and whatever followed a Ctrl-Z; the file stays as it is.
int qx_prettify(const std::vector<std::string>& args) {
    qxtool_setup();
    if (!qxtool_load(args[1])) return 1;
    prettify_text(input);
    printer_flush();
    if (app.run_failed) return 1;
    std::string spelt;
    if (!stored_design_file(input, spelt)) {
        say_error(characters_not_kept);
        return 1;
    }
    // A text the write-back would refuse, since it could not be loaded again.
    if (spelt.size() > size_t(largest_design_file)) {
        report_prettified_too_long();
        printer_flush();
        return 1;
    }
    std::fwrite(spelt.data(), 1, spelt.size(), stdout);
    return 0;
}
