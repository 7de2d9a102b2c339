// Files the program names itself in the working directory: "tessary.prn",
// "qx.dfl", the virtual printer's pages. In a directory other users may
// write, one of them can put a symbolic link under such a name, so that the
// program run by someone else truncates or overwrites whatever the link
// points at. A link under a fixed name is therefore followed only when it
// belongs to the user running the program or to root (what the kernel's
// protected links do in shared directories, here in every directory and
// whatever the machine's setting). A refused link fails with EACCES.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include "platform/host/carefulwrite.h"
#include "platform/host/handles.h"

// open(2) with that rule. O_TRUNC takes effect only once the file opened is
// known to be the one meant.
int open_fixed_name(const std::string& path, int flags, mode_t mode = 0666);

// fopen(path, "wb") that does not wait for the reader of a pipe (a pipe
// without one fails with ENXIO; once open, writes wait as usual), under the
// rule above when fixed_name is set, as given otherwise.
[[nodiscard]] FilePtr open_output_stream(const std::string& path, bool fixed_name);

// Reads at most n bytes from the start of the file; the count read, or -1
// (errno says why) when it cannot be opened or read.
long read_fixed_name(const std::string& path, void* buffer, size_t n);

// Saves a small file through the careful writer (carefulwrite.h), under
// the link rule above: a reader at any moment finds the old content or the
// new one, whole, and the file stays what it was (owner, group, mode,
// extended attributes and ACLs, a link and its target, the other names of
// a hard-linked file). A file the user may not write is refused. Result 1
// when the whole content was saved, 0 when not (errno says why); a failure
// leaves the old content.
int save_fixed_name(const std::string& path, const void* data, size_t n);

// For a signal handler: removes the temporary files of saves under way.
inline void fixed_name_cleanup_from_signal() { careful_write_cleanup_from_signal(); }
