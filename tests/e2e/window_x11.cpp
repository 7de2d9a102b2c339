// The X client of the window tests.
#include "e2e/window_x11.h"
#ifdef TESSARY_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <thread>

namespace {
// Plays the part of a person and a window manager towards another program's window, over an X
// connection of its own. A connection is opened first, then the window is found by the start of
// its title, and its number is kept for the later typing, clicking, reading, resizing and closing.
// Requests that change something end in XSync, so the server has processed them on return, though
// the program may not have reacted yet. Built without XTest, the same methods do nothing or answer
// false.
Display* as_display(void* p) { return static_cast<Display*>(p); }

// A window that went away between two requests (a program that ended) is
// an error the test sees in what follows, never an end of the test itself,
// which Xlib's own handler would make it.
int note_error(Display*, XErrorEvent*) { return 0; }
}  // namespace

XClient::~XClient() {
    if (dpy) XCloseDisplay(as_display(dpy));
}

bool XClient::open(const std::string& name) {
    // The handler is process-wide and stays in place after this connection closes.
    XSetErrorHandler(note_error);
    dpy = XOpenDisplay(name.c_str());
    return dpy != nullptr;
}

void XClient::close() {
    if (dpy) XCloseDisplay(as_display(dpy));
    // Cleared so that the destructor does not close the same connection again.
    dpy = nullptr;
}

namespace {

// Only direct children of the root are compared, so a window nested inside another one counts as
// gone.
bool in_tree(Display* d, Window w) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned n = 0;
    bool found = false;
    if (XQueryTree(d, root, &root, &parent, &children, &n))
        for (unsigned i = 0; i < n && !found; ++i) found = children[i] == w;
    if (children) XFree(children);
    return found;
}

}  // namespace

// Gives up silently after 250 tries of 20 ms, about 5 seconds.
void XClient::wait_until_gone(unsigned long w) {
    Display* d = as_display(dpy);
    for (int tries = 0; tries < 250 && in_tree(d, Window(w)); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool XClient::find_window(const std::string& title_start) {
    Display* d = as_display(dpy);
    // The window found before belongs to a program that has ended, though
    // the server may show it a moment longer: its going is waited for
    // first (a new program's window may later take the same number).
    if (window) wait_until_gone(window);
    // Zero marks "not found yet": it keeps the search below going, and it is what remains if the
    // search fails.
    window = 0;
    for (int tries = 0; tries < 500; ++tries) {
        Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, root, &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !window; ++i) {
                char* title = nullptr;
                XWindowAttributes a{};
                if (XFetchName(d, children[i], &title) && title) {
                    // The title may be set before the window is mapped. Waiting until it is
                    // viewable matters because X refuses the input focus to a window that is not.
                    if (std::string(title).rfind(title_start, 0) == 0 && XGetWindowAttributes(d, children[i], &a) &&
                        a.map_state == IsViewable)
                        window = children[i];
                    XFree(title);
                }
            }
            if (children) XFree(children);
        }
        if (window) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void XClient::type_key(const std::string& keysym_name) {
    Display* d = as_display(dpy);
    // A fake key event names no window; like a real key press it goes wherever the focus is.
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    // A key code carries no Shift, so a capital letter's name types the small one; type_key_with
    // holds the modifier.
    KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym_name.c_str()));
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    XSync(d, False);
}

bool XClient::read_window(int& width, int& height, std::vector<uint8_t>& bright) {
    Display* d = as_display(dpy);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a)) return false;
    XImage* img = XGetImage(d, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img) return false;
    width = a.width;
    height = a.height;
    bright.assign(size_t(width) * size_t(height), 0);
    // One byte a pixel, row by row: 1 when bits 8 to 15 of the pixel value reach 0x80. So 0x00FF00
    // gives 1 and 0x0000FF gives 0.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bright[size_t(y) * size_t(width) + size_t(x)] = ((XGetPixel(img, x, y) >> 8) & 0xFF) >= 0x80;
    XDestroyImage(img);
    return true;
}

void XClient::ask_to_close() {
    Display* d = as_display(dpy);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window, which decides itself whether to close.
    XSendEvent(d, window, False, NoEventMask, &ev);
    XSync(d, False);
}

void XClient::type_key_with(const std::string& held, const std::string& keysym_name) {
    Display* d = as_display(dpy);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    KeyCode hold = XKeysymToKeycode(d, XStringToKeysym(held.c_str()));
    KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym_name.c_str()));
    XTestFakeKeyEvent(d, hold, True, 0);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    // Released last, or the modifier would stay down for later keys.
    XTestFakeKeyEvent(d, hold, False, 0);
    XSync(d, False);
}

void XClient::destroy_window() {
    XDestroyWindow(as_display(dpy), window);
    XSync(as_display(dpy), False);
}

// Cuts the owning program's whole connection to the server, where destroy_window takes away just
// the window.
void XClient::kill_its_client() {
    XKillClient(as_display(dpy), window);
    XSync(as_display(dpy), False);
}

void XClient::click(unsigned button) {
    Display* d = as_display(dpy);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a)) return;
    int x = 0, y = 0;
    Window child = 0;
    // The pointer moves in root coordinates: for a 640 by 400 window at 100,50 the centre 320,200
    // becomes 420,250.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XTestFakeButtonEvent(d, button, True, 0);
    XTestFakeButtonEvent(d, button, False, 0);
    XSync(d, False);
}

bool XClient::window_size(int& width, int& height) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(as_display(dpy), window, &a)) return false;
    width = a.width;
    height = a.height;
    return true;
}

void XClient::resize(int width, int height) {
    XResizeWindow(as_display(dpy), window, unsigned(width), unsigned(height));
    XSync(as_display(dpy), False);
}

#else

XClient::~XClient() {}
void XClient::wait_until_gone(unsigned long) {}
void XClient::close() {}
void XClient::type_key_with(const std::string&, const std::string&) {}
void XClient::click(unsigned) {}
void XClient::destroy_window() {}
void XClient::kill_its_client() {}
bool XClient::window_size(int&, int&) { return false; }
void XClient::resize(int, int) {}
bool XClient::open(const std::string&) { return false; }
bool XClient::find_window(const std::string&) { return false; }
void XClient::type_key(const std::string&) {}
bool XClient::read_window(int&, int&, std::vector<uint8_t>&) { return false; }
void XClient::ask_to_close() {}

#endif
