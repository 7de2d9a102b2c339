// The program's own files, found from its place.
#include "platform/host/ownfiles.h"
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/host/paths.h"

namespace {

bool is_dir(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string real_path(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

// The directory the running program was started from, links resolved:
// the system names the program's file by its own path already, which one
// read of the link gives; empty when the system does not say.
std::string executable_dir() {
    char link[4096];
    ssize_t n = ::readlink("/proc/self/exe", link, sizeof link);
    if (n <= 0 || size_t(n) >= sizeof link || link[0] != '/') return std::string();
    return directory_of(std::string(link, size_t(n)));
}

// The build tree the program belongs to: its own directory or the one
// above it, where the tree's cache lies; empty for any other program.
std::string build_tree_of(const std::string& own_dir) {
    for (const std::string& dir : {own_dir, directory_of(own_dir)})
        if (!dir.empty() && is_file(dir + "/CMakeCache.txt")) return dir;
    return std::string();
}

// The installed place (relative to the program's directory), else the
// build tree's folder of that name, else the configured place.
std::string own_files(const char* from_bin, const char* in_build_tree, const char* configured) {
    std::string own_dir = executable_dir();
    if (own_dir.empty()) return configured;
    std::string beside = real_path(own_dir + "/" + from_bin);
    if (!beside.empty() && is_dir(beside)) return beside;
    std::string tree = build_tree_of(own_dir);
    if (!tree.empty() && is_dir(tree + "/" + in_build_tree)) return tree + "/" + in_build_tree;
    return configured;
}

}  // namespace

std::string builtin_data_dir() { return own_files(TESSARY_DATA_FROM_BIN, "data", TESSARY_INSTALL_DATA_DIR); }

std::string module_dir() { return own_files(TESSARY_MODULES_FROM_BIN, "modules", TESSARY_INSTALL_MODULE_DIR); }
