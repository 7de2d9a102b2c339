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

// Saves a small file so that a reader at any moment finds the old content
// or the new one, whole, and never a part, and so that the file stays what
// it was: owner, group, mode, extended attributes (ACLs among them), a link
// and its target, the other names of a hard-linked file.
//
// The new content goes to a temporary file in the file's directory, which
// then takes the file's place. Where that would lose something (another
// name of a hard-linked file, an owner or attribute that cannot be given to
// a new file, a directory the user may not write), the file is rewritten in
// place instead, in one write, never truncated first. A file the user may
// not write is refused. Result 1 when the whole content was saved, 0 when
// not (errno says why); a failure leaves the old content.
int save_fixed_name(const std::string& path, const void* data, size_t n);

// The rule for a link under a fixed name, from the link's own status: it
// belongs to the user running the program or to root.
bool fixed_name_link_may_be_followed(const struct stat& link);

// Where a link points, a relative target taken from the link's own
// directory; empty when it cannot be read.
std::string fixed_name_link_target(const std::string& link);

// Whether the user may write the file whose status this is; asks the
// kernel only for a file of another owner.
bool fixed_name_may_write(const std::string& path, const struct stat& file);

// A temporary file for a content that replaces another: pattern ends in
// XXXXXX, which is filled in (see mkostemp). Until it is settled, its name
// is noted for fixed_name_cleanup_from_signal, so that a signal that ends
// the program leaves no stray file. The descriptor, or -1 (errno set).
int make_noted_temp(std::string& pattern);
// The temporary file takes the name target (target not null, the content
// complete) or is removed (null), and its note is dropped. false when the
// rename failed: the temporary file is then removed, errno says why.
// swapped: a file of that name is there, and trades places with the
// temporary one in one step before it is removed (where the disk cannot
// swap, the rename as usual).
bool settle_noted_temp(const std::string& temp, const char* target, bool swapped = false);

// The mode a file made now is given: 0666 less the process's umask.
mode_t new_file_mode();

// For a signal handler: removes the temporary files of saves under way.
void fixed_name_cleanup_from_signal();
