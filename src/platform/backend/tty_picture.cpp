// The graphics screen for a terminal: the choice of sixel, kitty or symbols,
// the screen scaled sharp to the largest size in its monitor's proportions
// that the terminal has room for, its sixel and kitty images, and when
// pictures are made.
#include "platform/backend/tty_picture.h"
#include <zlib.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include "platform/backend/snapshot.h"
#include "platform/pc/graphics_memory.h"

namespace {

constexpr int mono_card_monitor_height = 540;   // 720 x 540 is the 4:3 of the monitor
constexpr int sixel_band = 6;              // a sixel image is made of bands of six rows

// The sixel image as it is written at full size: a device control string
// whose zero bits leave the terminal alone (every pixel is painted in one of
// the two colours), colour registers 0 dark and 1 lit in percent RGB, runs
// of at most 255 repeats as terminals take them.
constexpr const char* sixel_start = "\x1bP0;1;0q";
constexpr const char* sixel_palette = "#0;2;0;0;0#1;2;100;100;100";
constexpr const char* sixel_select_dark = "#0";
constexpr const char* sixel_select_lit = "#1";
constexpr const char* sixel_end = "\x1b\\";
constexpr char sixel_zero = '?';          // the sixel with no bit set
constexpr uint8_t full_sixel = 0x3F;      // all six rows of a band
constexpr int max_sixel_repeat = 255;

// The kitty image as it is written: the first escape names the image
// (transmit and show it, 24-bit RGB pixels, zlib-compressed, its size in
// pixels and the cells it covers) and carries the first part of its pixels;
// the rest follow in escapes of their own. Each carries at most
// kitty_chunk bytes of base64, a multiple of four, so that every part but
// the last decodes whole; m=1 says more is to come, m=0 that this is the
// last. No image id is given, so the terminal does not answer, and the
// cursor moves past the image as the terminal moves it.
constexpr const char* kitty_start = "\x1b_G";
constexpr const char* kitty_end = "\x1b\\";
constexpr const char* kitty_keys = "a=T,f=24,o=z";
constexpr size_t kitty_chunk = 4096;
constexpr size_t rgb_pixel = 3;              // bytes of an f=24 pixel
constexpr uint8_t rgb_lit = 0xFF, rgb_dark = 0x00;

// What is asked of the terminal at start. XTSMGRAPHICS item 1 is the
// number of colour registers, item 2 the largest sixel image; action 1
// reads the value as it is set now. The kitty query names a one-pixel
// image by an id, so that a terminal that takes kitty images says OK for it
// (and shows nothing).
constexpr const char* xtsmgraphics_registers_query = "\x1b[?1;1S";
constexpr const char* xtsmgraphics_geometry_query = "\x1b[?2;1S";
constexpr long xtsmgraphics_registers = 1, xtsmgraphics_geometry = 2;
constexpr const char* kitty_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr const char* kitty_acknowledged = "\x1b_Gi=31;OK";
constexpr const char* device_attributes_query = "\x1b[c";

// Terminals known to show sixel or kitty images, by TERM or TERM_PROGRAM.
struct KnownTerminal {
    const char* name;
    bool by_program;       // matched against TERM_PROGRAM, else TERM starts with it
    PictureMode mode;
};
constexpr KnownTerminal known_terminals[] = {
    {"xterm-kitty", false, PictureMode::kitty},   {"xterm-ghostty", false, PictureMode::kitty},
    {"ghostty", true, PictureMode::kitty},        {"WezTerm", true, PictureMode::sixel},
    {"foot", false, PictureMode::sixel},          {"mlterm", false, PictureMode::sixel},
    {"contour", false, PictureMode::sixel},       {"yaft", false, PictureMode::sixel},
};

// Finds the primary device attributes answer (CSI ? params c) among other
// answers; its parameters go to params.
bool device_attributes_in(const std::string& answers, std::string& params) {
    for (size_t at = answers.find("\x1b[?"); at != std::string::npos; at = answers.find("\x1b[?", at + 1)) {
        size_t end = at + 3;
        while (end < answers.size() && (std::isdigit(uint8_t(answers[end])) || answers[end] == ';')) ++end;
        if (end < answers.size() && answers[end] == 'c') {
            params = answers.substr(at + 3, end - at - 3);
            return true;
        }
    }
    return false;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

Picture blank_picture(int w, int h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(size_t(w) * size_t(h), 0);
    return p;
}

// zlib's deflate stream, ended whatever becomes of the compression.
struct Deflater {
    z_stream stream = {};
    bool started = false;
    Deflater() { started = deflateInit(&stream, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~Deflater() {
        if (started) deflateEnd(&stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

// Runs the stream over all its input into `out`, which grows as the stream
// needs room; with Z_FINISH, to the end of the stream. False on a fault.
bool deflate_into(z_stream& s, std::vector<uint8_t>& out, int flush) {
    for (;;) {
        if (s.avail_out == 0) {
            size_t used = out.size();
            out.resize(used * 2);
            s.next_out = out.data() + used;
            s.avail_out = uInt(out.size() - used);
        }
        int result = deflate(&s, flush);
        if (result == Z_STREAM_END) return true;
        if (result != Z_OK && result != Z_BUF_ERROR) return false;
        // Output the stream still holds comes out with the next input or at the end.
        if (flush != Z_FINISH && s.avail_in == 0) return true;
        if (result == Z_BUF_ERROR && s.avail_out > 0) return false;   // no progress possible
    }
}

// The picture's pixels as 24-bit RGB, zlib-compressed; made a row at a
// time, so that the whole uncompressed image (three bytes a pixel) is never
// held. Empty on a fault.
std::vector<uint8_t> compressed_rgb(const Picture& p) {
    Deflater z;
    if (!z.started) return {};
    // Two-colour screens compress to well under a percent; the buffer grows where they do not.
    std::vector<uint8_t> out(size_t(p.width) * size_t(p.height) * rgb_pixel / 64 + 4096);
    z.stream.next_out = out.data();
    z.stream.avail_out = uInt(out.size());
    std::vector<uint8_t> row(size_t(p.width) * rgb_pixel);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* from = p.pixels.data() + size_t(y) * size_t(p.width);
        for (size_t x = 0; x < size_t(p.width); ++x)
            std::fill_n(row.begin() + ptrdiff_t(x * rgb_pixel), rgb_pixel, from[x] ? rgb_lit : rgb_dark);
        z.stream.next_in = row.data();
        z.stream.avail_in = uInt(row.size());
        if (!deflate_into(z.stream, out, y + 1 == p.height ? Z_FINISH : Z_NO_FLUSH)) return {};
    }
    out.resize(z.stream.total_out);
    return out;
}

// Base64 in the standard alphabet, padded with '=' to whole groups of four.
std::string base64_of(const std::vector<uint8_t>& data) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        size_t n = std::min<size_t>(3, data.size() - i);
        uint32_t group = uint32_t(data[i]) << 16;
        if (n > 1) group |= uint32_t(data[i + 1]) << 8;
        if (n > 2) group |= data[i + 2];
        for (size_t d = 0; d < 4; ++d) out += d <= n ? digits[(group >> (18 - 6 * d)) & 0x3F] : '=';
    }
    return out;
}

// A sixel run: one sixel repeated, as a repeat introducer where that is shorter.
void append_sixel_run(std::string& out, uint8_t sixel, int count) {
    while (count > 0) {
        int n = std::min(count, max_sixel_repeat);
        if (n <= 3) {
            out.append(size_t(n), char(sixel_zero + sixel));
        } else {
            out += '!';
            out += std::to_string(n);
            out += char(sixel_zero + sixel);
        }
        count -= n;
    }
}

// One colour's pass over a band, left to right; blank columns at its end
// paint nothing and are left out.
void append_sixel_line(std::string& out, const std::vector<uint8_t>& sixels) {
    size_t end = sixels.size();
    while (end > 0 && sixels[end - 1] == 0) --end;
    for (size_t x = 0; x < end;) {
        size_t run = x + 1;
        while (run < end && sixels[run] == sixels[x]) ++run;
        append_sixel_run(out, sixels[x], int(run - x));
        x = run;
    }
}

// The sixel image of a two-colour picture at its own size, made directly:
// every band of six rows is painted in the dark colour where it is dark and
// in the lit colour where it is lit, so nothing of an earlier image stays
// under this one; rows below the picture in its last band are dark.
std::string sixel_of(const Picture& p) {
    if (p.pixels.size() < size_t(p.width) * size_t(p.height)) return {};
    int bands = (p.height + sixel_band - 1) / sixel_band;
    std::string out = sixel_start;
    out += "\"1;1;" + std::to_string(p.width) + ";" + std::to_string(bands * sixel_band);
    out += sixel_palette;
    std::vector<uint8_t> lit(size_t(p.width)), dark(size_t(p.width));
    for (int band = 0; band < bands; ++band) {
        std::fill(lit.begin(), lit.end(), uint8_t(0));
        for (int b = 0; b < sixel_band && band * sixel_band + b < p.height; ++b) {
            const uint8_t* row = p.pixels.data() + size_t(band * sixel_band + b) * size_t(p.width);
            for (int x = 0; x < p.width; ++x) lit[size_t(x)] |= uint8_t((row[x] != 0) << b);
        }
        bool any_lit = false, any_dark = false;
        for (size_t x = 0; x < lit.size(); ++x) {
            dark[x] = uint8_t(~lit[x] & full_sixel);
            any_lit |= lit[x] != 0;
            any_dark |= dark[x] != 0;
        }
        if (any_dark) {
            out += sixel_select_dark;
            append_sixel_line(out, dark);
        }
        if (any_lit) {
            if (any_dark) out += '$';   // back to the band's left edge for the other colour
            out += sixel_select_lit;
            append_sixel_line(out, lit);
        }
        out += '-';
    }
    out += sixel_end;
    return out;
}

// A kitty image names the cells it covers; it is sent at exactly their
// size in pixels, so that the terminal has nothing to stretch or smooth.
std::string kitty_bytes(const PlacedImage& image) {
    const Picture& p = image.picture;
    if (p.pixels.size() < size_t(p.width) * size_t(p.height)) return {};
    std::vector<uint8_t> compressed = compressed_rgb(p);
    if (compressed.empty()) return {};
    std::string payload = base64_of(compressed);
    std::string out = kitty_start;
    out += kitty_keys;
    out += ",s=" + std::to_string(p.width) + ",v=" + std::to_string(p.height);
    out += ",c=" + std::to_string(image.cols) + ",r=" + std::to_string(image.rows) + ",";
    for (size_t at = 0; at < payload.size(); at += kitty_chunk) {
        if (at > 0) out += kitty_start;
        size_t n = std::min(kitty_chunk, payload.size() - at);
        out += at + n < payload.size() ? "m=1;" : "m=0;";
        out.append(payload, at, n);
        out += kitty_end;
    }
    return out;
}

// The tiling of n pixels into `parts` shares, in order: share i starts at
// pixel i * n / parts and holds at least one pixel.
std::vector<std::pair<int, int>> shares(int n, int parts) {
    std::vector<std::pair<int, int>> out(size_t(std::max(parts, 0)));
    for (int i = 0; i < parts; ++i) {
        int from = int(int64_t(i) * n / parts);
        int to = std::max(from + 1, int(int64_t(i + 1) * n / parts));
        out[size_t(i)] = {from, std::min(to, n)};
    }
    return out;
}

// The picture made up with dark pixels to the given size (never cut).
Picture padded(Picture p, PixelSize size) {
    if (size.width <= p.width && size.height <= p.height) return p;
    Picture out = blank_picture(std::max(size.width, p.width), std::max(size.height, p.height));
    for (int y = 0; y < p.height; ++y)
        std::copy_n(p.pixels.begin() + ptrdiff_t(y) * p.width, p.width, out.pixels.begin() + ptrdiff_t(y) * out.width);
    return out;
}

int cells_for(int pixels, int cell) { return (pixels + cell - 1) / cell; }

}  // namespace

TermEnv term_env_from_environment() {
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    TermEnv e;
    e.term = env("TERM");
    e.term_program = env("TERM_PROGRAM");
    e.kitty_window = std::getenv("KITTY_WINDOW_ID") != nullptr;
    e.multiplexer = std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr;
    return e;
}

bool picture_setting_known(const std::string& setting) {
    for (const char* known : {"", "auto", "sixel", "kitty", "symbols"})
        if (setting == known) return true;
    return false;
}

std::string picture_kinds_built_in() {
    return "sixel and kitty images, braille mosaic";
}

PictureMode choose_picture_mode(const std::string& setting, const TermEnv& env, const TerminalAnswers& answers) {
    if (setting == "symbols") return PictureMode::symbols;
    if (setting == "sixel") return PictureMode::sixel;
    if (setting == "kitty") return PictureMode::kitty;
    // A multiplexer or a plain "screen"/"tmux" terminal rarely passes images on.
    if (env.multiplexer || starts_with(env.term, "screen") || starts_with(env.term, "tmux"))
        return PictureMode::symbols;
    if (env.kitty_window) return PictureMode::kitty;
    for (const KnownTerminal& t : known_terminals) {
        bool match = t.by_program ? env.term_program == t.name : starts_with(env.term, t.name);
        if (match) return t.mode;
    }
    // A terminal reached over a remote shell is known by what it answers.
    if (answers.kitty) return PictureMode::kitty;
    if (answers.sixel && answers.colour_registers >= sixel_colours_used) return PictureMode::sixel;
    return PictureMode::symbols;
}

bool terminal_worth_asking(const std::string& setting, const TermEnv& env) {
    TerminalAnswers none;
    none.colour_registers = 0;
    TerminalAnswers all;
    all.attributes = all.sixel = all.kitty = true;
    PictureMode without = choose_picture_mode(setting, env, none);
    return without == PictureMode::sixel || choose_picture_mode(setting, env, all) != without;
}

std::string terminal_query(const TermEnv& env) {
    std::string q = xtsmgraphics_registers_query;
    q += xtsmgraphics_geometry_query;
    // Terminals that know no application program commands would print it.
    bool prints_apc = starts_with(env.term, "linux") || starts_with(env.term, "vt1") || starts_with(env.term, "dumb");
    if (!prints_apc) q += kitty_query;
    q += device_attributes_query;
    return q;
}

bool terminal_answers_complete(const std::string& answers) {
    std::string params;
    return device_attributes_in(answers, params);
}

TerminalAnswers parse_terminal_answers(const std::string& answers) {
    TerminalAnswers a;
    a.attributes = terminal_answers_complete(answers);
    a.sixel = da1_answer_has_sixel(answers);
    a.kitty = answers.find(kitty_acknowledged) != std::string::npos;
    // CSI ? item ; status ; value... S, status 0 for success.
    for (size_t at = answers.find("\x1b[?"); at != std::string::npos; at = answers.find("\x1b[?", at + 1)) {
        std::vector<long> numbers;
        size_t i = at + 3;
        long n = -1;
        for (; i < answers.size() && (std::isdigit(uint8_t(answers[i])) || answers[i] == ';'); ++i) {
            if (answers[i] == ';') {
                numbers.push_back(n);
                n = -1;
            } else {
                n = std::min(99999L, (n < 0 ? 0 : n * 10) + (answers[i] - '0'));
            }
        }
        numbers.push_back(n);
        if (i >= answers.size() || answers[i] != 'S' || numbers.size() < 3 || numbers[1] != 0) continue;
        if (numbers[0] == xtsmgraphics_registers && numbers[2] > 0) a.colour_registers = int(numbers[2]);
        if (numbers[0] == xtsmgraphics_geometry && numbers.size() >= 4 && numbers[2] > 0 && numbers[3] > 0)
            a.sixel_limit = PixelSize{int(numbers[2]), int(numbers[3])};
    }
    return a;
}

bool da1_answer_has_sixel(const std::string& answer) {
    std::string params;
    if (!device_attributes_in(answer, params)) return false;
    size_t i = 0;
    while (i <= params.size()) {
        size_t semi = params.find(';', i);
        if (semi == std::string::npos) semi = params.size();
        // The first number is the terminal's class; the attributes follow it.
        if (i > 0 && params.compare(i, semi - i, "4") == 0) return true;
        i = semi + 1;
    }
    return false;
}

Picture native_picture(const VirtualPc& pc) {
    Picture p;
    p.pixels = graphics_pixels(pc, p.width, p.height);
    return p;
}

std::string sixel_bytes(const Picture& p) { return sixel_of(p); }

PixelSize monitor_size(VideoMode mode) {
    if (mode == VideoMode::mono_card_graphics) return PixelSize{mono_card_width, mono_card_monitor_height};
    if (mode == VideoMode::cga_graphics) return PixelSize{cga_width, 2 * cga_height};
    return {};
}

PixelSize shown_size(PixelSize monitor, PixelSize room) {
    if (monitor.width <= 0 || monitor.height <= 0 || room.width <= 0 || room.height <= 0) return {};
    int whole = std::min(room.width / monitor.width, room.height / monitor.height);
    if (whole >= 1) return PixelSize{monitor.width * whole, monitor.height * whole};
    return largest_inside(monitor, room);
}

PixelSize largest_inside(PixelSize monitor, PixelSize room) {
    if (monitor.width <= 0 || monitor.height <= 0 || room.width <= 0 || room.height <= 0) return {};
    // The side that runs out of room first sets the size; the other follows in proportion.
    bool width_limited = int64_t(room.width) * monitor.height <= int64_t(room.height) * monitor.width;
    if (width_limited)
        return PixelSize{room.width, std::max(1, int(int64_t(room.width) * monitor.height / monitor.width))};
    return PixelSize{std::max(1, int(int64_t(room.height) * monitor.width / monitor.height)), room.height};
}

Picture scaled_picture(const Picture& p, PixelSize size) {
    if (p.width <= 0 || p.height <= 0 || size.width <= 0 || size.height <= 0 ||
        p.pixels.size() < size_t(p.width) * size_t(p.height))
        return {};
    Picture out = blank_picture(size.width, size.height);
    std::vector<std::pair<int, int>> columns = shares(p.width, size.width), rows = shares(p.height, size.height);
    std::vector<uint8_t> row(size_t(p.width));
    for (int y = 0; y < size.height; ++y) {
        // The rows of this share ORed together, then each column share of that.
        std::fill(row.begin(), row.end(), uint8_t(0));
        for (int sy = rows[size_t(y)].first; sy < rows[size_t(y)].second; ++sy) {
            const uint8_t* from = p.pixels.data() + size_t(sy) * size_t(p.width);
            for (int x = 0; x < p.width; ++x) row[size_t(x)] |= from[x] != 0;
        }
        uint8_t* to = out.pixels.data() + size_t(y) * size_t(size.width);
        for (int x = 0; x < size.width; ++x) {
            uint8_t lit_here = 0;
            for (int sx = columns[size_t(x)].first; sx < columns[size_t(x)].second && !lit_here; ++sx)
                lit_here = row[size_t(sx)];
            to[x] = lit_here;
        }
    }
    return out;
}

Picture display_picture(const VirtualPc& pc) {
    return scaled_picture(native_picture(pc), monitor_size(pc.mode));
}

PlacedImage place_image(const Picture& native, VideoMode mode, PictureMode kind, const CellBox& terminal) {
    PlacedImage image;
    if (kind == PictureMode::symbols || native.pixels.empty() || terminal.cell_width <= 0 || terminal.cell_height <= 0)
        return image;
    PixelSize room{terminal.cols * terminal.cell_width, (terminal.rows - 1) * terminal.cell_height};
    // A sixel image comes in whole bands, which must fit as well.
    if (kind == PictureMode::sixel) room.height = room.height / sixel_band * sixel_band;
    image.shown = shown_size(monitor_size(mode), room);
    if (kind == PictureMode::sixel && (image.shown.width > terminal.sixel_limit.width ||
                                       image.shown.height > terminal.sixel_limit.height)) {
        // A sixel image larger than the terminal's limit shows nothing:
        // the picture the room has space for is made smaller, to as large
        // as the limit takes.
        PixelSize limit{std::min(room.width, std::max(terminal.sixel_limit.width, 1)),
                        std::min(room.height, std::max(terminal.sixel_limit.height, sixel_band)) / sixel_band * sixel_band};
        image.shown = largest_inside(monitor_size(mode), limit);
    }
    if (image.shown.width <= 0 || image.shown.height <= 0) return {};
    image.picture = scaled_picture(native, image.shown);
    image.cols = cells_for(image.shown.width, terminal.cell_width);
    image.rows = cells_for(image.shown.height, terminal.cell_height);
    if (kind == PictureMode::sixel) {
        int bands = (image.shown.height + sixel_band - 1) / sixel_band;
        image.picture = padded(std::move(image.picture), PixelSize{image.shown.width, bands * sixel_band});
        image.rows = cells_for(bands * sixel_band, terminal.cell_height);
    } else {
        image.picture = padded(std::move(image.picture),
                               PixelSize{image.cols * terminal.cell_width, image.rows * terminal.cell_height});
    }
    image.col = std::max(0, (terminal.cols - image.cols) / 2);
    image.row = std::max(0, (terminal.rows - 1 - image.rows) / 2);
    return image;
}

std::string image_bytes(const PlacedImage& image, PictureMode kind) {
    if (image.picture.pixels.empty() || image.cols <= 0 || image.rows <= 0) return {};
    if (kind == PictureMode::sixel) return sixel_bytes(image.picture);
    if (kind == PictureMode::kitty)
        return kitty_bytes(image);
    return {};
}

MosaicPlace place_mosaic(VideoMode mode, const CellBox& terminal) {
    PixelSize monitor = monitor_size(mode);
    if (monitor.width <= 0 || terminal.cols <= 0 || terminal.rows <= 0 || terminal.cell_width <= 0 ||
        terminal.cell_height <= 0)
        return {};
    // The widest box whose cells, at their size in pixels, keep the monitor's proportions.
    double cells_high_per_wide = double(monitor.height) * terminal.cell_width / (double(monitor.width) * terminal.cell_height);
    MosaicPlace place;
    place.cols = std::min(terminal.cols, int(terminal.rows / cells_high_per_wide + 1e-9));
    place.rows = std::clamp(int(place.cols * cells_high_per_wide + 0.5), 1, terminal.rows);
    place.cols = std::max(place.cols, 1);
    place.col = (terminal.cols - place.cols) / 2;
    place.row = (terminal.rows - place.rows) / 2;
    return place;
}

bool picture_due(FramePacing& pacing, int64_t now_ms, bool before_key_wait, bool screen_changed) {
    if (!screen_changed) return false;
    if (before_key_wait) {
        pacing.last_frame_ms = now_ms;
        pacing.after_key_wait = true;
        return true;
    }
    if (pacing.after_key_wait) {
        // The person's pause is over: the work that follows gets a frame's time first.
        pacing.after_key_wait = false;
        pacing.last_frame_ms = now_ms;
        return false;
    }
    if (now_ms - pacing.last_frame_ms < picture_frame_ms) return false;
    pacing.last_frame_ms = now_ms;
    return true;
}

void picture_made(FramePacing& pacing, int64_t now_ms) { pacing.last_frame_ms = std::max(pacing.last_frame_ms, now_ms); }
