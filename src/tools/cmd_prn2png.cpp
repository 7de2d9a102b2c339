// qxtool prn2png PRN OUTPREFIX: the pages of a printer stream, decoded by the
// virtual printer, as OUTPREFIX-1.png, OUTPREFIX-2.png, ...
#include <cstdio>
#include <memory>
#include <vector>
#include "platform/pc/escp.h"
#include "platform/host/handles.h"
#include "platform/host/termtext.h"
#include "tokens/fonts.h"
#include "tools/qxtool.h"
#include "tools/tool_cli.h"

namespace {

bool read_all(std::FILE* f, std::vector<uint8_t>& bytes) {
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    return !std::ferror(f);
}

// "-" is standard input.
bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes) {
    if (path == standard_stream_name) return read_all(stdin, bytes);
    FilePtr f(std::fopen(path.c_str(), "rb"));
    return f && read_all(f.get(), bytes);
}

}  // namespace

int qx_prn2png(const std::vector<std::string>& args) {
    const std::string& stream_file = args[1];
    const std::string& prefix = args[2];
    std::vector<uint8_t> stream;
    if (!read_whole_file(stream_file, stream)) {
        say_error("cannot read " + stream_file);
        return 1;
    }
    // Text on the paper is drawn with the full-size chart font, as the
    // program's own virtual printer does.
    qxtool_setup();
    int pages = 0;
    std::string failure;
    std::unique_ptr<PageSink> sink = make_png_page_sink(prefix);
    if (!escp_print_stream(stream, font.glyphs, EscpPaper{}, *sink, pages, failure)) {
        say_error(failure);
        return 1;
    }
    std::printf("%d\n", pages);
    return 0;
}
