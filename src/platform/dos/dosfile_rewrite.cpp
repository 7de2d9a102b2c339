// Rewriting a file the user named. A new file renamed over the old one is
// whole or absent at every moment, but it is a new inode: it would break hard
// links, and it needs a writable directory and the right to give the file its
// old owner, group and attributes. Where any of that is missing the file is
// rewritten in place instead, with a synced copy of its old contents kept
// until the new contents are complete and synced.
#include "platform/dos/dosfile_rewrite.h"
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <utility>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>
#include "platform/dos/dosfile.h"
#include "platform/host/paths.h"

namespace {

// The copy of the old contents while a file is rewritten in place.
constexpr const char* backup_name = "\\qx.bak";
// A design is at most a few tens of kilobytes; a file that has grown beyond
// this since it was loaded is not one to copy and rewrite.
constexpr size_t largest_old_contents = size_t(16) << 20;
constexpr mode_t permission_bits = 07777;

// The signals that end the program wait while a file is incomplete, and a
// file size limit makes a write fail instead of killing the program half-way.
struct SignalsHeld {
    sigset_t old_mask = {};
    struct sigaction old_xfsz = {};

    SignalsHeld() {
        sigset_t ending;
        sigemptyset(&ending);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, sig);
        ::pthread_sigmask(SIG_BLOCK, &ending, &old_mask);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &old_xfsz);
    }
    ~SignalsHeld() {
        ::sigaction(SIGXFSZ, &old_xfsz, nullptr);
        ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// A descriptor closed however the function that opened it returns.
struct OwnedFd {
    int fd = -1;
    explicit OwnedFd(int opened) : fd(opened) {}
    ~OwnedFd() {
        if (fd >= 0) ::close(fd);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
};

// A file of ours that goes away again unless it is kept.
struct TemporaryFile {
    std::string path = {};
    bool kept = false;
    explicit TemporaryFile(std::string made) : path(std::move(made)) {}
    ~TemporaryFile() {
        if (!kept) ::unlink(path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
};

bool write_all_at(int fd, const char* data, size_t n, off_t offset) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, data, n, offset);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= size_t(w);
        offset += w;
    }
    return true;
}

bool read_whole(int fd, std::string& out) {
    out.clear();
    char chunk[16384];
    for (;;) {
        ssize_t r = ::pread(fd, chunk, sizeof chunk, off_t(out.size()));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) return true;
        out.append(chunk, size_t(r));
        if (out.size() > largest_old_contents) return false;
    }
}

// The whole contents, synced: the file holds exactly these bytes afterwards.
bool put_contents(int fd, const std::string& bytes) {
    return write_all_at(fd, bytes.data(), bytes.size(), 0) && ::ftruncate(fd, off_t(bytes.size())) == 0 &&
           ::fsync(fd) == 0;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Makes the rename itself last through a crash of the machine; nothing is
// lost without it but the new name.
void sync_directory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// ---- extended attributes (ACLs are among them) ----------------------------

// The names of a file's extended attributes; false when they cannot be read.
// A file system without them has none to keep.
bool attribute_names(int fd, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        ssize_t n = ::flistxattr(fd, nullptr, 0);
        if (n < 0) return errno == ENOTSUP;
        std::vector<char> list(size_t(n) + 1, '\0');
        ssize_t got = ::flistxattr(fd, list.data(), size_t(n));
        if (got < 0 && errno == ERANGE) continue;   // it grew in between
        if (got < 0) return false;
        for (size_t i = 0; i < size_t(got);) {
            std::string name(list.data() + i);
            i += name.size() + 1;
            if (!name.empty()) names.push_back(name);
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

// Owner and group first (a change of owner clears the set-id bits), then the
// attributes, then the mode; false when the new file cannot be made to match.
bool give_old_identity(int from, int to, const struct stat& old) {
    struct stat now {};
    if (::fstat(to, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(to, old.st_uid, old.st_gid) != 0)
        return false;
    if (!copy_attributes(from, to) || ::fchmod(to, old.st_mode & permission_bits) != 0) return false;
    if (::fstat(to, &now) != 0) return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & permission_bits) == (old.st_mode & permission_bits);
}

// ---- the two ways -----------------------------------------------------------

enum class Outcome { done, refused, not_this_way };

// A new file beside the old one, given everything the old one had, renamed
// over it.
Outcome replace_by_rename(const std::string& path, int old_fd, const struct stat& old, const std::string& bytes) {
    // Another name for the same file would keep the old contents.
    if (old.st_nlink != 1) return Outcome::not_this_way;
    std::string dir = directory_of(path);
    std::string temp = temporary_name_beside(path);
    OwnedFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.fd < 0) return Outcome::not_this_way;   // a directory we may not write, among others
    TemporaryFile temp_file(temp);
    // The contents first: a write clears the set-id bits and file capabilities.
    if (!write_all_at(fd.fd, bytes.data(), bytes.size(), 0) || !give_old_identity(old_fd, fd.fd, old) ||
        ::fsync(fd.fd) != 0)
        return Outcome::not_this_way;
    // The name must still be the file that was opened, or another file
    // would be replaced.
    struct stat at_name {};
    if (::stat(path.c_str(), &at_name) != 0 || !same_file(at_name, old)) return Outcome::refused;
    if (::rename(temp.c_str(), path.c_str()) != 0) return Outcome::not_this_way;
    temp_file.kept = true;
    sync_directory(dir);
    return Outcome::done;
}

// The copy of the old contents, written and synced before the file is touched.
bool write_backup(const std::string& path, const std::string& old_bytes) {
    OwnedFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    return fd.fd >= 0 && put_contents(fd.fd, old_bytes);
}

// The same inode rewritten, so every name of it and everything about it stays.
bool rewrite_in_place(int fd, const struct stat& old, const std::string& bytes) {
    std::string old_bytes;
    if (!read_whole(fd, old_bytes)) return false;
    std::string backup = dos_path(backup_name);
    if (backup.empty() || !write_backup(backup, old_bytes)) {
        if (!backup.empty()) ::unlink(backup.c_str());
        return false;
    }
    bool written = put_contents(fd, bytes);
    // A failed write (a full disk) gets the old contents back over the same
    // blocks; should even that fail, the copy stays for the user.
    if (!written && !put_contents(fd, old_bytes)) return false;
    ::unlink(backup.c_str());
    // A write by someone other than the owner clears the set-id bits.
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & permission_bits) != (old.st_mode & permission_bits))
        ::fchmod(fd, old.st_mode & permission_bits);
    return written;
}

}  // namespace

std::string dos_text_image(const uint8_t* text, size_t n, bool crlf) {
    std::string out;
    out.reserve(crlf ? n + n / 16 : n);
    for (size_t i = 0; i < n; ++i) {
        if (crlf && text[i] == '\n') out += '\r';
        out += char(text[i]);
    }
    return out;
}

int dos_rewrite_file(const std::string& name, const std::string& bytes) {
    std::string path = dos_path(name);
    if (path.empty()) return 0;
    SignalsHeld held;
    // The file a symbolic link points at is rewritten; the link stays.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return 0;
    path = real.get();
    // Opening it for writing asks the system whether the user may write it.
    OwnedFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.fd < 0) return 0;
    struct stat old {};
    if (::fstat(fd.fd, &old) != 0 || !S_ISREG(old.st_mode)) return 0;
    Outcome outcome = replace_by_rename(path, fd.fd, old, bytes);
    if (outcome != Outcome::not_this_way) return outcome == Outcome::done ? 1 : 0;
    return rewrite_in_place(fd.fd, old, bytes) ? 1 : 0;
}
