// qxtool: the developers' companion, built on the program's own code.
#pragma once
#include <string>
#include <vector>

// Prepares a run as batch mode does: options from qx.dfl of the current
// directory (the adapter's built-in values when there is none; never
// written), charts enlarged without asking, batch messages on standard error.
void qxtool_setup();

struct DesignName;
// The design a one-file subcommand was given (its FILE in the arguments is
// already the one to load; "-" has become a copy of standard input).
const DesignName& design_in_hand();

// Loads FILE as the input; false (after the loader's message) when it cannot.
bool qxtool_load(const std::string& file);

// Subcommands: each returns the exit status (0 success, 1 design refused, 2 usage).
int qx_parse(const std::vector<std::string>& args);
int qx_prettify(const std::vector<std::string>& args);
int qx_tokens(const std::vector<std::string>& args);
int qx_boxes(const std::vector<std::string>& args);
int qx_listing(const std::vector<std::string>& args);   // listtext, dumptext
int qx_ratios(const std::vector<std::string>& args);
int qx_render(const std::vector<std::string>& args);
int qx_prn2png(const std::vector<std::string>& args);
int qx_export(const std::vector<std::string>& args);
int qx_import(const std::vector<std::string>& args);
