// Fixed names in the working directory: opened without following another
// user's link, and small files saved whole.
#include "platform/host/fixedname.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes fd and keeps the errno of a failure before it.
bool close_keeping_errno(int fd, bool ok) {
    int saved = errno;
    bool closed = ::close(fd) == 0;
    if (!ok) errno = saved;
    return ok && closed;
}

}  // namespace

int open_fixed_name(const std::string& path, int flags, mode_t mode) {
    // Opened without following a link: what is decided is decided on the
    // descriptor. Only a name that is a link is followed, each link judged
    // on its own descriptor, to a last name opened without following again.
    const int without_trunc = (flags & ~O_TRUNC) | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::open(path.c_str(), without_trunc, mode);
    if (fd < 0 && errno == ELOOP) {
        std::string resolved;
        struct stat looked {};
        bool exists = false;
        if (!resolve_fixed_name(path, resolved, looked, exists)) return -1;
        fd = ::open(resolved.c_str(), without_trunc, mode);
        // A link put there since the look is not followed.
        if (fd < 0 && errno == ELOOP) errno = EACCES;
    }
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        close_keeping_errno(fd, false);
        return -1;
    }
    if ((flags & O_TRUNC) && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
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
    CarefulWay way;
    way.fixed_name = true;
    return careful_save(path, data, n, way) ? 1 : 0;
}
