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

struct DosFile {
    std::FILE* fp = nullptr;
    bool text = false;       // text-mode reading
    bool ended = false;      // a Ctrl-Z or the end was reached in text mode
    int pending = -1;        // a character read ahead while looking for LF after CR
    bool ended_by_ctrl_z = false;  // text mode: a Ctrl-Z ended the text before the end of the file
    int32_t crlf_ends = 0;   // text mode: CR LF pairs read as LF so far
    int32_t lf_ends = 0;     // text mode: lone LFs read so far
    std::unique_ptr<char[]> buffer = {};   // the stream's own buffer, freed only after fclose
};

struct DosFileCloser { void operator()(DosFile* f) const; };
using DosFilePtr = std::unique_ptr<DosFile, DosFileCloser>;

// The Linux path a DOS name stands for.
std::string dos_path(const std::string& name);

// fopen modes as DOS knew them: "r", "rb", "r+b", "w", "wb", "w+b".
DosFilePtr dos_open(const std::string& name, const char* mode);
void dos_close(DosFilePtr& f);                 // flushes and closes; f becomes empty
int dos_getc(DosFile& f);                      // EOF at the end
size_t dos_read(DosFile& f, void* buffer, size_t n);
size_t dos_write(DosFile& f, const void* data, size_t n);
int dos_seek(DosFile& f, int32_t offset);      // from the start; 0 on success
int32_t dos_tell(DosFile& f);
int32_t dos_length(DosFile& f);                // length of the open file in bytes
int dos_remove(const std::string& name);       // 0 on success

// After a text-mode reading that a Ctrl-Z ended: that Ctrl-Z and every byte
// behind it, as stored, but no more than limit bytes. Empty when the text
// ran to the end of the file.
std::string dos_read_after_end(DosFile& f, size_t limit);

// The size of exactly the file named, when it is a normal file (a link is
// followed); -1 otherwise. No pattern: "?" and "*" are characters of the name.
int32_t dos_file_size(const std::string& name);

// The directory search: normal files only, DOS masks (case blind, * and ?).
struct FindData {
    std::string name;        // the file's name (no directory)
    int32_t size = 0;        // its size in bytes
};
struct FindState {
    std::vector<FindData> matches = {};
    size_t next = 0;
};
int dos_find_first(const std::string& pattern, FindState& state, FindData& found);  // 0 when found
int dos_find_next(FindState& state, FindData& found);                                // 0 when found
bool dos_mask_matches(const std::string& mask, const std::string& name);

// Current directory.
std::string dos_getcwd();
int dos_chdir(const std::string& path);        // 0 on success

// The environment (read once at start by the platform).
const char* dos_getenv(const char* name);

// Where the scratch directory is made: TMPDIR when it names a directory, else /tmp.
std::string scratch_base_dir();
// The private scratch directory; created on first use, removed by platform_shutdown.
// Empty when it could not be made (the scratch files then cannot be opened,
// and a failed dos_open of one leaves the reason in errno).
const std::string& scratch_dir();
// Removes the scratch directory with everything in it; the next use makes a new one.
void scratch_remove();
// The same for a signal handler: removes the scratch files named so far and
// the directory, using only async-signal-safe calls.
void scratch_remove_from_signal();
