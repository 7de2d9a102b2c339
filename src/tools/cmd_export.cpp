// qxtool export FILE OUT [--dpi N] [--pixel-font] [knobs] [--watch]: the chart as
// vector graphics at its true size, for documents. The format is OUT's
// extension: .svg, .pdf or .png (or --format's). With -o DIR every FILE
// given becomes DIR/NAME.svg, .pdf or .png; a design that fails is said and
// the others are made. The chart is built as batch mode builds it, and each
// OUT is written whole or not at all. --watch writes OUT again at every
// save of FILE.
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
#include "platform/host/paths.h"
#include "platform/host/termtext.h"
#include "state/appstate.h"
#include "tools/knobs.h"
#include "tools/qxtool.h"
#include "tools/tool_cli.h"
#include "tools/tool_watch.h"

namespace {

const std::string usage_line =
    std::string("usage: qxtool export FILE OUT [--format F] [--dpi N] [--pixel-font] [--watch] ") +
    chart_knobs_usage + " " + export_knobs_usage + ", OUT ending in .svg, .pdf or .png\n" +
    "       qxtool export -o DIR --format F [--dpi N] [--pixel-font] [KNOBS] FILE..., F svg, pdf or png";

struct ExportFormatName {
    const char* extension;
    ExportFormat format;
};
// Extensions must be in lower case here, since ends_with_blind folds only the file name.
constexpr ExportFormatName export_formats[] = {
    {".svg", ExportFormat::svg},
    {".pdf", ExportFormat::pdf},
    {".png", ExportFormat::png},
};

bool format_of(const std::string& out, ExportFormat& format) {
    for (const ExportFormatName& f : export_formats)
        if (has_extension(out, f.extension)) {
            format = f.format;
            return true;
        }
    return false;
}

bool parse_dpi(const std::string& text, int32_t& dpi) {
    // strtol reports overflow through errno, so it is cleared first. The end pointer rejects text
    // with no digits and trailing characters, as in "300x"; dpi changes only on success.
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || n < lowest_png_dpi || n > highest_png_dpi) return false;
    dpi = int32_t(n);
    return true;
}

int wrong_use(const std::string& why) {
    say_error("export: " + why);
    std::fprintf(stderr, "%s\n", usage_line.c_str());
    return usage_status;
}

// A knob's value that cannot be used: its one line alone.
int refused(const std::string& why) {
    say_error("export: " + why);
    return usage_status;
}

bool format_named(const std::string& name, ExportFormat& format, std::string& extension) {
    for (const ExportFormatName& f : export_formats)
        if (name == f.extension + 1) {
            format = f.format;
            extension = f.extension;
            return true;
        }
    return false;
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

// The chart of one design into out: 0 made, 1 not (said), 2 a knob the
// chart cannot take (said).
int export_one(const std::string& given, const std::string& out_given, const std::string& extension,
               ExportRequest request, const ChartKnobs& knobs, ChartExporter& exporter) {
    if (same_file(given, out_given)) {
        say_error("export: " + out_given + ": OUT is the design itself, not overwritten");
        return 1;
    }
    DesignName design;
    if (!take_design_name(given, design)) return 1;
    std::string why;
    if (!creation_time(design.path, request.created, why)) return refused(why);
    const OutputName out = take_output_name(out_given, extension);
    qxtool_setup();
    if (!apply_knobs(knobs, why)) return refused(why);
    request.font_family = knobs.font;
    request.document_style = knobs.style == ChartStyle::document;
    app.input_name = design.path;
    int status = build_chart() != 0 ? 0 : 1;
    if (status == 0 && !chart_size_kept(knobs, why)) status = refused(why);
    if (status == 0) {
        ChartDrawing drawing;
        trace_chart(drawing);
        // The document is named by the chart's title, else by the design's file name.
        request.title = drawing.title.empty() ? base_of(design.shown) : drawing.title;
        std::string failure;
        int16_t done = exporter.export_drawing(drawing, out.path, request, failure);
        if (done < 0) status = refused(failure);
        else if (!done) {
            say_error("cannot write " + out_given + ": " + failure);
            status = 1;
        }
    }
    say_batch_messages(design);
    if (status == 0 && !deliver_output(out)) status = 1;
    return status;
}

}  // namespace

int qx_export(const std::vector<std::string>& args) {
    std::vector<std::string> names;
    ExportRequest request;
    bool dpi_given = false;
    std::string out_dir;
    std::string format_given;
    ChartKnobs knobs;
    std::string knob_trouble;
    bool watching = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        int knob = read_knob(args, i, true, knobs, knob_trouble);
        if (knob < 0) return refused(knob_trouble);
        if (knob > 0) continue;
        if (a == "--pixel-font") {
            request.pixel_font = true;
        } else if (a == watch_option) {
            watching = true;
        } else if (a == "--dpi") {
            if (i + 1 >= args.size()) return wrong_use("--dpi needs a number");
            if (!parse_dpi(args[++i], request.png_dpi))
                return refused("--dpi " + args[i] + ": takes a whole number from " + std::to_string(lowest_png_dpi) +
                               " to " + std::to_string(highest_png_dpi));
            dpi_given = true;
        } else if (a == "-o" || a == "--format") {
            if (i + 1 >= args.size()) return wrong_use(a + (a == "-o" ? " needs a folder" : " needs svg, pdf or png"));
            (a == "-o" ? out_dir : format_given) = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return wrong_use("unknown option " + a);
        } else {
            names.push_back(a);
        }
    }
    std::string extension;
    if (!format_given.empty() && !format_named(format_given, request.format, extension))
        return wrong_use("unknown format " + format_given + "; svg, pdf or png");
    if (out_dir.empty()) {
        if (names.size() != 2) return wrong_use(names.size() < 2 ? "missing arguments" : "too many arguments");
        if (format_given.empty()) {
            if (names[1] == standard_stream_name) return wrong_use("--format is needed for standard output");
            if (!format_of(names[1], request.format)) {
                say_error(names[1] + ": unknown kind of file; OUT must end in .svg, .pdf or .png");
                return 1;
            }
        }
    } else {
        if (watching) return wrong_use("--watch follows one FILE into one OUT");
        if (format_given.empty()) return wrong_use("-o needs --format");
        if (names.empty()) return wrong_use("missing arguments");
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
    for (const ExportFormatName& f : export_formats)
        if (f.format == request.format) extension = f.extension;

    std::string why;
    std::unique_ptr<ChartExporter> exporter = load_chart_exporter(why);
    if (!exporter) {
        say_error(why);
        return 1;
    }
    if (out_dir.empty() && watching) {
        if (!watchable("export", names[0], names[1])) return usage_status;
        return remake_at_every_save(names[0], names[1], [&] {
            return export_one(names[0], names[1], extension, request, knobs, *exporter) == 0;
        });
    }
    if (out_dir.empty()) return export_one(names[0], names[1], extension, request, knobs, *exporter);
    return make_each_into(names, out_dir, extension, "export", "FILE OUT",
                          [&](const std::string& design, const std::string& out) {
                              return export_one(design, out, extension, request, knobs, *exporter);
                          });
}
