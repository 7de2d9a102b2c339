// The designs the benchmarks measure, made here so that every run measures
// the same bytes: the largest design the loader takes, a realistic large
// design, a chart of one page and the prettifier's worst line.
#pragma once
#include <cstddef>
#include <string>

namespace bench {

// The largest file the loader takes.
constexpr size_t largest_design_bytes = 27999;

// Exactly largest_design_bytes of design: a title, then nests of every
// construct 120 levels deep, each level a statement and the level below,
// the ifs and cases with statements beside it, so that thousands of boxes
// lie both along and across the chart. The chart still fits the 16-bit
// coordinates of the token file.
std::string largest_design();

// A large design as a person writes one: about 675 statements of every
// construct (simple statements, calls, gotos, begin groups, blocks, endless
// loops, for, while and repeat loops, ifs with and without labels and else
// branches, cases of two to five arms), nested up to four levels, in
// sections of a warehouse program, with texts of ordinary lengths.
std::string realistic_design();

// How many statements realistic_design holds, every construct counted as one.
constexpr size_t realistic_design_statements = 675;

// A design whose chart fits one page of the built-in paper: a dozen
// statements in a loop and an if.
std::string one_page_design();

// Exactly largest_design_bytes of statements on one line, a blank between
// each: every statement costs the prettifier an edit in the middle of the
// whole buffer.
std::string one_line_design();

// Writes bytes to path; false when it cannot.
bool write_design(const std::string& path, const std::string& bytes);

}  // namespace bench
