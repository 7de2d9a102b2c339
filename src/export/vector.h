// The chart as vector graphics at its true size: SVG, PDF or a PNG picture
// of a chosen density, drawn from the traced token file. The drawing is
// done by the export module (tessary-export.so), the one place that links
// the vector library and the font library, so that qxtool's other commands
// never map them: load_chart_exporter hands out its interface.
#pragma once
#include <cstdint>
#include <string>
#include <memory>
#include <vector>
#include "export/drawing.h"

enum class ExportFormat : uint8_t { svg, pdf, png };

struct ExportRequest {
    ExportFormat format = ExportFormat::pdf;
    int32_t png_dpi = 300;           // pixels per inch of a PNG, both ways
    bool pixel_font = false;         // glyphs of the chart font as ink squares instead of text
    std::string title = {};          // the document's title (the chart's, else the design's name)
    std::string font_family = {};    // a fontconfig family for the texts; empty: the chart's own face
    bool document_style = false;     // thin lines and a textbook's symbols, not the printer's look
    int64_t created = 0;             // a PDF's creation date, seconds since 1970 (UTC)
    double page_width = 0;           // a PDF of pages this size, in points; 0: one page the chart's size
    double page_height = 0;
    double page_margin = 0;          // round each page's part of the chart, in points
};

constexpr int32_t default_png_dpi = 300;
constexpr int32_t lowest_png_dpi = 10;
constexpr int32_t highest_png_dpi = 1200;

// The size of a dot as the options define it: across and down the chart.
struct DotSize {
    double across_per_inch = 120;
    double down_per_inch = 72;
};
DotSize chart_dot_size();

// Writes the drawing to path, whole (a failure leaves what was there). 1 on
// success; 0 with the reason in failure; -1, with nothing written, when the
// request cannot be met as asked (a font family there is none of).
int16_t export_drawing(const ChartDrawing& drawing, const std::string& path, const ExportRequest& request,
                       std::string& failure);

// The drawing at one pixel per dot with antialiasing off, as the tests and
// a careful user compare it with the renderer's picture: width x height
// bytes, nonzero ink. False when there was no memory for it.
[[nodiscard]] bool dot_picture(const ChartDrawing& drawing, bool pixel_font, std::vector<uint8_t>& pixels);

// What the export module does, as the program reaches it.
struct ChartExporter {
    virtual ~ChartExporter() = default;
    virtual int16_t export_drawing(const ChartDrawing& drawing, const std::string& path,
                                   const ExportRequest& request, std::string& failure) = 0;
};

// The export module's interface; null when the module is missing or
// broken, with one line in why saying which.
std::unique_ptr<ChartExporter> load_chart_exporter(std::string& why);

// The export module's entry point, defined with C linkage under this name.
using ChartExporterEntry = ChartExporter* (*)();
constexpr const char* export_module_file = "tessary-export.so";
constexpr const char* export_module_entry = "tessary_chart_exporter";
