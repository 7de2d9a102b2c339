// DOS file services on Linux: DOS names as Linux paths, text-mode reading,
// the private scratch directory and the directory search with DOS masks.
#include "platform/dos/dosfile.h"
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include "platform/host/cp437.h"
#include "platform/host/paths.h"

namespace {

constexpr int ctrl_z = 0x1A;

// The program is single-threaded and a stream belongs to one caller, so the
// byte and record transfers skip the stream lock: a design is read a
// character at a time and a token file a record at a time.

// The token files are written and read in 14-byte records, tens of
// thousands a build: a large stream buffer turns them into few system calls.
constexpr size_t scratch_buffer_bytes = size_t(1) << 16;

std::string& scratch_path() {
    static std::string path;
    return path;
}

// Why the scratch directory could not be made (an errno), 0 when it was.
int& scratch_failure() {
    static int error = 0;
    return error;
}

// Why the place for it was refused, in words; empty when it was not.
std::string& scratch_refusal_text() {
    static std::string text;
    return text;
}

// The scratch directory is held by a descriptor from the moment it is made:
// its files are made, opened and removed relative to it, so that a
// directory swapped in under its name (by another user who may rename
// entries where it was made) is never written or emptied. Its name is used
// only to remove the directory itself, and only while the name still leads
// to the directory made. Kept as plain values a signal handler can use
// without allocating, with the names of the scratch files made so far.
struct HeldScratch {
    static constexpr int max_names = 8;
    static constexpr size_t max_name = 64;
    static constexpr size_t max_path = 512;
    volatile int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    char path[max_path] = {};
    char names[max_names][max_name] = {};
    volatile int count = 0;
};
HeldScratch held_scratch;

void remember_for_signal(const std::string& name) {
    if (name.size() >= HeldScratch::max_name) return;
    for (int i = 0; i < held_scratch.count; ++i)
        if (name == held_scratch.names[i]) return;
    if (held_scratch.count >= HeldScratch::max_names) return;
    std::memcpy(held_scratch.names[held_scratch.count], name.c_str(), name.size() + 1);
    held_scratch.count = held_scratch.count + 1;
}

// Removes the directory by its name only when the name leads to the
// directory made; async-signal-safe.
void remove_held_directory_by_name() {
    struct stat st {};
    if (::lstat(held_scratch.path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == held_scratch.device &&
        st.st_ino == held_scratch.inode)
        ::rmdir(held_scratch.path);
}

bool is_scratch_name(const std::string& name) { return !name.empty() && name[0] == '\\'; }

// Whether a user other than this one may rename or remove entries of the
// directory: it is writable by others (by a group other than the user's
// own) or belongs to another user but root, and has no sticky bit to keep
// each entry its owner's.
bool others_may_write(const struct stat& st) {
    if (st.st_mode & S_ISVTX) return false;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return true;
    if (st.st_mode & S_IWOTH) return true;
    return (st.st_mode & S_IWGRP) && st.st_gid != ::getegid();
}

// A directory the user may make a directory in.
bool writable_directory(const char* dir, struct stat& st) {
    return dir && *dir && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir, W_OK | X_OK) == 0;
}

// A file system in memory takes the scratch files only while it has room
// for a chart's token files; a full one (any user can fill /dev/shm) would
// fail every run, so the disk takes them instead.
constexpr uint64_t memory_room_needed = uint64_t(8) << 20;

bool has_room(const char* dir) {
    struct statvfs s {};
    if (::statvfs(dir, &s) != 0) return true;   // unknown: the writes will tell
    return uint64_t(s.f_bavail) * uint64_t(s.f_frsize) >= memory_room_needed;
}

// The runtime directory is used only as that setting promises it: the
// user's own, mode 0700. A program run as another user with the setting
// kept would otherwise put its files in someone else's.
bool usable_runtime(const char* dir) {
    struct stat st {};
    return writable_directory(dir, st) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700 && has_room(dir);
}

bool usable_shared_memory(const char* dir) {
    struct stat st {};
    return writable_directory(dir, st) && !others_may_write(st) && has_room(dir);
}

// Directories cannot be opened as files on DOS; a pipe or socket would make
// the open (or the first read) wait for a writer that may never come.
bool is_file_kind(mode_t mode) { return !S_ISDIR(mode) && !S_ISFIFO(mode) && !S_ISSOCK(mode); }

bool openable_as_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return true;   // not there yet: fopen decides
    return is_file_kind(st.st_mode);
}

std::string backslashes_to_slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// The mode handed to the C library: always binary, text handling is ours.
std::string host_mode(const char* mode) {
    std::string m;
    for (const char* p = mode; *p; ++p)
        if (*p != 'b' && *p != 't') m += *p;
    return m + "b";
}

bool is_text_read_mode(const char* mode) {
    return mode[0] == 'r' && !std::strchr(mode, 'b') && !std::strchr(mode, '+');
}

bool same_letter(char a, char b) { return cp437_lower(uint8_t(a)) == cp437_lower(uint8_t(b)); }

// The bytes of the character a name has at p: a UTF-8 letter is one
// character, as the screen shows it; a byte that is no part of one is one.
size_t character_length(const char* p) {
    char32_t cp = 0;
    size_t length = read_utf8(reinterpret_cast<const uint8_t*>(p), strnlen(p, 4), cp);
    return length ? length : 1;
}

// "*" takes any run of characters, "?" any one. Only the last "*" met is
// ever retried with a longer run, so a mask full of stars against a long
// name costs no more than the two lengths multiplied.
bool mask_matches_from(const char* mask, const char* name) {
    const char* after_star = nullptr;   // the mask behind the last "*" met
    const char* star_took = nullptr;    // where that "*"'s run ends in the name
    while (*name) {
        if (*mask == '*') {
            after_star = ++mask;
            star_took = name;
        } else if (*mask == '?') {
            ++mask;
            name += character_length(name);
        } else if (*mask && same_letter(*mask, *name)) {
            ++mask;
            ++name;
        } else if (after_star) {
            mask = after_star;
            star_took += character_length(star_took);
            name = star_took;
        } else {
            return false;
        }
    }
    while (*mask == '*') ++mask;
    return !*mask;
}

// The directory part and the mask part of a search pattern.
void split_pattern(const std::string& pattern, std::string& dir, std::string& mask) {
    std::string p = backslashes_to_slashes(pattern);
    dir = directory_of(p);
    mask = base_of(p);
}

// The entry of a scratch name in the held directory, which is made when
// first needed: the directory's descriptor, or -1 (errno set) when it could
// not be made.
int scratch_entry(const std::string& name, std::string& entry) {
    if (scratch_dir().empty()) {
        errno = scratch_failure();
        return -1;
    }
    entry = backslashes_to_slashes(name.substr(1));
    remember_for_signal(entry);
    return held_scratch.fd;
}

// The open(2) flags for a DOS mode.
int open_flags(const char* mode) {
    const int access_mode = std::strchr(mode, '+') ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
    if (mode[0] == 'w') return access_mode | O_CREAT | O_TRUNC;
    if (mode[0] == 'a') return access_mode | O_CREAT | O_APPEND;
    return access_mode;
}

// A scratch file opened in the held directory, never through a link.
FilePtr open_scratch(const std::string& name, const char* mode) {
    std::string entry;
    int dir = scratch_entry(name, entry);
    if (dir < 0) return nullptr;
    // Emptying an old scratch file in place makes the open wait for its
    // write-back and for the disk to discard its blocks; a file made anew
    // costs nothing. Nobody holds a scratch file open while it is rewritten.
    if (mode[0] == 'w') ::unlinkat(dir, entry.c_str(), 0);
    int fd = ::openat(dir, entry.c_str(), open_flags(mode) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !is_file_kind(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    FilePtr fp(::fdopen(fd, host_mode(mode).c_str()));
    if (!fp) {
        int error = errno;
        ::close(fd);
        errno = error;
    }
    return fp;
}

// The status of the file a name stands for; a scratch file's is looked up
// in the held directory, without following a link.
bool status_of(const std::string& name, struct stat& st) {
    if (!is_scratch_name(name)) return !name.empty() && ::stat(name.c_str(), &st) == 0;
    std::string entry;
    int dir = scratch_entry(name, entry);
    return dir >= 0 && ::fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

std::string dos_path(const std::string& name) {
    if (is_scratch_name(name)) {
        const std::string& dir = scratch_dir();
        if (dir.empty()) return std::string();
        std::string entry;
        (void)scratch_entry(name, entry);
        return dir + "/" + entry;
    }
    return name;
}

DosFilePtr dos_open(const std::string& name, const char* mode) {
    bool scratch = is_scratch_name(name);
    FilePtr fp;
    if (scratch) {
        fp = open_scratch(name, mode);
    } else {
        if (name.empty()) {
            errno = ENOENT;
            return nullptr;
        }
        if (!openable_as_file(name)) {
            errno = EINVAL;   // no file at all: a directory, a pipe or a socket
            return nullptr;
        }
        fp.reset(std::fopen(name.c_str(), host_mode(mode).c_str()));
    }
    if (!fp) return nullptr;
    DosFilePtr f(new DosFile);
    f->text = is_text_read_mode(mode);
    if (scratch) {
        f->buffer.reset(new (std::nothrow) char[scratch_buffer_bytes]);
        // Without the memory the stream keeps the library's own buffer.
        if (f->buffer) std::setvbuf(fp.get(), f->buffer.get(), _IOFBF, scratch_buffer_bytes);
    }
    f->fp = std::move(fp);
    return f;
}

bool dos_can_read(const std::string& name) {
    // Not blocking: a pipe is refused below, not waited on for a writer.
    int fd = -1;
    if (is_scratch_name(name)) {
        std::string entry;
        int dir = scratch_entry(name, entry);
        if (dir >= 0) fd = ::openat(dir, entry.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    } else if (!name.empty()) {
        fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) return false;
    struct stat st {};
    bool file = ::fstat(fd, &st) == 0 && is_file_kind(st.st_mode);
    ::close(fd);
    return file;
}

void dos_close(DosFilePtr& f) { f.reset(); }

int dos_close_written(DosFilePtr& f) {
    if (!f) return 1;
    int flushed = dos_flush(*f);
    int error = errno;
    int closed = close_file(f->fp);
    if (!closed && flushed) error = errno;
    f.reset();
    if (flushed && closed) return 1;
    errno = error != 0 ? error : EIO;
    return 0;
}

int dos_flush(DosFile& f) {
    if (std::fflush(f.fp.get()) == 0 && !std::ferror(f.fp.get())) return 1;
    if (errno == 0) errno = EIO;
    return 0;
}

int dos_getc(DosFile& f) {
    if (!f.text) return getc_unlocked(f.fp.get());
    if (f.ended) return EOF;
    int c = f.pending >= 0 ? f.pending : getc_unlocked(f.fp.get());
    f.pending = -1;
    if (c == EOF || c == ctrl_z) {
        f.ended = true;
        f.ended_by_ctrl_z = c == ctrl_z;
        return EOF;
    }
    if (c == '\n') ++f.lf_ends;
    if (c != '\r') return ++f.given, c;
    int next = getc_unlocked(f.fp.get());
    if (next == '\n') {
        ++f.crlf_ends;
        f.folded_crlf.push_back(f.given++);
        return '\n';
    }
    if (next != EOF) f.pending = next;   // a lone CR stays a CR
    ++f.given;
    return '\r';
}

size_t dos_read(DosFile& f, void* buffer, size_t n) {
    if (!f.text) return fread_unlocked(buffer, 1, n, f.fp.get());
    auto* out = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    while (got < n) {
        int c = dos_getc(f);
        if (c == EOF) break;
        out[got++] = uint8_t(c);
    }
    return got;
}

size_t dos_write(DosFile& f, const void* data, size_t n) { return fwrite_unlocked(data, 1, n, f.fp.get()); }

int dos_seek(DosFile& f, int32_t offset) {
    f.pending = -1;
    f.ended = false;
    f.ended_by_ctrl_z = false;
    return std::fseek(f.fp.get(), offset, SEEK_SET) == 0 ? 1 : 0;
}

int32_t dos_tell(DosFile& f) {
    long pos = std::ftell(f.fp.get());
    if (pos < 0) return -1;
    return int32_t(pos - (f.pending >= 0 ? 1 : 0));
}

int32_t dos_length(DosFile& f) {
    std::fflush(f.fp.get());
    struct stat st {};
    if (::fstat(::fileno(f.fp.get()), &st) != 0) return -1;
    return st.st_size > INT32_MAX ? INT32_MAX : int32_t(st.st_size);
}

int dos_remove(const std::string& name) {
    if (!is_scratch_name(name)) return !name.empty() && std::remove(name.c_str()) == 0 ? 1 : 0;
    std::string entry;
    int dir = scratch_entry(name, entry);
    return dir >= 0 && ::unlinkat(dir, entry.c_str(), 0) == 0 ? 1 : 0;
}

std::string dos_read_after_end(DosFile& f, size_t limit) {
    std::string rest;
    if (!f.ended_by_ctrl_z || limit == 0) return rest;
    rest.assign(1, char(ctrl_z));
    char chunk[4096];
    while (rest.size() < limit) {
        size_t want = std::min(sizeof chunk, limit - rest.size());
        size_t got = fread_unlocked(chunk, 1, want, f.fp.get());
        rest.append(chunk, got);
        if (got < want) break;
    }
    return rest;
}

int32_t dos_file_size(const std::string& name) {
    struct stat st {};
    if (!status_of(name, st) || !S_ISREG(st.st_mode)) return -1;
    return st.st_size > INT32_MAX ? INT32_MAX : int32_t(st.st_size);
}

namespace {
// A change this long ago cannot share its times with one still to come.
constexpr int64_t settle_ns = 1'000'000'000;

int64_t ns_of(const struct timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }
}  // namespace

int64_t wall_clock_ns() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return ns_of(now);
}

bool dos_file_stamp(const std::string& name, DosFileStamp& stamp, WallClock now) {
    struct stat st {};
    if (!status_of(name, st) || !S_ISREG(st.st_mode)) return false;
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.size = int64_t(st.st_size);
    stamp.modified_ns = ns_of(st.st_mtim);
    stamp.changed_ns = ns_of(st.st_ctim);
    int64_t latest = std::max(stamp.modified_ns, stamp.changed_ns);
    stamp.settled = latest + settle_ns < now();
    return true;
}

bool dos_open_file_stamp(DosFile& f, DosFileStamp& stamp) {
    struct stat st {};
    if (::fstat(::fileno(f.fp.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp = DosFileStamp{};
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.size = int64_t(st.st_size);
    stamp.modified_ns = ns_of(st.st_mtim);
    stamp.changed_ns = ns_of(st.st_ctim);
    return true;
}

bool dos_mask_matches(const std::string& mask, const std::string& name) {
    if (mask_matches_from(mask.c_str(), name.c_str())) return true;
    // As on DOS, "NAME.*" also takes a name without any extension.
    if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
        return mask_matches_from(mask.substr(0, mask.size() - 2).c_str(), name.c_str());
    return false;
}

int dos_find_first(const std::string& pattern, FindState& state, FindData& found) {
    state = FindState{};
    std::string dir, mask;
    split_pattern(pattern, dir, mask);
    DirPtr d(::opendir(dir.c_str()));
    if (!d) return 0;
    while (dirent* e = ::readdir(d.get())) {
        std::string name = e->d_name;
        // Names starting with a dot are the hidden files of Linux.
        if (name.empty() || name[0] == '.' || !dos_mask_matches(mask, name)) continue;
        struct stat st {};
        if (::stat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        int32_t size = st.st_size > INT32_MAX ? INT32_MAX : int32_t(st.st_size);
        state.matches.push_back(FindData{name, size});
    }
    d.reset();
    std::sort(state.matches.begin(), state.matches.end(),
              [](const FindData& a, const FindData& b) { return a.name < b.name; });
    return dos_find_next(state, found);
}

int dos_find_next(FindState& state, FindData& found) {
    if (state.next >= state.matches.size()) return 0;
    found = state.matches[state.next++];
    return 1;
}

std::string dos_getcwd() {
    std::string buf(4096, '\0');
    if (!::getcwd(buf.data(), buf.size())) return std::string();
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

int dos_chdir(const std::string& path) {
    std::string p = backslashes_to_slashes(path);
    if (p.empty()) return 0;
    return ::chdir(p.c_str()) == 0 ? 1 : 0;
}

const char* dos_getenv(const char* name) { return std::getenv(name); }

namespace {

// Where the scratch directory goes; refusal says why it may not go there
// (empty when it may).
std::string choose_scratch_base(std::string& refusal) {
    refusal.clear();
    struct stat st {};
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (!others_may_write(st)) return tmp;
        refusal = std::string("TMPDIR ") + tmp + " may be written by other users, no scratch files made there";
        return tmp;
    }
    // The scratch files live no longer than the run, and on a disk their
    // directory's making and removal wait for the file system's journal
    // (and, where the disk discards freed blocks, for that): a fifth of a
    // one-page batch print. A file system in memory takes them when there is
    // one: the user's own runtime directory, else the machine's.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); usable_runtime(runtime)) return runtime;
    if (usable_shared_memory("/dev/shm")) return "/dev/shm";
    if (::stat("/tmp", &st) == 0 && others_may_write(st))
        refusal = "/tmp may be written by other users, no scratch files made there";
    return "/tmp";
}

}  // namespace

std::string scratch_base_dir() {
    std::string refusal;
    return choose_scratch_base(refusal);
}

std::string scratch_refusal() { return scratch_refusal_text(); }

const std::string& scratch_dir() {
    std::string& path = scratch_path();
    if (!path.empty()) return path;
    std::string base = choose_scratch_base(scratch_refusal_text());
    if (!scratch_refusal_text().empty()) {
        scratch_failure() = EPERM;
        return path;
    }
    std::string templ = base + "/tessary-XXXXXX";
    if (templ.size() >= HeldScratch::max_path) {
        scratch_failure() = ENAMETOOLONG;
        return path;
    }
    // A signal between making the directory and holding it for the signal
    // handlers would leave it behind: the signals wait.
    sigset_t held, before;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&held, sig);
    ::sigprocmask(SIG_BLOCK, &held, &before);
    int error = 0;
    if (::mkdtemp(templ.data())) {
        // The directory made is the one held, whatever its name leads to later.
        int fd = ::open(templ.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::fchmod(fd, 0700) == 0) {
            held_scratch.device = st.st_dev;
            held_scratch.inode = st.st_ino;
            std::memcpy(held_scratch.path, templ.c_str(), templ.size() + 1);
            held_scratch.count = 0;
            held_scratch.fd = fd;
            path = templ;
        } else {
            error = fd < 0 ? errno : EPERM;
            if (fd >= 0) ::close(fd);
        }
    } else {
        error = errno;
    }
    scratch_failure() = error;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return path;
}

void scratch_remove() {
    std::string& path = scratch_path();
    if (path.empty()) return;
    const int dir = held_scratch.fd;
    for (int i = 0; i < held_scratch.count; ++i) ::unlinkat(dir, held_scratch.names[i], 0);
    // The program removes its scratch files itself before it ends, so the
    // directory is looked through only when it is not empty yet; through
    // its descriptor, never its name.
    struct stat st {};
    remove_held_directory_by_name();
    if (::lstat(held_scratch.path, &st) == 0 && st.st_dev == held_scratch.device && st.st_ino == held_scratch.inode) {
        int listing = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
        if (listing >= 0) {
            if (DirPtr d{::fdopendir(listing)}) {
                while (dirent* e = ::readdir(d.get())) {
                    std::string name = e->d_name;
                    if (name != "." && name != "..") ::unlinkat(dir, name.c_str(), 0);
                }
            } else {
                ::close(listing);
            }
        }
        remove_held_directory_by_name();
    }
    held_scratch.fd = -1;
    ::close(dir);
    held_scratch.count = 0;
    path.clear();
}

void scratch_remove_from_signal() {
    const int dir = held_scratch.fd;
    if (dir < 0) return;
    for (int i = held_scratch.count - 1; i >= 0; --i) ::unlinkat(dir, held_scratch.names[i], 0);
    remove_held_directory_by_name();
}
