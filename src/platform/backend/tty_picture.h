// The graphics screen as a terminal can show it: a sixel or kitty image, or
// a mosaic of Unicode symbols drawn as text cells. Everything here works on
// memory only; the terminal backend writes the results out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/pc/vpc.h"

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

// A size in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// What a terminal that does not say takes as a sixel image at most, and
// how many colour registers it is taken to have: a larger image shows
// nothing at all in the terminals that have a limit.
constexpr PixelSize assumed_sixel_limit{1000, 1000};
constexpr int assumed_colour_registers = 16;
constexpr int sixel_colours_used = 2;

// What the terminal says about its pictures when asked once at start: its
// device attributes, its graphics limits, whether it takes kitty images.
struct TerminalAnswers {
    bool attributes = false;     // the device attributes came back
    bool sixel = false;          // ... and list sixel graphics
    bool kitty = false;          // a kitty image query was acknowledged
    PixelSize sixel_limit = assumed_sixel_limit;
    int colour_registers = assumed_colour_registers;
};

// The bytes that ask: the number of colour registers and the largest sixel
// image (both as set now), a kitty image query (left out on the Linux
// console and the oldest terminals, which would print it), and last the device attributes, which
// every terminal answers, so that their answer says all answers are in.
std::string terminal_query(const TermEnv& env);
// Whether the answers read so far end with the device attributes.
bool terminal_answers_complete(const std::string& answers);
// What the answers say; what is not answered keeps its assumed value.
TerminalAnswers parse_terminal_answers(const std::string& answers);

// The mode for a setting: "sixel", "kitty" and "symbols" are taken as given;
// "auto" or empty decides from the environment and, where that does not
// know the terminal, from its answers.
PictureMode choose_picture_mode(const std::string& setting, const TermEnv& env, const TerminalAnswers& answers);

// Whether the terminal's answers could change the choice or are needed to
// keep sixel images within its limits: only then is it asked.
bool terminal_worth_asking(const std::string& setting, const TermEnv& env);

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

// The screen of a graphics mode as its monitor showed it, in square pixels:
// the colour screen's 640 x 200 pixels were twice as tall as wide (640 x 400),
// the monochrome card's 720 x 348 filled a 4:3 tube (720 x 540).
PixelSize monitor_size(VideoMode mode);

// The largest size in the monitor's proportions inside a room of terminal
// pixels: a whole multiple of the monitor size where one fits, so that every
// pixel of the screen becomes the same block of terminal pixels; otherwise
// the largest smaller size.
PixelSize shown_size(PixelSize monitor, PixelSize room);
// The largest size in the monitor's proportions inside a box, whole
// multiple or not.
PixelSize largest_inside(PixelSize monitor, PixelSize box);

// A picture at another size, sharp: every pixel of the result covers its
// share of the picture's pixels and is lit when any of them is. The shares
// tile the picture, so no line is lost when it is made smaller, and a line
// one pixel thin keeps one thickness all along at any size; nothing is grey.
Picture scaled_picture(const Picture& p, PixelSize size);

// The screen of the current graphics mode in its monitor proportions at
// one terminal pixel a monitor pixel. Empty in text mode.
Picture display_picture(const VirtualPc& pc);

// The screen's own pixels (640 x 200 or 720 x 348), for the mosaic.
Picture native_picture(const VirtualPc& pc);

// A terminal: its size in cells and the size of one cell in pixels.
struct CellBox {
    int cols = 0;
    int rows = 0;
    int cell_width = 10;
    int cell_height = 20;
    PixelSize sixel_limit = assumed_sixel_limit;   // the largest sixel image it shows
};

// An image for the terminal and where it goes: the screen at its shown
// size, made up with dark pixels to whole bands of six rows (sixel) or to
// whole cells (kitty), and the cells it covers, centred in the terminal.
struct PlacedImage {
    Picture picture = {};
    PixelSize shown = {};   // the screen's own part of the picture
    int col = 0;            // the top left cell, from 0
    int row = 0;
    int cols = 0;           // the cells covered
    int rows = 0;
};

// The image of a screen (its native pixels in this graphics mode) for a
// terminal; the image keeps off the terminal's last row, since an image
// that reaches it makes the terminal scroll. A sixel image keeps within
// the terminal's limit: where the room has space for a larger one, the
// picture is as large as the limit takes, made smaller sharply. Empty when
// there is no room.
PlacedImage place_image(const Picture& native, VideoMode mode, PictureMode kind, const CellBox& terminal);

// The sixel image of a picture at its own size, its height made up to whole
// bands of six rows: every pixel painted dark or lit, so that nothing of an
// image shown before stays under it.
std::string sixel_bytes(const Picture& p);

// The placed image as terminal bytes (sixel: DCS ... ST; kitty: APC G ... ST),
// to be written with the cursor at its top left cell. Empty for symbols or
// an empty image.
std::string image_bytes(const PlacedImage& image, PictureMode kind);

// Where the mosaic of a screen goes: the largest box of cells in the
// monitor's proportions, centred; its text may use the whole width.
struct MosaicPlace {
    int col = 0;
    int row = 0;
    int cols = 0;
    int rows = 0;
};
MosaicPlace place_mosaic(VideoMode mode, const CellBox& terminal);

// When the terminal gets a new picture. Before the program waits for a key:
// always, when the screen changed. While it draws: at most one every
// picture_frame_ms, and the first change after a key wait only starts that
// interval, so that work shorter than a frame costs one picture (the one
// before the next key wait) while longer work still shows its progress.
// The interval counts from when a picture is out, so that a picture that
// takes longer than a frame (a large image) still leaves the work a frame
// between two pictures instead of taking all its time.
constexpr int64_t picture_frame_ms = 33;
struct FramePacing {
    int64_t last_frame_ms = -picture_frame_ms;   // when the interval began
    bool after_key_wait = false;                  // the last picture was made for a key wait
};
// True when a picture is to be made now; the pacing notes it.
bool picture_due(FramePacing& pacing, int64_t now_ms, bool before_key_wait, bool screen_changed);
// The picture that was due is out: the next interval begins now.
void picture_made(FramePacing& pacing, int64_t now_ms);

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
// middle (or the next one, when two meet in one cell). The dots fill cols x
// rows cells starting at column `left` of rows `width` cells wide (at least
// left + cols); a line of text that would run past the right end of a row is
// moved left as far as it must, so that it stays whole where there is room.
std::vector<std::u32string> screen_mosaic(const Picture& p, const uint8_t* font, int cols, int rows, int left = 0,
                                          int width = 0);
