// qxtool export FILE OUT [--dpi N] [--pixel-font] [knobs]: the chart as
// vector graphics at its true size, for documents. The format is OUT's extension:
// .svg, .pdf or .png. The chart is built as batch mode builds it, and OUT is
// written whole or not at all.
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <memory>
#include "construct/chart.h"
#include "export/drawing.h"
#include "export/vector.h"
#include "platform/host/termtext.h"
#include "state/appstate.h"
#include "tools/knobs.h"
#include "tools/qxtool.h"

namespace {

const std::string usage_line = std::string("usage: qxtool export FILE OUT [--dpi N] [--pixel-font] ") +
                               chart_knobs_usage + " " + export_knobs_usage + ", OUT ending in .svg, .pdf or .png";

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

// The document's date: SOURCE_DATE_EPOCH when it is set, as a build that
// must be reproducible sets it; else the design's own time, so that the same
// design gives the same bytes. false, with the reason, for a setting that
// is not a whole number of seconds.
bool creation_time(const std::string& design, int64_t& seconds, std::string& why) {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch && *epoch) {
        errno = 0;
        char* end = nullptr;
        long long n = std::strtoll(epoch, &end, 10);
        if (errno != 0 || *end != '\0' || n < 0 || epoch[0] < '0' || epoch[0] > '9') {
            why = std::string("SOURCE_DATE_EPOCH ") + epoch + ": takes a whole number of seconds since 1970";
            return false;
        }
        seconds = n;
        return true;
    }
    struct stat st = {};
    seconds = ::stat(design.c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
    return true;
}

// A knob's value that cannot be used: its one line alone.
int refused(const std::string& why) {
    std::fprintf(stderr, "qxtool export: %s\n", terminal_safe(why).c_str());
    return 2;
}

int wrong_use(const char* why) {
    std::fprintf(stderr, "qxtool export: %s\n%s\n", why, usage_line.c_str());
    return 2;
}

}  // namespace

int qx_export(const std::vector<std::string>& args) {
    std::vector<std::string> names;
    ExportRequest request;
    bool dpi_given = false;
    ChartKnobs knobs;
    std::string knob_trouble;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        int knob = read_knob(args, i, true, knobs, knob_trouble);
        if (knob < 0) return refused(knob_trouble);
        if (knob > 0) continue;
        if (a == "--pixel-font") {
            request.pixel_font = true;
        } else if (a == "--dpi") {
            if (i + 1 >= args.size()) return wrong_use("--dpi needs a number");
            if (!parse_dpi(args[++i], request.png_dpi))
                return refused("--dpi " + args[i] + ": takes a whole number from " + std::to_string(lowest_png_dpi) +
                               " to " + std::to_string(highest_png_dpi));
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
    if (!format_of(out, request.format)) {
        std::fprintf(stderr, "qxtool export: %s: unknown kind of file; OUT must end in .svg, .pdf or .png\n",
                     out.c_str());
        return 1;
    }
    if ((knobs.pages || knobs.margin_given) && request.format != ExportFormat::pdf)
        return refused(std::string(knobs.pages ? "--pages" : "--margin") +
                       " is for .pdf only; .svg and .png are one picture");
    if (knobs.margin_given && !knobs.pages) return refused("--margin is for a PDF of pages: give --pages too");
    if (knobs.pages) {
        constexpr double points_per_inch = 72;
        request.page_width = knobs.pages->width * points_per_inch;
        request.page_height = knobs.pages->height * points_per_inch;
        request.page_margin = knobs.margin_inches * points_per_inch;
    }
    if (dpi_given && request.format != ExportFormat::png)
        return wrong_use("--dpi is for .png only; .svg and .pdf are drawn at their true size");

    std::string why;
    std::unique_ptr<ChartExporter> exporter = load_chart_exporter(why);
    if (!exporter) {
        std::fprintf(stderr, "qxtool export: %s\n", terminal_safe(why).c_str());
        return 1;
    }
    if (!creation_time(design, request.created, knob_trouble)) return refused(knob_trouble);
    qxtool_setup();
    if (!apply_knobs(knobs, knob_trouble)) return refused(knob_trouble);
    request.font_family = knobs.font;
    request.document_style = knobs.style == ChartStyle::document;
    app.input_name = design;
    if (!build_chart()) return 1;
    if (!chart_size_kept(knobs, knob_trouble)) return refused(knob_trouble);
    ChartDrawing drawing;
    trace_chart(drawing);
    // The document is named by the chart's title, else by the design's file name.
    request.title = drawing.title.empty() ? design.substr(design.find_last_of('/') + 1) : drawing.title;
    std::string failure;
    int16_t done = exporter->export_drawing(drawing, out, request, failure);
    if (done < 0) return refused(failure);
    if (!done) {
        std::fprintf(stderr, "qxtool export: cannot write %s: %s\n", out.c_str(), failure.c_str());
        return 1;
    }
    return 0;
}
