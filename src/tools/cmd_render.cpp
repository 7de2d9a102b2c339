// qxtool ratios and render: the viewer's reduction ratios of a chart, and the
// whole chart drawn as one picture. The picture is rendered piece by piece
// through the bit buffer, as the viewer and printing do, so it shows exactly
// what they would draw.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "construct/chart.h"
#include "platform/pages/png.h"
#include "platform/host/paths.h"
#include "platform/host/termtext.h"
#include "state/appstate.h"
#include "tokens/bbuff.h"
#include "tokens/ratios.h"
#include "tokens/reduce.h"
#include "tools/knobs.h"
#include "tools/qxtool.h"
#include "tools/tool_cli.h"
#include "tools/tool_watch.h"

namespace {

// Each piece's buffer reaches this far beyond it on every side, so that ink
// of elements starting outside the piece (a character, a pen footprint) is
// drawn where it enters it.
constexpr int32_t piece_margin = 16;

// A ratio as given on the command line: a plain number, at least 1.
bool parse_ratio(const std::string& text, double& ratio) {
    errno = 0;
    char* end = nullptr;
    ratio = std::strtod(text.c_str(), &end);
    return errno == 0 && end != text.c_str() && *end == '\0' && std::isfinite(ratio) && ratio >= 1.0;
}

// The chart as one-bit rows, packed as the bit buffer packs them.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    size_t row_bytes = 0;
    std::vector<uint8_t> bits = {};  // height rows of row_bytes, bit 7 leftmost, 1 ink
};

// Renders the piece with its top-left corner at (left, top) and copies it in.
void render_piece(Picture& pic, int32_t left, int32_t top, int32_t width, int32_t height) {
    int32_t buffer_left = std::max<int32_t>(left - piece_margin, 0);
    int32_t buffer_top = std::max<int32_t>(top - piece_margin, 0);
    set_rect(bb.bbuffrect, int16_t(buffer_left), int16_t(buffer_top),
             int16_t(left + width + piece_margin - 1), int16_t(top + height + piece_margin - 1));
    bb.vid_x = int16_t(buffer_left);
    bb.vid_y = int16_t(buffer_top);
    fillbbuff();
    // Pieces start on whole bytes of the picture and of the buffer, so rows
    // are copied a byte at a time; the buffer row past a short last piece
    // holds ink of the margin, which stays outside the picture.
    const size_t dx_bytes = size_t(left - buffer_left) / 8, dy = size_t(top - buffer_top);
    const size_t first_byte = size_t(left) / 8, bytes = (size_t(width) + 7) / 8;
    const int32_t spare_bits = int32_t(bytes * 8) - width;
    const uint8_t last_mask = uint8_t(0xFF << spare_bits);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = bb.rows[dy + size_t(y)];
        if (!from) continue;
        uint8_t* to = pic.bits.data() + size_t(top + y) * pic.row_bytes + first_byte;
        std::copy(from + dx_bytes, from + dx_bytes + bytes, to);
        to[bytes - 1] = uint8_t(to[bytes - 1] & last_mask);
    }
}

void render_whole_chart(Picture& pic) {
    // The largest piece whose buffer, margins included, still fits the bit
    // buffer with a byte to spare for the last glyph of a row.
    int32_t piece_w = (int32_t(bb.bb_rowbytes) * 8 - 3 * piece_margin) / 8 * 8;
    int32_t piece_h = bb.bb_rows - 2 * piece_margin;
    for (int32_t top = 0; top < pic.height; top += piece_h)
        for (int32_t left = 0; left < pic.width; left += piece_w)
            render_piece(pic, left, top, std::min(piece_w, pic.width - left), std::min(piece_h, pic.height - top));
}

// A knob's value that cannot be used: its one line alone.
int refused(const std::string& why) {
    say_error("render: " + why);
    return usage_status;
}

int32_t extent_at(int32_t full_size, double ratio) {
    return std::max<int32_t>(1, int32_t(std::ceil(double(full_size) / ratio)));
}

bool build_for(const std::string& file) {
    qxtool_setup();
    app.input_name = file;
    return build_chart() != 0;
}

const std::string render_usage = std::string("usage: qxtool render FILE OUT.png [RATIO] [--watch] ") + chart_knobs_usage +
                                 ", RATIO a number of at least 1\n"
                                 "       qxtool render -o DIR [--ratio RATIO] [KNOBS] FILE...";

int render_wrong_use(const std::string& why) {
    say_error("render: " + why);
    std::fprintf(stderr, "%s\n", render_usage.c_str());
    return usage_status;
}

// The chart of the design loaded into out; false after a message.
bool render_built_chart(const std::string& out_given, double ratio) {
    build_ratio_table();
    // Index 0 is full size; any other ratio takes the place of a reduced view.
    red.cur_red_index = 0;
    if (ratio != 1.0) {
        red.reduction_ratio[1] = ratio;
        red.cur_red_index = 1;
        reduce(ratio);
    }
    if (!alloc_bbuff()) return false;
    Picture pic;
    pic.width = extent_at(red.chart_w, ratio);
    pic.height = extent_at(red.chart_h, ratio);
    pic.row_bytes = (size_t(pic.width) + 7) / 8;
    pic.bits.assign(pic.row_bytes * size_t(pic.height), 0);
    render_whole_chart(pic);
    free_bbuff();
    auto row = [&pic](int32_t y, uint8_t* out) {
        const uint8_t* from = pic.bits.data() + size_t(y) * pic.row_bytes;
        std::copy(from, from + pic.row_bytes, out);
    };
    const OutputName out = take_output_name(out_given, ".png");
    if (!write_png_mono(out.path, pic.width, pic.height, row)) {
        say_error("cannot write " + out_given);
        return false;
    }
    return deliver_output(out);
}

// 0 made, 1 not (said), 2 a knob the chart cannot take (said).
int render_one(const std::string& given, const std::string& out, double ratio, const ChartKnobs& knobs) {
    if (same_file(given, out)) {
        say_error("render: " + out + ": OUT is the design itself, not overwritten");
        return 1;
    }
    DesignName design;
    if (!take_design_name(given, design)) return 1;
    qxtool_setup();
    std::string why;
    if (!apply_knobs(knobs, why)) return refused(why);
    app.input_name = design.path;
    int status = build_chart() != 0 ? 0 : 1;
    if (status == 0 && !chart_size_kept(knobs, why)) status = refused(why);
    if (status == 0 && !render_built_chart(out, ratio)) status = 1;
    say_batch_messages(design);
    return status;
}

}  // namespace

int qx_ratios(const std::vector<std::string>& args) {
    if (!build_for(args[1])) return 1;
    red.cur_red_index = 0;
    build_ratio_table();
    for (int16_t i = 0; i <= red.fit_index; ++i) std::printf("%.4f\n", red.reduction_ratio[i]);
    return 0;
}

int qx_render(const std::vector<std::string>& args) {
    double ratio = 1.0;
    std::string out_dir;
    bool ratio_given = false;
    bool watching = false;
    std::vector<std::string> names;
    ChartKnobs knobs;
    std::string why;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        int knob = read_knob(args, i, false, knobs, why);
        if (knob < 0) return refused(why);
        if (knob > 0) continue;
        if (a == watch_option) {
            watching = true;
        } else if (a == "-o" || a == "--ratio") {
            if (i + 1 >= args.size()) return render_wrong_use(a + " needs a value");
            const std::string& value = args[++i];
            if (a == "-o") {
                out_dir = value;
            } else if (!parse_ratio(value, ratio)) {
                return render_wrong_use("RATIO is a number of at least 1");
            } else {
                ratio_given = true;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return render_wrong_use("unknown option " + a);
        } else {
            names.push_back(a);
        }
    }
    if (out_dir.empty()) {
        if (names.size() < 2) return render_wrong_use("missing arguments");
        if (names.size() > 3 || (names.size() == 3 && ratio_given)) return render_wrong_use("too many arguments");
        if (names.size() == 3 && !parse_ratio(names[2], ratio)) return render_wrong_use("RATIO is a number of at least 1");
        if (watching) {
            if (!watchable("render", names[0], names[1])) return usage_status;
            return remake_at_every_save(names[0], names[1],
                                        [&] { return render_one(names[0], names[1], ratio, knobs) == 0; });
        }
        return render_one(names[0], names[1], ratio, knobs);
    }
    if (watching) return render_wrong_use("--watch follows one FILE into one OUT.png");
    if (names.empty()) return render_wrong_use("missing arguments");
    return make_each_into(names, out_dir, ".png", "render", "FILE OUT.png",
                          [&](const std::string& design, const std::string& out) {
                              return render_one(design, out, ratio, knobs);
                          });
}
