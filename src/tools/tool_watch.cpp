// The remake loop of --watch. The ending signals are received through a
// descriptor, waited on beside the file's watch, so the loop sleeps until
// either comes and an end can only come between two remakes.
#include "tools/tool_watch.h"
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include "platform/host/filewatch.h"
#include "tools/tool_cli.h"

namespace {

constexpr int settle_ms = 30;
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The ending signals held for the process's life from here, and readable
// on a descriptor instead.
class EndingSignals {
public:
    EndingSignals() {
        sigemptyset(&held_);
        for (int s : ending_signals) sigaddset(&held_, s);
        if (::pthread_sigmask(SIG_BLOCK, &held_, &before_) != 0) return;
        fd_ = ::signalfd(-1, &held_, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~EndingSignals() {
        if (fd_ >= 0) ::close(fd_);
        ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;
    int descriptor() const { return fd_; }
    // Takes the signal that came, so that it is not acted on once the
    // signals are let through again.
    void take() const {
        signalfd_siginfo info{};
        while (::read(fd_, &info, sizeof info) == ssize_t(sizeof info)) {
        }
    }

private:
    sigset_t held_ = {};
    sigset_t before_ = {};
    int fd_ = -1;
};

int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void remake(const std::string& out_shown, const std::function<bool()>& make) {
    const int64_t start = steady_ms();
    if (make()) say_error(out_shown + " written (" + std::to_string(steady_ms() - start) + " ms)");
}

}  // namespace

bool watchable(const std::string& subcommand, const std::string& design, const std::string& out) {
    if (design == standard_stream_name) {
        say_error(subcommand + ": " + watch_option + " follows a file; standard input cannot be followed");
        return false;
    }
    if (out == standard_stream_name) {
        say_error(subcommand + ": " + watch_option + " writes OUT again at every save; give a file, not standard output");
        return false;
    }
    return true;
}

int remake_at_every_save(const std::string& design, const std::string& out_shown, const std::function<bool()>& make) {
    EndingSignals ending;
    if (ending.descriptor() < 0) {
        say_error(std::string("cannot wait for Ctrl-C: ") + std::strerror(errno));
        return 1;
    }
    FileWatch watch(design);
    if (!watch.ok()) {
        say_error(watch.trouble());
        return 1;
    }
    remake(out_shown, make);
    for (;;) {
        pollfd p[2] = {{watch.descriptor(), POLLIN, 0}, {ending.descriptor(), POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            say_error(std::string("cannot wait for the design's saves: ") + std::strerror(errno));
            return 1;
        }
        if (p[1].revents & POLLIN) {
            ending.take();
            return 0;
        }
        if (!watch.take_events()) continue;
        watch.settle(settle_ms);
        remake(out_shown, make);
    }
}
