// Owners of the C library's file and directory handles: each closes its
// handle when it goes, so no way out of a function leaves one open.
#pragma once
#include <cstdio>
#include <dirent.h>
#include <memory>

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// Closes a file written to: 1 when its last bytes reached the file, 0 (with
// errno set) when not. f is empty afterwards either way.
[[nodiscard]] inline int close_file(FilePtr& f) {
    if (!f) return 1;
    return std::fclose(f.release()) == 0 ? 1 : 0;
}
