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

// The scratch paths as plain bytes a signal handler can use without
// allocating: the directory first, then every scratch file named so far.
struct SignalSafePaths {
    static constexpr int max_paths = 8;
    static constexpr size_t max_length = 512;
    char paths[max_paths][max_length] = {};
    volatile int count = 0;   // entries 1 .. count-1 are files, entry 0 the directory
};
SignalSafePaths signal_paths;

void remember_for_signal(const std::string& path) {
    if (path.size() >= SignalSafePaths::max_length) return;
    for (int i = 0; i < signal_paths.count; ++i)
        if (path == signal_paths.paths[i]) return;
    if (signal_paths.count >= SignalSafePaths::max_paths) return;
    std::memcpy(signal_paths.paths[signal_paths.count], path.c_str(), path.size() + 1);
    signal_paths.count = signal_paths.count + 1;
}

bool is_scratch_name(const std::string& name) { return !name.empty() && name[0] == '\\'; }

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A directory the user may make a directory in. The runtime directory
// must also be the user's own, as that setting promises: a program run as
// another user with the setting kept would put its files in someone else's.
bool usable_base(const char* dir, bool must_be_own) {
    struct stat st {};
    if (!dir || !*dir || ::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (must_be_own && st.st_uid != ::geteuid()) return false;
    return ::access(dir, W_OK | X_OK) == 0;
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

}  // namespace

std::string dos_path(const std::string& name) {
    if (is_scratch_name(name)) {
        const std::string& dir = scratch_dir();
        if (dir.empty()) return std::string();
        std::string path = dir + "/" + backslashes_to_slashes(name.substr(1));
        remember_for_signal(path);
        return path;
    }
    return name;
}

DosFilePtr dos_open(const std::string& name, const char* mode) {
    std::string path = dos_path(name);
    bool scratch = is_scratch_name(name);
    if (path.empty()) {
        errno = scratch ? scratch_failure() : ENOENT;
        return nullptr;
    }
    if (!openable_as_file(path)) {
        errno = EINVAL;   // no file at all: a directory, a pipe or a socket
        return nullptr;
    }
    // Emptying an old scratch file in place makes the open wait for its
    // write-back and for the disk to discard its blocks; a file made anew
    // costs nothing. Nobody holds a scratch file open while it is rewritten.
    if (scratch && mode[0] == 'w') ::unlink(path.c_str());
    FilePtr fp(std::fopen(path.c_str(), host_mode(mode).c_str()));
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
    std::string path = dos_path(name);
    if (path.empty()) return false;
    // Not blocking: a pipe is refused below, not waited on for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    if (c != '\r') return c;
    int next = getc_unlocked(f.fp.get());
    if (next == '\n') {
        ++f.crlf_ends;
        return '\n';
    }
    if (next != EOF) f.pending = next;   // a lone CR stays a CR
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
    std::string path = dos_path(name);
    if (path.empty()) return 0;
    return std::remove(path.c_str()) == 0 ? 1 : 0;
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
    std::string path = dos_path(name);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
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
    std::string path = dos_path(name);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.size = int64_t(st.st_size);
    stamp.modified_ns = ns_of(st.st_mtim);
    stamp.changed_ns = ns_of(st.st_ctim);
    int64_t latest = std::max(stamp.modified_ns, stamp.changed_ns);
    stamp.settled = latest + settle_ns < now();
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

std::string scratch_base_dir() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp && is_directory(tmp)) return tmp;
    // The scratch files live no longer than the run, and on a disk their
    // directory's making and removal wait for the file system's journal
    // (and, where the disk discards freed blocks, for that): a fifth of a
    // one-page batch print. A file system in memory takes them when there is
    // one: the user's own runtime directory, else the machine's.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); usable_base(runtime, true)) return runtime;
    if (usable_base("/dev/shm", false)) return "/dev/shm";
    return "/tmp";
}

const std::string& scratch_dir() {
    std::string& path = scratch_path();
    if (!path.empty()) return path;
    std::string templ = scratch_base_dir() + "/tessary-XXXXXX";
    // A signal between making the directory and noting its name for the
    // signal handlers would leave it behind: the signals wait.
    sigset_t held, before;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&held, sig);
    ::sigprocmask(SIG_BLOCK, &held, &before);
    if (::mkdtemp(templ.data())) {
        ::chmod(templ.c_str(), 0700);
        path = templ;
        signal_paths.count = 0;
        remember_for_signal(path);
        scratch_failure() = 0;
    } else {
        scratch_failure() = errno;
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return path;
}

void scratch_remove() {
    std::string& path = scratch_path();
    if (path.empty()) return;
    // The program removes its scratch files itself before it ends, so the
    // directory is looked through only when it is not empty yet.
    if (::rmdir(path.c_str()) != 0) {
        if (DirPtr d{::opendir(path.c_str())}) {
            while (dirent* e = ::readdir(d.get())) {
                std::string name = e->d_name;
                if (name != "." && name != "..") ::unlink((path + "/" + name).c_str());
            }
        }
        ::rmdir(path.c_str());
    }
    path.clear();
    signal_paths.count = 0;
}

void scratch_remove_from_signal() {
    int n = signal_paths.count;
    if (n == 0) return;
    for (int i = n - 1; i >= 1; --i) ::unlink(signal_paths.paths[i]);
    ::rmdir(signal_paths.paths[0]);
}
