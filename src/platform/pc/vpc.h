// The virtual PC: the state that stands in for the text screen, the graphics
// memories, the keyboard buffer and the clock of the PC the program was drawn
// for. Program logic changes it only through the services of platform/;
// backends read it to show it to a person and push keys into it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/pc/graphics_memory.h"

constexpr int text_cols = 80;
constexpr int text_rows = 25;
constexpr int spare_text_pages = 4;  // 16 KB of text memory, 4000 bytes a page

// Text attributes as bit flags: blink and reverse may be combined.
enum : uint8_t { attr_normal = 0, attr_reverse = 1, attr_blink = 2 };

struct TextCell {
    uint8_t ch = ' ';    // code page 437
    uint8_t attr = attr_normal;
};

enum class VideoMode : uint8_t { text, cga_graphics, mono_card_graphics };

// One key as the BIOS keyboard service hands it over.
struct Key {
    uint8_t ch = 0;    // 0 marks an extended key
    uint8_t scan = 0;  // PC scan code
};

// The keyboard buffer: keys in the order they came. A vector and the place
// of the next key to hand over, so that the virtual PC needs no work at
// start-up (a deque allocates as it is made).
struct KeyQueue {
    std::vector<Key> held = {};
    size_t next = 0;

    bool empty() const { return next == held.size(); }
    size_t size() const { return held.size() - next; }
    const Key& front() const { return held[next]; }
    void push_back(Key key) { held.push_back(key); }
    void pop_front() {
        if (++next < held.size()) return;
        held.clear();
        next = 0;
    }
    void clear() {
        held.clear();
        next = 0;
    }
    auto begin() const { return held.begin() + std::ptrdiff_t(next); }
    auto end() const { return held.end(); }
};

// A chart font's glyph table: 256 characters of 8 rows, top row first, bit 7
// leftmost, 1 for ink. A font of the 128 lower characters only (the first
// half) is half as long.
constexpr int font_glyph_rows = 8;
constexpr size_t font_table_bytes = 256 * font_glyph_rows;
constexpr size_t lower_half_font_bytes = 128 * font_glyph_rows;

// The state of the ANSI interpreter between bytes.
struct AnsiParser {
    uint8_t state = 0;               // 0 plain, 1 after ESC, 2 inside ESC [
    std::string params = {};         // parameter bytes of the sequence being read
    bool overlong = false;           // too many parameter bytes: the sequence is dropped unrun
};

struct VirtualPc {
    TextCell cells[text_rows][text_cols] = {};
    TextCell spare[spare_text_pages][text_rows][text_cols] = {};  // page 0 unused: it is the screen
    int16_t cursor_row = 0;          // 0-based
    int16_t cursor_col = 0;          // 0-based
    int16_t saved_row = 0;           // ESC [s
    int16_t saved_col = 0;
    uint8_t cur_attr = attr_normal;  // attribute for the next character written
    AnsiParser ansi = {};

    bool monochrome = false;         // the BIOS equipment word says monochrome
    VideoMode mode = VideoMode::text;
    uint8_t cga[cga_bytes] = {};     // see graphics_memory.h for the row layout
    uint8_t mono_card[mono_card_bytes] = {};
    std::vector<std::pair<uint16_t, uint8_t>> port_writes = {};  // monochrome card ports, recorded
    uint8_t bios_font[font_table_bytes] = {};  // glyphs for text written in colour graphics mode
    const uint8_t* loaded_font = nullptr;  // the chart font loaded last (monochrome card text)

    KeyQueue keys = {};              // the keyboard buffer
    std::string design_name = {};    // the open design, for a window's title
    uint64_t generation = 0;         // bumped on every change; backends compare it
};

extern VirtualPc vpc;

// Back to the state at power-on (for tests).
void reset(VirtualPc& pc);

// Called by every writer of the screen or the graphics memory. It also
// offers the backend a chance to show the change (backend->present(false)),
// so that a chart can be watched while it is drawn; backends throttle that.
void mark_dirty();

// Names the design the program has open, for backends that show it (a window's title).
void set_design_name(const std::string& name);
