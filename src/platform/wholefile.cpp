// Output files written whole: a temporary file in the same directory, then
// a rename, which replaces the old file in one step.
#include "platform/wholefile.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The permissions a new file gets: read and write as the umask allows.
unsigned creation_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~unsigned(mask);
}

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool fail(WholeFile& f, int error) {
    if (f.error == 0) f.error = error ? error : EIO;
    return false;
}

// A link is replaced through: the file it names takes the new content.
std::string through_links(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

}  // namespace

WholeFile::~WholeFile() {
    if (!committed) whole_file_abandon(*this);
}

bool whole_file_open(WholeFile& f, const std::string& path) {
    whole_file_abandon(f);
    f.path = through_links(path);
    f.temp_path.clear();
    f.error = 0;
    f.committed = false;
    if (path.empty()) return fail(f, ENOENT);
    struct stat old {};
    bool existed = ::stat(f.path.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) return fail(f, EISDIR);
    if (existed && !S_ISREG(old.st_mode)) {
        // A device or a pipe: written as it is, nothing to replace.
        f.fd = ::open(f.path.c_str(), O_WRONLY | O_CLOEXEC);
        return f.fd >= 0 || fail(f, errno);
    }
    f.mode = existed ? unsigned(old.st_mode & 07777) : creation_mode();
    std::string temp = directory_of(f.path) + "/." + base_of(f.path) + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(f, errno);
    f.fd = fd;
    f.temp_path = temp;
    return true;
}

bool whole_file_write(WholeFile& f, const void* data, size_t n) {
    if (f.error) return false;
    if (f.fd < 0) return fail(f, EBADF);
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

bool whole_file_commit(WholeFile& f) {
    if (f.fd < 0 && !f.error) fail(f, EBADF);
    if (f.error) {
        whole_file_abandon(f);
        return false;
    }
    bool direct = f.temp_path.empty();
    if (!direct && ::fchmod(f.fd, mode_t(f.mode)) != 0) fail(f, errno);
    // A device need not keep what it was given (a printer, /dev/null).
    if (!direct && !f.error && ::fsync(f.fd) != 0) fail(f, errno);
    if (::close(f.fd) != 0) fail(f, errno);
    f.fd = -1;
    if (!f.error && !direct && ::rename(f.temp_path.c_str(), f.path.c_str()) != 0) fail(f, errno);
    if (f.error) {
        whole_file_abandon(f);
        return false;
    }
    f.temp_path.clear();
    f.committed = true;
    return true;
}

void whole_file_abandon(WholeFile& f) {
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    if (!f.temp_path.empty()) ::unlink(f.temp_path.c_str());
    f.temp_path.clear();
}

std::string whole_file_failure(const WholeFile& f) { return std::strerror(f.error ? f.error : EIO); }
