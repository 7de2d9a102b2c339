// Reading the virtual PC's screens back in the layouts of the cards.
#include "platform/backend/snapshot.h"
#include "platform/host/paths.h"
#include "platform/host/cp437.h"

namespace {
// The leftmost pixel is the top bit of its byte: x = 10 reads bit 5 of row[1].
void unpack_row(const uint8_t* row, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
}
}  // namespace

std::vector<uint8_t> graphics_pixels(const VirtualPc& pc, int& width, int& height) {
    // Cleared first, so text mode returns zero sizes with the empty picture.
    width = height = 0;
    if (pc.mode == VideoMode::text) return {};
    bool mono_card = pc.mode == VideoMode::mono_card_graphics;
    width = mono_card ? mono_card_width : cga_width;
    height = mono_card ? mono_card_height : cga_height;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    // The row functions deal with the card's scan line order; the output has no gaps, pixel (x, y)
    // at y * width + x.
    for (int y = 0; y < height; ++y)
        unpack_row(mono_card ? mono_card_row(pc.mono_card, y) : cga_row(pc.cga, y), width,
                   pixels.data() + size_t(y) * size_t(width));
    return pixels;
}

std::string text_row_utf8(const VirtualPc& pc, int row) {
    std::string out;
    // A character outside ASCII takes several bytes, so a byte offset is not a column.
    for (const TextCell& c : pc.cells[row]) append_cp437(out, c.ch);
    return out;
}

std::string attr_row_letters(const VirtualPc& pc, int row) {
    constexpr char letters[4] = {'.', 'r', 'b', 'B'};  // indexed by attr_reverse | attr_blink
    std::string out;
    // The mask keeps the index within the four letters, whatever other bits are set.
    for (const TextCell& c : pc.cells[row]) out += letters[c.attr & 3];
    return out;
}

std::string screen_picture_name(const std::string& log_path, int screen) {
    // The number is not padded: by name, screen 10 sorts before screen 2.
    return base_of(log_path) + "-" + std::to_string(screen) + ".png";
}
