// The one careful writer: every file the program replaces or makes whole
// goes through it (the design written back after prettify, the files of
// fixed names, whole output files such as pages, exports and renders).
//
// What a replaced file keeps, whichever way it is written:
// - The file a name leads to is the one replaced: a symbolic link stays a
//   link and its target takes the content (a link to nothing yet: the file
//   is made where it points). Under a name the program gives itself, a link
//   is followed only when it belongs to the user or to root (EACCES
//   otherwise), so that another user's link in a shared directory cannot
//   aim the program at that user's target.
// - A file the user may not write is refused (EACCES), never replaced.
// - The file keeps its owner, its group and its mode (set-id bits too), and
//   exactly its extended attributes, ACLs among them: none lost, and none
//   added that a new file in its directory would get from a default ACL.
//   Only file capabilities go, as any write to the file takes them.
// - Every name of a hard-linked file sees the new content.
// A file made new gets what any new file made there gets: the user as its
// owner, the mode of the umask, or the directory's default ACL.
// A device or a pipe is written as it is: it has no old content to keep.
//
// The two ways:
// - by rename (careful_replace_by_rename): the content goes to a new file
//   beside the old one, which is given all the old one keeps and then
//   takes its name in one step. A kill at any moment leaves the old content
//   or the new one under the name, whole.
// - in place (careful_rewrite_in_place), where a new file would lose
//   something (the other names of a hard link, an owner or an attribute the
//   user cannot give, a directory the user may not write): the old content
//   is first copied aside, then the new content is written over it from
//   the start and cut to its length, with the signals that end the program
//   held until the file is whole again. A write that fails puts the old
//   content back; should even that fail, or a kill that cannot be held come
//   in between, the copy of the old content stays where the way says.
//
// Files that take a name are synced before they take it, unless the way
// says the program can make them again; a synced file stays whole through
// the machine stopping as well.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <sys/stat.h>

// What a file was when it was read: the write-back of a file read earlier
// must find the same one (an editor that saved it meanwhile, or a link put
// in its place, makes another).
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified_ns = 0;
};
FileIdentity identity_of(const struct stat& st);

// How a file is written.
struct CarefulWay {
    // A name the program gives itself: the link rule above applies.
    bool fixed_name = false;
    // The bytes reach the disk before the file takes its name (or before
    // the copy of the old content goes). Output the program can make again
    // may skip the wait: a kill still finds the old content or the new one
    // whole; only the machine stopping just then could leave a short file.
    // Such a file is also written so that replacing an old one stays cheap
    // (its space taken before its bytes, the old file swapped out in one
    // step).
    bool synced = true;
    // Only a regular file that is there is written (the design written
    // back): a name that leads to nothing, a directory, a device or a pipe
    // is refused.
    bool existing_only = false;
    // Where the copy of the old content waits while a file is rewritten in
    // place, asked only then; none, or an empty name: a file of its own in
    // the temporary directory.
    std::string (*backup)() = nullptr;
    // In place: the copy of the old content is one that lasts through the
    // machine stopping: beside the file when its directory may be written,
    // else in the state folder (careful_state_dir), with a note there that
    // the next start finds should the rewrite not finish (backup is not
    // asked then).
    bool lasting_copy = false;
    // In place: a new content shorter than the old one is first written
    // padded to the old length with this byte, and only then cut, so that
    // a kill or the machine stopping before the cut leaves the new content
    // and the padding (for a design: blank lines, which a load passes over),
    // never the new content with the old one's tail. 0: no padding.
    char pad = 0;
    // The file written must still be this one, looked at on the descriptor
    // opened (without following a link) at the open and again at the
    // commit: ESTALE, nothing written, when it is not.
    const FileIdentity* expected = nullptr;
};

enum class CarefulRoute {
    none,        // nothing under way
    by_rename,   // a new file, to take the name
    in_place,    // the content held, to be written over the old one
    direct,      // a device or a pipe, written as it is
};

// One file on its way.
struct CarefulFile {
    std::string path = {};        // the file written: the name, a link under it resolved
    std::string temp_path = {};   // by rename: the new file until it takes the name
    std::string (*backup)() = nullptr;   // in place: where the copy of the old content goes
    bool lasting_copy = false;
    char pad = 0;
    FileIdentity expected = {};   // the file to be replaced, when expect_known
    bool expect_known = false;
    CarefulRoute route = CarefulRoute::none;
    int fd = -1;                  // where the writes go (by rename, direct)
    int old_fd = -1;              // the file replaced, opened for reading and writing
    struct stat old = {};         // its status, when replaces_old
    bool replaces_old = false;    // a file of the name is there, to be replaced
    bool synced = true;
    bool space_first = false;     // space taken before each write (see careful_write)
    std::string held = {};        // in place: the new content until the commit
    size_t written = 0;           // bytes written so far
    int error = 0;                // errno of the first failure; 0 while all is well
    bool committed = false;

    CarefulFile() = default;
    CarefulFile(const CarefulFile&) = delete;
    CarefulFile& operator=(const CarefulFile&) = delete;
    // A file never committed is abandoned: the old one stays as it was.
    ~CarefulFile();
};

// Looks at the name and chooses the way. A new file beside the old one is
// made (and noted for careful_write_cleanup_from_signal) at once, so that a
// way that cannot work is known before any byte is written. false (error
// set) when the way refuses the name or nothing can be made.
[[nodiscard]] bool careful_open(CarefulFile& f, const std::string& path, const CarefulWay& way = {});
// false once any write has failed; later writes are not tried.
[[nodiscard]] bool careful_write(CarefulFile& f, const void* data, size_t n);
// Finishes the file the way chosen; false (error set, the old content kept)
// when that fails or a write failed before.
[[nodiscard]] bool careful_commit(CarefulFile& f);
// Drops what was written; the name keeps what it had.
void careful_abandon(CarefulFile& f);

// The whole content at once: open, write, commit, with the signals that end
// the program held and a file size limit making a write fail rather than
// end the program. false with errno set when the content was not saved.
[[nodiscard]] bool careful_save(const std::string& path, const void* data, size_t n, const CarefulWay& way = {});

// The two ways, for careful_commit: the new file given what the old one
// keeps and renamed over it; the held content written over the old file.
[[nodiscard]] bool careful_replace_by_rename(CarefulFile& f);
[[nodiscard]] bool careful_rewrite_in_place(CarefulFile& f);

// The link rule for names the program gives itself, from the link's own
// status: it belongs to the user running the program or to root.
bool fixed_name_link_may_be_followed(const struct stat& link);
// Follows a name the program gives itself to the file it leads to, under
// the link rule, each link judged and read on one descriptor of the link
// itself: resolved names the file (or where one is to be made, exists
// false), st its status. false with errno set (EACCES for a link refused).
// The file is then opened without following links and must be the one in st.
bool resolve_fixed_name(const std::string& path, std::string& resolved, struct stat& st, bool& exists);
// Where a link points, a relative target taken from the link's own
// directory; empty when it cannot be read.
std::string link_target(const std::string& link);

// The folder for what the careful writer keeps for the user past a run:
// $XDG_STATE_HOME/tessary, else ~/.local/state/tessary, made (mode 0700)
// when needed and make is set; empty when there is none the user owns.
std::string careful_state_dir(bool make = true);
// The copies of old contents that rewrites in place left behind unfinished
// (killed, or the machine stopped), each given once: its note goes as it is
// taken. The copies themselves stay for the user.
std::vector<std::string> take_interrupted_rewrite_copies();

// For a signal handler: removes the new files of writes under way.
void careful_write_cleanup_from_signal();
