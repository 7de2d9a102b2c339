// --watch for qxtool's one-file subcommands: the output made again each
// time the design is saved, until the user ends the run.
#pragma once
#include <functional>
#include <string>

constexpr const char* watch_option = "--watch";

// Makes the output once, then again after every save of design (a burst of
// saves is one remake, once the file has settled), saying one line on
// standard error each time: "qxtool: OUT written (N ms)" when make returns
// true, otherwise whatever make said (a syntax error's FILE:LINE:COL
// line). Ends when SIGINT, SIGTERM or SIGHUP comes, with status 0; the
// signals are held while make runs, so an output under way is finished and
// no temporary file is left behind. Status 1 when the design cannot be
// watched at all.
int remake_at_every_save(const std::string& design, const std::string& out_shown, const std::function<bool()>& make);

// The checks every subcommand makes of a watched run's names; false after
// saying what is wrong.
bool watchable(const std::string& subcommand, const std::string& design, const std::string& out);
