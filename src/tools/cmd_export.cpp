// qxtool export FILE OUT [--dpi N] [--pixel-font]: the chart as vector
// graphics at its true size, for documents. The format is OUT's extension:
// .svg, .pdf or .png. The chart is built as batch mode builds it, and OUT is
// written whole or not at all.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <memory>
#include "construct/chart.h"
#include "export/drawing.h"
#include "export/vector.h"
#include "platform/host/paths.h"
#include "platform/host/termtext.h"
#include "state/appstate.h"
#include "tools/qxtool.h"

namespace {

constexpr const char* usage_line = "usage: qxtool export FILE OUT [--dpi N] [--pixel-font], OUT ending in .svg, .pdf or .png";

struct ExportFormatName {
    const char* extension;
    ExportFormat format;
};
constexpr ExportFormatName export_formats[] = {
    {".svg", ExportFormat::svg},
    {".pdf", ExportFormat::pdf},
    {".png", ExportFormat::png},
};

bool ends_with_blind(const std::string& name, const std::string& tail) {
    if (name.size() <= tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = name[name.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

bool format_of(const std::string& out, ExportFormat& format) {
    for (const ExportFormatName& f : export_formats)
        if (ends_with_blind(out, f.extension)) {
            format = f.format;
            return true;
        }
    return false;
}

bool parse_dpi(const std::string& text, int32_t& dpi) {
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || n < lowest_png_dpi || n > highest_png_dpi) return false;
    dpi = int32_t(n);
    return true;
}

int wrong_use(const char* why) {
    std::fprintf(stderr, "qxtool export: %s\n%s\n", why, usage_line);
    return 2;
}

}  // namespace

int qx_export(const std::vector<std::string>& args) {
    std::vector<std::string> names;
    ExportRequest request;
    bool dpi_given = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--pixel-font") {
            request.pixel_font = true;
        } else if (a == "--dpi") {
            if (i + 1 >= args.size()) return wrong_use("--dpi needs a number");
            if (!parse_dpi(args[++i], request.png_dpi)) {
                std::string why = "--dpi takes a whole number from " + std::to_string(lowest_png_dpi) + " to " +
                                  std::to_string(highest_png_dpi);
                return wrong_use(why.c_str());
            }
            dpi_given = true;
        } else if (a.size() > 1 && a[0] == '-' && a.compare(0, 2, "--") == 0) {
            std::string why = "unknown option " + a;
            return wrong_use(why.c_str());
        } else {
            names.push_back(a);
        }
    }
    if (names.size() != 2) return wrong_use(names.size() < 2 ? "missing arguments" : "too many arguments");
    const std::string& design = names[0];
    const std::string& out = names[1];
    if (same_file(design, out)) {
        std::fprintf(stderr, "qxtool export: %s: OUT is the design itself, not overwritten\n",
                     terminal_safe(out).c_str());
        return 1;
    }
    if (!format_of(out, request.format)) {
        std::fprintf(stderr, "qxtool export: %s: unknown kind of file; OUT must end in .svg, .pdf or .png\n",
                     out.c_str());
        return 1;
    }
    if (dpi_given && request.format != ExportFormat::png)
        return wrong_use("--dpi is for .png only; .svg and .pdf are drawn at their true size");

    std::string why;
    std::unique_ptr<ChartExporter> exporter = load_chart_exporter(why);
    if (!exporter) {
        std::fprintf(stderr, "qxtool export: %s\n", terminal_safe(why).c_str());
        return 1;
    }
    qxtool_setup();
    app.input_name = design;
    if (!build_chart()) return 1;
    ChartDrawing drawing;
    trace_chart(drawing);
    request.title = design;
    std::string failure;
    if (!exporter->export_drawing(drawing, out, request, failure)) {
        std::fprintf(stderr, "qxtool export: cannot write %s: %s\n", out.c_str(), failure.c_str());
        return 1;
    }
    return 0;
}
