/*
 * Turns the bytes of a Linux name into code page 437 text, and typed text back into a path. The
 * first direction loses information, since different names can show the same "?", so the way back
 * has to ask the disk. path_on_disk splits the typed path and settles the parts from left to
 * right, each looked up in the directory the earlier ones led to. Nothing is cached, so the answer
 * depends on what the directories hold at that moment.
 */
#include "platform/dos/names.h"
#include <dirent.h>
#include <sys/stat.h>
#include <vector>
#include "platform/host/cp437.h"
#include "platform/host/handles.h"

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, so a link that points to nothing still counts as there.
    return ::lstat(path.c_str(), &st) == 0;
}

// The parts of a typed path, "/" and backslashes alike ending a part.
std::vector<std::string> path_parts(const std::string& typed) {
    // Starts with one empty part so that back() is valid; "a//b/" gives "a" and "b".
    std::vector<std::string> parts(1);
    for (char c : typed) {
        if (c == '/' || c == '\\') {
            if (!parts.back().empty()) parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    if (parts.back().empty()) parts.pop_back();
    return parts;
}

// The one entry of dir shown on the screen as typed; empty when there is
// none, or more than one, to choose from.
std::string entry_shown_as(const std::string& dir, const std::string& typed) {
    DirPtr d(::opendir(dir.c_str()));
    if (!d) return std::string();
    std::string found;
    int count = 0;
    while (dirent* e = ::readdir(d.get())) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || name_on_screen(name) != typed) continue;
        found = name;
        ++count;
    }
    return count == 1 ? found : std::string();
}

std::string joined(const std::string& dir, const std::string& part) {
    if (dir.empty()) return part;
    return dir.back() == '/' ? dir + part : dir + "/" + part;
}

std::string part_on_disk(const std::string& dir, const std::string& typed) {
    const std::string spelt = name_from_screen(typed);
    if (typed == "." || typed == ".." || exists(joined(dir, spelt))) return spelt;
    if (exists(joined(dir, typed))) return typed;
    // An empty dir means the current directory, which opendir needs spelt as ".".
    const std::string shown = entry_shown_as(dir.empty() ? "." : dir, typed);
    return shown.empty() ? spelt : shown;
}

}  // namespace

std::string name_on_screen(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        size_t length = read_utf8(reinterpret_cast<const uint8_t*>(name.data()) + i, name.size() - i, cp);
        const int shown = length ? unicode_to_cp437(cp) : -1;
        out += shown >= 0 ? char(shown) : '?';
        // A length of 0 shows one "?" and skips one byte, so the loop still moves on.
        i += length ? length : 1;
    }
    return out;
}

std::string name_cut_to(const std::string& name, size_t width) {
    std::string text = name_on_screen(name);
    // Width 0 must leave here, or width - 1 below would wrap around.
    if (text.size() <= width || width == 0) return text.substr(0, width);
    return text.substr(0, width - 1) + cut_mark;
}

std::string path_cut_to(const std::string& name, size_t width) {
    std::string text = name_on_screen(name);
    if (text.size() <= width || width == 0) return text.substr(0, width);
    // "/home/a" at width 5 becomes the mark and "me/a".
    return cut_mark + text.substr(text.size() - (width - 1));
}

std::string name_from_screen(const std::string& typed) {
    std::string out;
    for (char c : typed) {
        if (uint8_t(c) < 0x80)
            out += c;
        else
            append_cp437(out, uint8_t(c));
    }
    return out;
}

std::string path_on_disk(const std::string& typed) {
    // path_parts drops the leading separator, so it is remembered here.
    const bool from_root = !typed.empty() && (typed[0] == '/' || typed[0] == '\\');
    std::string path = from_root ? "/" : "";
    for (const std::string& part : path_parts(typed)) path = joined(path, part_on_disk(path, part));
    return path;
}
