// The clock: the backend's when there is one (virtual under the headless
// backend), else the system's monotonic clock from the first reading.
#include "platform/pc/clock.h"
#include <chrono>
#include "platform/pc/backend.h"

int64_t clock_ms() {
    if (backend) return backend->now_ms();
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

void clock_read(int32_t& seconds, int16_t& millis) {
    int64_t ms = clock_ms();
    seconds = int32_t(ms / 1000);
    millis = int16_t(ms % 1000);
}
