// Where the files that came with the program lie: its fonts and help texts
// and its modules. They are found from the program's own place, never from
// a path compiled in for one machine: an installed program finds them at
// the same place from its bin directory as from the prefix it was
// configured for, wherever the whole was put; a program of a build tree
// (its directory, or the one above it for the tests and benchmarks, holds
// the tree's CMakeCache.txt) takes the tree's data/ and modules/.
#pragma once
#include <string>

// The directory of the fonts and help files: share/tessary of the prefix,
// or the build tree's data/. A program found in neither place (copied
// somewhere alone) takes the configured installation's.
std::string builtin_data_dir();

// The directory of the program's modules: lib/tessary of the prefix (under
// the system's library directory), or the build tree's modules/.
std::string module_dir();
