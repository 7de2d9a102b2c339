// Designs from code: each function of a C or Python source file becomes the
// design of its structure chart, in the layout the prettifier writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class SourceLanguage : uint8_t { c, python };

struct ImportSettings {
    SourceLanguage language = SourceLanguage::c;
    bool comments = false;   // a comment standing alone becomes a box in brackets
};

struct ImportedFunction {
    std::string name = {};      // Python methods and nested functions: Class.method, outer.inner
    uint32_t line = 0;          // the line its definition begins on, from 1
    std::string design = {};    // the design, UTF-8; empty when refused
    std::string refusal = {};   // why there is no design ("does not parse", ...); empty when imported
};

struct ImportResult {
    std::vector<ImportedFunction> functions = {};   // in the order of the file
    std::string failure = {};   // why the whole file was refused; empty otherwise
};

// The language a file name's extension says: .c and .h are C, .py Python.
bool language_of_file_name(const std::string& name, SourceLanguage& language);
// The language named on the command line ("c", "python").
bool language_named(const std::string& word, SourceLanguage& language);

// Parses the source and writes a design for every function whose
// definition parses cleanly; the others are listed with their refusal. 1
// when the file could be read as the language at all (result.failure empty
// and at least one function found, imported or not), else 0.
int16_t import_source(const std::string& source, const ImportSettings& settings, ImportResult& result);

// The most a source file may hold; a larger one is refused.
constexpr size_t largest_source_file = size_t(64) << 20;
// How deep statements may nest in an imported function; a deeper one is
// refused, since its chart would be too narrow to read and walking it
// would take the stack.
constexpr int deepest_nesting = 100;
