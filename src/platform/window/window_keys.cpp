// The window's keys: SDL key codes to the PC's (character, scan code) pairs.
#include "platform/window/window_keys.h"
#include <SDL_keyboard.h>
#include <SDL_keycode.h>
#include "platform/host/cp437.h"
#include "platform/pc/keyboard.h"

namespace {

// Which modifier a row of the table asks for.
enum class Held : uint8_t { none, ctrl };

struct KeyRow {
    SDL_Keycode code;
    Held held;
    uint8_t ch;
    uint8_t scan;
};

// The keys that type no character, one row a key; Ctrl rows come first, so
// that a key with Ctrl held finds its own row before the plain one.
constexpr KeyRow key_rows[] = {
    {SDLK_LEFT, Held::ctrl, 0, scan_ctrl_left},     {SDLK_RIGHT, Held::ctrl, 0, scan_ctrl_right},
    {SDLK_HOME, Held::ctrl, 0, scan_ctrl_home},     {SDLK_END, Held::ctrl, 0, scan_ctrl_end},
    {SDLK_RETURN, Held::none, ch_enter, scan_enter}, {SDLK_KP_ENTER, Held::none, ch_enter, scan_enter},
    {SDLK_ESCAPE, Held::none, ch_esc, scan_esc},     {SDLK_BACKSPACE, Held::none, ch_backspace, scan_backspace},
    {SDLK_TAB, Held::none, ch_tab, scan_tab},
    {SDLK_F1, Held::none, 0, scan_f1},   {SDLK_F2, Held::none, 0, scan_f2},   {SDLK_F3, Held::none, 0, scan_f3},
    {SDLK_F4, Held::none, 0, scan_f4},   {SDLK_F5, Held::none, 0, scan_f5},   {SDLK_F6, Held::none, 0, scan_f6},
    {SDLK_F7, Held::none, 0, scan_f7},   {SDLK_F8, Held::none, 0, scan_f8},   {SDLK_F9, Held::none, 0, scan_f9},
    {SDLK_F10, Held::none, 0, scan_f10},
    {SDLK_UP, Held::none, 0, scan_up},       {SDLK_DOWN, Held::none, 0, scan_down},
    {SDLK_LEFT, Held::none, 0, scan_left},   {SDLK_RIGHT, Held::none, 0, scan_right},
    {SDLK_PAGEUP, Held::none, 0, scan_pgup}, {SDLK_PAGEDOWN, Held::none, 0, scan_pgdn},
    {SDLK_HOME, Held::none, 0, scan_home},   {SDLK_END, Held::none, 0, scan_end},
    {SDLK_INSERT, Held::none, 0, scan_ins},  {SDLK_DELETE, Held::none, 0, scan_del},
};

// The keypad with Num Lock off moves as the grey keys do; with it on its
// digits come as text.
struct KeypadRow {
    SDL_Keycode code;
    SDL_Keycode acts_as;
};
constexpr KeypadRow keypad_rows[] = {
    {SDLK_KP_8, SDLK_UP},     {SDLK_KP_2, SDLK_DOWN}, {SDLK_KP_4, SDLK_LEFT},   {SDLK_KP_6, SDLK_RIGHT},
    {SDLK_KP_9, SDLK_PAGEUP}, {SDLK_KP_3, SDLK_PAGEDOWN}, {SDLK_KP_7, SDLK_HOME}, {SDLK_KP_1, SDLK_END},
    {SDLK_KP_0, SDLK_INSERT}, {SDLK_KP_PERIOD, SDLK_DELETE},
};

SDL_Keycode keypad_meaning(SDL_Keycode code, uint16_t mods) {
    if (mods & KMOD_NUM) return code;
    for (const KeypadRow& k : keypad_rows)
        if (k.code == code) return k.acts_as;
    return code;
}

// One code point from UTF-8 at i, read as every text of the program is;
// bytes that are not one well-formed character give U+FFFD and move on by
// one, so the text after them still types.
char32_t next_code_point(const std::string& s, size_t& i) {
    char32_t cp = 0;
    const size_t length = read_utf8(reinterpret_cast<const uint8_t*>(s.data()) + i, s.size() - i, cp);
    if (length == 0) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

}  // namespace

WindowKey window_key_down(int32_t keycode, uint16_t mods) {
    SDL_Keycode code = keypad_meaning(SDL_Keycode(keycode), mods);
    bool ctrl = mods & KMOD_CTRL;
    if (mods & KMOD_ALT) return {};
    if (code == SDLK_PRINTSCREEN) return WindowKey{WindowKey::print_screen, {}};
    if ((ctrl && code == SDLK_v) || ((mods & KMOD_SHIFT) && code == SDLK_INSERT))
        return WindowKey{WindowKey::paste, {}};
    for (const KeyRow& row : key_rows) {
        if (row.code != code || (row.held == Held::ctrl && !ctrl)) continue;
        return WindowKey{WindowKey::key, Key{row.ch, row.scan}};
    }
    // Ctrl with a letter gives the control character, as the BIOS does;
    // Ctrl-C ends the program, as it does in a terminal.
    if (ctrl && code >= SDLK_a && code <= SDLK_z) {
        uint8_t ch = uint8_t(code - SDLK_a + 1);
        if (ch == ch_ctrl_c) return WindowKey{WindowKey::interrupt, {}};
        if (ch != ch_backspace && ch != ch_tab && ch != ch_enter && ch != ch_ctrl_u) return {};
        return WindowKey{WindowKey::key, Key{ch, scan_code_of(ch)}};
    }
    return {};
}

std::vector<Key> window_text_keys(const std::string& utf8) {
    std::vector<Key> keys;
    for (size_t i = 0; i < utf8.size();) {
        int ch = unicode_to_cp437(next_code_point(utf8, i));
        if (ch < 0) continue;
        keys.push_back(Key{uint8_t(ch), scan_code_of(uint8_t(ch))});
    }
    return keys;
}

std::vector<Key> window_paste_keys(const std::string& utf8) {
    std::string line = utf8.substr(0, utf8.find_first_of("\r\n"));
    for (char& c : line)
        if (c == '\t') c = ' ';
    std::vector<Key> keys = window_text_keys(line);
    std::erase_if(keys, [](const Key& k) { return k.ch < 0x20 || k.ch == 0x7F; });
    return keys;
}

bool window_key_press_for(Key key, int32_t& keycode, uint16_t& mods) {
    for (const KeyRow& row : key_rows) {
        if (row.ch != key.ch || row.scan != key.scan || row.code == SDLK_KP_ENTER) continue;
        keycode = row.code;
        mods = row.held == Held::ctrl ? KMOD_LCTRL : KMOD_NONE;
        return true;
    }
    if (key.ch >= 1 && key.ch <= 26) {
        keycode = SDLK_a + key.ch - 1;
        mods = KMOD_LCTRL;
        return true;
    }
    return false;
}
