// Fixed names in the working directory: opened without following another
// user's link, and small files saved whole.
#include "platform/host/fixedname.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>
#include "platform/host/paths.h"

namespace {

// The temporary files of saves under way, as plain bytes a signal handler
// can use. A settings file and a page can be under way at once; a fourth
// file would go without a note (and stay behind only if a signal came).
struct PendingTemp {
    static constexpr size_t max_length = 4096;
    char path[max_length] = {};
    volatile sig_atomic_t set = 0;
};
PendingTemp pending_temps[3];

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The few steps between making a temporary file and noting its name run
// with the signals that clean up held back, so that none can end the
// program in between.
struct SignalsHeld {
    sigset_t before = {};
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : cleanup_signals) sigaddset(&held, sig);
        ::sigprocmask(SIG_BLOCK, &held, &before);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before, nullptr); }
};

bool same_entry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool write_all_at_start(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    off_t at = 0;
    while (size_t(at) < n) {
        ssize_t w = ::pwrite(fd, p + at, n - size_t(at), at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        at += w;
    }
    return true;
}

// Closes fd and keeps the errno of a failure before it.
bool close_keeping_errno(int fd, bool ok) {
    int saved = errno;
    bool closed = ::close(fd) == 0;
    if (!ok) errno = saved;
    return ok && closed;
}

// Copies every extended attribute of the old file to the new one; false
// when one of them cannot be given (the caller then keeps the old file).
bool copy_attributes(const std::string& from, int to_fd) {
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP || errno == ENOSYS;
    if (size == 0) return true;
    std::vector<char> names(size_t(size) + 1, '\0');
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size < 0) return false;
    for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
        ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0) return false;
        std::vector<char> value(size_t(length) + 1);
        length = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (length < 0 || ::fsetxattr(to_fd, name, value.data(), size_t(length), 0) != 0) return false;
    }
    return true;
}

// The new content in a temporary file beside the old one, given the old
// one's owner, mode and attributes, then renamed over it. False with
// nothing changed when any of it cannot be done.
bool replace_by_rename(const std::string& target, const struct stat* old, const void* data, size_t n) {
    std::string temp = temporary_name_beside(target);
    int fd = make_noted_temp(temp);
    if (fd < 0) return false;
    bool ok = write_all_at_start(fd, data, n) && ::fchmod(fd, old ? (old->st_mode & 07777) : new_file_mode()) == 0;
    if (ok && old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()))
        ok = ::fchown(fd, old->st_uid, old->st_gid) == 0;
    // The mode again: a change of owner clears the set-id bits.
    if (ok && old) ok = ::fchmod(fd, old->st_mode & 07777) == 0 && copy_attributes(target, fd);
    ok = ok && ::fsync(fd) == 0;
    ok = close_keeping_errno(fd, ok);
    if (!ok) {
        int saved = errno;
        settle_noted_temp(temp, nullptr);
        errno = saved;
        return false;
    }
    return settle_noted_temp(temp, target.c_str());
}

// The content written over the old one in place, from the start, then cut
// to its length. create: the file is made here (and removed again when the
// content does not go in whole).
bool write_in_place(const std::string& path, bool create, const void* data, size_t n) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // A pipe without a reader fails at once instead of waiting for one.
    const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC;
    int fd = create ? ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666) : ::open(path.c_str(), flags);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && write_all_at_start(fd, data, n);
    if (ok && S_ISREG(st.st_mode)) ok = ::ftruncate(fd, off_t(n)) == 0 && ::fsync(fd) == 0;
    ok = close_keeping_errno(fd, ok);
    if (!ok && create) {
        int saved = errno;
        ::unlink(path.c_str());
        errno = saved;
    }
    return ok;
}

bool may_write(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

}  // namespace

mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool fixed_name_link_may_be_followed(const struct stat& link) {
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

bool fixed_name_may_write(const std::string& path, const struct stat& file) {
    uid_t me = ::geteuid();
    // The owner's bits are the owner's whole say (an access list names
    // others); root writes any file a read-only disk aside, which the
    // write itself then finds.
    if (me == 0) return true;
    if (file.st_uid == me) return (file.st_mode & S_IWUSR) != 0;
    return may_write(path);
}

std::string fixed_name_link_target(const std::string& link) {
    std::vector<char> buf(PendingTemp::max_length);
    ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    std::string to(buf.data(), size_t(n));
    if (to[0] == '/' || link.find('/') == std::string::npos) return to;
    return directory_of(link) + "/" + to;
}

int make_noted_temp(std::string& pattern) {
    if (pattern.size() >= PendingTemp::max_length) {
        errno = ENAMETOOLONG;
        return -1;
    }
    SignalsHeld held;
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    for (PendingTemp& slot : pending_temps)
        if (!slot.set) {
            std::memcpy(slot.path, pattern.c_str(), pattern.size() + 1);
            slot.set = 1;
            break;
        }
    return fd;
}

bool settle_noted_temp(const std::string& temp, const char* target, bool swapped) {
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

int open_fixed_name(const std::string& path, int flags, mode_t mode) {
    const int without_trunc = (flags & ~O_TRUNC) | O_CLOEXEC;
    int fd = ::open(path.c_str(), without_trunc | O_NOFOLLOW, mode);
    if (fd < 0) {
        if (errno != ELOOP) return -1;
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0) return -1;
        if (!S_ISLNK(link.st_mode)) {
            errno = ELOOP;
            return -1;
        }
        if (!fixed_name_link_may_be_followed(link)) {
            errno = EACCES;
            return -1;
        }
        fd = ::open(path.c_str(), without_trunc, mode);
        if (fd < 0) return -1;
        // The link may have been put in another's place between the look and the open.
        struct stat again {};
        if (::lstat(path.c_str(), &again) != 0 || !same_entry(link, again) || !fixed_name_link_may_be_followed(again)) {
            ::close(fd);
            errno = EACCES;
            return -1;
        }
    }
    struct stat st {};
    if ((flags & O_TRUNC) && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        close_keeping_errno(fd, false);
        return -1;
    }
    return fd;
}

FilePtr open_output_stream(const std::string& path, bool fixed_name) {
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC;
    int fd = fixed_name ? open_fixed_name(path, flags) : ::open(path.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    FilePtr fp(::fdopen(fd, "wb"));
    if (!fp) close_keeping_errno(fd, false);
    return fp;
}

long read_fixed_name(const std::string& path, void* buffer, size_t n) {
    int fd = open_fixed_name(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A directory, a pipe or a device is no file of settings.
        close_keeping_errno(fd, false);
        if (S_ISDIR(st.st_mode)) errno = EISDIR;
        else errno = EINVAL;
        return -1;
    }
    char* p = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            close_keeping_errno(fd, false);
            return -1;
        }
        if (r == 0) break;
        got += size_t(r);
    }
    ::close(fd);
    return long(got);
}

int save_fixed_name(const std::string& path, const void* data, size_t n) {
    struct stat link {};
    bool is_link = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (is_link && !fixed_name_link_may_be_followed(link)) {
        errno = EACCES;
        return 0;
    }
    std::string target = path;
    if (is_link) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
        // A link to nothing yet: the file is made where it points.
        if (!real) return write_in_place(fixed_name_link_target(path), true, data, n) ? 1 : 0;
        target = real.get();
    }
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) {
        if (errno != ENOENT) return 0;
        if (replace_by_rename(target, nullptr, data, n)) return 1;
        return write_in_place(target, true, data, n) ? 1 : 0;
    }
    if (!may_write(target)) return 0;
    // A device takes the bytes as they come; other names of a file must see
    // the new content.
    if (!S_ISREG(old.st_mode) || old.st_nlink > 1) return write_in_place(target, false, data, n) ? 1 : 0;
    if (replace_by_rename(target, &old, data, n)) return 1;
    return write_in_place(target, false, data, n) ? 1 : 0;
}

void fixed_name_cleanup_from_signal() {
    for (const PendingTemp& slot : pending_temps)
        if (slot.set) ::unlink(slot.path);
}
