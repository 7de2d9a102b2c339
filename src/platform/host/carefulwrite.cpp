// The careful writer: a new file renamed over the old one where that keeps
// everything the old one had, the old file rewritten in place behind a copy
// of its content where it does not.
#include "platform/host/carefulwrite.h"
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <new>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>
#include "platform/host/paths.h"

namespace {

constexpr mode_t permission_bits = 07777;
// What a write to a file takes from it; new content does not get it back.
constexpr const char* capability_attribute = "security.capability";

// ---- signals ------------------------------------------------------------------

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The signals that end the program wait while a file is incomplete or a
// temporary file is being noted; with size_limit_fails, a file size limit
// makes a write fail instead of killing the program half-way.
struct SignalsHeld {
    sigset_t before = {};
    struct sigaction xfsz_before = {};
    bool xfsz_ignored = false;

    explicit SignalsHeld(bool size_limit_fails = false) {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : ending_signals) sigaddset(&held, sig);
        ::pthread_sigmask(SIG_BLOCK, &held, &before);
        if (!size_limit_fails) return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        xfsz_ignored = ::sigaction(SIGXFSZ, &ignore, &xfsz_before) == 0;
    }
    ~SignalsHeld() {
        if (xfsz_ignored) ::sigaction(SIGXFSZ, &xfsz_before, nullptr);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// ---- temporary files noted for a signal ---------------------------------------

// The new files of writes under way, as plain bytes a signal handler can
// use. A settings file and a page can be under way at once; a fourth file
// would go without a note (and stay behind only if a signal came).
struct PendingTemp {
    static constexpr size_t max_length = 4096;
    char path[max_length] = {};
    volatile sig_atomic_t set = 0;
};
PendingTemp pending_temps[3];

// Fills the pattern's trailing XXXXXX with letters no earlier try used.
void fill_in_name(std::string& pattern) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static uint64_t turn = 0;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    uint64_t v = uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 20) ^ (uint64_t(::getpid()) << 40) ^
                 (++turn * 0x9E3779B97F4A7C15ull);
    for (size_t i = pattern.size() - 6; i < pattern.size(); ++i) {
        pattern[i] = letters[v % 62];
        v /= 62;
    }
}

// A file of a name no other has, made with this mode (the umask or the
// directory's default ACL applies, as to any new file); the descriptor or
// -1 (errno set). The pattern ends in XXXXXX.
int make_unique_file(std::string& pattern, mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        fill_in_name(pattern);
        int fd = ::open(pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The same, its name noted for careful_write_cleanup_from_signal.
int make_noted_temp(std::string& pattern, mode_t mode) {
    if (pattern.size() >= PendingTemp::max_length) {
        errno = ENAMETOOLONG;
        return -1;
    }
    SignalsHeld held;
    int fd = make_unique_file(pattern, mode);
    if (fd < 0) return -1;
    for (PendingTemp& slot : pending_temps)
        if (!slot.set) {
            std::memcpy(slot.path, pattern.c_str(), pattern.size() + 1);
            slot.set = 1;
            break;
        }
    return fd;
}

// The temporary file takes the name target (target not null, the content
// complete) or is removed (null), and its note is dropped. false when the
// rename failed: the temporary file is then removed, errno says why.
// swapped: a file of that name is there, and trades places with the
// temporary one in one step before it is removed (where the disk cannot
// swap, the rename as usual).
bool settle_noted_temp(const std::string& temp, const char* target, bool swapped = false) {
    SignalsHeld held;
    bool ok = false;
    if (target && swapped) {
        // The old file, now under the temporary name, goes with it below.
        ok = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target, RENAME_EXCHANGE) == 0;
        swapped = ok || (errno != EINVAL && errno != ENOSYS && errno != ENOENT);
    }
    if (target && !swapped) ok = ::rename(temp.c_str(), target) == 0;
    int saved = errno;
    if (!ok || swapped) ::unlink(temp.c_str());
    for (PendingTemp& slot : pending_temps)
        if (slot.set && temp == slot.path) {
            slot.set = 0;
            break;
        }
    errno = saved;
    return ok;
}

// ---- small steps --------------------------------------------------------------

bool fail(CarefulFile& f, int error) {
    if (f.error == 0) f.error = error ? error : EIO;
    return false;
}

bool same_entry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified_ns == b.modified_ns;
}

// Whether the old file, open, is still the one expected (when one is).
bool still_expected(CarefulFile& f) {
    if (!f.expect_known) return true;
    struct stat now {};
    if (::fstat(f.old_fd, &now) != 0) return fail(f, errno);
    return same_identity(identity_of(now), f.expected) || fail(f, ESTALE);
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool write_all_at(int fd, const char* data, size_t n, off_t offset) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, data, n, offset);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            return false;
        }
        data += w;
        n -= size_t(w);
        offset += w;
    }
    return true;
}

// The file holds exactly these bytes afterwards (synced when asked).
bool put_contents(int fd, const char* data, size_t n, bool synced) {
    return write_all_at(fd, data, n, 0) && ::ftruncate(fd, off_t(n)) == 0 && (!synced || ::fsync(fd) == 0);
}

// Copies every byte of one file into another from the start and cuts the
// other to that length; the count copied, or -1.
off_t copy_contents(int from, int to, bool synced) {
    char chunk[65536];
    off_t at = 0;
    for (;;) {
        ssize_t r = ::pread(from, chunk, sizeof chunk, at);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        if (!write_all_at(to, chunk, size_t(r), at)) return -1;
        at += r;
    }
    if (::ftruncate(to, at) != 0 || (synced && ::fsync(to) != 0)) return -1;
    return at;
}

// Makes a rename last through the machine stopping; nothing is lost
// without it but the new name.
void sync_directory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Whether a disk keeps its files in memory, where space taken before the
// bytes only costs. Asked once for each disk in turn: the pages of a print
// all go to one.
bool kept_in_memory(int fd, dev_t disk) {
    static dev_t last_disk = 0;
    static bool known = false, in_memory = false;
    if (!known || disk != last_disk) {
        struct statfs s {};
        in_memory = ::fstatfs(fd, &s) == 0 && (s.f_type == TMPFS_MAGIC || s.f_type == RAMFS_MAGIC);
        last_disk = disk;
        known = true;
    }
    return in_memory;
}

// ---- extended attributes (ACLs are among them) --------------------------------

// The names of a file's extended attributes; false when they cannot be read.
// A file system without them has none to keep.
bool attribute_names(int fd, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        ssize_t n = ::flistxattr(fd, nullptr, 0);
        if (n < 0) return errno == ENOTSUP || errno == ENOSYS;
        if (n == 0) return true;
        std::vector<char> list(size_t(n) + 1, '\0');
        ssize_t got = ::flistxattr(fd, list.data(), size_t(n));
        if (got < 0 && errno == ERANGE) continue;   // it grew in between
        if (got < 0) return false;
        for (size_t i = 0; i < size_t(got);) {
            std::string name(list.data() + i);
            i += name.size() + 1;
            if (!name.empty() && name != capability_attribute) names.push_back(name);
        }
        return true;
    }
}

bool attribute_value(int fd, const std::string& name, std::vector<char>& value) {
    for (;;) {
        ssize_t n = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (n < 0) return false;
        value.assign(size_t(n), '\0');
        ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        value.resize(size_t(got));
        return true;
    }
}

// Gives the new file exactly the old one's attributes: those it got by
// itself (a directory's default ACL) go, the old ones are copied.
bool copy_attributes(int from, int to) {
    std::vector<std::string> old_names, new_names;
    if (!attribute_names(from, old_names) || !attribute_names(to, new_names)) return false;
    for (const std::string& name : new_names)
        if (std::find(old_names.begin(), old_names.end(), name) == old_names.end() &&
            ::fremovexattr(to, name.c_str()) != 0)
            return false;
    std::vector<char> value;
    for (const std::string& name : old_names)
        if (!attribute_value(from, name, value) || ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    return true;
}

// Owner and group first (a change of owner clears the set-id bits), then
// the attributes, then the mode; false when the new file cannot be made to
// match the old one.
bool give_old_identity(const CarefulFile& f) {
    struct stat now {};
    if (::fstat(f.fd, &now) != 0) return false;
    if ((now.st_uid != f.old.st_uid || now.st_gid != f.old.st_gid) && ::fchown(f.fd, f.old.st_uid, f.old.st_gid) != 0)
        return false;
    if (!copy_attributes(f.old_fd, f.fd) || ::fchmod(f.fd, f.old.st_mode & permission_bits) != 0) return false;
    if (::fstat(f.fd, &now) != 0) return false;
    return now.st_uid == f.old.st_uid && now.st_gid == f.old.st_gid &&
           (now.st_mode & permission_bits) == (f.old.st_mode & permission_bits);
}

// ---- the name ----------------------------------------------------------------------

// The file the name leads to, in f.path, and its status in f.old; exists
// tells whether there is one. false (error set) when a link under a fixed
// name is refused or cannot be read.
bool find_file(CarefulFile& f, const std::string& path, bool fixed_name, bool& exists) {
    if (fixed_name) {
        if (!resolve_fixed_name(path, f.path, f.old, exists)) return fail(f, errno);
        return true;
    }
    struct stat at_name {};
    exists = ::lstat(path.c_str(), &at_name) == 0;
    if (!exists && errno != ENOENT) return fail(f, errno);
    f.path = path;
    f.old = at_name;
    if (!exists || !S_ISLNK(at_name.st_mode)) return true;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (real) {
        f.path = real.get();
        exists = ::stat(f.path.c_str(), &f.old) == 0;
        if (!exists && errno != ENOENT) return fail(f, errno);
    } else {
        // A link to nothing yet: the file is made where it points.
        if (errno != ENOENT) return fail(f, errno);
        f.path = link_target(path);
        exists = false;
        if (f.path.empty()) return fail(f, errno);
    }
    return true;
}

// A device or a pipe is written as it is (a pipe without a reader fails at
// once rather than waits for one).
bool open_directly(CarefulFile& f) {
    f.fd = ::open(f.path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (f.fd < 0) return fail(f, errno);
    int status = ::fcntl(f.fd, F_GETFL);
    if (status >= 0) ::fcntl(f.fd, F_SETFL, status & ~O_NONBLOCK);
    f.route = CarefulRoute::direct;
    return true;
}

// The old file, opened for reading and writing: opening it for writing asks
// the system whether the user may write it. A file the user may write but
// not read is opened for writing only (it can still be replaced by rename,
// not copied aside). It must be the file looked at.
bool open_old_file(CarefulFile& f) {
    const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    f.old_fd = ::open(f.path.c_str(), O_RDWR | flags);
    if (f.old_fd < 0 && errno == EACCES) f.old_fd = ::open(f.path.c_str(), O_WRONLY | flags);
    if (f.old_fd < 0) return fail(f, errno);
    struct stat opened {};
    if (::fstat(f.old_fd, &opened) != 0) return fail(f, errno);
    if (!same_entry(opened, f.old) || !S_ISREG(opened.st_mode)) return fail(f, f.expect_known ? ESTALE : EAGAIN);
    f.old = opened;
    return still_expected(f);
}

bool old_file_readable(const CarefulFile& f) {
    int status = ::fcntl(f.old_fd, F_GETFL);
    return status >= 0 && (status & O_ACCMODE) == O_RDWR;
}

bool make_new_beside(CarefulFile& f, mode_t mode) {
    std::string temp = temporary_name_beside(f.path);
    f.fd = make_noted_temp(temp, mode);
    if (f.fd < 0) return false;
    f.temp_path = temp;
    f.route = CarefulRoute::by_rename;
    return true;
}

void drop_new_beside(CarefulFile& f) {
    int saved = errno;
    close_fd(f.fd);
    if (!f.temp_path.empty()) settle_noted_temp(f.temp_path, nullptr);
    f.temp_path.clear();
    errno = saved;
}

// The content is held until the commit writes it over the old file, which
// needs the old content to be copied aside first.
bool start_in_place(CarefulFile& f) {
    if (!old_file_readable(f)) return fail(f, EACCES);
    f.route = CarefulRoute::in_place;
    return true;
}

// A directory of the user's own, made with mode 0700 (and its parents as
// needed) when it is not there.
bool own_directory(const std::string& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        std::string parent = directory_of(dir);
        if (parent != dir && parent != "/" && !parent.empty()) (void)own_directory(parent);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (::lstat(dir.c_str(), &st) != 0) return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

constexpr const char* note_prefix = "interrupted-";

// A note in the state folder that the copy is there, for the next start
// should this rewrite not finish; its name, or empty.
std::string leave_note(const std::string& copy) {
    std::string dir = careful_state_dir();
    if (dir.empty() || copy.empty() || copy[0] != '/') return std::string();
    std::string note = dir + "/" + note_prefix + "XXXXXX";
    for (int attempt = 0; attempt < 100; ++attempt) {
        fill_in_name(note);
        if (::symlink(copy.c_str(), note.c_str()) == 0) {
            sync_directory(dir);
            return note;
        }
        if (errno != EEXIST) break;
    }
    return std::string();
}

// The copy that lasts: beside the file when its directory may be written,
// else in the state folder. The descriptor, or -1.
int open_lasting_copy(const CarefulFile& f, std::string& made) {
    made = f.path + ".old-XXXXXX";
    if (::access(directory_of(f.path).c_str(), W_OK | X_OK) == 0) {
        int fd = make_unique_file(made, 0600);
        if (fd >= 0) return fd;
    }
    std::string state = careful_state_dir();
    if (state.empty()) return -1;
    made = state + "/" + base_of(f.path) + ".old-XXXXXX";
    return make_unique_file(made, 0600);
}

// Where the copy of the old content goes: the way's place, or a file of
// its own in the temporary directory. The descriptor, or -1.
int open_backup(const CarefulFile& f, std::string& made) {
    if (f.lasting_copy) {
        int fd = open_lasting_copy(f, made);
        if (fd >= 0) return fd;
    }
    made = f.backup ? f.backup() : std::string();
    if (!made.empty()) return ::open(made.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    const char* tmp = std::getenv("TMPDIR");
    struct stat st {};
    std::string dir = tmp && *tmp && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode) ? tmp : "/tmp";
    made = dir + "/" + base_of(f.path) + ".old-XXXXXX";
    return make_unique_file(made, 0600);
}

void reset(CarefulFile& f, const CarefulWay& way) {
    f.path.clear();
    f.temp_path.clear();
    f.backup = way.backup;
    f.lasting_copy = way.lasting_copy;
    f.pad = way.pad;
    f.expect_known = way.expected != nullptr;
    f.expected = way.expected ? *way.expected : FileIdentity{};
    f.route = CarefulRoute::none;
    f.old = {};
    f.replaces_old = false;
    f.synced = way.synced;
    f.space_first = false;
    f.held.clear();
    f.written = 0;
    f.error = 0;
    f.committed = false;
}

}  // namespace

CarefulFile::~CarefulFile() {
    if (!committed) careful_abandon(*this);
}

FileIdentity identity_of(const struct stat& st) {
    return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                        int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

bool fixed_name_link_may_be_followed(const struct stat& link) { return link.st_uid == ::geteuid() || link.st_uid == 0; }

bool resolve_fixed_name(const std::string& path, std::string& resolved, struct stat& st, bool& exists) {
    // Each link is looked at and read through one descriptor of the link
    // itself, so that the link judged is the link followed: a link put in
    // its place meanwhile (and perhaps put back) is never taken.
    constexpr int most_links = 40;
    std::string at = path;
    for (int links = 0; links <= most_links; ++links) {
        int fd = ::open(at.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) return false;
            // Nothing there yet: a file is made where the name (or the last link) points.
            resolved = at;
            exists = false;
            st = {};
            return true;
        }
        if (::fstat(fd, &st) != 0) {
            int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            ::close(fd);
            resolved = at;
            exists = true;
            return true;
        }
        if (!fixed_name_link_may_be_followed(st)) {
            ::close(fd);
            errno = EACCES;
            return false;
        }
        std::vector<char> buf(PendingTemp::max_length);
        ssize_t n = ::readlinkat(fd, "", buf.data(), buf.size() - 1);
        int error = errno;
        ::close(fd);
        if (n <= 0) {
            errno = n == 0 ? ENOENT : error;
            return false;
        }
        std::string to(buf.data(), size_t(n));
        at = to[0] == '/' || at.find('/') == std::string::npos ? to : directory_of(at) + "/" + to;
    }
    errno = ELOOP;
    return false;
}

std::string link_target(const std::string& link) {
    std::vector<char> buf(PendingTemp::max_length);
    ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    std::string to(buf.data(), size_t(n));
    if (to[0] == '/' || link.find('/') == std::string::npos) return to;
    return directory_of(link) + "/" + to;
}

bool careful_open(CarefulFile& f, const std::string& path, const CarefulWay& way) {
    careful_abandon(f);
    reset(f, way);
    if (path.empty()) return fail(f, ENOENT);
    // The commit, perhaps after the program has changed directory, lands
    // where the open looked.
    std::string named = path;
    if (path[0] != '/') {
        std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
        if (!here) return fail(f, errno);
        named = std::string(here.get()) + "/" + path;
    }
    bool exists = false;
    if (!find_file(f, named, way.fixed_name, exists)) return false;
    if (!exists) {
        if (way.expected) return fail(f, ESTALE);
        if (way.existing_only) return fail(f, ENOENT);
        // New: the mode any new file gets here.
        return make_new_beside(f, 0666) || fail(f, errno);
    }
    if (S_ISDIR(f.old.st_mode)) return fail(f, way.expected ? ESTALE : EISDIR);
    if (!S_ISREG(f.old.st_mode)) return way.expected ? fail(f, ESTALE) : way.existing_only ? fail(f, EINVAL) : open_directly(f);
    if (!open_old_file(f)) return false;
    f.replaces_old = true;
    // Every name of a hard-linked file must see the new content.
    if (f.old.st_nlink > 1) return start_in_place(f);
    // A directory the user may not write takes no new file, among others.
    if (!make_new_beside(f, 0600)) return start_in_place(f);
    // An owner or an attribute the user cannot give: the new file would lose it.
    if (!give_old_identity(f)) {
        drop_new_beside(f);
        return start_in_place(f);
    }
    f.space_first = !f.synced && !kept_in_memory(f.fd, f.old.st_dev);
    return true;
}

bool careful_write(CarefulFile& f, const void* data, size_t n) {
    if (f.error) {
        errno = f.error;
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    if (f.route == CarefulRoute::in_place) {
        // The writes may come through a C library stream: no exception
        // may leave here.
        try {
            f.held.append(bytes, n);
        } catch (const std::bad_alloc&) {
            return fail(f, ENOMEM);
        }
        f.written += n;
        return true;
    }
    if (f.fd < 0) return fail(f, EBADF);
    // A file not synced that replaces another gets its space before its
    // bytes: a disk that places a file's blocks only when it writes them out
    // would otherwise place them, and start writing them, when the file
    // takes the old one's place, which costs more than the rest of a small
    // file. The bytes go in whether the space could be had beforehand or not.
    if (f.space_first && n > 0) (void)::fallocate(f.fd, 0, off_t(f.written), off_t(n));
    f.written += n;
    while (n > 0) {
        ssize_t done = ::write(f.fd, bytes, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return fail(f, done < 0 ? errno : ENOSPC);
        bytes += done;
        n -= size_t(done);
    }
    return true;
}

bool careful_replace_by_rename(CarefulFile& f) {
    if (f.replaces_old && !still_expected(f)) return false;
    // The owner and the attributes were given before the content; the mode
    // again after it, as a write clears the set-id bits.
    if (f.replaces_old && ::fchmod(f.fd, f.old.st_mode & permission_bits) != 0) return fail(f, errno);
    if (f.synced && ::fsync(f.fd) != 0) return fail(f, errno);
    if (::close(f.fd) != 0) {
        f.fd = -1;
        return fail(f, errno);
    }
    f.fd = -1;
    // The name must still lead to the file that was opened, or another
    // file would be replaced.
    struct stat at_name {};
    if (f.replaces_old && (::stat(f.path.c_str(), &at_name) != 0 || !same_entry(at_name, f.old)))
        return fail(f, f.expect_known ? ESTALE : EAGAIN);
    const bool swapped = f.replaces_old && !f.synced;
    bool renamed = settle_noted_temp(f.temp_path, f.path.c_str(), swapped);
    f.temp_path.clear();
    if (!renamed) return fail(f, errno);
    if (f.synced) sync_directory(directory_of(f.path));
    return true;
}

// The held content over the old one, cut to its length. A shorter content
// is padded to the old length first and cut only once that is on the disk.
bool put_held_contents(const CarefulFile& f, off_t old_size) {
    if (f.pad == 0 || off_t(f.held.size()) >= old_size)
        return put_contents(f.old_fd, f.held.data(), f.held.size(), f.synced);
    std::string padded = f.held;
    padded.append(size_t(old_size) - f.held.size(), f.pad);
    return write_all_at(f.old_fd, padded.data(), padded.size(), 0) && (!f.synced || ::fdatasync(f.old_fd) == 0) &&
           put_contents(f.old_fd, f.held.data(), f.held.size(), f.synced);
}

bool careful_rewrite_in_place(CarefulFile& f) {
    SignalsHeld held(true);
    if (!still_expected(f)) return false;
    std::string backup;
    int copy = open_backup(f, backup);
    if (copy < 0) return fail(f, errno);
    off_t old_size = copy_contents(f.old_fd, copy, f.synced);
    if (old_size < 0) {
        int error = errno;
        ::close(copy);
        ::unlink(backup.c_str());
        return fail(f, error);
    }
    std::string note;
    if (f.lasting_copy && f.synced) {
        sync_directory(directory_of(backup));
        note = leave_note(backup);
    }
    bool written = put_held_contents(f, old_size);
    int error = errno;
    // A failed write (a full disk) gets the old content back over the same
    // blocks; should even that fail, the copy stays for the user, and the
    // note for the next start.
    bool whole = written || copy_contents(copy, f.old_fd, f.synced) == old_size;
    ::close(copy);
    if (whole) {
        ::unlink(backup.c_str());
        if (!note.empty()) ::unlink(note.c_str());
    }
    // A write by someone other than the owner clears the set-id bits.
    struct stat now {};
    if (::fstat(f.old_fd, &now) == 0 && (now.st_mode & permission_bits) != (f.old.st_mode & permission_bits))
        (void)::fchmod(f.old_fd, f.old.st_mode & permission_bits);
    return written || fail(f, error);
}

bool careful_commit(CarefulFile& f) {
    if (f.route == CarefulRoute::none && !f.error) fail(f, EBADF);
    if (f.error) {
        careful_abandon(f);
        return false;
    }
    bool done = false;
    switch (f.route) {
    case CarefulRoute::none: break;
    case CarefulRoute::by_rename: done = careful_replace_by_rename(f); break;
    case CarefulRoute::in_place: done = careful_rewrite_in_place(f); break;
    case CarefulRoute::direct:
        // A device need not keep what it was given (a printer, /dev/null).
        done = ::close(f.fd) == 0 || fail(f, errno);
        f.fd = -1;
        break;
    }
    careful_abandon(f);
    f.committed = done;
    return done;
}

void careful_abandon(CarefulFile& f) {
    // What went wrong before stays the caller's to read.
    int saved = errno;
    drop_new_beside(f);
    close_fd(f.old_fd);
    f.held.clear();
    f.held.shrink_to_fit();
    f.route = CarefulRoute::none;
    errno = saved;
}

bool careful_save(const std::string& path, const void* data, size_t n, const CarefulWay& way) {
    SignalsHeld held(true);
    CarefulFile f;
    if (careful_open(f, path, way) && careful_write(f, data, n) && careful_commit(f)) return true;
    careful_abandon(f);
    errno = f.error ? f.error : EIO;
    return false;
}

std::string careful_state_dir(bool make) {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return std::string();
        base = std::string(home) + "/.local/state";
    }
    std::string dir = base + "/tessary";
    struct stat st {};
    if (!make) return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() ? dir : "";
    return own_directory(dir) ? dir : std::string();
}

std::vector<std::string> take_interrupted_rewrite_copies() {
    std::vector<std::string> copies;
    std::string dir = careful_state_dir(false);
    if (dir.empty()) return copies;
    std::vector<std::string> notes;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::strncmp(e->d_name, note_prefix, std::strlen(note_prefix)) == 0) notes.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(notes.begin(), notes.end());
    for (const std::string& name : notes) {
        std::string note = dir + "/" + name;
        std::string copy = link_target(note);
        struct stat st {};
        // A note whose copy the user has removed already says nothing.
        if (!copy.empty() && ::lstat(copy.c_str(), &st) == 0 && S_ISREG(st.st_mode)) copies.push_back(copy);
        ::unlink(note.c_str());
    }
    return copies;
}

void careful_write_cleanup_from_signal() {
    for (const PendingTemp& slot : pending_temps)
        if (slot.set) ::unlink(slot.path);
}
