// The user's own folders, as a desktop names them.
#pragma once
#include <string>

// Where a run started from the desktop's menu begins, so that the defaults
// file and the printer file land beside the user's charts and not in the
// home folder: ~/charts when it exists, else the documents folder the
// desktop set up (XDG_DOCUMENTS_DIR of user-dirs.dirs); empty when neither
// is there, or the documents folder is the home folder itself.
std::string charts_folder();

// The documents folder user-dirs.dirs names, "$HOME" spelt out; empty when
// the file or the line is missing. config_home is $XDG_CONFIG_HOME or
// ~/.config, home the home folder.
std::string documents_folder_named(const std::string& config_home, const std::string& home);
