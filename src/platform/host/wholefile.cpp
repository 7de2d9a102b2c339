// Output files written whole: a temporary file in the same directory, then
// a rename, which replaces the old file in one step.
#include "platform/host/wholefile.h"
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "platform/host/fixedname.h"
#include "platform/host/paths.h"

namespace {

// The permissions a new file gets: read and write as the umask allows.
bool fail(WholeFile& f, int error) {
    if (f.error == 0) f.error = error ? error : EIO;
    return false;
}

// A link is replaced through: the file it names takes the new content, or
// is made where the link points when there is none yet. Empty when the
// link cannot be read.
std::string through_link(const std::string& link) {
    char* real = ::realpath(link.c_str(), nullptr);
    if (!real) return errno == ENOENT ? fixed_name_link_target(link) : std::string();
    std::string resolved = real;
    std::free(real);
    return resolved;
}

// The file itself is written: a device or a pipe (a pipe without a reader
// fails at once rather than waits for one), or a file that a rename would
// take something from, cut to nothing first.
bool open_directly(WholeFile& f, bool regular) {
    const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | (regular ? O_TRUNC : 0);
    f.fd = ::open(f.path.c_str(), flags);
    if (f.fd < 0) return fail(f, errno);
    int status = ::fcntl(f.fd, F_GETFL);
    if (status >= 0) ::fcntl(f.fd, F_SETFL, status & ~O_NONBLOCK);
    return true;
}

bool keeps_owner(const struct stat& old) { return old.st_uid == ::geteuid() && old.st_gid == ::getegid(); }

// The temporary file of a replaced file under a fixed name is given the
// old one's owner and group; false when the user may not give them.
bool give_owner(WholeFile& f, const struct stat& old) {
    return keeps_owner(old) || ::fchown(f.fd, old.st_uid, old.st_gid) == 0;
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

ssize_t write_from_stream(void* file, const char* data, size_t n) {
    return whole_file_write(*static_cast<WholeFile*>(file), data, n) ? ssize_t(n) : -1;
}

int leave_open(void*) { return 0; }

}  // namespace

WholeFile::~WholeFile() {
    if (!committed) whole_file_abandon(*this);
}

bool whole_file_open(WholeFile& f, const std::string& path, const WholeFileWay& way) {
    whole_file_abandon(f);
    f.path = path;
    f.temp_path.clear();
    f.error = 0;
    f.synced = way.synced;
    f.replaces_old = false;
    f.space_first = false;
    f.written = 0;
    f.committed = false;
    if (path.empty()) return fail(f, ENOENT);
    // One look at the name; a link (rare) costs a second at its target.
    struct stat old {};
    bool existed = ::lstat(path.c_str(), &old) == 0;
    if (existed && S_ISLNK(old.st_mode)) {
        if (way.fixed_name && !fixed_name_link_may_be_followed(old)) return fail(f, EACCES);
        f.path = through_link(path);
        if (f.path.empty()) return fail(f, errno);
        existed = ::stat(f.path.c_str(), &old) == 0;
    }
    if (!existed && errno != ENOENT) return fail(f, errno);
    if (existed && S_ISDIR(old.st_mode)) return fail(f, EISDIR);
    // A device or a pipe: written as it is, nothing to replace.
    if (existed && !S_ISREG(old.st_mode)) return open_directly(f, false);
    // A file of a fixed name that is there already: see WholeFileWay.
    const bool fixed_old = existed && way.fixed_name;
    if (fixed_old && !fixed_name_may_write(f.path, old)) return fail(f, EACCES);
    // Every name of a hard-linked file sees the new content.
    if (fixed_old && old.st_nlink > 1) return open_directly(f, true);
    f.mode = existed ? unsigned(old.st_mode & 07777) : unsigned(new_file_mode());
    std::string temp = temporary_name_beside(f.path);
    int fd = make_noted_temp(temp);
    if (fd < 0) {
        // A directory the user may not write, with a file in it the user may.
        if (fixed_old && (errno == EACCES || errno == EPERM)) return open_directly(f, true);
        return fail(f, errno);
    }
    f.fd = fd;
    f.temp_path = temp;
    f.replaces_old = existed;
    f.space_first = existed && !f.synced && !kept_in_memory(fd, old.st_dev);
    if (fixed_old && !give_owner(f, old)) {
        whole_file_abandon(f);
        return open_directly(f, true);
    }
    return true;
}

bool whole_file_write(WholeFile& f, const void* data, size_t n) {
    if (f.error) return false;
    if (f.fd < 0) return fail(f, EBADF);
    // A file not synced that replaces another gets its space before its
    // bytes: a disk that places a file's blocks only when it writes them out
    // would otherwise place them, and start writing them, when the file
    // takes the old one's place, which costs more than the rest of a small
    // file. The bytes go in whether the space could be had beforehand or not.
    if (f.space_first && n > 0 && !f.temp_path.empty()) (void)::fallocate(f.fd, 0, off_t(f.written), off_t(n));
    f.written += n;
    const char* bytes = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t done = ::write(f.fd, bytes, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return fail(f, done < 0 ? errno : ENOSPC);
        bytes += done;
        n -= size_t(done);
    }
    return true;
}

FilePtr whole_file_stream(WholeFile& f) {
    cookie_io_functions_t io = {};
    io.write = write_from_stream;
    io.close = leave_open;
    return FilePtr(::fopencookie(&f, "wb", io));
}

bool whole_file_commit(WholeFile& f) {
    if (f.fd < 0 && !f.error) fail(f, EBADF);
    if (f.error) {
        whole_file_abandon(f);
        return false;
    }
    bool direct = f.temp_path.empty();
    // Set after the owner: a change of owner clears the set-id bits.
    if (!direct && ::fchmod(f.fd, mode_t(f.mode)) != 0) fail(f, errno);
    // A device need not keep what it was given (a printer, /dev/null).
    if (!direct && f.synced && !f.error && ::fsync(f.fd) != 0) fail(f, errno);
    if (::close(f.fd) != 0) fail(f, errno);
    f.fd = -1;
    if (!direct) {
        const bool swapped = f.replaces_old && !f.synced;
        if (!settle_noted_temp(f.temp_path, f.error ? nullptr : f.path.c_str(), swapped)) fail(f, errno);
        f.temp_path.clear();
    }
    if (f.error) return false;
    f.committed = true;
    return true;
}

void whole_file_abandon(WholeFile& f) {
    // What went wrong before stays the caller's to read.
    int saved = errno;
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    if (!f.temp_path.empty()) settle_noted_temp(f.temp_path, nullptr);
    f.temp_path.clear();
    errno = saved;
}

std::string whole_file_failure(const WholeFile& f) { return std::strerror(f.error ? f.error : EIO); }
