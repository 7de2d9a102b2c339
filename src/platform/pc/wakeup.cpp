// The descriptor besides the keyboard that ends a wait for input.
#include "platform/pc/wakeup.h"
#include <poll.h>

namespace {
int wake_fd = -1;
bool wake_armed = false;
unsigned answered = 0;
bool (*wake_filter)() = nullptr;
}  // namespace

// Any negative fd is stored as -1, the value input_wake gives for no descriptor.
void set_input_wake(int fd) { wake_fd = fd < 0 ? -1 : fd; }

bool input_wake_ready() {
    if (wake_fd < 0) return false;
    pollfd p{wake_fd, POLLIN, 0};
    // An error from poll (-1), or a hang-up without POLLIN, counts as not ready.
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

bool input_wake_set() { return wake_fd >= 0; }

void set_wake_filter(bool (*took_change)()) { wake_filter = took_change; }

// Asking runs the filter, which takes what came, so ask once for each wake.
bool wake_was_change() { return !wake_filter || wake_filter(); }

void arm_input_wake(bool armed) { wake_armed = armed; }

int input_wake() { return wake_armed ? wake_fd : -1; }

void wake_answered() { ++answered; }

unsigned wakes_answered() { return answered; }
