// The four chart fonts: finding their directory at start-up, loading the one
// that suits a reduction ratio, and the text metrics shared by layout and
// rendering.
#include "tokens/fonts.h"
#include <cstring>
#include <string>
#include <vector>
#include "platform/host/report.h"
#include "platform/pc/console.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/names.h"
#include "platform/host/ownfiles.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "state/appstate.h"
#include "tokens/ratios.h"

FontState font;

void reset(FontState& f) { f = FontState{}; }

namespace {

constexpr const char* start_font = "qxfont8.dvc";   // the font looked for at start-up

// Each font serves the ratios below its bound; the last one all the rest.
struct FontRange {
    double below;
    const char* file;
};
constexpr FontRange font_ranges[] = {
    {1.5, "qxfont8.dvc"},
    {3.0, "qxfont4.dvc"},
    {6.0, "qxfont2.dvc"},
};
constexpr const char* smallest_font = "qxfont1.dvc";

constexpr size_t glyph_table_size = sizeof font.glyphs;
constexpr int16_t font_ascent = 7;
constexpr int16_t font_cell_height = 8;

constexpr char path_list_separator = ':';
constexpr char dir_separator = '/';

// The directory as an absolute path: the fonts and help files are read from
// it for the whole run, also after the user has changed directory.
std::string absolute_dir(const std::string& dir) {
    if (!dir.empty() && dir.front() == dir_separator) return dir;
    std::string cwd = dos_getcwd();
    return dir.empty() ? cwd : cwd + dir_separator + dir;
}

std::string path_in(const std::string& dir, const char* name) {
    if (dir.empty()) return name;
    if (dir.back() == dir_separator) return dir + name;
    return dir + dir_separator + name;
}

// Says so on the screen and, since the screen is gone once the program has
// ended, once more on the terminal after the end.
// The path is shown as the menus show names: a directory of PATH may hold
// any byte.
[[noreturn]] void end_unable_to_locate(const std::string& what, const char* after = "") {
    const std::string lead = "unable to locate ";
    con_puts((lead + name_on_screen(what) + after).c_str());
    report_to_user(lead + what + after);
    end_program(1);
}

// A PATH entry as a directory: one trailing separator dropped, except from
// the root itself, which must stay a usable directory.
std::string entry_dir(const std::string& entry) {
    if (entry.size() > 1 && entry.back() == dir_separator) return entry.substr(0, entry.size() - 1);
    return entry;
}

bool found_along_path(const std::string& path) {
    for (const std::string& dir : path_font_dirs(path)) {
        if (!dos_can_read(path_in(dir, start_font))) continue;
        app.data_dir = absolute_dir(dir);
        return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> path_font_dirs(const std::string& path) {
    std::vector<std::string> dirs;
    size_t start = 0;
    // The walk ends at the end of PATH, so a separator at its very end adds
    // no entry; an empty entry before it is the root and ends the walk too.
    while (start < path.size()) {
        size_t end = path.find(path_list_separator, start);
        std::string entry = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (entry.empty()) {
            dirs.emplace_back(1, dir_separator);
            break;
        }
        dirs.push_back(entry_dir(entry));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return dirs;
}

void locate_fonts() { locate_fonts(builtin_data_dir()); }

void locate_fonts(const std::string& builtin_dir) {
    const char* path = dos_getenv("PATH");
    app.data_dir.clear();
    if (dos_can_read(start_font)) {
        app.data_dir = absolute_dir("");
        return;
    }
    if (path && found_along_path(path)) return;
    // The fonts that come with the program, wherever it is started from.
    if (!builtin_dir.empty() && dos_can_read(path_in(builtin_dir, start_font))) {
        app.data_dir = builtin_dir;
        return;
    }
    end_unable_to_locate(start_font);
}

const char* font_file_for(double ratio) {
    for (const FontRange& range : font_ranges)
        if (ratio < range.below) return range.file;
    return smallest_font;
}

namespace {

FontFileCopy* copy_of(const std::string& path) {
    for (FontFileCopy& c : font.copies)
        if (c.path == path) return &c;
    return nullptr;
}

// The bytes of the font file at path into glyphs, as many as it holds up to
// a whole table; the count read. A file that has not changed since it was
// last read (the same file, size and times, and those times settled) is
// taken from the copy kept then; anything else is read and kept anew.
size_t read_font_file(const std::string& path, uint8_t* glyphs) {
    DosFileStamp stamp = {};
    bool stamped = dos_file_stamp(path, stamp, font.clock);
    FontFileCopy* copy = copy_of(path);
    if (stamped && stamp.settled && copy && copy->stamp == stamp) {
        std::memcpy(glyphs, copy->bytes, copy->got);
        return copy->got;
    }
    // Read as bytes: in text mode a glyph row equal to Ctrl-Z would end the
    // table there and a pair of rows equal to CR LF would lose a byte.
    DosFilePtr file = dos_open(path, "rb");
    if (!file) end_unable_to_locate(path, "\n");
    size_t got = dos_read(*file, glyphs, glyph_table_size);
    dos_close(file);
    if (!stamped || !stamp.settled) return got;
    if (!copy) copy = &font.copies.emplace_back();
    copy->path = path;
    copy->stamp = stamp;
    copy->got = got;
    std::memcpy(copy->bytes, glyphs, got);
    return got;
}

}  // namespace

void load_font(double ratio) {
    std::string path = path_in(app.data_dir, font_file_for(ratio));
    size_t got = read_font_file(path, font.glyphs);
    // A file that ends within the lower half is a font of the 128 lower
    // characters, and the characters above them are drawn blank. Within its
    // own half a short file replaces only the glyphs it holds; the rest stay
    // as they were.
    if (got <= lower_half_font_bytes)
        std::memset(font.glyphs + lower_half_font_bytes, 0, glyph_table_size - lower_half_font_bytes);
    font.ascent = font_ascent;
    font.cell_height = font_cell_height;
    video_use_font(font.glyphs, ratio < font_ranges[0].below);
}

int32_t text_width(int32_t count) {
    if (red.cur_red_index == 0) return int32_t(full_size_advance) * count;
    return static_cast<int32_t>(count * font.char_advance);
}
