/*
 * Cuts path names at their last slash as plain text; only same_file asks the file system.
 */
#include "platform/host/paths.h"
#include <strings.h>
#include <sys/stat.h>
#include <cstring>

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/x" the slash itself is the directory; cutting before it would leave an empty name.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ends_with(const std::string& name, const char* tail) {
    const size_t n = std::strlen(tail);
    return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
}

bool has_extension(const std::string& name, const char* extension) {
    const size_t n = std::strlen(extension);
    return name.size() > n && ::strcasecmp(name.c_str() + name.size() - n, extension) == 0;
}

std::string temporary_name_beside(const std::string& path) {
    // "a/b.txt" gives "a/.b.txt.XXXXXX"; a bare "b.txt" gives "./.b.txt.XXXXXX".
    return directory_of(path) + "/." + base_of(path) + ".XXXXXX";
}

std::string beside(const std::string& path, const std::string& name) {
    size_t slash = path.rfind('/');
    // The slash is kept in the cut, so "/x" needs no case of its own.
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    // Inode numbers are unique only within one device, so both must match.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
