// The user's folders: the home folder, its charts and the desktop's
// documents folder (user-dirs.dirs holds shell assignments, one a line).
#include "platform/host/userdirs.h"
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>

namespace {

constexpr const char* documents_key = "XDG_DOCUMENTS_DIR=";

bool is_directory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const struct passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The value of one line, "$HOME/Documents" or "/abs/path" in double quotes,
// the only forms the file may hold; anything else names nothing.
std::string folder_from_value(const std::string& value, const std::string& home) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return "";
    std::string inner = value.substr(1, value.size() - 2);
    const std::string home_word = "$HOME";
    if (inner.compare(0, home_word.size(), home_word) == 0) return home + inner.substr(home_word.size());
    return !inner.empty() && inner[0] == '/' ? inner : "";
}

}  // namespace

std::string documents_folder_named(const std::string& config_home, const std::string& home) {
    std::ifstream dirs(config_home + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(dirs, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, std::string(documents_key).size(), documents_key) != 0)
            continue;
        std::string value = line.substr(start + std::string(documents_key).size());
        value.erase(value.find_last_not_of(" \t\r") + 1);
        found = folder_from_value(value, home);  // the last assignment counts, as in the shell
    }
    return found;
}

std::string charts_folder() {
    const std::string home = home_folder();
    if (home.empty()) return "";
    if (is_directory(home + "/charts")) return home + "/charts";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string config_home = config && config[0] == '/' ? config : home + "/.config";
    std::string documents = without_trailing_slashes(documents_folder_named(config_home, home));
    if (documents == without_trailing_slashes(home) || !is_directory(documents)) return "";
    return documents;
}
