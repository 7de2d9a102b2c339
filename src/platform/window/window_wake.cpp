// One wait's relay from a descriptor to SDL's queue, see window_wake.h.
#include "platform/window/window_wake.h"
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cerrno>

WakeRelay::WakeRelay(int fd, uint32_t event) {
    // SDL_RegisterEvents gives uint32_t(-1) when it has no types left; then no thread starts and
    // fired() stays false.
    if (fd < 0 || event == uint32_t(-1) || ::pipe2(stop_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this, fd, event] { relay(fd, event); });
}

WakeRelay::~WakeRelay() {
    if (thread_.joinable()) {
        const char stop = 0;
        // The relay polls without a timeout: while the descriptor stays quiet, only this byte lets
        // the join below return.
        while (::write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    for (int end : stop_)
        if (end >= 0) ::close(end);
}

void WakeRelay::relay(int fd, uint32_t event) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    int r = 0;
    do r = ::poll(p, 2, -1);
    while (r < 0 && errno == EINTR);
    // When both are ready the stop wins, and no event is pushed.
    if (r <= 0 || (p[1].revents & POLLIN) || !(p[0].revents & POLLIN)) return;
    // Set before the push, so whoever takes the event finds fired() true.
    fired_.store(true);
    SDL_Event e{};
    e.type = event;
    SDL_PushEvent(&e);
}
