// The program's modules: the heavy libraries (the window's, the PDF
// pages' and the vector exports') are linked only into modules of ours,
// loaded when a run first needs one, so that a run that needs none never
// maps them. A module has one entry point, a function that hands out one of
// the program's own interfaces; the module's code calls the program's
// functions as its own (the programs export them).
#pragma once
#include <string>

// The entry point of the module file named (in module_dir()), looked up
// once: the module stays loaded until the process ends. Null when the
// module is missing or broken, with one line saying which and why.
void* module_entry(const std::string& module_file, const char* entry, std::string& why);
