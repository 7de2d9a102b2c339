/*
 * Sets up and clears the program's global state around a chart construction test and gives the
 * tests their common steps. A test starts from reset state, derived geometry and an open token
 * file, and ends with the box tree freed and the token files removed. In between, the line width
 * is set before a tree is laid out, as the layout works from the options.
 */
#include "construct/fixture.h"
#include "construct/listings.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/vpc.h"
#include "tokens/fonts.h"
#include "support/program_state.h"

namespace construct_test {

namespace {

// The run's scratch directory goes when the tests are done.
struct ScratchCleanup : ::testing::Environment {
    void TearDown() override { scratch_remove(); }
};
const auto* scratch_cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

}  // namespace

std::vector<std::string> token_lines() {
    // Reading opens the file by name, so the writing stream is closed first.
    dos_close(app.token_stream);
    std::vector<std::string> lines;
    DosFilePtr f = dos_open(token_file_name, "rb");
    if (!f) return lines;
    Token t;
    while (read_token(*f, t)) lines.push_back(token_line(t, input));
    return lines;
}

void use_line_width(int16_t line_width, int16_t sideways) {
    options.line_width = line_width;
    options.print_sideways = sideways;
    derive_geometry();
    pen.width = line_width;
    pen.height = int16_t(geometry.y_line);
}

void ConstructTest::SetUp() {
    reset_program_state();
    derive_geometry();
    app.token_stream = dos_open(token_file_name, "w+b");
    ASSERT_TRUE(app.token_stream);
}

void ConstructTest::TearDown() {
    free_boxes(tree.root);
    dos_close(app.token_stream);
    // Left over or not, the next test starts without them.
    (void)dos_remove(token_file_name);
    (void)dos_remove(token_copy_name);
}

int32_t lay_out(Box* root) {
    uint16_t units = stretch_of_list(root);
    natural_width_of_list(root);
    set_list_width(root, uint16_t(options.chart_width - options.line_width));
    int32_t need = length_of_list(root) + options.line_width;
    // The rest is cast to uint16_t, so chart_length must not be below need.
    stretch_list(root, uint16_t(options.chart_length - need), units);
    return need;
}

}  // namespace construct_test
