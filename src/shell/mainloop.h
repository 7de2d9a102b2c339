// The spine of the program: start-up, one main-menu action per pass, the end.
#pragma once
#include <string>
#include <vector>

// Examines the command line (argument 0 is the program): a first argument
// beginning with "-P" asks for batch prettifying and is dropped; then file
// names (a first remaining argument not beginning with "-") make a batch run.
// Sets app.batch_prettify, app.batch_mode and app.args (the adjusted list).
void read_command_line(const std::vector<std::string>& arguments);
