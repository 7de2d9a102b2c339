// The fuzz entries of qxtool import: arbitrary bytes as a C or a Python
// source. Whatever the bytes, the import must end with designs or reasons,
// and every design it writes must be one a design file may hold, parse
// without error, prettify to itself and draw.
#include <string>
#include "frontend/box.h"
#include "frontend/inputtext.h"
#include "frontend/parser.h"
#include "fuzz_entries.h"
#include "import/import.h"
#include "platform/pc/backend.h"
#include "platform/pc/printer.h"
#include "platform/pc/settings.h"
#include "prettify/prettify.h"
#include "state/appstate.h"
#include "support/program_state.h"

namespace {

// The defaults file of a fresh start, before a design in the chart entry.
constexpr uint8_t fresh_defaults[] = {0xF8, 0x03, 0x18, 0x03, 0, 0, 0, 0, 0x75, 0x02, 0xB6, 0, 2, 0, 0, 0, 0, 0};

void start_batch_run() {
    reset_program_state();
    backend.reset();
    settings.printer = "/dev/null";
    printer_open();
    app.batch_mode = true;
    app.input_name = "design.qx";
}

std::string text_now() {
    return std::string(reinterpret_cast<const char*>(input.buffer.data()), size_t(input.input_length));
}

FuzzVerdict check_design(const ImportedFunction& f) {
    const std::string& design = f.design;
    if (design.size() > size_t(largest_design_file)) return f.name + ": a design larger than a design file";
    start_batch_run();
    set_input_text(input, design.data(), design.size());
    const bool parsed = parse_design(tree.root, input) != 0;
    free_boxes(tree.root);
    if (!parsed) return f.name + ": the design does not parse:\n" + design;
    start_batch_run();
    set_input_text(input, design.data(), design.size());
    prettify_text(input);
    if (app.run_failed != 0) return f.name + ": the design could not be prettified";
    if (text_now() != design) return f.name + ": prettifying the design changed it:\n" + design;
    std::string chart(std::begin(fresh_defaults), std::end(fresh_defaults));
    chart += design;
    FuzzVerdict drawn = fuzz_chart(reinterpret_cast<const uint8_t*>(chart.data()), chart.size());
    if (!drawn.empty()) return f.name + ": drawing the design: " + drawn;
    return "";
}

// The first byte's lowest bit asks for the comments as boxes.
FuzzVerdict fuzz_import(const uint8_t* data, size_t size, SourceLanguage language) {
    fuzz_start();
    ImportSettings chosen;
    chosen.language = language;
    chosen.comments = size > 0 && (data[0] & 1) != 0;
    ImportResult result;
    const std::string source(reinterpret_cast<const char*>(data), size);
    const bool found = import_source(source, chosen, result) != 0;
    if (found == !result.failure.empty()) return "the result and its failure disagree";
    if (found && result.functions.empty()) return "an import without functions succeeded";
    for (const ImportedFunction& f : result.functions) {
        if (f.design.empty() == f.refusal.empty()) return f.name + ": neither a design nor a reason, or both";
        if (f.design.empty()) continue;
        FuzzVerdict v = check_design(f);
        if (!v.empty()) return v;
    }
    return "";
}

}  // namespace

FuzzVerdict fuzz_import_c(const uint8_t* data, size_t size) { return fuzz_import(data, size, SourceLanguage::c); }

FuzzVerdict fuzz_import_python(const uint8_t* data, size_t size) {
    return fuzz_import(data, size, SourceLanguage::python);
}
