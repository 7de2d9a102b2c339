// The import of a source file: parse it with the language's grammar, find
// its functions, and write the design of each that parses.
#include "import/import.h"
#include "platform/host/paths.h"
#include "frontend/inputtext.h"
#include "import/source_tree.h"

namespace {

// A parse that takes longer than this is given up, so that no input can
// keep the tool busy for ever.
constexpr uint64_t parse_time_limit_us = 20'000'000;

// Text files hold no NUL; a binary file almost always does, early on.
bool looks_binary(const std::string& source) { return source.find('\0') != std::string::npos; }

// A new SourceLanguage needs a case here and in name_of, and also a branch wherever the code below
// tests for C alone, since those tests take every other language as Python.
const TSLanguage* grammar_of(SourceLanguage language) {
    switch (language) {
    case SourceLanguage::c:
        return c_language();
    case SourceLanguage::python:
        return python_language();
    }
    return nullptr;
}

const char* name_of(SourceLanguage language) {
    switch (language) {
    case SourceLanguage::c:
        return "C";
    case SourceLanguage::python:
        return "Python";
    }
    return "";
}

// Fills one entry of the result. The name and line are set before anything can refuse the
// function, so a refused one can still be listed; after that either the design or the refusal is
// filled in, not both.
void import_function(const std::string& source, const ImportSettings& settings, const FoundFunction& found,
                     ImportedFunction& out) {
    out.name = found.name;
    out.line = line_of(found.node);
    // An error node anywhere beneath the definition refuses this function alone; the others of the
    // file are still imported.
    if (ts_node_has_error(found.node)) {
        out.refusal = "does not parse";
        return;
    }
    Walk walk{source, settings};
    const bool c = settings.language == SourceLanguage::c;
    std::vector<Step> steps = c ? c_steps(walk, found.node) : python_steps(walk, found.node);
    // A walk that gives up, for instance on statements nested too deep, still returns the steps
    // gathered so far, so the refusal has to be looked at before they are written as a design.
    if (!walk.refusal.empty()) {
        out.refusal = walk.refusal;
        return;
    }
    std::string title = c ? c_title(source, found.node) : python_title(source, found);
    std::string design = write_design(title, steps);
    // The limit counts bytes of the finished UTF-8 text, not characters, and a design of exactly
    // that size passes.
    if (design.size() > size_t(largest_design_file)) {
        out.refusal = "its design would take " + std::to_string(design.size()) + " bytes, more than the " +
                      std::to_string(largest_design_file) + " a design may hold";
        return;
    }
    out.design = std::move(design);
}

}  // namespace

// When the answer is false, language keeps the value the caller gave it.
bool language_of_file_name(const std::string& name, SourceLanguage& language) {
    if (ends_with(name, ".c") || ends_with(name, ".h")) {
        language = SourceLanguage::c;
        return true;
    }
    if (ends_with(name, ".py")) {
        language = SourceLanguage::python;
        return true;
    }
    return false;
}

bool language_named(const std::string& word, SourceLanguage& language) {
    if (word == "c") {
        language = SourceLanguage::c;
        return true;
    }
    if (word == "python") {
        language = SourceLanguage::python;
        return true;
    }
    return false;
}

// The checks of the bytes come before the parser is made. A refused function does not change the
// return value: a file whose functions are all refused still gives 1.
int16_t import_source(const std::string& source, const ImportSettings& settings, ImportResult& result) {
    result = {};
    if (source.empty()) {
        result.failure = "the file is empty";
        return 0;
    }
    if (looks_binary(source)) {
        result.failure = "not a text file (it holds NUL bytes)";
        return 0;
    }
    // The bound also keeps the cast of the size to 32 bits at the parse exact: 64 << 20 is
    // 67108864.
    if (source.size() > largest_source_file) {
        result.failure = "the file is larger than " + std::to_string(largest_source_file >> 20) + " MB";
        return 0;
    }
    ParserPtr parser(ts_parser_new());
    if (!parser || !ts_parser_set_language(parser.get(), grammar_of(settings.language))) {
        result.failure = "the grammar cannot be used with this tree-sitter library";
        return 0;
    }
    ts_parser_set_timeout_micros(parser.get(), parse_time_limit_us);
    TreePtr tree(ts_parser_parse_string(parser.get(), nullptr, source.data(), static_cast<uint32_t>(source.size())));
    // Source with syntax errors still yields a tree, with error nodes in it; no tree here means
    // the time limit struck.
    if (!tree) {
        result.failure = "the parse took too long";
        return 0;
    }
    const TSNode root = ts_tree_root_node(tree.get());
    // The nodes found point into the tree, so it must live until the last function is imported.
    std::vector<FoundFunction> found = settings.language == SourceLanguage::c ? c_functions(root, source)
                                                                              : python_functions(root, source);
    if (found.empty()) {
        result.failure = std::string("no ") + name_of(settings.language) + " function found";
        if (ts_node_has_error(root))
            result.failure += std::string(" (the file does not parse as ") + name_of(settings.language) + ")";
        return 0;
    }
    result.functions.resize(found.size());
    for (size_t i = 0; i < found.size(); ++i) import_function(source, settings, found[i], result.functions[i]);
    return 1;
}
