// Writing new contents into a file the user named, so that it stays the file
// it was.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What text-mode writing makes of a text: every LF as CR LF when crlf is
// set, every other byte as it is.
std::string dos_text_image(const uint8_t* text, size_t n, bool crlf);

// Puts these bytes in place of the contents of the file named, through the
// careful writer (platform/host/carefulwrite.h): the file stays what it
// was (owner, group, mode, ACLs and extended attributes, its other hard
// links, a symbolic link whose target gets them), a file the user may not
// write is refused, and only a regular file that is there is written.
//
// Where a new file renamed over the old one loses none of that, that is how
// it is written, so a kill at any moment leaves the old or the new contents
// under the name. Otherwise the file is rewritten in place after a copy of
// its old contents has been written and synced in the scratch directory
// (as "qx.bak"): a write that fails puts the old contents back, and the copy
// is removed once the new contents are complete and synced. The signals that
// end the program wait until the file is whole again.
//
// With loaded, the file must still be the one read then (the same device,
// inode, size and modification time, looked at on a descriptor opened
// without following links): a file saved by an editor meanwhile, or a link
// put in its place, is left as it is, with errno ESTALE.
//
// Result 1 on success, 0 when the file was left as it was.
struct DosFileStamp;
[[nodiscard]] int dos_rewrite_file(const std::string& name, const std::string& bytes,
                                   const DosFileStamp* loaded = nullptr);
