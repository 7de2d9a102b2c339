// The descriptor of wakeup.h for a window that waits on SDL's queue, which
// knows nothing of descriptors: for as long as one wait lasts, a thread
// waits on the descriptor and puts an event into the queue once it is
// readable, so that the wait ends at once, without looking again and again.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

class WakeRelay {
public:
    // fd < 0: nothing to relay. event: an SDL event type of our own.
    WakeRelay(int fd, uint32_t event);
    ~WakeRelay();
    WakeRelay(const WakeRelay&) = delete;
    WakeRelay& operator=(const WakeRelay&) = delete;
    // The descriptor has become readable during this wait.
    bool fired() const { return fired_.load(); }

private:
    void relay(int fd, uint32_t event);

    int stop_[2] = {-1, -1};
    std::atomic<bool> fired_{false};
    std::thread thread_;
};
