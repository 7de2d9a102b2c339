// Drawing the traced chart with cairo. User space is chart dots; each
// surface scales them to its own unit. Ink areas of one pattern are filled
// as one path with the nonzero rule, so that where areas meet no seam shows
// in a viewer that smooths edges; patterned areas are filled with the
// pen's 8 x 8 pattern repeated from the chart's origin, as the bit buffer
// anchors it. Texts are real text: each character in its cell, in a
// monospace face scaled evenly to fit it whole, so that it can be searched
// and copied. The SVG is written as text of its own (export/svg.h), with
// the same placing of letters.
#include "export/vector.h"
#include "export/pages.h"
#include "export/svg.h"
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <algorithm>
#include <ctime>
#include <cmath>
#include <map>
#include <memory>
#include <type_traits>
#include "platform/host/cp437.h"
#include "platform/pages/png.h"
#include "platform/pdf/cairo_owners.h"
#include "platform/host/wholefile.h"
#include "state/options.h"
#include "tokens/fonts.h"
#include "version.h"

namespace {

// The face for chart text, found through fontconfig: a monospace face that
// has every character of code page 437.
constexpr const char* text_face_family = "DejaVu Sans Mono";
constexpr double points_per_inch = 72.0;
// Memory for one band of a PNG picture.
constexpr size_t png_band_bytes = size_t(4) << 20;

struct FontFaceCloser {
    void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};
struct ScaledFontCloser {
    void operator()(cairo_scaled_font_t* f) const { cairo_scaled_font_destroy(f); }
};
struct FontOptionsCloser {
    void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};
using FontFacePtr = std::unique_ptr<cairo_font_face_t, FontFaceCloser>;
using ScaledFontPtr = std::unique_ptr<cairo_scaled_font_t, ScaledFontCloser>;
using FontOptionsPtr = std::unique_ptr<cairo_font_options_t, FontOptionsCloser>;

using Pattern = std::array<uint8_t, 8>;

// How chart text is drawn: the face, and where its letters sit in the cells.
struct TextStyle {
    FontFacePtr face = {};
    FontOptionsPtr options = {};
    TextFit fit = {};
    double scale_x = 1;      // font matrix, in dots: one size in points both ways
    double scale_y = 1;
};

FontOptionsPtr exact_font_options(bool smooth) {
    FontOptionsPtr o(cairo_font_options_create());
    // Glyphs go exactly where their cells are, never snapped to a pixel.
    cairo_font_options_set_hint_metrics(o.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(o.get(), smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    return o;
}

// The highest ink of the letters in the text above the baseline, or the
// lowest below it, at size 1.
double ink_reach(cairo_scaled_font_t* font, const char* letters, bool above) {
    double reach = 0;
    for (const char* c = letters; *c; ++c) {
        // One character a time: a letter and its UTF-8 continuation bytes.
        std::string one(1, *c);
        while ((c[1] & 0xC0) == 0x80) one += *++c;
        cairo_text_extents_t e;
        cairo_scaled_font_text_extents(font, one.c_str(), &e);
        reach = std::max(reach, above ? -e.y_bearing : e.y_bearing + e.height);
    }
    return reach;
}

// The letters that reach highest and lowest in the languages a chart is
// written in: the marks over capitals, the tails and the underscore.
constexpr const char* tallest_letters = "Hbdfhkl\xc3\x84\xc3\x96\xc3\x9c\xc3\x89\xc3\x85\xc3\x91\xc3\x82\xc3\x8a"
                                        "\xc3\x88\xc3\x80\xc3\x8e\xc3\x94\xc3\x9b\xc3\x87|";
constexpr const char* deepest_letters = "gjpqy_|\xc3\xa7\xc3\x87";

// The face scaled evenly, one size in points across and down, the largest at
// which a letter's advance fits the cell's width and the tallest letters,
// marks and tails included, its height; each letter is centred in its cell.
TextStyle text_style(bool smooth, const DotSize& dot, const std::string& family) {
    TextStyle style;
    style.fit.family = family.empty() ? text_face_family : family;
    style.face.reset(
        cairo_toy_font_face_create(style.fit.family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL));
    style.options = exact_font_options(smooth);
    cairo_matrix_t unit, identity;
    cairo_matrix_init_identity(&unit);
    cairo_matrix_init_identity(&identity);
    ScaledFontPtr font(cairo_scaled_font_create(style.face.get(), &unit, &identity, style.options.get()));
    // The widest of the wide letters: a face of letters of many widths
    // fits them all, each centred in its cell.
    double advance = 0;
    for (const char* wide : {"M", "W", "m", "w", "@"}) {
        cairo_text_extents_t m;
        cairo_scaled_font_text_extents(font.get(), wide, &m);
        advance = std::max(advance, m.x_advance);
    }
    double above = ink_reach(font.get(), tallest_letters, true);
    double below = ink_reach(font.get(), deepest_letters, false);
    if (advance <= 0 || above + below <= 0) {
        // No face at all: cairo's own stand-in, at a plain size.
        advance = 0.6;
        above = 0.95;
        below = 0.25;
    }
    const double points_across = points_per_inch / dot.across_per_inch;
    const double points_down = points_per_inch / dot.down_per_inch;
    const double cell_width = text_cell_width * points_across, cell_height = text_cell_height * points_down;
    const double size = std::min(cell_width / advance, cell_height / (above + below));
    style.fit.size = size;
    style.fit.inset = (cell_width - size * advance) / 2 / points_across;
    style.fit.spacing = cell_width - size * advance;
    style.fit.advance = cell_width / size;
    style.fit.baseline = ((cell_height - size * (above + below)) / 2 + size * above) / points_down;
    style.scale_x = size / points_across;
    style.scale_y = size / points_down;
    return style;
}

// The face's letters as a font of their own in which every letter advances
// one whole cell, drawn centred in it. A document reader joins letters into
// words by their advances: with the face's own, narrower advance it would
// see a gap between every two letters of a run and find "E x p o r t"
// where the chart shows "Export". The letters stay the face's outlines.
struct CellFont {
    ScaledFontPtr real = {};   // the face at size 1
    double advance = 1;        // the cell's width, in ems
    double inset = 0;          // the letter's origin from the cell's left, in ems
};
const cairo_user_data_key_t cell_font_key = {};

CellFont* cell_font_of(cairo_scaled_font_t* scaled) {
    cairo_font_face_t* face = cairo_scaled_font_get_font_face(scaled);
    return static_cast<CellFont*>(cairo_font_face_get_user_data(face, &cell_font_key));
}

cairo_status_t cell_font_init(cairo_scaled_font_t* scaled, cairo_t*, cairo_font_extents_t* extents) {
    cairo_scaled_font_extents(cell_font_of(scaled)->real.get(), extents);
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t cell_font_letter(cairo_scaled_font_t* scaled, unsigned long unicode, unsigned long* glyph) {
    std::string utf8;
    append_utf8(utf8, char32_t(unicode));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    cairo_status_t status = cairo_scaled_font_text_to_glyphs(cell_font_of(scaled)->real.get(), 0, 0, utf8.data(),
                                                             int(utf8.size()), &glyphs, &count, nullptr, nullptr,
                                                             nullptr);
    *glyph = status == CAIRO_STATUS_SUCCESS && count > 0 ? glyphs[0].index : 0;
    cairo_glyph_free(glyphs);
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t cell_font_draw(cairo_scaled_font_t* scaled, unsigned long glyph, cairo_t* cr,
                              cairo_text_extents_t* extents) {
    CellFont* cell = cell_font_of(scaled);
    cairo_set_scaled_font(cr, cell->real.get());
    cairo_glyph_t g = {glyph, cell->inset, 0};
    cairo_glyph_path(cr, &g, 1);
    cairo_fill(cr);
    extents->x_advance = cell->advance;
    return CAIRO_STATUS_SUCCESS;
}

// The cell font of a style; the font keeps what it needs for as long as a
// surface holds it (a PDF draws its letters when it is finished).
FontFacePtr cell_font_face(const TextStyle& style) {
    auto cell = std::make_unique<CellFont>();
    cairo_matrix_t unit, identity;
    cairo_matrix_init_identity(&unit);
    cairo_matrix_init_identity(&identity);
    cell->real.reset(cairo_scaled_font_create(style.face.get(), &unit, &identity, style.options.get()));
    cell->advance = style.fit.advance;
    cell->inset = style.fit.inset / style.scale_x;
    FontFacePtr face(cairo_user_font_face_create());
    cairo_user_font_face_set_init_func(face.get(), cell_font_init);
    cairo_user_font_face_set_unicode_to_glyph_func(face.get(), cell_font_letter);
    cairo_user_font_face_set_render_glyph_func(face.get(), cell_font_draw);
    if (cairo_font_face_set_user_data(face.get(), &cell_font_key, cell.get(),
                                      [](void* p) { delete static_cast<CellFont*>(p); }) == CAIRO_STATUS_SUCCESS)
        cell.release();
    return face;
}

void add_area(cairo_t* cr, const InkArea& a) {
    if (a.corner_count < 3) return;
    cairo_move_to(cr, a.corners[0].x, a.corners[0].y);
    for (size_t i = 1; i < a.corner_count; ++i) cairo_line_to(cr, a.corners[i].x, a.corners[i].y);
    cairo_close_path(cr);
}

// A rectangle of a picture, its edges on the nearest pixel boundaries: the
// rasteriser fills whole pixels at memory speed where it would otherwise
// work out every edge pixel's share, and a line of the chart stays crisp.
void add_pixel_rectangle(cairo_t* cr, const InkArea& a) {
    double left = a.corners[0].x, top = a.corners[0].y, right = a.corners[2].x, bottom = a.corners[2].y;
    cairo_user_to_device(cr, &left, &top);
    cairo_user_to_device(cr, &right, &bottom);
    left = std::round(left);
    top = std::round(top);
    right = std::max(std::round(right), left + 1);
    bottom = std::max(std::round(bottom), top + 1);
    cairo_device_to_user(cr, &left, &top);
    cairo_device_to_user(cr, &right, &bottom);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
}

// The ink squares of one glyph of the chart font, a run of a row at a time.
void add_glyph_squares(cairo_t* cr, uint8_t ch, int32_t left, int32_t top) {
    // Codes the font has no glyph for are drawn blank, as the renderer draws them.
    if (size_t(ch) >= sizeof font.glyphs / 8) return;
    const uint8_t* glyph = font.glyphs + size_t(ch) * 8;
    for (int32_t row = 0; row < 8; ++row) {
        uint8_t bits = glyph[row];
        for (int32_t c = 0; c < 8;) {
            if (!(bits & (0x80 >> c))) {
                ++c;
                continue;
            }
            int32_t run = c;
            while (run < 8 && (bits & (0x80 >> run))) ++run;
            cairo_rectangle(cr, left + c, top + row, run - c, 1);
            c = run;
        }
    }
}

// The renderer skips the characters whose cells start left of the chart.
bool cell_drawn(int32_t left) { return left >= 0; }

void add_pixel_text(cairo_t* cr, const ChartDrawing& d) {
    for (const TextRun& run : d.texts)
        for (size_t i = 0; i < run.text.size(); ++i) {
            int32_t left = run.h + int32_t(i) * text_cell_width;
            if (cell_drawn(left))
                add_glyph_squares(cr, uint8_t(run.text[i]), left, run.v - text_cell_ascent);
        }
}

// The pen's pattern for a picture: an 8 x 8 image, repeated, which the
// rasteriser repeats by itself where a recording would be played again
// for every tile.
PatternPtr pattern_image(const Pattern& pattern) {
    SurfacePtr tile(cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8));
    cairo_surface_flush(tile.get());
    uint8_t* data = cairo_image_surface_get_data(tile.get());
    const int stride = cairo_image_surface_get_stride(tile.get());
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t c = 0; c < 8; ++c)
            data[size_t(row) * size_t(stride) + size_t(c)] = (pattern[size_t(row)] & (0x80 >> c)) ? 255 : 0;
    cairo_surface_mark_dirty(tile.get());
    PatternPtr source(cairo_pattern_create_for_surface(tile.get()));
    cairo_pattern_set_extend(source.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(source.get(), CAIRO_FILTER_NEAREST);
    return source;
}

// The smallest whole number of pixels that holds a whole number of the
// pattern's 8-dot tiles, at so many pixels a dot; 0 when none is near.
int device_period(double pixels_per_dot) {
    for (int tiles = 1; tiles <= 64; ++tiles) {
        const double pixels = 8 * tiles * pixels_per_dot;
        if (std::abs(pixels - std::round(pixels)) < 1e-9 && pixels >= 1 && pixels <= 4096)
            return int(std::round(pixels));
    }
    return 0;
}

// A pattern's tile in the picture's pixels, period_x across and period_y
// down, each pixel inked as the dot its centre falls in.
std::vector<uint8_t> pixel_tile(const Pattern& pattern, double per_dot_x, double per_dot_y, int period_x,
                                int period_y) {
    std::vector<uint8_t> tile(size_t(period_x) * size_t(period_y));
    for (int y = 0; y < period_y; ++y) {
        const auto row = size_t(int64_t(std::floor((y + 0.5) / per_dot_y)) % 8);
        for (int x = 0; x < period_x; ++x) {
            const auto column = int(int64_t(std::floor((x + 0.5) / per_dot_x)) % 8);
            tile[size_t(y) * size_t(period_x) + size_t(x)] = (pattern[row] & (0x80 >> column)) ? 255 : 0;
        }
    }
    return tile;
}

// The pen's pattern for a picture, in the picture's own pixels, so that the
// tile repeats without a transformation (which the rasteriser would sample
// pixel by pixel).
PatternPtr pattern_in_pixels(const Pattern& pattern, double per_dot_x, double per_dot_y, int width, int height) {
    const std::vector<uint8_t> pixels = pixel_tile(pattern, per_dot_x, per_dot_y, width, height);
    SurfacePtr tile(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    cairo_surface_flush(tile.get());
    uint8_t* data = cairo_image_surface_get_data(tile.get());
    const size_t stride = size_t(cairo_image_surface_get_stride(tile.get()));
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.data() + size_t(y) * size_t(width), size_t(width), data + size_t(y) * stride);
    cairo_surface_mark_dirty(tile.get());
    PatternPtr source(cairo_pattern_create_for_surface(tile.get()));
    cairo_pattern_set_extend(source.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(source.get(), CAIRO_FILTER_NEAREST);
    return source;
}

// The pen's pattern as a source: an 8 x 8 tile of ink squares, repeated.
PatternPtr pattern_source(const Pattern& pattern) {
    cairo_rectangle_t tile = {0, 0, 8, 8};
    // Black ink on nothing, not an alpha mask: some writers take a mask
    // without colour for white.
    SurfacePtr recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &tile));
    ContextPtr cr(cairo_create(recording.get()));
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t c = 0; c < 8; ++c)
            if (pattern[size_t(row)] & (0x80 >> c)) cairo_rectangle(cr.get(), c, row, 1, 1);
    cairo_fill(cr.get());
    cr.reset();
    PatternPtr source(cairo_pattern_create_for_surface(recording.get()));
    cairo_pattern_set_extend(source.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(source.get(), CAIRO_FILTER_NEAREST);
    return source;
}

bool is_rectangle(const InkArea& a) {
    return a.corner_count == 4 && a.corners[0].y == a.corners[1].y && a.corners[1].x == a.corners[2].x &&
           a.corners[2].y == a.corners[3].y && a.corners[3].x == a.corners[0].x;
}

// How the chart is drawn onto one surface, and what its drawing keeps from
// one part to the next (the bands of a picture): the face, the patterns.
struct ChartWay {
    bool pixel_font = false;
    bool smooth = true;
    bool searchable = false;      // texts in the cell font, for a document reader
    bool document = false;        // the document style
    bool raster = false;          // patterns as images, for a picture
    std::string family = {};
    double anchor_x = 0;          // the patterns' tiles start here (a multiple of 8 dots), near the part drawn
    double anchor_y = 0;
    double per_dot_x = 0;         // a picture's pixels a dot, when its patterns are tiled in pixels
    double per_dot_y = 0;
    double pixel_left = 0;        // the piece drawn, in the picture's pixels
    double pixel_top = 0;
    std::map<Pattern, PatternPtr> patterns = {};
    std::map<Pattern, std::vector<uint8_t>> tiles = {};   // the patterns in pixels, for paint_pattern_boxes
    std::unique_ptr<TextStyle> style = {};
};

void fill_with(cairo_t* cr, const Pattern& pattern, ChartWay& way) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (pattern == solid_ink) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
        return;
    }
    PatternPtr& source = way.patterns[pattern];
    const int period_x = way.raster ? device_period(way.per_dot_x) : 0;
    const int period_y = way.raster ? device_period(way.per_dot_y) : 0;
    const bool in_pixels = period_x > 0 && period_y > 0;
    if (!source)
        source = in_pixels ? pattern_in_pixels(pattern, way.per_dot_x, way.per_dot_y, period_x, period_y)
                 : way.raster ? pattern_image(pattern)
                              : pattern_source(pattern);
    // The same tiles as from the chart's origin, counted from near the part
    // drawn, so that a band far down the chart repeats no more of them.
    cairo_matrix_t m;
    if (in_pixels) {
        cairo_matrix_init_scale(&m, way.per_dot_x, way.per_dot_y);
        m.x0 = -std::floor(way.pixel_left / period_x) * period_x;
        m.y0 = -std::floor(way.pixel_top / period_y) * period_y;
    } else {
        cairo_matrix_init_translate(&m, -way.anchor_x, -way.anchor_y);
    }
    cairo_pattern_set_matrix(source.get(), &m);
    cairo_set_source(cr, source.get());
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
}

// A picture's patterned rectangles written straight into its pixels: the
// rasteriser would fetch the repeated tile pixel by pixel, and a chart's
// call and goto frames cover much of it. The same pixels as filling them
// with the tile: the edges on whole pixels, each pixel the ink of its dot.
// false when the picture is not one this can write into.
bool paint_pattern_boxes(cairo_t* cr, const std::vector<const InkArea*>& boxes, const Pattern& pattern,
                         ChartWay& way) {
    cairo_surface_t* target = cairo_get_target(cr);
    const int period_x = device_period(way.per_dot_x), period_y = device_period(way.per_dot_y);
    if (period_x <= 0 || period_y <= 0 || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_A8)
        return false;
    std::vector<uint8_t>& tile = way.tiles[pattern];
    if (tile.empty()) tile = pixel_tile(pattern, way.per_dot_x, way.per_dot_y, period_x, period_y);
    cairo_surface_flush(target);
    uint8_t* data = cairo_image_surface_get_data(target);
    const size_t stride = size_t(cairo_image_surface_get_stride(target));
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    const auto first_x = int64_t(way.pixel_left), first_y = int64_t(way.pixel_top);
    for (const InkArea* a : boxes) {
        double left = a->corners[0].x, top = a->corners[0].y, right = a->corners[2].x, bottom = a->corners[2].y;
        cairo_user_to_device(cr, &left, &top);
        cairo_user_to_device(cr, &right, &bottom);
        const int l = int(std::max(0.0, std::round(left))), t = int(std::max(0.0, std::round(top)));
        const int r = int(std::min(double(width), std::max(std::round(right), std::round(left) + 1)));
        const int b = int(std::min(double(height), std::max(std::round(bottom), std::round(top) + 1)));
        for (int y = t; y < b; ++y) {
            uint8_t* row = data + size_t(y) * stride;
            const uint8_t* ink = tile.data() + size_t((first_y + y) % period_y) * size_t(period_x);
            int64_t k = (first_x + l) % period_x;
            for (int x = l; x < r; ++x) {
                row[x] = std::max(row[x], ink[k]);
                if (++k == period_x) k = 0;
            }
        }
    }
    cairo_surface_mark_dirty(target);
    return true;
}

// The rectangles of a pattern are filled apart from its sloped areas: a path
// of rectangles only is filled exactly along the dots, where cairo's
// unsmoothed filling of a mixed path can close a one-dot gap between two
// rectangles.
void draw_areas(cairo_t* cr, const ChartDrawing& d, ChartWay& way) {
    const bool pixel_font = way.pixel_font;
    struct Group {
        std::vector<const InkArea*> rectangles = {};
        std::vector<const InkArea*> sloped = {};
    };
    std::map<Pattern, Group> by_pattern;
    by_pattern[solid_ink];   // the glyph squares go with the solid ink
    for (const InkArea& a : d.areas) {
        Group& g = by_pattern[a.pattern];
        (is_rectangle(a) ? g.rectangles : g.sloped).push_back(&a);
    }
    for (const auto& [pattern, group] : by_pattern) {
        cairo_new_path(cr);
        if (way.raster && pattern != solid_ink && paint_pattern_boxes(cr, group.rectangles, pattern, way)) {
            if (group.sloped.empty()) continue;
            for (const InkArea* a : group.sloped) add_area(cr, *a);
            fill_with(cr, pattern, way);
            continue;
        }
        for (const InkArea* a : group.rectangles) {
            if (way.raster) add_pixel_rectangle(cr, *a);
            else add_area(cr, *a);
        }
        if (pattern == solid_ink && pixel_font) add_pixel_text(cr, d);
        fill_with(cr, pattern, way);
        if (group.sloped.empty()) continue;
        for (const InkArea* a : group.sloped) add_area(cr, *a);
        fill_with(cr, pattern, way);
    }
}

void draw_run(cairo_t* cr, cairo_scaled_font_t* font, double inset, const TextStyle& style, const TextRun& run) {
    std::string utf8;
    std::vector<int32_t> cells;   // the cell of each character drawn
    for (size_t i = 0; i < run.text.size(); ++i) {
        int32_t left = run.h + int32_t(i) * text_cell_width;
        if (!cell_drawn(left)) continue;
        append_utf8(utf8, i < run.letters.size() ? run.letters[i] : cp437_to_unicode[uint8_t(run.text[i])]);
        cells.push_back(left);
    }
    if (cells.empty()) return;
    double baseline = run.v - text_cell_ascent + style.fit.baseline;
    cairo_glyph_t* glyphs = nullptr;
    int glyph_count = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int cluster_count = 0;
    cairo_text_cluster_flags_t flags = {};
    if (cairo_scaled_font_text_to_glyphs(font, 0, baseline, utf8.data(), int(utf8.size()), &glyphs, &glyph_count,
                                         &clusters, &cluster_count, &flags) != CAIRO_STATUS_SUCCESS)
        return;
    // Each character's glyphs move to its cell, keeping their place in it.
    int g = 0;
    for (int c = 0; c < cluster_count && size_t(c) < cells.size(); ++c) {
        double origin = g < glyph_count ? glyphs[g].x : 0;
        for (int k = 0; k < clusters[c].num_glyphs && g < glyph_count; ++k, ++g)
            glyphs[g].x = cells[size_t(c)] + inset + (glyphs[g].x - origin);
    }
    // Nothing is clipped: every letter is drawn whole, marks and tails included.
    cairo_show_text_glyphs(cr, utf8.data(), int(utf8.size()), glyphs, glyph_count, clusters, cluster_count, flags);
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
}

// Texts for a reader to search are drawn in the cell font, those of a
// picture in the face itself, each letter at the same place.
void draw_texts(cairo_t* cr, const ChartDrawing& d, const TextStyle& style, bool searchable) {
    FontFacePtr cell_face = searchable ? cell_font_face(style) : nullptr;
    cairo_set_font_face(cr, searchable ? cell_face.get() : style.face.get());
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, style.scale_x, style.scale_y);
    cairo_set_font_matrix(cr, &m);
    cairo_set_font_options(cr, style.options.get());
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    const double inset = searchable ? 0 : style.fit.inset;
    for (const TextRun& run : d.texts) draw_run(cr, font, inset, style, run);
}

// The whole chart onto a context whose user space is chart dots.
// The document style's thin lines, the same width across and down: the
// path is laid in chart dots and stroked in a space of points (a path, once
// laid, stays where it is whatever the scale).
void draw_document_lines(cairo_t* cr, const ChartDrawing& d) {
    const DotSize dot = chart_dot_size();
    cairo_new_path(cr);
    for (const Polyline& line : document_lines(d)) {
        if (line.empty()) continue;
        cairo_move_to(cr, line[0].x, line[0].y);
        for (size_t i = 1; i < line.size(); ++i) cairo_line_to(cr, line[i].x, line[i].y);
    }
    cairo_save(cr);
    cairo_scale(cr, dot.across_per_inch / points_per_inch, dot.down_per_inch / points_per_inch);
    cairo_set_line_width(cr, document_line_points);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void draw_chart(cairo_t* cr, const ChartDrawing& d, ChartWay& way) {
    cairo_set_antialias(cr, way.smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (way.document) {
        draw_document_lines(cr, d);
        if (way.pixel_font) {
            cairo_new_path(cr);
            add_pixel_text(cr, d);
            fill_with(cr, solid_ink, way);
        }
    } else {
        draw_areas(cr, d, way);
    }
    if (way.pixel_font) return;
    if (!way.style) way.style = std::make_unique<TextStyle>(text_style(way.smooth, chart_dot_size(), way.family));
    draw_texts(cr, d, *way.style, way.searchable);
}

ChartWay way_of(const ExportRequest& request, bool searchable, bool raster) {
    ChartWay way;
    way.pixel_font = request.pixel_font;
    way.searchable = searchable;
    way.document = request.document_style;
    way.raster = raster;
    way.family = request.font_family;
    return way;
}

std::string cairo_failure(cairo_status_t status) { return cairo_status_to_string(status); }

// The SVG, written whole.
int16_t export_svg(const ChartDrawing& d, const std::string& path, const ExportRequest& request,
                   std::string& failure) {
    DotSize dot = chart_dot_size();
    std::string svg = svg_document(d, dot, text_style(true, dot, request.font_family).fit, request.pixel_font,
                                   request.document_style, request.title);
    WholeFile file;
    if (!whole_file_open(file, path) || !whole_file_write(file, svg.data(), svg.size()) || !whole_file_commit(file)) {
        failure = whole_file_failure(file);
        return 0;
    }
    return 1;
}

// A time as the PDF metadata takes it: ISO 8601, in UTC.
std::string pdf_date(int64_t seconds) {
    time_t t = time_t(seconds);
    struct tm utc = {};
    char text[32] = "1970-01-01T00:00:00Z";
    if (gmtime_r(&t, &utc)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The room a page's heading takes above the chart, in points, and its type's size.
constexpr double heading_room = 14;
constexpr double heading_size = 7;

// "Chart title, page 2 of 5", in small type above the page's part of the chart.
void draw_heading(cairo_t* cr, const std::string& title, size_t page, size_t pages, double left, double top) {
    std::string heading = title + ", page " + std::to_string(page) + " of " + std::to_string(pages);
    cairo_save(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, heading_size);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, left, top + heading_size);
    cairo_show_text(cr, heading.c_str());
    cairo_restore(cr);
}

// The chart's pages: each part drawn within the page's margins, the rest
// of the chart cut away.
void draw_pages(cairo_surface_t* surface, cairo_t* cr, const ChartDrawing& d, const ExportRequest& request) {
    const DotSize dot = chart_dot_size();
    const double across = points_per_inch / dot.across_per_inch, down = points_per_inch / dot.down_per_inch;
    const double room_across = request.page_width - 2 * request.page_margin;
    const double room_down = request.page_height - 2 * request.page_margin - heading_room;
    std::vector<PagePart> parts = plan_pages(d, int32_t(room_across / across), int32_t(room_down / down));
    ChartWay way = way_of(request, true, false);
    for (size_t i = 0; i < parts.size(); ++i) {
        const PagePart& p = parts[i];
        cairo_pdf_surface_set_size(surface, request.page_width, request.page_height);
        if (i > 0) draw_heading(cr, request.title, i + 1, parts.size(), request.page_margin, request.page_margin);
        cairo_save(cr);
        cairo_translate(cr, request.page_margin, request.page_margin + heading_room);
        cairo_rectangle(cr, 0, 0, (p.right - p.left) * across, (p.bottom - p.top) * down);
        cairo_clip(cr);
        cairo_scale(cr, across, down);
        cairo_translate(cr, -p.left, -p.top);
        draw_chart(cr, part_of(d, p), way);
        cairo_restore(cr);
        cairo_show_page(cr);
    }
}

// The PDF surface drawn and written whole.
int16_t export_pdf(const ChartDrawing& d, const std::string& path, const ExportRequest& request,
                   std::string& failure) {
    DotSize dot = chart_dot_size();
    double inches_across = d.width / dot.across_per_inch, inches_down = d.height / dot.down_per_inch;
    WholeFile file;
    if (!whole_file_open(file, path)) {
        failure = whole_file_failure(file);
        return 0;
    }
    const bool paged = request.page_width > 0 && request.page_height > 0;
    SurfacePtr surface(cairo_pdf_surface_create_for_stream(
        write_to_whole_file, &file, paged ? request.page_width : inches_across * points_per_inch,
        paged ? request.page_height : inches_down * points_per_inch));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, request.title.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR,
                                   (std::string("Tessary ") + tessary_version).c_str());
    // A date of the caller's, never the clock's: two exports of one design are the same bytes.
    const std::string created = pdf_date(request.created);
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, created.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_MOD_DATE, created.c_str());
    ContextPtr cr(cairo_create(surface.get()));
    if (paged) {
        draw_pages(surface.get(), cr.get(), d, request);
    } else {
        cairo_scale(cr.get(), points_per_inch / dot.across_per_inch, points_per_inch / dot.down_per_inch);
        ChartWay way = way_of(request, true, false);
        draw_chart(cr.get(), d, way);
    }
    cairo_status_t drawn = cairo_status(cr.get());
    cr.reset();
    cairo_surface_finish(surface.get());
    cairo_status_t finished = cairo_surface_status(surface.get());
    surface.reset();
    if (file.error) {
        failure = whole_file_failure(file);
        return 0;
    }
    if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS) {
        failure = cairo_failure(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished);
        return 0;
    }
    if (!whole_file_commit(file)) {
        failure = whole_file_failure(file);
        return 0;
    }
    return 1;
}

// How a picture is drawn: its scale, and what its bands share.
struct PictureWay {
    const ChartDrawing& drawing;
    double per_dot_x = 1;
    double per_dot_y = 1;
    int width = 0;
    ChartWay way = {};
    SurfacePtr piece = {};   // the alpha image every piece is drawn in, made once: a fresh one
                             // for every band would have its memory mapped in again each time
};

// The widest piece of a band drawn at once: within cairo's largest image,
// and small enough to keep the band's memory low.
constexpr int band_piece_width = 8192;

// One piece of a band: the records that meet it, drawn into an alpha image,
// ink as dark grey in the band's rows.
bool draw_band_piece(PictureWay& p, int left, int width, int first_row, int rows, uint8_t* grey) {
    if (!p.piece || cairo_image_surface_get_width(p.piece.get()) < width ||
        cairo_image_surface_get_height(p.piece.get()) < rows)
        p.piece.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, width, rows));
    cairo_surface_t* surface = p.piece.get();
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
    // The piece in dots, with room for a letter's ink past its cell and a pen's past its line.
    constexpr int32_t reach = 2;
    PagePart part;
    part.left = int32_t(std::floor(left / p.per_dot_x)) - reach;
    part.top = int32_t(std::floor(first_row / p.per_dot_y)) - reach;
    part.right = int32_t(std::ceil((left + width) / p.per_dot_x)) + reach;
    part.bottom = int32_t(std::ceil((first_row + rows) / p.per_dot_y)) + reach;
    p.way.anchor_x = std::max(0, part.left) / 8 * 8;
    p.way.anchor_y = std::max(0, part.top) / 8 * 8;
    p.way.per_dot_x = p.per_dot_x;
    p.way.per_dot_y = p.per_dot_y;
    p.way.pixel_left = left;
    p.way.pixel_top = first_row;
    ContextPtr cr(cairo_create(surface));
    // Cleared by cairo itself, which then knows the image is clear.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    cairo_translate(cr.get(), -left, -first_row);
    cairo_scale(cr.get(), p.per_dot_x, p.per_dot_y);
    draw_chart(cr.get(), part_of(p.drawing, part), p.way);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
    cr.reset();
    cairo_surface_flush(surface);
    const uint8_t* alpha = cairo_image_surface_get_data(surface);
    const size_t stride = size_t(cairo_image_surface_get_stride(surface));
    for (int r = 0; r < rows; ++r) {
        const uint8_t* from = alpha + size_t(r) * stride;
        uint8_t* to = grey + size_t(r) * size_t(p.width) + size_t(left);
        for (int x = 0; x < width; ++x) to[x] = uint8_t(255 - from[x]);
    }
    return true;
}

bool draw_band(PictureWay& p, int first_row, int rows, uint8_t* grey) {
    for (int left = 0; left < p.width; left += band_piece_width)
        if (!draw_band_piece(p, left, std::min(band_piece_width, p.width - left), first_row, rows, grey)) return false;
    return true;
}

int16_t export_picture(const ChartDrawing& d, const std::string& path, const ExportRequest& request,
                       std::string& failure) {
    DotSize dot = chart_dot_size();
    PictureWay p{d};
    p.per_dot_x = request.png_dpi / dot.across_per_inch;
    p.per_dot_y = request.png_dpi / dot.down_per_inch;
    p.way = way_of(request, false, true);
    double across = double(d.width) * p.per_dot_x, down = double(d.height) * p.per_dot_y;
    if (across > double(INT32_MAX) / 2 || down > double(INT32_MAX) / 2) {
        failure = "the picture would be too large; ask for fewer pixels with --dpi";
        return 0;
    }
    PngBands picture;
    picture.width = std::max(1, int(std::lround(across)));
    picture.height = std::max(1, int(std::lround(down)));
    p.width = picture.width;
    picture.dots_per_inch = request.png_dpi;
    picture.band_rows = int(std::clamp<size_t>(png_band_bytes / size_t(picture.width), 1, 32767));
    picture.fill = [&](int first_row, int rows, uint8_t* grey) { return draw_band(p, first_row, rows, grey); };
    return write_png_grey_bands(path, picture, failure) ? 1 : 0;
}

// cairo and fontconfig keep the faces they found until the process ends;
// they are given back once a drawing is done, so that nothing of them is
// left behind (and a leak check sees only the program's own memory).
void release_faces() {
    cairo_debug_reset_static_data();
    FcFini();
}

// Whether fontconfig has a face of the family: its best match for the name
// is of that family (it would otherwise give a stand-in of another).
bool font_family_known(const std::string& family) {
    FcPattern* asked = FcNameParse(reinterpret_cast<const FcChar8*>(""));
    if (!asked) return false;
    FcPatternAddString(asked, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, asked, FcMatchPattern);
    FcDefaultSubstitute(asked);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, asked, &result);
    bool known = false;
    FcChar8* name = nullptr;
    for (int k = 0; found && FcPatternGetString(found, FC_FAMILY, k, &name) == FcResultMatch; ++k)
        known = known || FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
    if (found) FcPatternDestroy(found);
    FcPatternDestroy(asked);
    return known;
}

}  // namespace

DotSize chart_dot_size() {
    // The chart's width and length options: dots across and down the chart.
    return {double(option_dots_per_inch(chart_width_option)), double(option_dots_per_inch(chart_length_option))};
}

int16_t export_drawing(const ChartDrawing& drawing, const std::string& path, const ExportRequest& request,
                       std::string& failure) {
    failure.clear();
    if (drawing.width <= 0 || drawing.height <= 0) {
        failure = "the chart is empty";
        return 0;
    }
    if (!request.font_family.empty() && !request.pixel_font && !font_family_known(request.font_family)) {
        failure = "--font " + request.font_family + ": no such font family here; any family fc-list names";
        release_faces();
        return -1;
    }
    int16_t done = 0;
    switch (request.format) {
    case ExportFormat::svg: done = export_svg(drawing, path, request, failure); break;
    case ExportFormat::pdf: done = export_pdf(drawing, path, request, failure); break;
    case ExportFormat::png: done = export_picture(drawing, path, request, failure); break;
    }
    release_faces();
    return done;
}

bool dot_picture(const ChartDrawing& drawing, bool pixel_font, std::vector<uint8_t>& pixels) {
    pixels.clear();
    if (drawing.width <= 0 || drawing.height <= 0) return true;
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, drawing.width, drawing.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    ContextPtr cr(cairo_create(surface.get()));
    ChartWay way;
    way.pixel_font = pixel_font;
    way.smooth = false;
    way.raster = true;
    draw_chart(cr.get(), drawing, way);
    cr.reset();
    way = ChartWay{};   // its face and patterns given back before the faces are
    cairo_surface_flush(surface.get());
    const uint8_t* alpha = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    pixels.assign(size_t(drawing.width) * size_t(drawing.height), 0);
    for (int32_t r = 0; r < drawing.height; ++r)
        for (int32_t x = 0; x < drawing.width; ++x)
            pixels[size_t(r) * size_t(drawing.width) + size_t(x)] = alpha[size_t(r) * size_t(stride) + size_t(x)] >= 128;
    surface.reset();
    release_faces();
    return true;
}

namespace {

struct CairoChartExporter final : ChartExporter {
    int16_t export_drawing(const ChartDrawing& drawing, const std::string& path, const ExportRequest& request,
                           std::string& failure) override {
        return ::export_drawing(drawing, path, request, failure);
    }
};

}  // namespace

// The module's one entry point.
extern "C" ChartExporter* tessary_chart_exporter() { return new CairoChartExporter; }
static_assert(std::is_same_v<decltype(&tessary_chart_exporter), ChartExporterEntry>);
