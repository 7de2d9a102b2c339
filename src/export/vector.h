// The chart as vector graphics at its true size: SVG, PDF or a PNG picture
// of a chosen density, drawn from the traced token file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "export/drawing.h"

enum class ExportFormat : uint8_t { svg, pdf, png };

struct ExportRequest {
    ExportFormat format = ExportFormat::pdf;
    int32_t png_dpi = 300;           // pixels per inch of a PNG, both ways
    bool pixel_font = false;         // glyphs of the chart font as ink squares instead of text
    std::string title = {};          // the document's title (the design's name)
};

constexpr int32_t default_png_dpi = 300;
constexpr int32_t lowest_png_dpi = 10;
constexpr int32_t highest_png_dpi = 2400;

// The size of a dot as the options define it: across and down the chart.
struct DotSize {
    double across_per_inch = 120;
    double down_per_inch = 72;
};
DotSize chart_dot_size();

// Writes the drawing to path, whole (a failure leaves what was there). 1 on
// success; 0 with the reason in failure.
int16_t export_drawing(const ChartDrawing& drawing, const std::string& path, const ExportRequest& request,
                       std::string& failure);

// The drawing at one pixel per dot with antialiasing off, as the tests and
// a careful user compare it with the renderer's picture: width x height
// bytes, nonzero ink. False when there was no memory for it.
[[nodiscard]] bool dot_picture(const ChartDrawing& drawing, bool pixel_font, std::vector<uint8_t>& pixels);
