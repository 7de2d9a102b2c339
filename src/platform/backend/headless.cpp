// The headless backend: keys come from a key script (TESSARY_KEYS, else all
// of standard input), the clock is virtual, and every screen shown before a
// key wait can be written to a log (TESSARY_SCREEN_LOG), text screens as
// rows of characters and attributes, graphics screens as PNG files beside
// the log. Nothing is ever written to the terminal.
#include "platform/pc/settings.h"
#include "platform/backend/choose.h"
#include "platform/backend/headless.h"
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <memory>
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include "platform/pc/backend.h"
#include "platform/host/cp437.h"
#include "platform/host/handles.h"
#include "platform/pages/png.h"
#include "platform/backend/snapshot.h"
#include "platform/host/paths.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/program.h"
#include "platform/pc/wakeup.h"
#include "platform/host/termtext.h"

namespace {

constexpr int64_t ms_per_key = 100;
constexpr size_t max_script_bytes = 16u << 20;   // a script from standard input is read up to here
constexpr size_t max_key_name = 16;
constexpr int change_wait_ms = 20000;             // <wait-change> gives up after this long

struct NamedKey {
    const char* name;
    uint8_t ch;
    uint8_t scan;
};

// The named keys of the script with their BIOS (character, scan code) pairs.
constexpr NamedKey named_keys[] = {
    {"Enter", ch_enter, scan_enter},      {"Esc", ch_esc, scan_esc},
    {"BS", ch_backspace, scan_backspace}, {"Tab", ch_tab, scan_tab},
    {"C-U", ch_ctrl_u, scan_u},           {"F1", 0, scan_f1},
    {"F2", 0, scan_f2},  {"F3", 0, scan_f3},  {"F4", 0, scan_f4},  {"F5", 0, scan_f5},
    {"F6", 0, scan_f6},  {"F7", 0, scan_f7},  {"F8", 0, scan_f8},  {"F9", 0, scan_f9},
    {"F10", 0, scan_f10},
    {"Up", 0, scan_up},               {"Down", 0, scan_down},
    {"Left", 0, scan_left},           {"Right", 0, scan_right},
    {"PgUp", 0, scan_pgup},           {"PgDn", 0, scan_pgdn},
    {"Home", 0, scan_home},           {"End", 0, scan_end},
    {"Ins", 0, scan_ins},             {"Del", 0, scan_del},
    {"C-Left", 0, scan_ctrl_left},    {"C-Right", 0, scan_ctrl_right},
    {"C-Home", 0, scan_ctrl_home},    {"C-End", 0, scan_ctrl_end},
};

const NamedKey* find_named_key(const std::string& name) {
    for (const NamedKey& k : named_keys)
        if (name == k.name) return &k;
    return nullptr;
}

ScriptItem char_key(uint8_t ch) { return ScriptItem{ScriptItem::press, Key{ch, scan_code_of(ch)}, 0}; }

// A letter of the script written in UTF-8 is one key, as a terminal types
// it: the code page's character, or no key for one the PC cannot show.
// The bytes at i are taken only when they are one whole character beyond
// ASCII; any other byte is the key of that code, as it always was.
bool utf8_letter(const std::string& s, size_t& i, std::vector<ScriptItem>& out) {
    char32_t cp = 0;
    const size_t length = read_utf8(reinterpret_cast<const uint8_t*>(s.data()) + i, s.size() - i, cp);
    if (length < 2) return false;
    if (const int code = unicode_to_cp437(cp); code >= 0) out.push_back(char_key(uint8_t(code)));
    i += length;
    return true;
}

bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int64_t milliseconds(const std::string& digits) {
    int64_t v = 0;
    for (char c : digits) v = v < (int64_t(1) << 40) ? v * 10 + (c - '0') : v;
    return v;
}

// Parses the "<...>" at position i; false when it names nothing known.
bool parse_bracket(const std::string& s, size_t& i, std::vector<ScriptItem>& out) {
    size_t close = s.find('>', i + 1);
    if (close == std::string::npos || close - i - 1 > max_key_name + 8) return false;
    std::string name = s.substr(i + 1, close - i - 1);
    if (const NamedKey* k = find_named_key(name)) {
        out.push_back(ScriptItem{ScriptItem::press, Key{k->ch, k->scan}, 0});
    } else if (name == "wait-change") {
        out.push_back(ScriptItem{ScriptItem::wait_change, Key{}, 0});
    } else if (name == "PrtSc") {
        out.push_back(ScriptItem{ScriptItem::print_screen, Key{}, 0});
    } else if (name.rfind("wait:", 0) == 0 && all_digits(name.substr(5))) {
        out.push_back(ScriptItem{ScriptItem::wait, Key{}, milliseconds(name.substr(5))});
    } else {
        return false;
    }
    i = close + 1;
    return true;
}

std::string read_standard_input() {
    std::string all;
    char buf[65536];
    while (all.size() < max_script_bytes) {
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) break;
        all.append(buf, size_t(n));
    }
    return all;
}

class HeadlessBackend : public Backend {
public:
    HeadlessBackend(std::vector<ScriptItem> script, const std::string& log_path)
        : script_(std::move(script)), log_path_(absolute(log_path)) {
        if (!log_path_.empty()) open_log();
    }

    void present(bool before_key_wait) override {
        // A wake that brought nothing to draw leaves the same screen, which
        // is logged once: the log is often in the watched folder itself.
        const bool same_after_wake = woke_ && vpc.generation == logged_generation_;
        woke_ = false;
        if (before_key_wait && log_ && !same_after_wake) log_screen();
    }

    bool wait_input(int timeout_ms) override {
        // Keys are typed only while the program waits; a poll finds none.
        if (timeout_ms == 0) return true;
        while (next_ < script_.size()) {
            const ScriptItem& item = script_[next_];
            if (item.kind == ScriptItem::wait_change) {
                // Only a wait for the change itself waits here; a wait for
                // keys alone (a dialog, the menus) goes on to the next key.
                if (input_wake() < 0 || change_answered()) {
                    ++next_;
                    change_deadline_ = -1;
                    continue;
                }
                return change_came();
            }
            ++next_;
            if (item.kind == ScriptItem::wait) {
                clock_ += item.ms;
                continue;
            }
            clock_ += ms_per_key;
            if (item.kind == ScriptItem::print_screen) kbd_push_print_screen();
            else kbd_push(item.key);
            return true;
        }
        return false;
    }

    int64_t now_ms() override { return clock_; }

private:
    // A screen log that cannot be written is said once and ends the run with
    // status 1: a run whose screens were asked for and lost has failed. A
    // pipe nobody reads is refused at once, never waited on.
    [[noreturn]] void log_failed(int error) {
        std::fprintf(stderr, "tessary: cannot write the screen log %s: %s\n", terminal_safe(log_path_).c_str(),
                     error == ENXIO ? "a pipe nobody reads" : std::strerror(error));
        log_.reset();
        end_program(1);
    }

    void open_log() {
        int fd = ::open(log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) log_failed(errno);
        int status = ::fcntl(fd, F_GETFL);
        if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
        log_.reset(::fdopen(fd, "w"));
        if (!log_) {
            int error = errno;
            ::close(fd);
            log_failed(error);
        }
    }

    // The step that waits for a change is done once the program has drawn
    // one (a wake may bring only another file of the folder).
    bool change_answered() {
        if (change_deadline_ < 0) {
            answered_before_ = wakes_answered();
            change_deadline_ = steady_ms() + change_wait_ms;
            return false;
        }
        return wakes_answered() != answered_before_;
    }

    // Waits on the followed file for as long as a person would edit it
    // before giving up; what came is then looked at by the program.
    bool change_came() {
        pollfd p{input_wake(), POLLIN, 0};
        int r = 0;
        do r = ::poll(&p, 1, int(std::max<int64_t>(change_deadline_ - steady_ms(), 0)));
        while (r < 0 && errno == EINTR);
        if (r > 0) {
            woke_ = true;
            return true;
        }
        std::fputs("tessary: the key script waited for a change of the file that never came\n", stderr);
        return false;
    }

    static int64_t steady_ms() {
        using namespace std::chrono;
        return std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    void log_screen() {
        errno = 0;
        write_screen_entry();
        if (std::fflush(log_.get()) != 0 || std::ferror(log_.get())) log_failed(errno ? errno : EIO);
    }

    void write_screen_entry() {
        ++screens_;
        logged_generation_ = vpc.generation;
        if (vpc.mode == VideoMode::text) {
            std::string entry = text_screen_entry(vpc, screens_);
            std::fwrite(entry.data(), 1, entry.size(), log_.get());
        } else {
            std::string name = screen_picture_name(log_path_, screens_);
            int w = 0, h = 0;
            std::vector<uint8_t> pixels = graphics_pixels(vpc, w, h);
            if (!write_png_bitmap(beside(log_path_, name), w, h, pixels))
                std::fprintf(stderr, "tessary: cannot write the screen picture %s\n",
                             terminal_safe(beside(log_path_, name)).c_str());
            std::fprintf(log_.get(), "--- screen %d graphics %s\n", screens_, name.c_str());
        }
    }

    // The pictures go beside the log even after the program has changed
    // directory, so a relative name is fixed to where the run started.
    static std::string absolute(const std::string& path) {
        if (path.empty() || path[0] == '/') return path;
        return dos_getcwd() + "/" + path;
    }


    std::vector<ScriptItem> script_;
    size_t next_ = 0;
    int64_t clock_ = 0;
    std::string log_path_;
    FilePtr log_;
    int screens_ = 0;
    int64_t change_deadline_ = -1;     // while a <wait-change> step waits
    unsigned answered_before_ = 0;
    bool woke_ = false;                // the last wait ended for a wake, not a key
    decltype(vpc.generation) logged_generation_ = {};
};

}  // namespace

std::vector<ScriptItem> parse_key_script(const std::string& s) {
    std::vector<ScriptItem> out;
    size_t i = 0;
    while (i < s.size()) {
        uint8_t c = uint8_t(s[i]);
        if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out.push_back(char_key('\r'));
            i += 2;
        } else if (c == '\n') {
            out.push_back(char_key('\r'));
            ++i;
        } else if (c == '<' && i + 1 < s.size() && s[i + 1] == '<') {
            out.push_back(char_key('<'));
            i += 2;
        } else if (c == '<' && parse_bracket(s, i, out)) {
            // i has moved past the name
        } else if (utf8_letter(s, i, out)) {
            // i has moved past the letter
        } else {
            out.push_back(char_key(c));
            ++i;
        }
    }
    return out;
}

std::string text_screen_entry(const VirtualPc& pc, int number) {
    std::string out = "--- screen " + std::to_string(number) + " text\n";
    for (int r = 0; r < text_rows; ++r) out += text_row_utf8(pc, r) + "\n";
    for (int r = 0; r < text_rows; ++r) out += attr_row_letters(pc, r) + "\n";
    return out;
}

std::unique_ptr<Backend> make_headless_backend() {
    std::string script = settings.keys_set ? settings.keys : read_standard_input();
    return std::make_unique<HeadlessBackend>(parse_key_script(script), settings.screen_log);
}
