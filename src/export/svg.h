// The chart as an SVG document, written out as text rather than through a
// vector surface: the ink areas as paths in chart dots (a fine unit, so
// nothing is rounded), the pen's patterns as SVG patterns of black squares,
// and every text run as a <text> element, its characters placed in their
// cells, so that a browser finds and copies them.
#pragma once
#include <string>
#include "export/drawing.h"
#include "export/vector.h"

// Where and how large a face's letters sit in the text cells: the same for
// the PDF and the SVG of one chart, so that both put each letter on one spot.
struct TextFit {
    std::string family = {};   // the face's family, as fontconfig names it
    double size = 0;           // the em, in points
    double inset = 0;          // from the cell's left to a letter's origin, in dots across
    double baseline = 0;       // from the cell's top to the baseline, in dots down
    double spacing = 0;        // the cell's width less a letter's advance, in points
    double advance = 1;        // the cell's width, in ems
};

// The whole document; title goes into its <title>.
// document: the document style's thin lines (drawing.h) instead of the pen's ink.
std::string svg_document(const ChartDrawing& drawing, const DotSize& dot, const TextFit& fit, bool pixel_font,
                         bool document, const std::string& title);

// Text made fit for XML: the five markup characters as entities, and the
// characters XML cannot carry (controls, non-characters) as U+FFFD.
std::string xml_text(const std::u32string& letters);
