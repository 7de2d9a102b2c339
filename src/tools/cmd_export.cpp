// qxtool export FILE OUT [--dpi N] [--pixel-font] [--watch]: the chart as vector
// graphics at its true size, for documents. The format is OUT's extension:
// .svg, .pdf or .png (or --format's). With -o DIR every FILE given becomes
// DIR/NAME.svg, .pdf or .png; a design that fails is said and the others are
// made. The chart is built as batch mode builds it, and each OUT is written
// whole or not at all. --watch writes OUT again at every save of FILE.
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
#include "tools/qxtool.h"
#include "tools/tool_cli.h"
#include "tools/tool_watch.h"
#include "platform/host/paths.h"

namespace {

constexpr const char* usage_line =
    "usage: qxtool export FILE OUT [--format F] [--dpi N] [--pixel-font] [--watch], OUT ending in .svg, .pdf or .png\n"
    "       qxtool export -o DIR --format F [--dpi N] [--pixel-font] FILE..., F svg, pdf or png";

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

int wrong_use(const std::string& why) {
    say_error("export: " + why);
    std::fprintf(stderr, "%s\n", usage_line);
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

// The chart of one design into out; false after its messages.
bool export_one(const std::string& given, const std::string& out_given, const std::string& extension,
                ExportRequest request, ChartExporter& exporter) {
    DesignName design;
    if (!take_design_name(given, design)) return false;
    const OutputName out = take_output_name(out_given, extension);
    qxtool_setup();
    app.input_name = design.path;
    bool made = build_chart() != 0;
    if (made) {
        ChartDrawing drawing;
        trace_chart(drawing);
        request.title = design.shown;
        std::string failure;
        made = exporter.export_drawing(drawing, out.path, request, failure);
        if (!made) say_error("cannot write " + out_given + ": " + failure);
    }
    say_batch_messages(design);
    return made && deliver_output(out);
}

// DIR/NAME.EXT for a design named DIR0/NAME.qx.
std::string output_in(const std::string& dir, const std::string& design, const std::string& extension) {
    std::string name = base_of(design);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return dir + "/" + name + extension;
}

}  // namespace

int qx_export(const std::vector<std::string>& args) {
    std::vector<std::string> names;
    ExportRequest request;
    bool dpi_given = false;
    std::string out_dir;
    std::string format_given;
    bool watching = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--pixel-font") {
            request.pixel_font = true;
        } else if (a == watch_option) {
            watching = true;
        } else if (a == "--dpi") {
            if (i + 1 >= args.size()) return wrong_use("--dpi needs a number");
            if (!parse_dpi(args[++i], request.png_dpi))
                return wrong_use("--dpi takes a whole number from " + std::to_string(lowest_png_dpi) + " to " +
                                 std::to_string(highest_png_dpi));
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
            return export_one(names[0], names[1], extension, request, *exporter);
        });
    }
    if (out_dir.empty()) return export_one(names[0], names[1], extension, request, *exporter) ? 0 : 1;
    int status = 0;
    for (const std::string& design : names) {
        if (design == standard_stream_name) {
            say_error("export: standard input has no name to make a file name of; give it as FILE OUT");
            status = 1;
            continue;
        }
        if (!export_one(design, output_in(out_dir, design, extension), extension, request, *exporter)) status = 1;
    }
    return status;
}
