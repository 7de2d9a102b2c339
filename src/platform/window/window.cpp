// The window backend: the virtual PC's screen in an SDL window, scaled sharp
// and letterboxed, redrawn where it changed; keys and typed text from the
// window's events. Waiting for a key sleeps in SDL's event wait: an idle
// program wakes only for the blink of the cursor.
#include "platform/pc/settings.h"
#include "platform/window/window.h"
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include "platform/pc/backend.h"
#include "platform/backend/choose.h"
#include "platform/backend/headless.h"
#include "platform/backend/snapshot.h"
#include "platform/backend/tty_picture.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_place.h"
#include "platform/window/window_screen.h"
#include "platform/window/window_wake.h"
#include "platform/host/cp437.h"
#include "platform/dos/dosfile.h"
#include "platform/host/handles.h"
#include "platform/pc/keyboard.h"
#include "platform/host/paths.h"
#include "platform/pages/png.h"
#include "platform/pc/program.h"
#include "platform/host/termtext.h"
#include "platform/pc/vpc.h"
#include "platform/pc/wakeup.h"

namespace {

constexpr int status_interrupted = 130;     // as a shell reports Ctrl-C
constexpr int max_wheel_turns = 8;
// The main menu as the window finds it when asked to close, and its Exit key.
constexpr int main_menu_title_rows = 3, main_menu_folder_rows = 6;   // the title in the top rows, then the folder
constexpr uint8_t exit_key = 'e';
constexpr int max_escapes_to_leave = 8;          // of one wheel event, so that a flung wheel does not run on
constexpr int fallback_desktop_width = 1280, fallback_desktop_height = 800;
constexpr int min_window_width = 320, min_window_height = 200;
constexpr const char* program_title = "Tessary";

SDL_Window* open_window = nullptr;          // the one window, for window_pixels

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// ---- a display that goes away ----------------------------------------------------

// The program ends when its display goes: the X server ends (or the
// connection is cut by another client) or another client destroys the
// window. Xlib would otherwise end the process on the spot, without the
// program's clean-up, or the program would wait for events that never come.
constexpr int status_display_gone = 1;
constexpr int display_check_ms = 250;
constexpr int64_t script_change_wait_ms = 20000;  // a script's <wait-change> gives up after this long        // how often a long wait looks whether the display is still there
constexpr const char* display_gone_line = "tessary: the window's display went away; the program ends\n";
volatile bool display_gone = false;          // set by the X error handler

// Xlib's handlers, taken from the copy SDL has loaded; the types are
// Xlib's, written out so that no X header is needed here.
struct XErrorEventView {
    int type;
    void* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code;
};
using XErrorHandlerFn = int (*)(void*, XErrorEventView*);
using XIOErrorHandlerFn = int (*)(void*);
using SetErrorHandlerFn = XErrorHandlerFn (*)(XErrorHandlerFn);
using SetIOErrorHandlerFn = XIOErrorHandlerFn (*)(XIOErrorHandlerFn);
constexpr unsigned char x_bad_window = 3, x_bad_drawable = 9;

// A request about a window that is no more (destroyed by another client):
// noted, and the program ends at its next wait.
int on_x_error(void*, XErrorEventView* e) {
    if (e->error_code == x_bad_window || e->error_code == x_bad_drawable) display_gone = true;
    return 0;
}

// The connection is gone and Xlib will not go on: the files that must not
// outlive the program are removed here, and the process ends with one line.
int on_x_connection_lost(void*) {
    platform_emergency_cleanup();
    ssize_t ignored = ::write(2, display_gone_line, std::strlen(display_gone_line));
    (void)ignored;
    ::_exit(status_display_gone);
}

void watch_the_x_display(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    auto set_error = reinterpret_cast<SetErrorHandlerFn>(::dlsym(xlib, "XSetErrorHandler"));
    auto set_io_error = reinterpret_cast<SetIOErrorHandlerFn>(::dlsym(xlib, "XSetIOErrorHandler"));
    if (set_error) set_error(on_x_error);
    if (set_io_error) set_io_error(on_x_connection_lost);
    ::dlclose(xlib);   // SDL still holds it
}

// The window's own icon, drawn in memory.
void set_icon(SDL_Window* window) {
    std::vector<uint32_t> pixels = window_icon_pixels(window_icon_size);
    std::unique_ptr<SDL_Surface, SurfaceFree> icon(SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), window_icon_size, window_icon_size, 32, window_icon_size * 4, SDL_PIXELFORMAT_ARGB8888));
    if (icon) SDL_SetWindowIcon(window, icon.get());   // SDL keeps a copy
}

// The work areas of all screens.
std::vector<ScreenArea> screen_areas() {
    std::vector<ScreenArea> areas;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r{};
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) areas.push_back(ScreenArea{r.x, r.y, r.w, r.h});
    }
    return areas;
}

// The video drivers that are a display a person looks at; SDL would
// otherwise fall back to one that shows nothing and wait for ever.
bool real_display_driver(const char* driver) {
    if (std::getenv("SDL_VIDEODRIVER")) return true;   // the user's own choice
    return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}


uint32_t map_colour(const SDL_PixelFormat* f, uint32_t rgb) {
    return SDL_MapRGB(f, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

bool same_place(const Placement& a, const Placement& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The part of the picture that differs from what is shown, as rows and
// columns of the picture; false when nothing differs.
bool changed_box(const ScreenImage& now, const ScreenImage& shown, int& r0, int& r1, int& c0, int& c1) {
    r0 = now.height;
    r1 = -1;
    c0 = now.width;
    c1 = -1;
    for (int y = 0; y < now.height; ++y) {
        const uint8_t* a = now.lit.data() + size_t(y) * size_t(now.width);
        const uint8_t* b = shown.lit.data() + size_t(y) * size_t(now.width);
        for (int x = 0; x < now.width; ++x) {
            if (a[x] == b[x]) continue;
            r0 = std::min(r0, y);
            r1 = std::max(r1, y);
            c0 = std::min(c0, x);
            c1 = std::max(c1, x);
        }
    }
    return r1 >= 0;
}

std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return dos_getcwd() + "/" + path;
}

class WindowBackend : public Backend {
public:
    WindowBackend(SDL_Window* window, bool scripted, std::vector<ScriptItem> script, const std::string& log_path,
                  std::string place_path)
        : window_(window), scripted_(scripted), script_(std::move(script)), log_path_(absolute(log_path)),
          place_path_(std::move(place_path)), start_(std::chrono::steady_clock::now()) {
        open_window = window_;
        note_place();
        if (!log_path_.empty()) {
            log_.reset(std::fopen(log_path_.c_str(), "w"));
            if (!log_) std::fprintf(stderr, "tessary: cannot write the screen log %s\n", log_path_.c_str());
        }
    }

    ~WindowBackend() override { stop(); }

    void present(bool before_key_wait) override {
        if (stopped_) return;
        int64_t now = now_ms();
        bool changed = vpc.generation != shown_generation_ || !drawn_valid_;
        bool blink_restarted = false;
        // Everything typed shows at once: the blink starts afresh at each key wait.
        if (before_key_wait) blink_restarted = restart_blink(now);
        bool due = picture_due(pacing_, now, before_key_wait, changed);
        if (due || blink_restarted) {
            take_window_events();
            shown_generation_ = vpc.generation;
            draw();
            // The next frame counts from here, so that a slow picture leaves
            // the work its whole frame.
            picture_made(pacing_, now_ms());
        }
        if (before_key_wait) {
            show_title();
            // A loop that waits for a key a little at a time (the viewer)
            // shows the same screen at every turn: it is logged once.
            // A followed file's change drawn is a new screen, as a key's is.
            if (log_ && (!logged_since_key_ || wakes_answered() != logged_answers_)) log_screen();
            logged_since_key_ = true;
            logged_answers_ = wakes_answered();
        }
    }

    bool wait_input(int timeout_ms) override {
        if (stopped_) return false;
        end_if_display_gone();
        program_waits_ = timeout_ms != 0;
        if (timeout_ms == 0) {
            // A poll from work under way: a change it made shows once its frame is due.
            present(false);
            bool got = drain_events();
            // A batch run finishes the file under way before a close ends it.
            if (!end_requests.between_files_only) end_if_closed();
            (void)got;
            return true;
        }
        if (scripted_) return type_from_script();
        int64_t deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
        // A followed file's change ends the wait as a key does.
        const WakeRelay wake(input_wake(), wake_event_);
        for (;;) {
            // A close that came while the program worked is acted on at once.
            if (end_if_closed()) return true;
            bool got = wait_for_events(deadline);
            end_if_display_gone();
            got = end_if_closed() || got || wake.fired();
            if (got) return true;
            if (deadline >= 0 && now_ms() >= deadline) return true;
        }
    }

    // Between the files of a batch run, which has no main menu to leave
    // from: a close ends the run as Ctrl-C does.
    void take_end_request() override {
        if (stopped_) return;
        program_waits_ = false;
        drain_events();
        end_if_display_gone();
        if (close_requested_) interrupted_ = true;
        end_if_closed();
    }

    int64_t now_ms() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    }

    void stop() override {
        if (stopped_) return;
        stopped_ = true;
        keep_place();
        canvas_.reset();
        open_window = nullptr;
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        // SDL's video stays up until the process ends: quitting it unloads
        // the display libraries it opened, and what they keep for the rest
        // of the process would then show as lost memory to a leak checker.
        // The connection to the display closes with the process.
        SDL_PumpEvents();
    }

private:
    // ---- events ---------------------------------------------------------------

    // Sleeps in SDL's wait until an event comes, the deadline passes or the
    // blink changes; true when a key was pushed.
    bool wait_for_events(int64_t deadline) {
        int64_t now = now_ms();
        int64_t wait = display_check_ms;
        if (deadline >= 0) wait = std::min<int64_t>(wait, std::max<int64_t>(deadline - now, 0));
        if (blinking()) {
            int64_t to_blink = ms_to_next_blink(now - blink_start_ms_);
            wait = std::min(wait, to_blink);
        }
        SDL_Event e;
        int got_event = SDL_WaitEventTimeout(&e, int(wait));
        bool got = got_event && handle(e);
        got = drain_events() || got;
        follow_blink();
        return got;
    }

    bool drain_events() {
        bool got = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) got = handle(e) || got;
        return got;
    }

    // Only what the window itself needs while the program works: its size,
    // its exposure and a request to close. Keys wait in SDL's queue.
    void take_window_events() {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) handle(e);
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) handle(e);
    }

    // True when the event put a key into the keyboard buffer.
    bool handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT: close_requested_ = true; return false;
        case SDL_WINDOWEVENT: window_event(e.window); return false;
        case SDL_KEYDOWN: return key_down(e.key.keysym);
        case SDL_MOUSEWHEEL: return wheel(e.wheel);
        case SDL_MOUSEBUTTONDOWN:
            // The middle button pastes what is selected, as X programs do.
            return e.button.button == SDL_BUTTON_MIDDLE && paste(SDL_GetPrimarySelectionText());
        case SDL_TEXTINPUT: {
            if (SDL_GetModState() & KMOD_CTRL) return false;   // the key press gave its control character
            std::vector<Key> keys = window_text_keys(e.text.text);
            for (const Key& k : keys) push(k);
            return !keys.empty();
        }
        default: return false;
        }
    }

    void window_event(const SDL_WindowEvent& w) {
        switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE: close_requested_ = true; break;
        case SDL_WINDOWEVENT_MOVED: note_place(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            note_place();
            surface_ = nullptr;   // the window's memory is made anew at its new size
            drawn_valid_ = false;
            draw();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            if (surface_) SDL_UpdateWindowSurface(window_);
            break;
        default: break;
        }
    }

    bool key_down(const SDL_Keysym& k) {
        WindowKey key = window_key_down(k.sym, k.mod);
        switch (key.kind) {
        case WindowKey::key: push(key.pc_key); return true;
        case WindowKey::print_screen:
            logged_since_key_ = false;
            kbd_push_print_screen();
            return true;
        case WindowKey::interrupt: interrupted_ = true; return false;
        case WindowKey::paste: return paste(SDL_GetClipboardText());
        case WindowKey::none: return false;
        }
        return false;
    }

    // The wheel moves the chart as Up and Down do, and only there, as in
    // the terminal.
    // Turns during work (a poll) are dropped, as in the terminal, so that
    // they do not pile up.
    bool wheel(const SDL_MouseWheelEvent& w) {
        if (!program_waits_ || vpc.mode == VideoMode::text || w.y == 0) return false;
        int turns = std::min(std::abs(w.y), max_wheel_turns);
        bool up = (w.y > 0) != (w.direction == SDL_MOUSEWHEEL_FLIPPED);
        for (int i = 0; i < turns; ++i) push(Key{0, up ? scan_up : scan_down});
        return true;
    }

    // Pasted text is typed as if typed, on the text screens, where the
    // entries are; on the chart its letters would be the viewer's
    // commands. SDL's copy of the text is freed here.
    bool paste(char* text) {
        if (!text) return false;
        std::vector<Key> keys = window_paste_keys(text);
        SDL_free(text);
        if (vpc.mode != VideoMode::text) return false;
        for (const Key& k : keys) push(k);
        return !keys.empty();
    }

    void push(Key k) {
        logged_since_key_ = false;
        kbd_push(k);
    }

    void end_if_display_gone() {
        if (!display_gone) return;
        std::fputs(display_gone_line, stderr);
        end_program(status_display_gone);
    }

    // Ctrl-C ends the program as in a terminal, here, where the program
    // waits and unwinding is safe. Closing the window leaves as leaving
    // from the main menu does, with its question about changed options:
    // at each key wait Esc is typed until the main menu shows, and then
    // its Exit key. A screen that Esc does not leave ends the program as
    // Ctrl-C does once the Escs are used up.
    // True when a key was typed on the way.
    bool end_if_closed() {
        if (interrupted_) end_program(status_interrupted);
        if (!close_requested_ || !program_waits_) return false;
        close_requested_ = false;
        // Closed again while the question stands: the answer that keeps
        // nothing, and the program goes.
        if (exit_typed_) {
            push(Key{ch_esc, scan_esc});
            return true;
        }
        if (main_menu_shown()) {
            leaving_ = false;
            exit_typed_ = true;
            push(Key{exit_key, scan_code_of(exit_key)});
            return true;
        }
        if (!leaving_) escapes_left_ = max_escapes_to_leave;
        leaving_ = true;
        if (escapes_left_-- <= 0) end_program(status_interrupted);
        push(Key{ch_esc, scan_esc});
        close_requested_ = true;   // looked at again at the next key wait
        return true;
    }

    // The main menu by its title and its current directory line.
    static bool main_menu_shown() {
        if (vpc.mode != VideoMode::text) return false;
        auto rows_have = [](int from, int to, const char* text) {
            std::string rows;
            for (int r = from; r < to; ++r)
                for (int c = 0; c < text_cols; ++c) rows += char(vpc.cells[r][c].ch);
            return rows.find(text) != std::string::npos;
        };
        return rows_have(0, main_menu_title_rows, "Tessary Main Menu") &&
               rows_have(main_menu_title_rows, main_menu_folder_rows, "Current directory:");
    }

    // ---- the key script -----------------------------------------------------

    bool type_from_script() {
        while (next_ < script_.size()) {
            const ScriptItem& item = script_[next_];
            if (item.kind == ScriptItem::wait_change) {
                if (change_drawn()) {
                    ++next_;
                    continue;
                }
                return wait_for_change();
            }
            ++next_;
            if (item.kind == ScriptItem::wait) {
                int64_t until = now_ms() + item.ms;
                while (now_ms() < until) {
                    wait_for_events(until);
                    end_if_closed();
                }
                continue;
            }
            if (item.kind == ScriptItem::print_screen) push_key_press(SDLK_PRINTSCREEN, KMOD_NONE);
            else type_key(item.key);
            bool got = drain_events();
            got = end_if_closed() || got;
            if (got) return true;
        }
        return false;
    }

    // A script's <wait-change> is done once the program has drawn a change
    // (not every wake brings one); where the program waits for keys alone
    // there is nothing to wait for.
    bool change_drawn() {
        if (input_wake() < 0) {
            change_waited_ = false;
            return true;
        }
        if (!change_waited_) {
            change_waited_ = true;
            answered_before_ = wakes_answered();
            return false;
        }
        if (wakes_answered() == answered_before_) return false;
        change_waited_ = false;
        return true;
    }

    bool wait_for_change() {
        const WakeRelay wake(input_wake(), wake_event_);
        const int64_t until = now_ms() + script_change_wait_ms;
        while (!wake.fired() && now_ms() < until) {
            wait_for_events(until);
            end_if_closed();
        }
        if (!wake.fired()) {
            std::fputs("tessary: the key script waited for a change of the file that never came\n", stderr);
            return false;
        }
        return true;
    }

    void type_key(Key key) {
        int32_t code = 0;
        uint16_t mods = 0;
        if (window_key_press_for(key, code, mods)) return push_key_press(code, mods);
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(window_);
        std::string utf8;
        append_cp437(utf8, key.ch);
        SDL_strlcpy(e.text.text, utf8.c_str(), sizeof e.text.text);
        SDL_PushEvent(&e);
    }

    void push_key_press(int32_t code, uint16_t mods) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window_);
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = code;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
        e.key.keysym.mod = mods;
        SDL_PushEvent(&e);
    }

    // ---- blink ----------------------------------------------------------------

    bool blinking() const { return vpc.mode == VideoMode::text; }

    // True when the restart changed what is shown.
    bool restart_blink(int64_t now) {
        blink_start_ms_ = now;
        BlinkState b = blink_state_at(0);
        bool changed = b.characters_shown != blink_.characters_shown || b.cursor_shown != blink_.cursor_shown;
        blink_ = b;
        return changed;
    }

    void follow_blink() {
        if (!blinking()) return;
        BlinkState b = blink_state_at(now_ms() - blink_start_ms_);
        if (b.characters_shown == blink_.characters_shown && b.cursor_shown == blink_.cursor_shown) return;
        blink_ = b;
        draw();
    }

    // ---- drawing --------------------------------------------------------------

    bool get_surface() {
        if (surface_) return true;
        surface_ = SDL_GetWindowSurface(window_);
        canvas_.reset();
        if (!surface_) return false;
        // Pixels are written four bytes at a time; a window of another depth
        // gets them through a canvas that SDL converts.
        if (surface_->format->BytesPerPixel != 4) {
            canvas_.reset(SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_XRGB8888));
            if (!canvas_) return false;
        }
        return true;
    }

    void draw() {
        if (!get_surface()) return;
        SDL_Surface* target = canvas_ ? canvas_.get() : surface_;
        ScreenImage image = screen_image(vpc, blink_);
        Placement place = place_screen(image.width, image.height, image.aspect_num, image.aspect_den, target->w, target->h);
        bool whole = !drawn_valid_ || !same_place(place, placement_) || image.width != shown_.width ||
                     image.height != shown_.height;
        SDL_Rect rect{0, 0, target->w, target->h};
        if (whole) {
            SDL_FillRect(target, nullptr, map_colour(target->format, window_bar_colour));
            paint(target, image, place, 0, image.height - 1, 0, image.width - 1);
        } else {
            int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
            if (!changed_box(image, shown_, r0, r1, c0, c1)) return;
            paint(target, image, place, r0, r1, c0, c1);
            int x0 = first_shown_of(c0, image.width, place.width), x1 = first_shown_of(c1 + 1, image.width, place.width);
            int y0 = first_shown_of(r0, image.height, place.height), y1 = first_shown_of(r1 + 1, image.height, place.height);
            rect = SDL_Rect{place.x + x0, place.y + y0, x1 - x0, y1 - y0};
        }
        if (canvas_) SDL_BlitSurface(canvas_.get(), &rect, surface_, &rect);
        if (whole) SDL_UpdateWindowSurface(window_);
        else SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
        shown_ = std::move(image);
        placement_ = place;
        drawn_valid_ = true;
    }

    // Paints rows r0..r1 and columns c0..c1 of the picture where the
    // placement puts them, each window pixel the picture's pixel nearest.
    static void paint(SDL_Surface* s, const ScreenImage& img, const Placement& p, int r0, int r1, int c0, int c1) {
        uint32_t lit = map_colour(s->format, window_lit_colour), dark = map_colour(s->format, window_dark_colour);
        int y_from = p.y + first_shown_of(r0, img.height, p.height), y_to = p.y + first_shown_of(r1 + 1, img.height, p.height);
        int x_from = p.x + first_shown_of(c0, img.width, p.width), x_to = p.x + first_shown_of(c1 + 1, img.width, p.width);
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        for (int y = y_from; y < y_to; ++y) {
            int src_y = int(int64_t(y - p.y) * img.height / p.height);
            const uint8_t* src = img.lit.data() + size_t(src_y) * size_t(img.width);
            uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch));
            for (int x = x_from; x < x_to; ++x) row[x] = src[int64_t(x - p.x) * img.width / p.width] ? lit : dark;
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    }

    void show_title() {
        if (vpc.design_name == titled_) return;
        titled_ = vpc.design_name;
        std::string title = titled_.empty() ? program_title : std::string(program_title) + " - " + titled_;
        SDL_SetWindowTitle(window_, title.c_str());
    }

    // ---- the place kept between runs -------------------------------------------

    // The window's place and size while it is neither maximized nor
    // minimized: what it comes back to.
    void note_place() {
        if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_FULLSCREEN)) return;
        SDL_GetWindowPosition(window_, &normal_place_.x, &normal_place_.y);
        SDL_GetWindowSize(window_, &normal_place_.width, &normal_place_.height);
    }

    void keep_place() {
        if (place_path_.empty() || !window_ || display_gone) return;
        WindowPlace place = normal_place_;
        place.maximized = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
        (void)save_window_place(place_path_, place);
    }

    // ---- the screen log -------------------------------------------------------

    void log_screen() {
        ++screens_;
        std::vector<uint32_t> rgb;
        int w = 0, h = 0;
        std::string name = screen_picture_name(log_path_, screens_);
        if (window_pixels(rgb, w, h)) {
            std::vector<uint8_t> ink(rgb.size());
            for (size_t i = 0; i < rgb.size(); ++i) ink[i] = ((rgb[i] >> 8) & 0xFF) >= 0x80;
            if (!write_png_bitmap(beside(log_path_, name), w, h, ink))
                std::fprintf(stderr, "tessary: cannot write the screen picture %s\n",
                             terminal_safe(beside(log_path_, name)).c_str());
        }
        std::fprintf(log_.get(), "--- screen %d window %s\n", screens_, name.c_str());
        std::fflush(log_.get());
    }


    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;                  // the window's own, owned by SDL
    std::unique_ptr<SDL_Surface, SurfaceFree> canvas_ = {};
    bool scripted_ = false;
    uint32_t wake_event_ = SDL_RegisterEvents(1);     // our event for a followed file's change
    bool change_waited_ = false;                      // a <wait-change> of the script is under way
    unsigned answered_before_ = 0;
    std::vector<ScriptItem> script_ = {};
    size_t next_ = 0;
    std::string log_path_ = {};
    std::string place_path_ = {};                     // where the window's place is kept; empty: not kept
    WindowPlace normal_place_ = {};
    FilePtr log_ = {};
    int screens_ = 0;
    bool logged_since_key_ = false;                   // the screen of this wait is in the log
    unsigned logged_answers_ = 0;                     // the changes drawn when it was logged
    std::chrono::steady_clock::time_point start_;
    bool stopped_ = false;
    bool close_requested_ = false;    // the window's close button, not yet acted on
    bool interrupted_ = false;        // Ctrl-C
    bool leaving_ = false;            // Escs are being typed on the way to the main menu
    int escapes_left_ = 0;
    bool exit_typed_ = false;         // the main menu's Exit key was typed for a close
    bool program_waits_ = false;      // the program waits for a key (not polling in its work)
    FramePacing pacing_ = {};
    uint64_t shown_generation_ = 0;
    bool drawn_valid_ = false;
    ScreenImage shown_ = {};
    Placement placement_ = {};
    BlinkState blink_ = {};
    int64_t blink_start_ms_ = 0;
    std::string titled_ = "-";                        // never a design's name: the first title is set
};

}  // namespace

bool window_pixels(std::vector<uint32_t>& rgb, int& width, int& height) {
    if (!open_window) return false;
    SDL_Surface* s = SDL_GetWindowSurface(open_window);
    if (!s) return false;
    width = s->w;
    height = s->h;
    rgb.assign(size_t(width) * size_t(height), 0);
    return SDL_ConvertPixels(width, height, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_XRGB8888,
                             rgb.data(), width * 4) == 0;
}

std::unique_ptr<Backend> open_window_backend(std::string& why) {
    // The program's own handlers end it on SIGINT and SIGTERM, scratch files removed.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, program_title);
    // The window's pixels go straight to the display server: a one-bit
    // screen needs no graphics driver, and one (with its threads) would make
    // a blinking cursor cost more than the whole picture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A chart on the screen is no film: the desktop's screen saver may come.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    bool x11 = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    bool wayland = std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY");
    if (!x11 && !wayland && !std::getenv("SDL_VIDEODRIVER")) {
        why = "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    // A Wayland display named relative to a runtime folder that is not set
    // cannot be reached; the library would say so in a line of its own.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    bool relative_wayland = wayland && std::getenv("WAYLAND_DISPLAY")[0] != '/';
    if (!x11 && relative_wayland && !(runtime && *runtime) && !std::getenv("SDL_VIDEODRIVER")) {
        why = "the Wayland display cannot be reached: XDG_RUNTIME_DIR is not set";
        return nullptr;
    }
    // Only the display there is is tried, so that no other says why it could not be had.
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 ? "x11" : "wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::getenv("SDL_VIDEODRIVER") ? std::string(SDL_GetError())
              : std::string("the display ") + (x11 ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY")) +
                    " cannot be reached (" + SDL_GetError() + ")";
        SDL_Quit();
        return nullptr;
    }
    if (!real_display_driver(SDL_GetCurrentVideoDriver())) {
        why = std::string("SDL has no display but its ") + SDL_GetCurrentVideoDriver() + " driver";
        SDL_Quit();
        return nullptr;
    }
    // The work area: the screen less the desktop's panels.
    SDL_Rect area{0, 0, fallback_desktop_width, fallback_desktop_height};
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) area = usable;
    int w = 0, h = 0;
    initial_window_size(area.w, area.h, w, h);
    int x = area.x + std::max(0, (area.w - w) / 2), y = area.y + std::max(0, (area.h - window_title_allowance - h) / 2);
    uint32_t flags = SDL_WINDOW_RESIZABLE;
    // A run from a key script is no person's window: it neither takes nor keeps a place.
    std::string place_path = settings.keys_set ? "" : window_place_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    WindowPlace kept;
    if (load_window_place(place_path, kept) &&
        window_place_fits(kept, screen_areas(), min_window_width, min_window_height)) {
        x = kept.x;
        y = kept.y;
        w = kept.width;
        h = kept.height;
        if (kept.maximized) flags |= SDL_WINDOW_MAXIMIZED;
    }
    SDL_Window* window = SDL_CreateWindow(program_title, x, y, w, h, flags);
    if (!window) {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, min_window_width, min_window_height);
    set_icon(window);
    watch_the_x_display(window);
    SDL_StartTextInput();
    std::vector<ScriptItem> script;
    if (settings.keys_set) script = parse_key_script(settings.keys);
    return std::make_unique<WindowBackend>(window, settings.keys_set, std::move(script), settings.screen_log,
                                           std::move(place_path));
}

// The module's one entry point.
extern "C" Backend* tessary_window_backend(std::string& why) { return open_window_backend(why).release(); }
static_assert(std::is_same_v<decltype(&tessary_window_backend), WindowBackendEntry>);
