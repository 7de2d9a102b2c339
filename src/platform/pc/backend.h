// How a person sees the virtual PC: a backend presents its screen and feeds
// it keys. Only files under platform/backend/ know about terminals, images
// or scripts.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct Backend {
    virtual ~Backend() = default;
    // Shows the virtual PC's screen. before_key_wait is true when the program
    // is about to wait for a key: everything must be visible then; otherwise
    // a backend may throttle.
    virtual void present(bool before_key_wait) = 0;
    // Waits up to timeout_ms (-1: for ever) for input and pushes what arrives
    // into the key queue. Returns false when no key can ever arrive again.
    // While the program waits for the descriptor of wakeup.h as well
    // (input_wake() is not -1), it returns once that is readable, key or not.
    virtual bool wait_input(int timeout_ms) = 0;
    // The screen of the current video mode is about to give way to another
    // mode. A backend that shows only some of the screens it is offered may
    // show this one now if it never showed it, so that a screen that lived
    // less than a frame (a short print) is still seen once.
    virtual void mode_ending() {}
    // Milliseconds on this backend's clock.
    virtual int64_t now_ms() = 0;
    // Gives the terminal back; called once at every end.
    virtual void stop() {}
    // Between two files of a batch run, where ending is safe: a request to
    // end that came in the meantime (a signal, Ctrl-C at the terminal) ends
    // the program here (end_program). A backend without such requests does
    // nothing.
    virtual void take_end_request() {}
};

// The backend in use; null when the program runs without one (qxtool).
extern std::unique_ptr<Backend> backend;

// The entry point of the window module: the window backend, or null with
// why. A module built for the program defines it with C linkage under this
// name.
using WindowBackendEntry = Backend* (*)(std::string& why);
constexpr const char* window_module_file = "tessary-window.so";
constexpr const char* window_module_entry = "tessary_window_backend";
