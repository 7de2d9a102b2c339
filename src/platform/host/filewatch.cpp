// Watching a file through its folder, see filewatch.h.
#include "platform/host/filewatch.h"
#include <sys/inotify.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Every way a save can show in the folder: written (in place), renamed over
// (write-new-and-rename), deleted and made again, its mode or times set.
constexpr uint32_t folder_events = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                   IN_DELETE | IN_ATTRIB;

// A finished save is waited after only this long, for a burst's next one.
constexpr int finished_settle_ms = 5;

// Room for many events in one read; each is a header and a name.
constexpr size_t event_buffer_bytes = 64 * (sizeof(inotify_event) + NAME_MAX + 1);

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

FileWatch::FileWatch(const std::string& path) : path_(path) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        trouble_ = std::string("cannot watch ") + path + ": " + std::strerror(errno);
        return;
    }
    watch_folder_of(path);
    if (watched_.empty()) {
        // The kernel's limit on watches is per user, shared by every program
        // that watches files; it is what runs out, not the disk.
        trouble_ = errno == ENOSPC ? "cannot watch the folder of " + path +
                                         ": the system's limit of watched folders is reached (fs.inotify.max_user_watches)"
                                   : "cannot watch the folder of " + path + ": " + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return;
    }
    follow_link();
}

FileWatch::~FileWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void FileWatch::watch_folder_of(const std::string& path) {
    const std::string folder = folder_of(path), name = name_of(path);
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), folder_events | IN_ONLYDIR);
    if (wd < 0) return;
    for (const Watched& w : watched_)
        if (w.wd == wd && w.name == name) return;
    watched_.push_back(Watched{wd, name});
}

// The file a link leads to changes in its own folder, where the link's
// folder sees nothing. A link that leads nowhere for now is looked at
// again at the next change.
void FileWatch::follow_link() {
    char* target = ::realpath(path_.c_str(), nullptr);
    if (!target) return;
    const std::string real = target;
    std::free(target);
    watch_folder_of(real);
}

bool FileWatch::take_events() {
    if (fd_ < 0) return false;
    alignas(inotify_event) char buffer[event_buffer_bytes];
    bool about_file = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;  // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) about_file = true;  // events were lost: read the file anyway
            if (e->len == 0) continue;
            for (const Watched& w : watched_)
                if (w.wd == e->wd && w.name == e->name) {
                    about_file = true;
                    save_finished_ = (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0;
                }
        }
    }
    if (about_file) follow_link();
    return about_file;
}

void FileWatch::settle(int settle_ms, int most_ms) {
    if (fd_ < 0) return;
    const int64_t give_up = steady_ms() + most_ms;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, save_finished_ ? std::min(settle_ms, finished_settle_ms) : settle_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return;  // quiet for settle_ms
        (void)take_events();
        if (steady_ms() >= give_up) return;
    }
}
