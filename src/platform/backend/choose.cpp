// Which backend shows the virtual PC: the setting, else a terminal when
// there is one, else the key script.
#include "platform/backend/choose.h"
#include <cstdio>
#include <unistd.h>
#include "platform/backend.h"
#include "platform/program.h"

void choose_backend() {
    if (settings.display == "headless") {
        backend = make_headless_backend();
        return;
    }
    if (settings.display == "tty") {
        backend = make_tty_backend();
        if (backend) return;
        std::fputs("tessary: TESSARY_DISPLAY=tty, but no terminal can be used\n", stderr);
        end_program(1);
    }
    if (!settings.display.empty()) {
        std::fprintf(stderr, "tessary: TESSARY_DISPLAY must be tty or headless, not \"%s\"\n",
                     settings.display.c_str());
        end_program(1);
    }
    if (::isatty(0) && ::isatty(1)) {
        backend = make_tty_backend();
        // Headless would take the keyboard itself as a key script and seem to hang.
        if (!backend && !settings.keys_set) {
            std::fputs("tessary: this terminal cannot show the program (it needs a terminal type with "
                       "cursor addressing and a UTF-8 locale); set TESSARY_DISPLAY=headless to run from "
                       "a key script\n",
                       stderr);
            end_program(1);
        }
    }
    if (!backend) backend = make_headless_backend();
}
