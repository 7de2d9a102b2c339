// qxtool tokens, boxes, listtext and dumptext: the chart construction seen
// from outside. Charts are built as batch mode builds them; listings go to
// standard output, the messages batch mode prints to standard error.
#include <cstdio>
#include "construct/chart.h"
#include "construct/listings.h"
#include "frontend/box.h"
#include "frontend/inputtext.h"
#include "state/appstate.h"
#include "tokens/tokenfile.h"
#include "tools/qxtool.h"

// qxtool's main has checked the argument counts.

namespace {

void stdout_write(const char* data, size_t n) { std::fwrite(data, 1, n, stdout); }
void stdout_flush() { std::fflush(stdout); }

constexpr ListingSink stdout_sink = {stdout_write, stdout_flush};

// Lists a sequence and, below each Box, the sequences it holds.
void list_tree(Box* first) {
    for (Box* b = first; b; b = b->next.get()) {
        list_box(b, stdout_sink);
        list_tree(b->body.get());
        list_tree(b->then_body.get());
        list_tree(b->else_body.get());
        for (CaseArm* a = b->arms.get(); a; a = a->next.get()) list_tree(a->body.get());
    }
}

}  // namespace

int qx_tokens(const std::vector<std::string>& args) {
    qxtool_setup();
    app.input_name = args[1];
    if (!build_chart()) return 1;
    Token t;
    while (read_token(*app.token_stream, t)) std::printf("%s\n", token_line(t, input).c_str());
    return 0;
}

int qx_boxes(const std::vector<std::string>& args) {
    qxtool_setup();
    if (!qxtool_load(args[1])) return 1;
    free_boxes(tree.root);
    int16_t laid_out = lay_out_design(input);
    if (laid_out && !app.run_failed) list_tree(tree.root.get());
    free_boxes(tree.root);
    return laid_out && !app.run_failed ? 0 : 1;
}

int qx_listing(const std::vector<std::string>& args) {
    qxtool_setup();
    if (!qxtool_load(args[1])) return 1;
    if (args[0] == "listtext")
        listtext(input, stdout_sink);
    else
        dump_text(input, stdout_sink);
    return 0;
}
