// The spine of the program: start-up, one main-menu action per pass, the end.
#pragma once
#include <string>
#include <vector>

// The whole program: start-up, the loop, the exit sequence. Returns the exit status.
int tessary_main(int argc, char** argv);

// Examines the command line (argument 0 is the program): a first argument
// beginning with "-P" asks for batch prettifying and is dropped; then file
// names (a first remaining argument not beginning with "-") make a batch run.
// Sets app.batch_prettify, app.batch_mode and app.args (the adjusted list).
void read_command_line(const std::vector<std::string>& arguments);

// Performs the main-menu action app.menu_choice names (-1 and 8 do nothing
// here); each returns with the main menu drawn again, except a batch
// selection.
void perform_action();
