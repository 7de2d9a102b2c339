#include "designs.h"
#include <cstdio>
#include <memory>

namespace bench {

namespace {

// How each level of a nest opens and closes. The inner level goes where
// the opening ends: a loop's body, the then branch of an if, the first arm
// of a case. What an if or a case holds beside it (an else branch, more
// arms) lies across the chart, so that the chart grows as much in width as
// in length and its length stays within the token file's coordinates.
struct Level {
    const char* open;
    const char* close;
};

constexpr const char* else_beside = "else \"n\":\n\"e\"\ncall \"h\"\n\"e\"\ngoto \"j\"\n\"e\"\nendif\n";
constexpr const char* arms_beside =
    "\"2\":\n\"p\"\n\"q\"\ncall \"r\"\n\"3\":\ngoto \"r\"\n\"t\"\n\"v\"\n\"4\":\n\"w\"\n\"z\"\n\"a\"\nendcase\n";

constexpr Level levels[] = {
    {"for \"f\" do\n", "endfor\n"},
    {"if \"c\" then \"y\":\n", else_beside},
    {"repeat\n", "until \"u\"\n"},
    {"case \"k\" of \"1\":\n", arms_beside},
    {"while \"w\" loop\n", "endloop\n"},
    {"if \"c\" then\n", else_beside},
    {"block \"b\"\n", "endblock \"e\"\n"},
    {"case \"k\" of \"1\":\n", arms_beside},
    {"loop \"l\"\n", "endloop \"x\"\n"},
    {"begin\n", "end\n"},
};
constexpr size_t level_kinds = sizeof levels / sizeof levels[0];

// What every level holds before the level below it.
constexpr const char* level_head = "\"s\"\n";

// The innermost level: a decision and a case.
constexpr const char* innermost =
    "if \"d\" then \"a\"\n\"b\"\nelse \"c\"\nendif\n"
    "case \"m\" of \"1\": \"a\" \"2\": \"b\" \"3\": \"c\" endcase\n";

std::string nest(size_t depth) {
    std::string opening, closing;
    for (size_t i = 0; i < depth; ++i) {
        const Level& l = levels[i % level_kinds];
        opening += l.open;
        opening += level_head;
        closing = l.close + closing;
    }
    return opening + innermost + closing;
}

constexpr size_t nest_depth = 120;
constexpr const char* filler_statement = "\"s\"\n";

// Statements, then blanks, up to exactly size bytes.
void fill_to(std::string& design, size_t size) {
    const std::string filler = filler_statement;
    while (design.size() + filler.size() <= size) design += filler;
    design.append(size - design.size(), ' ');
}

}  // namespace

std::string largest_design() {
    std::string design = "title \"the largest design\"\n";
    const std::string one_nest = nest(nest_depth);
    while (design.size() + one_nest.size() <= largest_design_bytes) design += one_nest;
    // The rest as a shallower nest, so that nesting goes on to the end.
    for (size_t depth = nest_depth; depth > 0; --depth) {
        std::string shallower = nest(depth);
        if (design.size() + shallower.size() > largest_design_bytes) continue;
        design += shallower;
        break;
    }
    fill_to(design, largest_design_bytes);
    return design;
}

std::string one_page_design() {
    return "title \"one page\"\n"
           "\"open the file\"\n"
           "\"read the header\"\n"
           "while \"records left\" do\n"
           "  \"read a record\"\n"
           "  if \"record valid\" then\n"
           "    \"add it to the total\"\n"
           "    call \"log_record\"\n"
           "  else\n"
           "    \"count the error\"\n"
           "  endif\n"
           "endwhile\n"
           "\"print the total\"\n"
           "\"close the file\"\n";
}

std::string one_line_design() {
    std::string design;
    const std::string statement = "\"s\" ";
    while (design.size() + statement.size() <= largest_design_bytes) design += statement;
    design.append(largest_design_bytes - design.size(), ' ');
    return design;
}

bool write_design(const std::string& path, const std::string& bytes) {
    struct Closer { void operator()(std::FILE* f) const { std::fclose(f); } };
    std::unique_ptr<std::FILE, Closer> f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    return std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
}

}  // namespace bench
