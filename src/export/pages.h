// A chart too long or too wide for a document's page, cut into pages: the
// cuts fall on a box's boundary wherever one lies within the page, else
// between two lines of text, never through one; a wide chart is cut into
// columns the same way.
#pragma once
#include <cstdint>
#include <vector>
#include "export/drawing.h"

// The part of the chart on one page, in dots: from (left, top) up to, not
// including, (right, bottom).
struct PagePart {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// One axis cut into pieces of at most room dots each. lines: the spans of
// the box boundaries across the axis (a piece may end with one, and the
// next then begins with it again); texts: the spans no cut may cross.
struct Span {
    int32_t from = 0;
    int32_t to = 0;   // one past the last dot
};
std::vector<Span> cut_axis(int32_t extent, int32_t room, const std::vector<Span>& lines,
                           const std::vector<Span>& texts);

// The parts of the chart, page by page, row by row of pages and left to
// right in a row, each at most room_across x room_down dots.
std::vector<PagePart> plan_pages(const ChartDrawing& drawing, int32_t room_across, int32_t room_down);

// The drawing's records that reach into the part.
ChartDrawing part_of(const ChartDrawing& drawing, const PagePart& part);
