// Output files written whole. The bytes go to a temporary file beside the
// one named, which takes that name only once every byte was written and is
// on the disk; a failure, a refusal or a kill on the way leaves the old file
// (or no file) as it was, never an empty or a short one. Devices and pipes
// (a name that is neither a regular file nor absent) are written directly:
// they have no old content to keep and cannot be renamed over.
#pragma once
#include <cstddef>
#include <string>

struct WholeFile {
    std::string path = {};        // the name the finished file takes
    std::string temp_path = {};   // where the bytes go until then; empty when written directly
    int fd = -1;
    int error = 0;                // errno of the first failure; 0 while all is well
    unsigned mode = 0;            // the finished file's permissions
    bool committed = false;

    WholeFile() = default;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    // A file never committed is abandoned: its temporary file is removed.
    ~WholeFile();
};

// Starts the file. A symbolic link under the name keeps pointing where it
// did: the file it points at is the one replaced, with its permissions kept.
// false (error set) when the temporary file cannot be made.
[[nodiscard]] bool whole_file_open(WholeFile& f, const std::string& path);
// false once any write has failed; later writes are not tried.
[[nodiscard]] bool whole_file_write(WholeFile& f, const void* data, size_t n);
// Flushes the bytes to the disk and gives the file its name; false (error
// set, temporary file removed) when that fails or a write failed before.
[[nodiscard]] bool whole_file_commit(WholeFile& f);
// Removes the temporary file; the name keeps what it had.
void whole_file_abandon(WholeFile& f);
// The reason of the first failure in words ("No space left on device").
std::string whole_file_failure(const WholeFile& f);
