// The key decoder of the terminal backend: ncurses key codes, control
// characters, escape sequences ncurses left undecoded, and Unicode
// characters, each turned into the pair the PC's BIOS would have delivered.
#include "platform/backend/tty_keys.h"
#include <curses.h>
#include <cstring>
#include "platform/host/cp437.h"
#include "platform/pc/keyboard.h"

namespace {

constexpr uint8_t ch_lf = 10, ch_del = 127;   // what terminals send for Enter and Backspace too
constexpr size_t max_sequence = 32;   // no key of ours is longer; the rest of a longer one is not kept

constexpr Key enter_key{ch_enter, scan_enter};
constexpr Key esc_key{ch_esc, scan_esc};
constexpr Key backspace_key{ch_backspace, scan_backspace};
constexpr Key tab_key{ch_tab, scan_tab};

constexpr Key extended(uint8_t scan) { return Key{0, scan}; }
constexpr Key f_key(int n) { return extended(uint8_t(scan_f1 - 1 + n)); }

struct CodeKey {
    int code;
    Key key;
};

// Key codes ncurses recognises from the terminal description.
constexpr CodeKey code_keys[] = {
    {KEY_UP, extended(scan_up)},       {KEY_DOWN, extended(scan_down)},
    {KEY_LEFT, extended(scan_left)},   {KEY_RIGHT, extended(scan_right)},
    {KEY_HOME, extended(scan_home)},   {KEY_END, extended(scan_end)},
    {KEY_PPAGE, extended(scan_pgup)},  {KEY_NPAGE, extended(scan_pgdn)},
    {KEY_IC, extended(scan_ins)},      {KEY_DC, extended(scan_del)},
    {KEY_BACKSPACE, backspace_key},    {KEY_ENTER, enter_key},
    {KEY_A1, extended(scan_home)},     {KEY_A3, extended(scan_pgup)},     // keypad corners
    {KEY_C1, extended(scan_end)},      {KEY_C3, extended(scan_pgdn)},
    {KEY_F(1), f_key(1)},  {KEY_F(2), f_key(2)},  {KEY_F(3), f_key(3)},  {KEY_F(4), f_key(4)},
    {KEY_F(5), f_key(5)},  {KEY_F(6), f_key(6)},  {KEY_F(7), f_key(7)},  {KEY_F(8), f_key(8)},
    {KEY_F(9), f_key(9)},  {KEY_F(10), f_key(10)},
};

struct SequenceKey {
    const char* after_esc;   // the bytes after ESC
    Key key;
};

// Sequences as xterm-style terminals, the Linux console, rxvt and tmux send
// them, for terminal descriptions that lack them (or when ncurses handed the
// bytes over one by one). Shift with an arrow is the arrow, as on the PC.
constexpr SequenceKey sequence_keys[] = {
    {"[A", extended(scan_up)},        {"[B", extended(scan_down)},
    {"[C", extended(scan_right)},     {"[D", extended(scan_left)},
    {"OA", extended(scan_up)},        {"OB", extended(scan_down)},
    {"OC", extended(scan_right)},     {"OD", extended(scan_left)},
    {"[1;2A", extended(scan_up)},     {"[1;2B", extended(scan_down)},
    {"[1;2C", extended(scan_right)},  {"[1;2D", extended(scan_left)},
    {"[H", extended(scan_home)},      {"[F", extended(scan_end)},
    {"OH", extended(scan_home)},      {"OF", extended(scan_end)},
    {"[1~", extended(scan_home)},     {"[4~", extended(scan_end)},
    {"[7~", extended(scan_home)},     {"[8~", extended(scan_end)},
    {"[5~", extended(scan_pgup)},     {"[6~", extended(scan_pgdn)},
    {"[2~", extended(scan_ins)},      {"[3~", extended(scan_del)},
    {"[1;5D", extended(scan_ctrl_left)},  {"[1;5C", extended(scan_ctrl_right)},
    {"[1;5H", extended(scan_ctrl_home)},  {"[1;5F", extended(scan_ctrl_end)},
    {"[5D", extended(scan_ctrl_left)},    {"[5C", extended(scan_ctrl_right)},
    {"Od", extended(scan_ctrl_left)},     {"Oc", extended(scan_ctrl_right)},
    {"[7^", extended(scan_ctrl_home)},    {"[8^", extended(scan_ctrl_end)},
    {"OM", enter_key},
    {"OP", f_key(1)},   {"OQ", f_key(2)},   {"OR", f_key(3)},   {"OS", f_key(4)},
    {"[11~", f_key(1)}, {"[12~", f_key(2)}, {"[13~", f_key(3)}, {"[14~", f_key(4)},
    {"[[A", f_key(1)},  {"[[B", f_key(2)},  {"[[C", f_key(3)},  {"[[D", f_key(4)},
    {"[[E", f_key(5)},  {"[15~", f_key(5)}, {"[17~", f_key(6)}, {"[18~", f_key(7)},
    {"[19~", f_key(8)}, {"[20~", f_key(9)}, {"[21~", f_key(10)},
};

void push_key(std::vector<TtyEvent>& out, Key k) { out.push_back(TtyEvent{TtyEvent::key, k}); }

void push_char(std::vector<TtyEvent>& out, uint8_t ch) { push_key(out, Key{ch, scan_code_of(ch)}); }

// A character outside any sequence.
void plain_character(uint32_t c, std::vector<TtyEvent>& out) {
    if (c == ch_ctrl_c) {
        out.push_back(TtyEvent{TtyEvent::interrupt, Key{}});
    } else if (c == ch_ctrl_z) {
        out.push_back(TtyEvent{TtyEvent::suspend, Key{}});
    } else if (c == ch_ctrl_l) {
        out.push_back(TtyEvent{TtyEvent::repaint, Key{}});
    } else if (c == ch_enter || c == ch_lf) {
        push_key(out, enter_key);
    } else if (c == ch_backspace || c == ch_del) {
        push_key(out, backspace_key);
    } else if (c == ch_tab) {
        push_key(out, tab_key);
    } else if (c > 0 && c < 0x80) {
        push_char(out, uint8_t(c));   // Ctrl letters keep their letter's scan code, as on the PC
    } else if (int b = unicode_to_cp437(char32_t(c)); b >= 0) {
        push_key(out, Key{uint8_t(b), 0});   // a character of the PC's set typed on no PC key
    }
    // NUL and characters the PC cannot show are no key.
}

void key_code(const TtyKeyCodes& codes, int code, std::vector<TtyEvent>& out) {
    if (code == KEY_RESIZE) {
        out.push_back(TtyEvent{TtyEvent::resize, Key{}});
        return;
    }
    // Terminal descriptions that name Ctrl-Z the suspend key (the Linux
    // console's) or have a refresh key hand them over as key codes.
    if (code == KEY_SUSPEND) {
        out.push_back(TtyEvent{TtyEvent::suspend, Key{}});
        return;
    }
    if (code == KEY_REFRESH) {
        out.push_back(TtyEvent{TtyEvent::repaint, Key{}});
        return;
    }
    const std::pair<int, uint8_t> runtime[] = {{codes.ctrl_left, scan_ctrl_left},
                                               {codes.ctrl_right, scan_ctrl_right},
                                               {codes.ctrl_home, scan_ctrl_home},
                                               {codes.ctrl_end, scan_ctrl_end}};
    for (const auto& [c, scan] : runtime)
        if (c >= 0 && c == code) return push_key(out, extended(scan));
    for (const CodeKey& k : code_keys)
        if (k.code == code) return push_key(out, k.key);
    // Keys the PC program never tells apart (mouse, Shift-F keys ...) are dropped.
}

const SequenceKey* find_sequence(const std::string& after_esc) {
    for (const SequenceKey& s : sequence_keys)
        if (after_esc == s.after_esc) return &s;
    return nullptr;
}

bool is_final_byte(uint32_t c) { return c >= 0x40 && c <= 0x7E; }
bool is_parameter_or_intermediate(uint32_t c) { return c >= 0x20 && c <= 0x3F; }

// Whether the pending bytes plus c are now one whole sequence.
bool completes_sequence(const std::string& p, uint32_t c) {
    if (p == "\x1bO") return true;                       // SS3 takes one byte
    if (p == "\x1b[[") return true;                      // the Linux console's F1 .. F5
    return is_final_byte(c);
}

// The pending sequence is not one of ours, or the user typed ESC and more:
// the ESC itself counts as the Esc key only while nothing followed it.
void give_up_pending(TtyKeyDecoder& d, std::vector<TtyEvent>& out) {
    if (d.pending == "\x1b") {
        push_key(out, esc_key);
    } else if (d.pending.size() == 2 && std::strchr("[O_P", d.pending[1])) {
        push_key(out, esc_key);        // Esc, then "[", "O", "_" or "P" typed fast after it
        push_char(out, uint8_t(d.pending[1]));
    }
    d.pending.clear();
}

void finish_sequence(TtyKeyDecoder& d, std::vector<TtyEvent>& out) {
    if (const SequenceKey* s = find_sequence(d.pending.substr(1))) push_key(out, s->key);
    // An unknown whole sequence (a terminal's answer, a modifier we do not
    // keep) is dropped as a unit, so none of its bytes becomes a key.
    d.pending.clear();
}

// A terminal's answer that is a string (ESC _ ... for a kitty image answer,
// ESC P ... for a device control string, each ended by ESC and a backslash)
// that came too late for the question at start.
bool in_string_answer(const std::string& p) { return p.size() >= 2 && (p[1] == '_' || p[1] == 'P'); }

// The string's bytes are dropped up to its end (or a BEL); only its
// last byte is kept once it grows long, to see the end come.
void continue_string_answer(TtyKeyDecoder& d, uint32_t c) {
    constexpr uint32_t bel = 0x07;
    if ((d.pending.back() == char(ch_esc) && c == '\\') || c == bel) {
        d.pending.clear();
        return;
    }
    if (d.pending.size() < max_sequence) d.pending += char(c);
    else d.pending.back() = char(c);
}

// A character while a sequence is pending.
void continue_sequence(TtyKeyDecoder& d, uint32_t c, int64_t now_ms, std::vector<TtyEvent>& out) {
    if (in_string_answer(d.pending)) return continue_string_answer(d, c);
    if (d.pending.size() == 1) {
        if (c == '[' || c == 'O' || c == '_' || c == 'P') {
            d.pending += char(c);
            return;
        }
        push_key(out, esc_key);        // Esc followed by an ordinary key
        d.pending.clear();
        if (c == ch_esc) {
            d.pending.assign(1, char(ch_esc));
            d.pending_since_ms = now_ms;
            return;
        }
        plain_character(c, out);
        return;
    }
    if (d.pending == "\x1b[" && c == '[') {   // the Linux console's ESC [ [ letter
        d.pending += char(c);
        return;
    }
    if (completes_sequence(d.pending, c)) {
        d.pending += char(c);
        finish_sequence(d, out);
        return;
    }
    if (is_parameter_or_intermediate(c)) {
        // An overlong sequence is kept short and later dropped whole.
        if (d.pending.size() < max_sequence) d.pending += char(c);
        return;
    }
    // Something that belongs in no sequence: drop what was gathered, keep the key.
    give_up_pending(d, out);
    if (c == ch_esc) {
        d.pending.assign(1, char(ch_esc));
        d.pending_since_ms = now_ms;
        return;
    }
    plain_character(c, out);
}

}  // namespace

void reset(TtyKeyDecoder& d) { d = TtyKeyDecoder{}; }

void tty_feed(TtyKeyDecoder& d, const TtyKeyCodes& codes, TtyInput in, int64_t now_ms,
              std::vector<TtyEvent>& out) {
    if (in.is_key_code) {
        if (!d.pending.empty()) give_up_pending(d, out);
        key_code(codes, int(in.value), out);
        return;
    }
    if (!d.pending.empty()) {
        continue_sequence(d, in.value, now_ms, out);
        return;
    }
    if (in.value == ch_esc) {
        d.pending.assign(1, char(ch_esc));
        d.pending_since_ms = now_ms;
        return;
    }
    plain_character(in.value, out);
}

void tty_mouse(uint64_t button_state, std::vector<TtyEvent>& out) {
    if (button_state & BUTTON4_PRESSED) out.push_back(TtyEvent{TtyEvent::wheel_up, Key{}});
    else if (button_state & BUTTON5_PRESSED) out.push_back(TtyEvent{TtyEvent::wheel_down, Key{}});
}

void tty_expire(TtyKeyDecoder& d, int64_t now_ms, std::vector<TtyEvent>& out) {
    if (!d.pending.empty() && tty_ms_until_expiry(d, now_ms) == 0) give_up_pending(d, out);
}

int64_t tty_ms_until_expiry(const TtyKeyDecoder& d, int64_t now_ms) {
    if (d.pending.empty()) return -1;
    int64_t left = d.pending_since_ms + tty_escape_delay_ms - now_ms;
    return left > 0 ? left : 0;
}
