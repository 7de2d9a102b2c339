// qxtool's messages and its standard streams. The program's code says its
// batch messages as pages of a printer (lines ended by a form feed); an
// editor or make wants one line per error, named by the tool, so the pages
// are gathered and said again in that form.
#include "tools/tool_cli.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#include "frontend/parser.h"
#include "frontend/syntax_error.h"
#include "platform/dos/dosfile.h"
#include "platform/host/handles.h"
#include "platform/host/paths.h"
#include "platform/host/termtext.h"
#include "platform/pc/printer.h"

namespace {

constexpr const char* stdin_shown = "<stdin>";

std::string gathered;

void gather(const char* data, size_t n) { gathered.append(data, n); }

// One line: line ends, form feeds and other control bytes become spaces.
std::string one_line(const std::string& text) {
    std::string line = terminal_safe(text);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty() || from == to) return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\f' || c == '\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

bool copy_stream(std::FILE* from, std::FILE* to) {
    char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, from)) > 0)
        if (std::fwrite(chunk, 1, n, to) != n) return false;
    return !std::ferror(from);
}

bool had_syntax_error() { return scan.error_code != SyntaxError::none && scan.text != nullptr; }

}  // namespace

void say_error(const std::string& message) { std::fprintf(stderr, "qxtool: %s\n", one_line(message).c_str()); }

// As a compiler says it, with nothing before the file's name: an editor
// takes what stands before the first ":LINE:" for the name, so a program's
// name in front would send it to a file of that name.
void say_error_at(const std::string& file, int32_t line, int32_t column, const std::string& message) {
    std::fprintf(stderr, "%s\n",
                 one_line(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message).c_str());
}

bool take_design_name(const std::string& given, DesignName& out) {
    out = DesignName{given, given};
    if (given != standard_stream_name) return true;
    out.shown = stdin_shown;
    const std::string& dir = scratch_dir();
    if (dir.empty()) {
        say_error("no scratch directory for the design on standard input");
        return false;
    }
    out.path = dir + "/stdin.qx";
    FilePtr copy(std::fopen(out.path.c_str(), "wb"));
    if (!copy || !copy_stream(stdin, copy.get()) || !close_file(copy)) {
        say_error(std::string("cannot read the design on standard input: ") + std::strerror(errno));
        return false;
    }
    return true;
}

OutputName take_output_name(const std::string& given, const std::string& extension) {
    OutputName out{given, false};
    if (given != standard_stream_name) return out;
    out.to_stdout = true;
    // Without a scratch directory there is nowhere to make it: the writer
    // then fails on the empty name and says so.
    const std::string& dir = scratch_dir();
    out.path = dir.empty() ? std::string() : dir + "/stdout" + extension;
    return out;
}

bool deliver_output(const OutputName& out) {
    if (!out.to_stdout) return true;
    FilePtr made(std::fopen(out.path.c_str(), "rb"));
    const bool sent = made && copy_stream(made.get(), stdout) && std::fflush(stdout) == 0;
    made.reset();
    (void)std::remove(out.path.c_str());
    if (!sent) say_error("the output could not be written to standard output");
    return sent;
}

void collect_batch_messages() {
    gathered.clear();
    printer_send_messages_to(gather);
}

std::string syntax_report_for(const DesignName& design) {
    if (!had_syntax_error()) return "";
    std::string report = syntax_report_on_paper(scan.error_code, scan.scan_pos);
    replace_all(report, design.path, design.shown);
    if (!report.empty() && report.back() == '\f') report.pop_back();
    if (!report.empty() && report.back() != '\n') report += '\n';
    return report;
}

void say_batch_messages(const DesignName& design) {
    printer_flush();
    std::string pages;
    pages.swap(gathered);
    if (had_syntax_error()) {
        // The report on paper is said as the one line that points at the place.
        const std::string report = syntax_report_on_paper(scan.error_code, scan.scan_pos);
        size_t at = pages.find(report);
        if (at != std::string::npos) pages.erase(at, report.size());
    }
    // The loader may have forgotten the name by now (a file it could not open).
    if (!design.shown.empty()) replace_all(pages, design.path, design.shown);
    for (const std::string& line : lines_of(pages))
        if (!one_line(line).empty()) say_error(line);
    if (had_syntax_error()) {
        const TextPlace place = place_in_text(scan.scan_pos);
        say_error_at(design.shown, place.line, place.column, syntax_message_text(scan.error_code));
        // Said once, even when the messages are asked for again.
        scan.error_code = SyntaxError::none;
    }
}

int make_each_into(const std::vector<std::string>& designs, const std::string& dir, const std::string& extension,
                   const std::string& subcommand, const std::string& single_form,
                   const std::function<int(const std::string& design, const std::string& out)>& make) {
    int status = 0;
    for (const std::string& design : designs) {
        if (design == standard_stream_name) {
            say_error(subcommand + ": standard input has no name to make a file name of; give it as " + single_form);
            status = std::max(status, 1);
            continue;
        }
        std::string name = base_of(design);
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) name.erase(dot);
        status = std::max(status, make(design, dir + "/" + name + extension));
    }
    return status;
}
