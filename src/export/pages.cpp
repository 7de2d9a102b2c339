// Cutting a chart into pages. A cut on a boundary gives the line to both
// pages, so that each page's boxes are closed; a cut between texts falls
// in the gap nearest the page's end.
#include "export/pages.h"
#include <algorithm>

namespace {

bool crosses_text(int32_t at, const std::vector<Span>& texts) {
    return std::any_of(texts.begin(), texts.end(), [&](const Span& t) { return t.from < at && at < t.to; });
}

// The extent of an area along one axis.
Span span_of(const InkArea& a, bool across) {
    double low = 1e18, high = -1e18;
    for (size_t i = 0; i < a.corner_count; ++i) {
        double v = across ? a.corners[i].x : a.corners[i].y;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return {int32_t(low), int32_t(high + 0.999)};
}

bool is_rectangle(const InkArea& a) {
    return a.corner_count == 4 && a.corners[0].y == a.corners[1].y && a.corners[1].x == a.corners[2].x &&
           a.corners[2].y == a.corners[3].y && a.corners[3].x == a.corners[0].x;
}

// The boundaries that cross the axis (lines running the other way) and
// the spans of the texts along it.
void boundaries_and_texts(const ChartDrawing& d, bool across, std::vector<Span>& lines, std::vector<Span>& texts) {
    for (const InkArea& a : d.areas) {
        if (!is_rectangle(a)) continue;
        Span x = span_of(a, true), y = span_of(a, false);
        const bool runs_across = x.to - x.from > y.to - y.from;
        if (runs_across != across) lines.push_back(across ? x : y);
    }
    for (const TextRun& t : d.texts) {
        if (across)
            texts.push_back({t.h, t.h + int32_t(t.text.size()) * text_cell_width});
        else
            texts.push_back({t.v - text_cell_ascent, t.v - text_cell_ascent + text_cell_height});
    }
}

}  // namespace

std::vector<Span> cut_axis(int32_t extent, int32_t room, const std::vector<Span>& lines,
                           const std::vector<Span>& texts) {
    std::vector<Span> pieces;
    room = std::max(room, 1);
    int32_t start = 0;
    while (start < extent) {
        const int32_t limit = start + room;
        if (extent <= limit) {
            pieces.push_back({start, extent});
            break;
        }
        // The last boundary that ends within the page and crosses no text.
        const Span* best = nullptr;
        for (const Span& l : lines)
            if (l.from > start && l.to <= limit && !crosses_text(l.from, texts) && !crosses_text(l.to, texts) &&
                (!best || l.to > best->to))
                best = &l;
        if (best) {
            pieces.push_back({start, best->to});
            start = best->from;
            continue;
        }
        // Else the last gap between texts: a text's top or bottom no other text crosses.
        int32_t gap = 0;
        for (const Span& t : texts)
            for (int32_t at : {t.from, t.to})
                if (at > start && at <= limit && at > gap && !crosses_text(at, texts)) gap = at;
        const int32_t end = gap > start ? gap : limit;
        pieces.push_back({start, end});
        start = end;
    }
    return pieces;
}

std::vector<PagePart> plan_pages(const ChartDrawing& drawing, int32_t room_across, int32_t room_down) {
    std::vector<Span> across_lines, across_texts, down_lines, down_texts;
    boundaries_and_texts(drawing, true, across_lines, across_texts);
    boundaries_and_texts(drawing, false, down_lines, down_texts);
    std::vector<Span> columns = cut_axis(drawing.width, room_across, across_lines, across_texts);
    std::vector<Span> rows = cut_axis(drawing.height, room_down, down_lines, down_texts);
    std::vector<PagePart> parts;
    for (const Span& r : rows)
        for (const Span& c : columns) parts.push_back({c.from, r.from, c.to, r.to});
    return parts;
}

ChartDrawing part_of(const ChartDrawing& drawing, const PagePart& part) {
    ChartDrawing out;
    out.width = drawing.width;
    out.height = drawing.height;
    out.title = drawing.title;
    for (const InkArea& a : drawing.areas) {
        Span x = span_of(a, true), y = span_of(a, false);
        if (x.to >= part.left && x.from <= part.right && y.to >= part.top && y.from <= part.bottom)
            out.areas.push_back(a);
    }
    for (const TextRun& t : drawing.texts) {
        const int32_t right = t.h + int32_t(t.text.size()) * text_cell_width;
        const int32_t top = t.v - text_cell_ascent;
        if (right > part.left && t.h < part.right && top + text_cell_height > part.top && top < part.bottom)
            out.texts.push_back(t);
    }
    for (const PatternFrame& f : drawing.frames)
        if (f.right >= part.left && f.left <= part.right && f.bottom >= part.top && f.top <= part.bottom)
            out.frames.push_back(f);
    return out;
}
