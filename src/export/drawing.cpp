// Tracing the token file: the pen moves as the renderer moves it, and every
// line becomes the area its pen covers rather than the dots a pass sets.
#include "export/drawing.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "construct/emit.h"
#include "frontend/box.h"
#include "frontend/inputtext.h"
#include "frontend/parser.h"
#include "frontend/text_encoding.h"
#include "platform/host/cp437.h"
#include "platform/pc/printer.h"
#include "state/appstate.h"
#include "state/options.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "tokens/ratios.h"

namespace {

// Replays the token file with a pen and collects ink areas, text runs and patterned frames in a
// ChartDrawing. trace_chart sets up the full-size state and the starting pen, then passes each
// record in file order to trace_token. Records that set position, size or pattern change only the
// pen, and later lines, frames and texts depend on what they left there. Text records hold
// positions into the global input, so the text the chart was built from must still be loaded.
// document_lines then reduces a finished drawing to thin lines.
struct TracePen {
    int32_t h = 0;
    int32_t v = 0;
    int32_t width = 1;
    int32_t height = 1;
    std::array<uint8_t, 8> pattern = solid_ink;
};

// Positive when o, a, b turn the way a rectangle drawn right, then down does, with y growing
// downwards: (0,0), (1,0), (1,1) gives 1. Zero means the three lie on one line.
double cross(const DotPoint& o, const DotPoint& a, const DotPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull of the points, corners in the turning sense of a
// rectangle drawn right, down, left (a positive cross product with y down).
InkArea hull_of(std::vector<DotPoint> points, const std::array<uint8_t, 8>& pattern) {
    // The hull is built by walking the points in order of x, then y; sorting also puts equal
    // points side by side, as unique needs.
    std::sort(points.begin(), points.end(),
              [](const DotPoint& a, const DotPoint& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const DotPoint& a, const DotPoint& b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    std::vector<DotPoint> hull(points.size() * 2);
    size_t k = 0;
    // First chain, from the leftmost point to the rightmost. The last corner is dropped while it
    // does not make a positive turn, which also removes points in the middle of a straight edge.
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // Second chain, back from the rightmost point, which is already in the hull. The limit in
    // lower keeps this pass from removing corners of the first chain.
    for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    InkArea area;
    area.pattern = pattern;
    // The second chain ends on the starting point again, so that repeated corner is left out.
    size_t n = k > 1 ? k - 1 : k;
    // Six corners are enough for a swept pen: a rectangle moved along a sloped line has its own
    // four corners plus two.
    area.corner_count = uint8_t(std::min<size_t>(n, area.corners.size()));
    for (size_t i = 0; i < area.corner_count; ++i) area.corners[i] = hull[i];
    return area;
}

InkArea rectangle_area(int32_t left, int32_t top, int32_t right, int32_t bottom,
                       const std::array<uint8_t, 8>& pattern) {
    InkArea area;
    area.pattern = pattern;
    area.corner_count = 4;
    double l = left, t = top, r = right, b = bottom;
    // Keep this corner order: is_rectangle in pages.cpp recognises a box boundary by comparing
    // neighbouring corners in it.
    area.corners = {DotPoint{l, t}, DotPoint{r, t}, DotPoint{r, b}, DotPoint{l, b}};
    return area;
}

// The state carried from one record to the next. It refers to the caller's drawing, which must
// outlive it.
struct Tracer {
    ChartDrawing& drawing;
    TracePen pen = {};
    std::u32string letters = {};   // the file's character at each position of the loaded text
};

// A line from the pen to (h, v), as the rasteriser's three kinds of line
// cover it: a horizontal one the rows of the pen from end to end, a
// vertical one the columns of the pen, any other the pen's sweep.
void trace_line(Tracer& t, int32_t h, int32_t v) {
    TracePen& p = t.pen;
    // A pen without width or height leaves no ink, yet the move below still happens, as later
    // records start from there.
    if (p.width >= 1 && p.height >= 1) {
        // Each branch adds exactly one area, so this index finds it again for the centre line.
        // With a 2 x 1 pen, a line from (10, 20) to (50, 20) covers x 10 to 52 and y 20 to 21, and
        // its centre runs from (11, 20.5) to (51, 20.5).
        const size_t before = t.drawing.areas.size();
        if (v == p.v)
            t.drawing.areas.push_back(
                rectangle_area(std::min(h, p.h), p.v, std::max(h, p.h) + p.width, p.v + p.height, p.pattern));
        else if (h == p.h)
            t.drawing.areas.push_back(
                rectangle_area(p.h, std::min(v, p.v), p.h + p.width, std::max(v, p.v) + p.height, p.pattern));
        else
            t.drawing.areas.push_back(swept_area(p.h, p.v, h, v, p.width, p.height, p.pattern));
        InkArea& a = t.drawing.areas[before];
        a.from = {p.h + p.width / 2.0, p.v + p.height / 2.0};
        a.to = {h + p.width / 2.0, v + p.height / 2.0};
    }
    p.h = h;
    p.v = v;
}

void trace_frame(Tracer& t, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    TracePen& p = t.pen;
    const bool call = std::equal(p.pattern.begin(), p.pattern.end(), std::begin(call_pattern));
    const bool jump = std::equal(p.pattern.begin(), p.pattern.end(), std::begin(goto_pattern));
    // A patterned frame is recorded in addition to its four ink areas: document_lines draws from
    // the record, while the areas keep the pattern.
    if (call || jump)
        t.drawing.frames.push_back(
            {call ? FrameKind::call : FrameKind::jump, left, top, right, bottom, p.width, p.height});
    // Drawing the sides moves the pen, so its position is saved here and restored at the end; a
    // frame leaves it where it was.
    int32_t h = p.h, v = p.v;
    // A line's coordinates are the pen's top-left corner, so the far sides are pulled in by the
    // pen's size to keep the ink inside the box: right 100 with width 2 gives 98, covering 98 to
    // 100.
    int32_t r = right - p.width, b = bottom - p.height;
    p.h = left;
    p.v = top;
    trace_line(t, r, top);
    trace_line(t, r, b);
    trace_line(t, left, b);
    trace_line(t, left, top);
    p.h = h;
    p.v = v;
}

void trace_text(Tracer& t, int32_t ref, int32_t count) {
    TextRun run;
    run.h = t.pen.h;
    run.v = t.pen.v;
    for (int32_t i = 0; i < count; ++i) {
        int64_t at = int64_t(ref) + i;
        // A position outside the buffer becomes a blank, so each counted character still takes its
        // cell.
        uint8_t ch = at >= 0 && size_t(at) < input.buffer.size() ? input.buffer[size_t(at)] : uint8_t(' ');
        const bool blank = ch == '\t' || ch == '\n';
        run.text += char(blank ? ' ' : ch);
        const bool in_text = at >= 0 && size_t(at) < t.letters.size();
        // Gets one entry for each one in text, so both strings have the same length. Where the
        // decoded letters do not reach, the code page table supplies the character.
        run.letters += blank ? U' ' : in_text ? t.letters[size_t(at)] : cp437_to_unicode[ch];
    }
    if (count > 0) t.drawing.texts.push_back(std::move(run));
    // The pen moves on even when no run was stored, so a following text record continues on the
    // same line.
    t.pen.h += text_width(count);
}

std::array<uint8_t, 8> pattern_of(const Token& token) {
    std::array<uint8_t, 8> pattern = {};
    std::memcpy(pattern.data(), token.bytes + token_at::pattern, pattern.size());
    return pattern;
}

void trace_token(Tracer& t, const Token& token) {
    switch (token_kind(token)) {
    case kind_moveto:
        t.pen.h = token_word(token, token_at::h);
        t.pen.v = token_word(token, token_at::v);
        break;
    case kind_lineto:
        trace_line(t, token_word(token, token_at::h), token_word(token, token_at::v));
        break;
    case kind_drawtext:
        trace_text(t, token_text_ref(token) + token_word(token, token_at::start), token_word(token, token_at::count));
        break;
    case kind_framerect:
        trace_frame(t, token_word(token, token_at::top), token_word(token, token_at::left),
                    token_word(token, token_at::bottom), token_word(token, token_at::right));
        break;
    case kind_penpat:
        t.pen.pattern = pattern_of(token);
        break;
    case kind_pensize:
        t.pen.width = token_word(token, token_at::width);
        t.pen.height = token_word(token, token_at::height);
        break;
    case kind_penstate:
        t.pen.pattern = pattern_of(token);
        t.pen.width = token_word(token, token_at::width);
        t.pen.height = token_word(token, token_at::height);
        break;
    default:
        printer_puts(bad_token_note);
        break;
    }
}

// The design's title, as its own letters: the loaded text is parsed again
// (the build has freed its tree), which for a design that was built gives
// the same boxes.
std::string design_title(const std::u32string& letters) {
    // A failed parse, or a root that is not a title box, leaves the title empty.
    std::unique_ptr<Box> root;
    std::string title;
    if (parse_design(root, input) && root && root->kind == box_title)
        for (int32_t at = root->text_start; at < root->text_end && at >= 0 && size_t(at) < letters.size(); ++at) {
            char32_t c = letters[size_t(at)];
            append_utf8(title, c == U'\t' || c == U'\n' || c == U'\r' ? U' ' : c);
        }
    free_boxes(root);
    return title;
}

}  // namespace

InkArea swept_area(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height,
                   const std::array<uint8_t, 8>& pattern) {
    constexpr double centre = 0.5, beyond = 0.25;
    // Equal distances count as steps along y, so an exact diagonal is trimmed at its top and
    // bottom.
    bool along_x = std::abs(x1 - x0) > std::abs(y1 - y0);
    // The footprint as the line's dots see it, from the footprint's corner.
    double left = 0, top = 0, right = width, bottom = height;
    if (along_x) {
        // For a pen 3 wide this gives 0.25 to 2.75 where the plain footprint is 0 to 3; the height
        // stays whole.
        left = centre - beyond;
        right = centre + (width - 1) + beyond;
    } else {
        top = centre - beyond;
        bottom = centre + (height - 1) + beyond;
    }
    std::vector<DotPoint> corners;
    // The footprint is placed at both ends of the line, and the hull of these eight corners is the
    // swept area.
    for (DotPoint at : {DotPoint{double(x0), double(y0)}, DotPoint{double(x1), double(y1)}}) {
        corners.push_back({at.x + left, at.y + top});
        corners.push_back({at.x + right, at.y + top});
        corners.push_back({at.x + right, at.y + bottom});
        corners.push_back({at.x + left, at.y + bottom});
    }
    return hull_of(std::move(corners), pattern);
}

void trace_chart(ChartDrawing& drawing) {
    // Clears what an earlier trace left. The extents and title are filled in before the stream is
    // opened, so without a usable stream the drawing has those but no shapes.
    drawing = ChartDrawing{};
    build_ratio_table();
    drawing.width = red.chart_w;
    drawing.height = red.chart_h;
    // A full-size pass: the pen of the options, the advance of the full-size font.
    red.cur_red_index = 0;
    Tracer t{drawing};
    t.letters = design_characters(input.buffer.data(), size_t(input.input_length), input.encoding);
    drawing.title = design_title(t.letters);
    // The pen in force until the first size record; its position (0, 0) and solid pattern come
    // from the TracePen defaults.
    t.pen.width = options.line_width;
    t.pen.height = geometry.y_line;
    DosFile* tokens = app.token_stream.get();
    if (!tokens || !dos_seek(*tokens, 0)) return;
    Token token;
    while (read_token(*tokens, token)) trace_token(t, token);
}

std::vector<Polyline> document_lines(const ChartDrawing& drawing) {
    std::vector<Polyline> lines;
    // Areas in any other pattern are skipped; the frames below stand in for those of calls and
    // gotos.
    for (const InkArea& a : drawing.areas)
        if (a.pattern == solid_ink) lines.push_back({a.from, a.to});
    for (const PatternFrame& f : drawing.frames) {
        const double top = f.top, bottom = f.bottom, left = f.left, right = f.right;
        switch (f.kind) {
        case FrameKind::call:
            // Each bar lies one pen width inside its side: a box from 10 to 110 with a pen 6 wide
            // gets bars at 16 and 104.
            lines.push_back({{left + f.pen_width, top}, {left + f.pen_width, bottom}});
            lines.push_back({{right - f.pen_width, top}, {right - f.pen_width, bottom}});
            break;
        case FrameKind::jump:
            // A single line of three points whose tip lies one pen width in, at half height: top
            // 0, bottom 30 and pen 8 put it at (left + 8, 15).
            lines.push_back({{left, top}, {left + f.pen_width, (top + bottom) / 2}, {left, bottom}});
            break;
        }
    }
    return lines;
}
