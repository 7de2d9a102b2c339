// The graphics screen as a terminal can show it: a sixel or kitty image, or
// a mosaic of Unicode symbols drawn as text cells. Everything here works on
// memory only; the terminal backend writes the results out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/vpc.h"

enum class PictureMode : uint8_t { symbols, sixel, kitty };

// What the environment says about the terminal, for choosing a mode.
struct TermEnv {
    std::string term = {};            // TERM
    std::string term_program = {};    // TERM_PROGRAM
    bool kitty_window = false;        // KITTY_WINDOW_ID is set
    bool multiplexer = false;         // TMUX or STY is set: images rarely pass through
};

TermEnv term_env_from_environment();

// The values TESSARY_GRAPHICS takes, as the message refusing another names them.
constexpr const char* picture_setting_values = "auto, sixel, kitty or symbols";
// True for those values and for an empty setting (the same as "auto").
bool picture_setting_known(const std::string& setting);

// The mode for a setting: "sixel", "kitty" and "symbols" are taken as given;
// "auto" or empty decides from the environment and from whether the
// terminal answered the device-attributes query with sixel support.
PictureMode choose_picture_mode(const std::string& setting, const TermEnv& env, bool da1_says_sixel);

// Whether a primary device attributes answer (ESC [ ? 62 ; 4 ; ... c) lists sixel graphics (4).
bool da1_answer_has_sixel(const std::string& answer);

// What this build shows the graphics screen with, for --version.
std::string picture_kinds_built_in();

// A one-bit picture, one byte a pixel (nonzero lit), row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels = {};
};

// The screen of the current graphics mode in the proportions it had on the
// monitor: the colour screen with every row doubled (640 x 400), the
// monochrome screen stretched to 4:3 (720 x 540). Empty in text mode.
Picture display_picture(const VirtualPc& pc);

// The screen's own pixels (640 x 200 or 720 x 348), for the mosaic.
Picture native_picture(const VirtualPc& pc);

// Where an image goes: a box of terminal cells and the size of one cell in pixels.
struct CellBox {
    int cols = 0;
    int rows = 0;
    int cell_width = 10;
    int cell_height = 20;
};

// The largest box of cells inside `room` that shows the picture without
// enlarging it, in its proportions.
CellBox fit_picture(const Picture& p, const CellBox& room);

// The screen as terminal bytes (sixel: DCS ... ST; kitty: APC G ... ST)
// covering at most the cells of `room`, never enlarged: sixel images are
// made from the display picture, pixel for pixel when it fits; kitty images
// send the native one and let the terminal stretch it to the display
// proportions. Empty when images are not available.
std::string image_bytes(const Picture& display, const Picture& native, PictureMode mode, const CellBox& room);

// One picture as it is: a sixel image of it inside the box, or a kitty
// image of it covering exactly the box.
std::string image_bytes(const Picture& p, PictureMode mode, const CellBox& box);

// When the terminal gets a new picture. Before the program waits for a key:
// always, when the screen changed. While it draws: at most one every
// picture_frame_ms, and the first change after a key wait only starts that
// interval, so that work shorter than a frame costs one picture (the one
// before the next key wait) while longer work still shows its progress.
constexpr int64_t picture_frame_ms = 33;
struct FramePacing {
    int64_t last_frame_ms = -picture_frame_ms;   // when the interval began
    bool after_key_wait = false;                  // the last picture was made for a key wait
};
// True when a picture is to be made now; the pacing notes it.
bool picture_due(FramePacing& pacing, int64_t now_ms, bool before_key_wait, bool screen_changed);

// The picture as rows of braille cells, cols x rows. Each cell shows 2 x 4
// dots, and a dot is ink when any pixel of its part of the cell is lit, so
// that a line one pixel thin never vanishes.
std::vector<std::u32string> mosaic_rows(const Picture& p, int cols, int rows);

// A glyph of a font found in the picture: its top left pixel and character.
struct FoundGlyph {
    int x = 0;
    int y = 0;
    char32_t ch = U' ';
};

// Characters of the font (256 glyphs of 8 bytes each; null for none) drawn
// in the picture, found as exact 8 x 8 matches, as Unicode. Marks that could
// as well be bits of lines ("-", "|", "." ...), the symbols of the control
// range and the upper half's symbols and box pieces count only next to a
// letter.
std::vector<FoundGlyph> find_text(const Picture& p, const uint8_t* font);

// The mosaic of a graphics screen with its text shown as letters: found
// glyphs are taken out of the picture and put into the cell under their
// middle (or the next one, when two meet in one cell).
std::vector<std::u32string> screen_mosaic(const Picture& p, const uint8_t* font, int cols, int rows);
