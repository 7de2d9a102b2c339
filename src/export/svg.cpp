// Writing the SVG by hand: a vector surface would turn every letter into an
// outline, so a reader could neither find nor copy the chart's texts. The
// document's user unit is the point; the ink is drawn in a group scaled from
// chart dots, so that its corners keep their quarter dots exactly, and the
// texts outside it, so that the letters keep the face's own proportions
// whatever the shape of a dot.
#include "export/svg.h"
#include <cstdio>
#include <map>
#include "platform/host/cp437.h"
#include "tokens/fonts.h"

namespace {

constexpr double points_per_inch = 72.0;

// A number without trailing zeros: enough places for a quarter dot or a
// thousandth of a point, never an exponent.
std::string number(double v, int places) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*f", places, v);
    std::string s = buffer;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string dots(double v) { return number(v, 2); }
std::string points(double v) { return number(v, 3); }

bool xml_character(char32_t c) {
    if (c == 0x9 || c == 0xA || c == 0xD) return true;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF) return false;
    return true;
}

void add_area(std::string& d, const InkArea& a) {
    if (a.corner_count < 3) return;
    d += 'M' + dots(a.corners[0].x) + ' ' + dots(a.corners[0].y);
    for (size_t i = 1; i < a.corner_count; ++i) d += 'L' + dots(a.corners[i].x) + ' ' + dots(a.corners[i].y);
    d += 'Z';
}

void add_square_run(std::string& d, int32_t left, int32_t top, int32_t width) {
    d += 'M' + std::to_string(left) + ' ' + std::to_string(top) + 'h' + std::to_string(width) + "v1h-" +
         std::to_string(width) + 'z';
}

// The ink squares of one glyph of the chart font, a run of a row at a time.
void add_glyph_squares(std::string& d, uint8_t ch, int32_t left, int32_t top) {
    if (size_t(ch) >= sizeof font.glyphs / 8) return;
    const uint8_t* glyph = font.glyphs + size_t(ch) * 8;
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t c = 0; c < 8;) {
            if (!(glyph[row] & (0x80 >> c))) {
                ++c;
                continue;
            }
            int32_t run = c;
            while (run < 8 && (glyph[row] & (0x80 >> run))) ++run;
            add_square_run(d, left + c, top + row, run - c);
            c = run;
        }
}

// The renderer skips the characters whose cells start left of the chart.
bool cell_drawn(int32_t left) { return left >= 0; }

// The pen's 8 x 8 pattern as an SVG pattern, repeated from the chart's
// origin as the bit buffer repeats it.
std::string pattern_element(const std::string& id, const Pattern8& pattern) {
    std::string d;
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t c = 0; c < 8;) {
            if (!(pattern[size_t(row)] & (0x80 >> c))) {
                ++c;
                continue;
            }
            int32_t run = c;
            while (run < 8 && (pattern[size_t(row)] & (0x80 >> run))) ++run;
            add_square_run(d, c, row, run - c);
            c = run;
        }
    return "<pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"8\" height=\"8\">" +
           "<path d=\"" + d + "\" fill=\"#000\"/></pattern>\n";
}

std::string ink_group(const ChartDrawing& drawing, const DotSize& dot, bool pixel_font) {
    std::map<Pattern8, std::string> paths;   // one path of every pattern, filled with the nonzero rule
    paths[solid_ink];
    for (const InkArea& a : drawing.areas) add_area(paths[a.pattern], a);
    if (pixel_font)
        for (const TextRun& run : drawing.texts)
            for (size_t i = 0; i < run.text.size(); ++i) {
                int32_t left = run.h + int32_t(i) * text_cell_width;
                if (cell_drawn(left))
                    add_glyph_squares(paths[solid_ink], uint8_t(run.text[i]), left, run.v - text_cell_ascent);
            }
    std::string defs, body;
    int n = 0;
    for (const auto& [pattern, d] : paths) {
        if (d.empty()) continue;
        std::string fill = "#000";
        if (pattern != solid_ink) {
            std::string id = "pen" + std::to_string(++n);
            defs += pattern_element(id, pattern);
            fill = "url(#" + id + ")";
        }
        body += "<path fill=\"" + fill + "\" d=\"" + d + "\"/>\n";
    }
    std::string out;
    if (!defs.empty()) out += "<defs>\n" + defs + "</defs>\n";
    out += "<g transform=\"scale(" + number(points_per_inch / dot.across_per_inch, 6) + ' ' +
           number(points_per_inch / dot.down_per_inch, 6) + ")\">\n" + body + "</g>\n";
    return out;
}

// The thin lines, in points, so that their width is the same across and down.
std::string document_group(const ChartDrawing& drawing, const DotSize& dot) {
    const double across = points_per_inch / dot.across_per_inch, down = points_per_inch / dot.down_per_inch;
    std::string d;
    for (const Polyline& line : document_lines(drawing))
        for (size_t i = 0; i < line.size(); ++i)
            d += (i ? 'L' : 'M') + points(line[i].x * across) + ' ' + points(line[i].y * down);
    return "<path fill=\"none\" stroke=\"#000\" stroke-width=\"" + points(document_line_points) +
           "\" stroke-linecap=\"square\" d=\"" + d + "\"/>\n";
}

std::string text_element(const TextRun& run, const DotSize& dot, const TextFit& fit) {
    std::u32string letters;
    std::string xs;
    for (size_t i = 0; i < run.text.size(); ++i) {
        int32_t left = run.h + int32_t(i) * text_cell_width;
        if (!cell_drawn(left)) continue;
        letters += i < run.letters.size() ? run.letters[i] : cp437_to_unicode[uint8_t(run.text[i])];
        if (!xs.empty()) xs += ' ';
        xs += points((left + fit.inset) * points_per_inch / dot.across_per_inch);
    }
    if (letters.empty()) return "";
    double baseline = (run.v - text_cell_ascent + fit.baseline) * points_per_inch / dot.down_per_inch;
    return "<text x=\"" + xs + "\" y=\"" + points(baseline) + "\">" + xml_text(letters) + "</text>\n";
}

std::string text_group(const ChartDrawing& drawing, const DotSize& dot, const TextFit& fit) {
    std::string body;
    for (const TextRun& run : drawing.texts) body += text_element(run, dot, fit);
    if (body.empty()) return "";
    std::u32string family;
    for (char c : fit.family) family += char32_t(uint8_t(c));
    // Each letter has its own place; the spacing says the same to a
    // renderer that takes only a text's first place.
    return "<g font-family=\"'" + xml_text(family) + "', monospace\" font-size=\"" + points(fit.size) +
           "\" letter-spacing=\"" + points(fit.spacing) + "\" fill=\"#000\" xml:space=\"preserve\">\n" + body +
           "</g>\n";
}

}  // namespace

std::string xml_text(const std::u32string& letters) {
    std::string out;
    for (char32_t c : letters) {
        switch (c) {
        case U'&': out += "&amp;"; break;
        case U'<': out += "&lt;"; break;
        case U'>': out += "&gt;"; break;
        case U'"': out += "&quot;"; break;
        case U'\'': out += "&apos;"; break;
        default: append_utf8(out, xml_character(c) ? c : U'\uFFFD'); break;
        }
    }
    return out;
}

std::string svg_document(const ChartDrawing& drawing, const DotSize& dot, const TextFit& fit, bool pixel_font,
                         bool document, const std::string& title) {
    double inches_across = drawing.width / dot.across_per_inch, inches_down = drawing.height / dot.down_per_inch;
    std::u32string title_letters;
    for (size_t at = 0; at < title.size();) {
        char32_t cp = 0;
        size_t n = read_utf8(reinterpret_cast<const uint8_t*>(title.data()) + at, title.size() - at, cp);
        title_letters += n ? cp : U'\uFFFD';
        at += n ? n : 1;
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + number(inches_across, 6) +
           "in\" height=\"" + number(inches_down, 6) + "in\" viewBox=\"0 0 " +
           points(inches_across * points_per_inch) + ' ' + points(inches_down * points_per_inch) + "\">\n";
    out += "<title>" + xml_text(title_letters) + "</title>\n";
    if (document) {
        out += document_group(drawing, dot);
        // The chart font's dots are the texts' ink in either style.
        if (pixel_font) {
            ChartDrawing texts_only = drawing;
            texts_only.areas.clear();
            out += ink_group(texts_only, dot, true);
        }
    } else {
        out += ink_group(drawing, dot, pixel_font);
    }
    if (!pixel_font) out += text_group(drawing, dot, fit);
    out += "</svg>\n";
    return out;
}
