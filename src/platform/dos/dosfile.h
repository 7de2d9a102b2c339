// DOS file services on Linux. Names are used as Linux paths exactly as given
// (a backslash is a character of the name), except the scratch names
// beginning with a backslash ("\qx.tok", "\qx.tmp"), which live in a private
// directory made for the run (mode 0700) and removed at every exit.
// Text mode ("r" without "b") turns CR LF into LF and stops at Ctrl-Z.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "platform/host/handles.h"

struct DosFile {
    // The stream's own buffer, declared first so that it goes only after the
    // stream is closed.
    std::unique_ptr<char[]> buffer = {};
    FilePtr fp = {};
    bool text = false;       // text-mode reading
    bool ended = false;      // a Ctrl-Z or the end was reached in text mode
    int pending = -1;        // a character read ahead while looking for LF after CR
    bool ended_by_ctrl_z = false;  // text mode: a Ctrl-Z ended the text before the end of the file
    int32_t crlf_ends = 0;   // text mode: CR LF pairs read as LF so far
    int32_t lf_ends = 0;     // text mode: lone LFs read so far
    int32_t given = 0;       // text mode: characters given so far
    // Text mode: where each CR LF pair read as LF stands among the
    // characters given, so that a file kept with LF line ends can have the
    // CR of such a pair back as a character of its own.
    std::vector<int32_t> folded_crlf = {};
};

using DosFilePtr = std::unique_ptr<DosFile>;

// Operations that can fail give 1 on success and 0 on failure.

// The Linux path a DOS name stands for.
std::string dos_path(const std::string& name);

// Whether dos_open could open the file for reading (it is there, may be
// read, and is no directory, pipe or socket), found with one call to the
// system where it is not there: the font search tries every directory of
// PATH at each start.
bool dos_can_read(const std::string& name);

// fopen modes as DOS knew them: "r", "rb", "r+b", "w", "wb", "w+b".
// Empty when the file cannot be opened, with the reason in errno.
[[nodiscard]] DosFilePtr dos_open(const std::string& name, const char* mode);
// Closes a file that was only read, or whose writes were checked already
// (see dos_flush); f becomes empty.
void dos_close(DosFilePtr& f);
// Flushes and closes a file written to: 1 when every byte written reached
// the file, 0 (errno set) when not. f becomes empty either way.
[[nodiscard]] int dos_close_written(DosFilePtr& f);
// Hands what was written so far to the file: 1 when all of it got there
// (no write of the stream has failed), 0 (errno set) when not.
[[nodiscard]] int dos_flush(DosFile& f);
int dos_getc(DosFile& f);                      // EOF at the end
[[nodiscard]] size_t dos_read(DosFile& f, void* buffer, size_t n);   // the bytes read
[[nodiscard]] size_t dos_write(DosFile& f, const void* data, size_t n);   // the bytes written
[[nodiscard]] int dos_seek(DosFile& f, int32_t offset);   // from the start
int32_t dos_tell(DosFile& f);
int32_t dos_length(DosFile& f);                // length of the open file in bytes
[[nodiscard]] int dos_remove(const std::string& name);

// After a text-mode reading that a Ctrl-Z ended: that Ctrl-Z and every byte
// behind it, as stored, but no more than limit bytes. Empty when the text
// ran to the end of the file.
std::string dos_read_after_end(DosFile& f, size_t limit);

// The size of exactly the file named, when it is a normal file (a link is
// followed); -1 otherwise. No pattern: "?" and "*" are characters of the name.
int32_t dos_file_size(const std::string& name);

// What tells one version of a file from another without reading it: where
// it lies, its size and its times of change. settled says the last change is
// old enough that a later rewrite cannot carry the same times (file times
// move in coarse ticks); only a settled stamp may stand for the bytes.
struct DosFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;
    bool settled = false;
    bool operator==(const DosFileStamp&) const = default;
};

// The time of day in nanoseconds since 1970, as file times count it.
using WallClock = int64_t (*)();
int64_t wall_clock_ns();

// The stamp of exactly the file named, when it is a normal file (a link is
// followed); false otherwise. Whether it has settled is judged at the time
// the clock gives.
bool dos_file_stamp(const std::string& name, DosFileStamp& stamp, WallClock now = wall_clock_ns);
// The stamp of an open file, looked at on its descriptor (not settled).
bool dos_open_file_stamp(DosFile& f, DosFileStamp& stamp);

// The directory search: normal files only, DOS masks (case blind, * and ?).
struct FindData {
    std::string name;        // the file's name (no directory)
    int32_t size = 0;        // its size in bytes
};
struct FindState {
    std::vector<FindData> matches = {};
    size_t next = 0;
};
// 1 when a file was found, 0 when there is none (more).
[[nodiscard]] int dos_find_first(const std::string& pattern, FindState& state, FindData& found);
[[nodiscard]] int dos_find_next(FindState& state, FindData& found);
bool dos_mask_matches(const std::string& mask, const std::string& name);

// Current directory.
std::string dos_getcwd();
[[nodiscard]] int dos_chdir(const std::string& path);

// The environment (read once at start by the platform).
const char* dos_getenv(const char* name);

// Where the scratch directory is made: TMPDIR when it names a directory,
// else a file system in memory the user may write that has room (
// XDG_RUNTIME_DIR when it is the user's own with mode 0700, then /dev/shm),
// else /tmp. A directory where another user may rename entries (writable by
// others without the sticky bit, or another user's) is refused.
std::string scratch_base_dir();
// Why the last try to make the scratch directory refused its place, in
// words naming it; empty when it did not.
std::string scratch_refusal();
// The private scratch directory; created on first use, removed by platform_shutdown.
// It is held by a descriptor: its files are made, opened and removed
// relative to it, and it is removed by its name only while that still
// leads to the directory made.
// Empty when it could not be made (the scratch files then cannot be opened,
// and a failed dos_open of one leaves the reason in errno).
const std::string& scratch_dir();
// Removes the scratch directory with everything in it; the next use makes a new one.
void scratch_remove();
// The same for a signal handler: removes the scratch files named so far and
// the directory, using only async-signal-safe calls.
void scratch_remove_from_signal();
