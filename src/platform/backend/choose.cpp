// Which backend shows the virtual PC: the setting, else a terminal when
// there is one, else a window when the program was started from a desktop
// with no terminal at all, else the key script.
#include "platform/pc/settings.h"
#include "platform/backend/choose.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/pc/backend.h"
#include "platform/backend/tty_picture.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "platform/host/modules.h"
#include "platform/host/termtext.h"

namespace {

bool set_and_not_empty(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Standard input that cannot carry a key script: closed, or a device that
// is no terminal (/dev/null, as a desktop's launcher gives it). A pipe or a
// file is a script.
bool stdin_carries_no_keys() {
    struct stat st {};
    if (::fstat(0, &st) != 0) return true;
    return S_ISCHR(st.st_mode) && !::isatty(0);
}

bool picture_mode_automatic() { return settings.graphics.empty() || settings.graphics == "auto"; }

// After a terminal run that could show the chart only as a mosaic, on a
// desktop that could show it as a picture: one line, once the terminal is
// given back.
void hint_at_the_window() {
    if (!tty_drew_mosaic()) return;
    std::fputs("tessary: this terminal showed the chart as a mosaic of symbols; "
               "TESSARY_DISPLAY=window shows it as a picture in a window of its own\n",
               stderr);
}

// With no setting: the keyboard and the screen are a terminal, which the
// terminal backend tries first.
bool terminal_at_hand() { return ::isatty(0) && ::isatty(1); }

// With no setting: started from a desktop with no terminal at all and no
// key script, the program opens a window.
bool window_wanted(const DisplayEnv& env) { return env.no_terminal && env.desktop && !settings.keys_set; }

void use_window_or_end() {
    std::string why;
    backend = make_window_backend(why);
    if (backend) return;
    std::fprintf(stderr, "tessary: TESSARY_DISPLAY=window, but no window can be opened: %s\n", why.c_str());
    end_program(1);
}

}  // namespace

DisplayEnv display_env_now() {
    DisplayEnv env;
    env.desktop = set_and_not_empty("DISPLAY") || set_and_not_empty("WAYLAND_DISPLAY");
    env.no_terminal = !::isatty(0) && !::isatty(1) && !::isatty(2) && stdin_carries_no_keys();
    return env;
}

std::string displays_built_in() {
    return "graphics in the terminal: " + picture_kinds_built_in() + "; a window of its own (TESSARY_DISPLAY=window)";
}

std::unique_ptr<Backend> make_window_backend(std::string& why) {
    auto entry = reinterpret_cast<WindowBackendEntry>(module_entry(window_module_file, window_module_entry, why));
    if (!entry) return nullptr;
    return std::unique_ptr<Backend>(entry(why));
}

void choose_backend() {
    // A mistyped choice is said at once, not taken as the automatic one.
    if (!picture_setting_known(settings.graphics)) {
        std::fprintf(stderr, "tessary: TESSARY_GRAPHICS must be %s, not \"%s\"\n", picture_setting_values,
                     terminal_safe(settings.graphics).c_str());
        end_program(1);
    }
    if (settings.display == "headless") {
        backend = make_headless_backend();
        return;
    }
    if (settings.display == "window") return use_window_or_end();
    if (settings.display == "tty") {
        backend = make_tty_backend();
        if (backend) return;
        std::fputs("tessary: TESSARY_DISPLAY=tty, but no terminal can be used\n", stderr);
        end_program(1);
    }
    if (!settings.display.empty()) {
        std::fprintf(stderr, "tessary: TESSARY_DISPLAY must be tty, window or headless, not \"%s\"\n",
                     terminal_safe(settings.display).c_str());
        end_program(1);
    }
    DisplayEnv env = display_env_now();
    if (terminal_at_hand()) {
        backend = make_tty_backend();
        // Headless would take the keyboard itself as a key script and seem to hang.
        if (!backend && !settings.keys_set) {
            std::fputs("tessary: this terminal cannot show the program (it needs a terminal type with "
                       "cursor addressing and a UTF-8 locale); set TESSARY_DISPLAY=headless to run from "
                       "a key script\n",
                       stderr);
            end_program(1);
        }
        if (backend && env.desktop && picture_mode_automatic()) std::atexit(hint_at_the_window);
    }
    if (!backend && window_wanted(env)) {
        std::string why;
        backend = make_window_backend(why);
    }
    // The keyboard is there but the screen is not (tessary > file): the
    // keyboard is no key script, and waiting on it would look like a hang.
    if (!backend && ::isatty(0) && !::isatty(1) && !settings.keys_set) {
        std::fputs("tessary: standard output is not a terminal, so there is no screen to show the program "
                   "on; run it in a terminal, or give it a key script (TESSARY_KEYS or standard input)\n",
                   stderr);
        end_program(1);
    }
    if (!backend) backend = make_headless_backend();
}
