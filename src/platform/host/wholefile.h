// Output files written whole. The bytes go to a temporary file beside the
// one named, which takes that name only once every byte was written (and,
// unless the writer says otherwise, is on the disk); a failure, a refusal
// or a kill on the way leaves the old file (or no file) as it was, never an
// empty or a short one. Devices and pipes (a name that is neither a regular
// file nor absent) are written directly: they have no old content to keep
// and cannot be renamed over.
#pragma once
#include <cstddef>
#include <string>
#include "platform/host/handles.h"

// How a file is written whole.
struct WholeFileWay {
    // A name the program gives itself (see fixedname.h): a link under it is
    // followed only when it belongs to the user or to root (EACCES
    // otherwise), a file the user may not write is refused (EACCES), and
    // the file replaced keeps its owner and group as well as its mode.
    // Where a rename would lose one of those (an owner the user cannot
    // give), or the other names of a hard-linked file, or where the
    // directory takes no new file, the file is rewritten in place instead,
    // as before there was a temporary file.
    bool fixed_name = false;
    // The bytes reach the disk before the file takes its name. Output the
    // program can make again may skip the wait: the rename alone leaves the
    // old content or the new one whole, whenever the program is killed;
    // only the machine stopping just then could leave a short file. Such a
    // file is also written so that replacing an old one stays cheap (its
    // space taken before its bytes, the old file swapped out in one step).
    bool synced = true;
};

struct WholeFile {
    std::string path = {};        // the name the finished file takes
    std::string temp_path = {};   // where the bytes go until then; empty when written directly
    int fd = -1;
    int error = 0;                // errno of the first failure; 0 while all is well
    unsigned mode = 0;            // the finished file's permissions
    bool synced = true;           // flushed to the disk before the rename
    bool replaces_old = false;    // a file of the name is there, to be replaced
    bool space_first = false;     // space taken before each write (see whole_file_write)
    size_t written = 0;           // bytes written so far
    bool committed = false;

    WholeFile() = default;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    // A file never committed is abandoned: its temporary file is removed.
    ~WholeFile();
};

// Starts the file. A symbolic link under the name keeps pointing where it
// did: the file it points at is the one replaced, with its permissions kept
// (a link to nothing yet: the file is made where it points). The temporary
// file is removed by fixed_name_cleanup_from_signal if a signal ends the
// program before the commit. false (error set) when the temporary file
// cannot be made or the way refuses the name.
[[nodiscard]] bool whole_file_open(WholeFile& f, const std::string& path, const WholeFileWay& way = {});
// false once any write has failed; later writes are not tried.
[[nodiscard]] bool whole_file_write(WholeFile& f, const void* data, size_t n);
// A stream whose writes go to the file through whole_file_write, for
// writers that want a FILE; closing it leaves the file open for the commit.
// Empty when no stream can be had (out of memory).
[[nodiscard]] FilePtr whole_file_stream(WholeFile& f);
// Flushes the bytes to the disk (when synced) and gives the file its name;
// false (error set, temporary file removed) when that fails or a write
// failed before.
[[nodiscard]] bool whole_file_commit(WholeFile& f);
// Removes the temporary file; the name keeps what it had.
void whole_file_abandon(WholeFile& f);
// The reason of the first failure in words ("No space left on device").
std::string whole_file_failure(const WholeFile& f);
