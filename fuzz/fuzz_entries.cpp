// The fuzz targets' entry points. Every run starts from the program's initial
// state (each subsystem's reset()), feeds the bytes in the way the program
// would meet them, and checks the invariants that must hold for any input.
// A deliberate end of the program (ProgramEnd: a fatal box, a key needed
// where there is no keyboard) is an outcome, not a fault: the program ends
// that way with a message on purpose.
#include "fuzz_entries.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include "construct/chart.h"
#include "construct/layout.h"
#include "frontend/box.h"
#include "frontend/inputtext.h"
#include "frontend/parser.h"
#include "frontend/text_encoding.h"
#include "output/print.h"
#include "output/viewer.h"
#include "platform/pc/settings.h"
#include "platform/backend/choose.h"
#include "platform/pc/backend.h"
#include "platform/backend/headless.h"
#include "platform/backend/tty_keys.h"
#include "platform/pc/console.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/escp.h"
#include "platform/host/handles.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/lineedit.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "prettify/prettify.h"
#include "state/appstate.h"
#include "state/messages.h"
#include "shell/mainloop.h"
#include "state/options.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "tokens/ratios.h"
#include "tokens/reduce.h"
#include "tokens/tokenfile.h"
#include "support/program_state.h"

namespace {

constexpr const char* design_file = "design.qx";
constexpr const char* defaults_file = "qx.dfl";
constexpr size_t defaults_bytes = 18;
constexpr uint8_t double_quote = '"';
constexpr const char* bug_box_title = "you've discovered a bug!";

// Printing a chart of many pages renders the whole token file once a page;
// beyond this many pages a run would take seconds, so the fuzzer leaves
// those to the whole-program tests of large charts.
constexpr int32_t most_pages_printed = 16;

struct FuzzProcess {
    bool started = false;
    std::string work_dir = {};
    std::string home_dir = {};      // the directory current before fuzz_start
    std::string data_dir = {};      // where the fonts were found, kept across resets
};
FuzzProcess process;

// Everything a run can leave behind, back to the values of a fresh start.
void start_afresh() {
    reset_program_state();
    app.data_dir = process.data_dir;
    backend.reset();
    // A whole session closes the printer at its end; every run has one.
    settings.printer = "/dev/null";
    printer_open();
}

std::string failure(const std::string& what) { return what; }

bool write_bytes(const char* name, const uint8_t* data, size_t size) {
    FilePtr f(std::fopen(name, "wb"));
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f.get()) == size;
    return close_file(f) && ok;
}

// ---- trees: their shape and texts, independent of where the texts lie ----

std::string text_of(const InputText& t, int32_t start, int32_t end) {
    std::string s;
    for (int32_t i = start; i < end && i >= 0 && size_t(i) < t.buffer.size(); ++i) s += char(t.buffer[size_t(i)]);
    return s;
}

void describe_list(const Box* first, const InputText& t, std::string& out);

void describe_box(const Box& b, const InputText& t, std::string& out) {
    out += std::to_string(int(b.kind)) + "<" + text_of(t, b.text_start, b.text_end) + ">";
    switch (b.kind) {
    case box_for:
    case box_repeat:
        describe_list(b.body.get(), t, out);
        break;
    case box_block:
        describe_list(b.body.get(), t, out);
        out += "<" + text_of(t, b.foot_start, b.foot_end) + ">";
        break;
    case box_if:
        out += "then<" + text_of(t, b.then_start, b.then_end) + ">";
        describe_list(b.then_body.get(), t, out);
        out += "else<" + text_of(t, b.else_start, b.else_end) + ">";
        describe_list(b.else_body.get(), t, out);
        break;
    case box_case:
        for (const CaseArm* a = b.arms.get(); a; a = a->next.get()) {
            out += "arm<" + text_of(t, a->text_start, a->text_end) + ">";
            describe_list(a->body.get(), t, out);
        }
        break;
    default:
        break;
    }
}

void describe_list(const Box* first, const InputText& t, std::string& out) {
    out += "[";
    for (const Box* b = first; b; b = b->next.get()) describe_box(*b, t, out);
    out += "]";
}

std::string tree_description(const Box* root, const InputText& t) {
    std::string out;
    describe_list(root, t, out);
    return out;
}

// A text range of the tree: inside the text, between a pair of quotes.
bool quoted_range(const InputText& t, int32_t start, int32_t end) {
    if (start < 1 || end < start || end >= t.input_length) return false;
    return t.buffer[size_t(start - 1)] == double_quote && t.buffer[size_t(end)] == double_quote;
}

// A label that is not there is the range 0, 0.
bool optional_range(const InputText& t, int32_t start, int32_t end) {
    return (start == 0 && end == 0) || quoted_range(t, start, end);
}

std::string check_list(const Box* first, const InputText& t);

std::string check_box(const Box& b, const InputText& t) {
    if (b.kind < box_title || b.kind > box_case) return failure("box of unknown kind " + std::to_string(int(b.kind)));
    if (!quoted_range(t, b.text_start, b.text_end))
        return failure("box text " + std::to_string(b.text_start) + ".." + std::to_string(b.text_end) +
                       " is not a quoted text");
    std::string f;
    switch (b.kind) {
    case box_block:
        if (!quoted_range(t, b.foot_start, b.foot_end)) return failure("block foot is not a quoted text");
        [[fallthrough]];
    case box_for:
    case box_repeat:
        return check_list(b.body.get(), t);
    case box_if:
        if (!optional_range(t, b.then_start, b.then_end) || !optional_range(t, b.else_start, b.else_end))
            return failure("if label is not a quoted text");
        f = check_list(b.then_body.get(), t);
        return f.empty() ? check_list(b.else_body.get(), t) : f;
    case box_case: {
        int arms = 0;
        for (const CaseArm* a = b.arms.get(); a; a = a->next.get(), ++arms) {
            if (!quoted_range(t, a->text_start, a->text_end)) return failure("case label is not a quoted text");
            if (!(f = check_list(a->body.get(), t)).empty()) return f;
        }
        if (arms < 2) return failure("a case of " + std::to_string(arms) + " arms was accepted");
        return "";
    }
    default:
        return "";
    }
}

std::string check_list(const Box* first, const InputText& t) {
    for (const Box* b = first; b; b = b->next.get()) {
        std::string f = check_box(*b, t);
        if (!f.empty()) return f;
    }
    return "";
}

// The loaded text as the loader leaves it: a 0 behind the last character.
std::string check_text_record(const InputText& t) {
    if (t.input_length < 0) return failure("negative text length");
    if (t.buffer.size() <= size_t(t.input_length)) return failure("no room for the 0 behind the text");
    if (t.buffer[size_t(t.input_length)] != 0) return failure("the text is not followed by a 0");
    return "";
}

struct ParseOutcome {
    bool ok = false;
    std::string tree = {};
    std::string failure = {};
};

// Parses the text in batch mode: syntax errors go to the printer sink.
ParseOutcome parse_in_batch(const std::string& text) {
    ParseOutcome r;
    start_afresh();
    app.batch_mode = true;
    app.input_name = design_file;
    set_input_text(input, text.data(), text.size());
    r.ok = parse_design(tree.root, input) != 0;
    if (r.ok) {
        r.tree = tree_description(tree.root.get(), input);
        r.failure = check_list(tree.root.get(), input);
        if (r.failure.empty() && (scan.error_code != SyntaxError::none || app.run_failed != 0))
            r.failure = "a parse that succeeded left an error behind";
        if (r.failure.empty() && !tree.root) r.failure = "a parse that succeeded built no tree";
    } else if (app.run_failed == 2 && (scan.error_code <= SyntaxError::none || syntax_message_text(scan.error_code)[0] == 0)) {
        r.failure = "syntax error " + std::to_string(int(scan.error_code)) + " has no message";
    } else if (app.run_failed == 0) {
        r.failure = "a failed parse was not reported";
    }
    free_boxes(tree.root);
    return r;
}

std::string as_text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// The part of a text that a load keeps.
std::string loaded_part(const std::string& text) {
    InputText t;
    set_input_text(t, text.data(), text.size());
    return std::string(reinterpret_cast<const char*>(t.buffer.data()), size_t(t.input_length));
}

std::string without_white(const std::string& s) {
    std::string out;
    for (char c : s)
        if (!is_white(uint8_t(c))) out += c;
    return out;
}

struct PrettifyOutcome {
    int16_t run_failed = 0;
    std::string text = {};
    std::string failure = {};
};

PrettifyOutcome prettify_in_batch(const std::string& text) {
    PrettifyOutcome r;
    start_afresh();
    app.batch_mode = true;
    app.input_name = design_file;
    set_input_text(input, text.data(), text.size());
    prettify_text(input);
    r.run_failed = app.run_failed;
    r.failure = check_text_record(input);
    if (r.failure.empty()) r.text.assign(reinterpret_cast<const char*>(input.buffer.data()), size_t(input.input_length));
    return r;
}

// ---- loading the file ------------------------------------------------------

constexpr uint8_t ctrl_z = 0x1A;
constexpr int32_t largest_design = 27999;

// What text-mode reading hands over: CR LF as LF, up to a Ctrl-Z.
std::string read_in_text_mode(const std::string& file) {
    std::string out;
    for (size_t i = 0; i < file.size() && uint8_t(file[i]) != ctrl_z; ++i) {
        if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
        out += file[i];
    }
    return out;
}

std::string loaded_text() {
    return std::string(reinterpret_cast<const char*>(input.buffer.data()), size_t(input.input_length));
}

size_t squares_in(const std::string& text) { return size_t(std::count(text.begin(), text.end(), char(placeholder_code))); }

// The text as the file would be written back; a failure when it cannot be.
bool spelt_back(std::string& out) {
    return encode_design_text(input.buffer.data(), size_t(input.input_length), input.encoding, out);
}

// ---- the chart pipeline ----------------------------------------------------

struct Extent {
    int32_t low = 0;
    int32_t high = 0;
    bool holds(int32_t v) const { return v >= low && v <= high; }
};

Extent extent_between(int32_t a, int32_t b) { return a <= b ? Extent{a, b} : Extent{b, a}; }

// Every line, frame and text of the token file lies inside the chart the
// driver asked emission to draw, and every text run inside the loaded text.
// A pen position counts where something is drawn from it: an empty text
// line is placed below a box of no text height and draws nothing.
std::string check_token_file() {
    DosFilePtr f = dos_open(token_file_name, "rb");
    if (!f) return failure("the finished token file cannot be read");
    const Options& o = options;
    Extent across = extent_between(o.left_margin, int32_t(o.left_margin) + o.chart_width - o.line_width);
    Extent down = extent_between(o.top_margin, int32_t(o.top_margin) + o.chart_length - o.line_width);
    auto inside = [&](int16_t h, int16_t v) { return across.holds(h) && down.holds(v); };
    int16_t pen_h = 0, pen_v = 0;
    Token t;
    int32_t record = 0;
    for (; read_token(*f, t); ++record) {
        std::string where = " in record " + std::to_string(record);
        std::string at = " " + std::to_string(pen_h) + "," + std::to_string(pen_v);
        switch (token_kind(t)) {
        case kind_moveto:
            pen_h = token_word(t, token_at::h);
            pen_v = token_word(t, token_at::v);
            break;
        case kind_lineto:
            if (!inside(pen_h, pen_v) || !inside(token_word(t, token_at::h), token_word(t, token_at::v)))
                return failure("a line from" + at + " outside the chart" + where);
            pen_h = token_word(t, token_at::h);
            pen_v = token_word(t, token_at::v);
            break;
        case kind_framerect:
            if (!down.holds(token_word(t, token_at::top)) || !across.holds(token_word(t, token_at::left)) ||
                !down.holds(token_word(t, token_at::bottom)) || !across.holds(token_word(t, token_at::right)))
                return failure("frame outside the chart" + where);
            break;
        case kind_drawtext: {
            int32_t from = token_text_ref(t) + token_word(t, token_at::start);
            int32_t count = token_word(t, token_at::count);
            if (from < 0 || count < 0 || from + count > input.input_length)
                return failure("text run outside the loaded text" + where);
            if (count > 0 && !inside(pen_h, pen_v)) return failure("a text at" + at + " outside the chart" + where);
            break;
        }
        case kind_penpat:
        case kind_pensize:
        case kind_penstate:
            break;
        default:
            return failure("token of unknown kind " + std::to_string(token_kind(t)) + where);
        }
    }
    if (record == 0) return failure("a chart was built with an empty token file");
    return "";
}

// The pages printchart would cut the chart into.
int64_t pages_to_print() {
    int sideways = options.print_sideways ? 1 : 0;
    int32_t across = std::min<int32_t>(options.paper_width, 136 * dots_per_inch[0][sideways] / 10 - 8);
    int32_t along = std::min<int32_t>(options.paper_length, 11 * dots_per_inch[1][sideways]);
    if (across <= 0 || along <= 0) return 0;
    int32_t x = int32_t(options.chart_width) + options.left_margin + options.line_width;
    int32_t y = int32_t(options.chart_length) + options.top_margin + int32_t(geometry.y_line);
    int32_t w = sideways ? y : x, h = sideways ? x : y;
    if (w <= 0 || h <= 0) return 0;
    return int64_t((w + across - 1) / across) * int64_t((h + along - 1) / along);
}

// Hard copy as the main loop runs it: printer status, buffer, printchart.
void print_chart() {
    if (pages_to_print() > most_pages_printed) return;
    if (!printer_ready()) return;
    if (alloc_bbuff()) printchart();
    free_bbuff();
    text_mode();
}

// The smallest view the viewer offers: the token file reduced to fit the
// window, drawn from the top-left corner.
void draw_smallest_view() {
    build_ratio_table();
    red.cur_red_index = red.fit_index;
    if (red.fit_index > 0) reduce(red.reduction_ratio[red.fit_index]);
    if (!alloc_bbuff()) return;
    set_rect(bb.bbuffrect, 0, 0, int16_t(bb.bb_rowbytes * 8 - 1), int16_t(bb.bb_rows - 1));
    bb.vid_x = 0;
    bb.vid_y = 0;
    graphics_mode();
    fillbbuff();
    free_bbuff();
    text_mode();
}

std::string run_chart(const uint8_t* data, size_t size) {
    size_t dfl = std::min(size, defaults_bytes);
    (void)dos_remove(defaults_file);   // there or not: the input alone decides the options
    if (dfl > 0 && !write_bytes(defaults_file, data, dfl)) return failure("cannot write the defaults file");
    if (!write_bytes(design_file, data + dfl, size - dfl)) return failure("cannot write the design file");

    start_afresh();
    app.batch_mode = true;
    app.input_name = design_file;
    // A defaults file the input did not make leaves the built-in options.
    (void)read_defaults();
    derive_geometry();
    init_renderer();
    if (!build_chart()) return "";
    std::string f = check_token_file();
    if (!f.empty()) return f;
    print_chart();
    draw_smallest_view();
    return "";
}

// Interactively a chart that needs more room asks before it is enlarged;
// the user accepts every question.
void lay_out_interactively(const uint8_t* data, size_t size) {
    size_t dfl = std::min(size, defaults_bytes);
    start_afresh();
    app.input_name = design_file;
    // A defaults file the input did not make leaves the built-in options.
    (void)read_defaults();
    derive_geometry();
    set_input_text(input, reinterpret_cast<const char*>(data + dfl), size - dfl);
    for (int question = 0; question < 2; ++question) kbd_push(Key{13, scan_enter});
    // A refused chart has been reported; the target only looks for faults.
    (void)lay_out_design(input);
    free_boxes(tree.root);
}

// The full-size font's glyphs, as the virtual printer draws text with them.
const uint8_t* font_glyphs() {
    static std::vector<uint8_t> glyphs;
    if (glyphs.empty()) {
        load_font(1.0);
        glyphs.assign(font.glyphs, font.glyphs + sizeof font.glyphs);
    }
    return glyphs.data();
}

std::string screen_row(int row) {
    std::string s;
    for (const TextCell& c : vpc.cells[row]) s += char(c.ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// ---- the console -----------------------------------------------------------

std::string check_console_state() {
    if (vpc.cursor_row < 0 || vpc.cursor_row >= text_rows || vpc.cursor_col < 0 || vpc.cursor_col >= text_cols)
        return failure("cursor at row " + std::to_string(vpc.cursor_row) + " column " +
                       std::to_string(vpc.cursor_col));
    if (vpc.saved_row < 0 || vpc.saved_row >= text_rows || vpc.saved_col < 0 || vpc.saved_col >= text_cols)
        return failure("saved cursor outside the screen");
    if (vpc.ansi.params.size() > 64) return failure("the escape parser keeps growing its parameters");
    for (const auto& row : vpc.cells)
        for (const TextCell& c : row)
            if (c.attr & ~(attr_reverse | attr_blink)) return failure("a cell has an unknown attribute");
    return "";
}

}  // namespace

bool fuzz_under_libfuzzer = false;

const FuzzEntry* find_fuzz_entry(const std::string& name) {
    for (const FuzzEntry& e : fuzz_entries)
        if (name == e.name) return &e;
    return nullptr;
}

void fuzz_stop() {
    if (!process.started) return;
    process.started = false;
    start_afresh();
    platform_shutdown();
    if (process.work_dir.empty()) return;
    if (!process.home_dir.empty() && ::chdir(process.home_dir.c_str()) != 0) process.home_dir.clear();
    // The directory was made for these runs alone: whatever they left goes.
    std::error_code ignored;
    std::filesystem::remove_all(process.work_dir, ignored);
    process.work_dir.clear();
}

void fuzz_start() {
    if (process.started) return;
    process.started = true;
    // The scratch directory's name lives in a static made on first use; made
    // before the exit handler is registered, it outlives the handler.
    scratch_dir();
    static const bool stop_at_exit = std::atexit(fuzz_stop) == 0;
    (void)stop_at_exit;
    process.home_dir = dos_getcwd();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessary-fuzz-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) {
        process.work_dir = made;
        if (::chdir(made) != 0) process.work_dir.clear();
    }
    platform_start_batch();
    settings.printer = "/dev/null";
    printer_open();
    try {
        locate_fonts();
    } catch (const ProgramEnd&) {
        std::fputs("fuzz: the chart fonts cannot be found\n", stderr);
        std::abort();
    }
    process.data_dir = app.data_dir;
}

FuzzVerdict fuzz_parse_design(const uint8_t* data, size_t size) {
    fuzz_start();
    std::string text = as_text(data, size);
    ParseOutcome batch = parse_in_batch(text);
    if (!batch.failure.empty()) return batch.failure;

    // Interactively the same error is shown on the screen around the text.
    start_afresh();
    app.input_name = design_file;
    set_input_text(input, text.data(), text.size());
    kbd_push(Key{13, scan_enter});   // the key that dismisses the error display
    bool ok = false;
    try {
        ok = parse_design(tree.root, input) != 0;
    } catch (const ProgramEnd&) {
        return failure("the syntax error display wanted more than one key");
    }
    free_boxes(tree.root);
    if (ok != batch.ok) return failure("batch and interactive parses disagree");
    return check_console_state();
}

FuzzVerdict fuzz_prettify(const uint8_t* data, size_t size) {
    fuzz_start();
    std::string original = as_text(data, size);
    ParseOutcome before = parse_in_batch(original);
    if (!before.failure.empty()) return before.failure;

    PrettifyOutcome pretty_run = prettify_in_batch(original);
    if (!pretty_run.failure.empty()) return pretty_run.failure;
    if (pretty_run.run_failed == 2 && before.ok) return failure("the prettifier refused a design the parser takes");
    if (pretty_run.run_failed != 0) return "";

    const std::string& pretty_text = pretty_run.text;
    if (without_white(pretty_text) != without_white(loaded_part(original)))
        return failure("prettifying changed more than white space");
    ParseOutcome after = parse_in_batch(pretty_text);
    if (!after.failure.empty()) return "prettified text: " + after.failure;
    if (after.ok != before.ok) return failure("the prettified text parses differently from the original");
    if (after.tree != before.tree)
        return failure("the prettified text gives another tree:\n" + before.tree + "\n" + after.tree);

    PrettifyOutcome again = prettify_in_batch(pretty_text);
    if (!again.failure.empty()) return "prettifying again: " + again.failure;
    if (again.run_failed != 0) return failure("a prettified text could not be prettified again");
    if (again.text != pretty_text) return failure("prettifying a prettified text changed it");
    return "";
}

FuzzVerdict fuzz_chart(const uint8_t* data, size_t size) {
    fuzz_start();
    std::string f;
    try {
        f = run_chart(data, size);
        if (f.empty()) lay_out_interactively(data, size);
    } catch (const ProgramEnd&) {
        // The box for states that must not occur is a fault however the
        // program ends after it; every other end says what was wrong.
        if (screen_row(9).find(bug_box_title) != std::string::npos)
            f = failure("fatal box: " + screen_row(11) + " / " + screen_row(13) + " / " + screen_row(15));
    }
    // The token stream must not stay open on a file of this run.
    reset(app);
    app.data_dir = process.data_dir;
    reset(bb);
    return f;
}

FuzzVerdict fuzz_load_design(const uint8_t* data, size_t size) {
    fuzz_start();
    start_afresh();
    const std::string file = as_text(data, size);
    if (!write_bytes(design_file, data, size)) return failure("cannot write the design file");
    app.batch_mode = true;
    app.input_name = design_file;
    load_input();
    std::string f = check_text_record(input);
    if (!f.empty()) return f;

    const std::string read = read_in_text_mode(file);
    if (size > size_t(largest_design) || read.empty()) {
        if (input.input_length != 0) return failure("a file that is refused was loaded");
        return "";
    }
    if (input.input_length == 0) return failure("a loadable file was refused");
    const std::string text = loaded_text();
    if (!input.encoding.utf8) {
        if (text != read) return failure("a code page file was not loaded byte for byte");
        if (!input.encoding.placeholders.empty()) return failure("a code page file has characters kept aside");
    } else {
        if (text.size() >= read.size()) return failure("a UTF-8 design was not decoded a character a letter");
        if (squares_in(text) != input.encoding.placeholders.size())
            return failure("the squares of the text and the characters kept aside differ in number");
    }
    std::string back;
    if (!spelt_back(back)) return failure("the loaded text cannot be spelt back");
    if (back != read) return failure("the loaded text does not spell back to the bytes read");
    // A file with no CR at all is stored again as it is, what follows a Ctrl-Z included.
    std::string stored;
    if (file.find('\r') == std::string::npos && (!stored_design_file(input, stored) || stored != file))
        return failure("a file loaded and stored again is not the same file");

    // Prettified, only white space moves: the file's other bytes stay, in order.
    prettify_text(input);
    if (app.run_failed != 0) return "";
    if (!spelt_back(back)) return failure("a prettified text cannot be spelt back");
    if (without_white(back) != without_white(read)) return failure("prettifying changed more than white space");
    return "";
}

FuzzVerdict fuzz_console(const uint8_t* data, size_t size) {
    fuzz_start();
    start_afresh();
    if (size == 0) return "";
    uint8_t how = data[0];
    vpc.monochrome = (how & 1) != 0;
    load_font(1.0);
    if (how & 2) graphics_mode();
    else text_mode();
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    size_t n = size - 1;
    // Written in two pieces, so that a sequence can be cut between writes.
    size_t cut = n ? (how >> 2) % (n + 1) : 0;
    con_write(bytes, cut);
    con_write(bytes + cut, n - cut);
    std::string f = check_console_state();
    if (!f.empty()) return f;
    // The same bytes as graphics text, up to the first 0.
    std::string text(bytes, strnlen(bytes, n));
    gfx_goto(int16_t(int8_t(how) * 4), int16_t(how));
    gfx_puts(text.c_str());
    return check_console_state();
}

FuzzVerdict fuzz_key_script(const uint8_t* data, size_t size) {
    fuzz_start();
    start_afresh();
    std::string script = as_text(data, size);
    std::vector<ScriptItem> items = parse_key_script(script);
    if (items.size() > script.size()) return failure("more script items than script bytes");
    settings.keys = script;
    settings.keys_set = true;
    settings.screen_log.clear();
    backend = make_headless_backend();
    size_t presses = 0;
    int64_t last = backend->now_ms();
    while (backend->wait_input(-1)) {
        int64_t now = backend->now_ms();
        if (now < last) return failure("the virtual clock went back");
        last = now;
        while (!vpc.keys.empty()) {
            vpc.keys.pop_front();
            ++presses;
        }
    }
    backend.reset();
    size_t expected = 0;
    for (const ScriptItem& item : items) expected += item.kind == ScriptItem::press;
    if (presses != expected) return failure("the backend handed over another number of keys than the script has");
    return "";
}

FuzzVerdict fuzz_printer_stream(const uint8_t* data, size_t size) {
    fuzz_start();
    std::vector<uint8_t> stream(data, data + size);
    int handed = 0;
    std::string f;
    int result = escp_decode(stream, font_glyphs(), [&](const EscpPage& page) {
        ++handed;
        if (f.empty() && page.number != handed) f = "page " + std::to_string(page.number) + " came as page " +
                                                     std::to_string(handed);
        if (f.empty() && ((page.width != escp_sheet_width && page.width != escp_carriage_width) ||
                          page.height != escp_sheet_height))
            f = "a page of " + std::to_string(page.width) + " x " + std::to_string(page.height) + " pixels";
        if (f.empty() && (page.stride * 8 < size_t(page.width) || page.bits.size() < page.stride * size_t(page.height)))
            f = "a page whose rows do not fill it";
        return true;
    });
    if (!f.empty()) return f;
    if (result != handed && !(result == -1 && handed == escp_most_pages))
        return failure("the decoder said " + std::to_string(result) + " pages but handed over " +
                       std::to_string(handed));
    return "";
}

FuzzVerdict fuzz_terminal_keys(const uint8_t* data, size_t size) {
    fuzz_start();
    TtyKeyDecoder decoder;
    TtyKeyCodes codes;
    codes.ctrl_left = 0x220;
    codes.ctrl_right = 0x221;
    std::vector<TtyEvent> events;
    int64_t now = 0;
    for (size_t i = 0; i < size; ++i) {
        TtyInput in;
        uint8_t b = data[i];
        if (b == 0xFF && i + 1 < size) {
            in.is_key_code = true;
            in.value = 0x101 + data[++i];
        } else if (b == 0xFE && i + 1 < size) {
            now += data[++i];
            tty_expire(decoder, now, events);
            continue;
        } else if (b == 0xFD && i + 3 < size) {
            in.value = (uint32_t(data[i + 1]) << 16 | uint32_t(data[i + 2]) << 8 | data[i + 3]) & 0x1FFFFF;
            i += 3;
        } else {
            in.value = b;
        }
        tty_feed(decoder, codes, in, now, events);
        ++now;
        if (!decoder.pending.empty() && decoder.pending[0] != 27)
            return failure("a pending sequence that does not start with ESC");
        if (decoder.pending.size() > 64) return failure("the pending sequence keeps growing");
        int64_t wait = tty_ms_until_expiry(decoder, now);
        if (wait < -1 || wait > tty_escape_delay_ms) return failure("an expiry " + std::to_string(wait) + " ms away");
        if (decoder.pending.empty() != (wait == -1)) return failure("expiry and pending sequence disagree");
    }
    // Once the delay has passed nothing is left half decoded.
    tty_expire(decoder, now + tty_escape_delay_ms, events);
    if (!decoder.pending.empty()) return failure("a sequence is still pending after the escape delay");
    for (const TtyEvent& e : events)
        if (e.kind == TtyEvent::key && e.pc_key.ch == 0 && e.pc_key.scan == 0)
            return failure("a key with neither character nor scan code");
    return "";
}

namespace {

// The session's keyboard. Menu letters and digits are typed as they are;
// the named keys are written as the key script names them.
constexpr const char* session_keys[] = {
    "d", "m", "s", "p", "c", "h", "o", "a", "e", "y", "n", "r", "f", "x", "q", "*",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-", " ",
    "<Enter>", "<Esc>", "<F1>", "<Up>", "<Down>", "<Left>", "<Right>", "<PgUp>", "<PgDn>",
    "<Home>", "<End>", "<C-Left>", "<C-Right>", "<C-Home>", "<C-End>", "<BS>", "<C-U>", "<Tab>",
    "<PrtSc>", "<wait:400>",
};
constexpr size_t session_key_count = sizeof session_keys / sizeof session_keys[0];

struct SessionFile {
    const char* name;
    const char* text;
};

// What the session finds in its directory, written afresh for every run
// (prettifying rewrites them).
constexpr SessionFile session_files[] = {
    {"design.qx",
     "title \"Session\"\n\"start\"\nif \"ready\" then \"yes\" :\n  \"go\"\nelse\n  call \"wait\"\nendif\n"
     "case \"k\" of \"1\" : \"one\" \"2\" : repeat \"r\" until \"done\" endcase\n"
     "while \"more\" do block \"b\" \"inner\" endblock \"b\" endwhile\ngoto \"end\"\n"},
    {"untidy.qx", "  begin   \"a\"\r\n\r\n  for \"i\" do \"x\" endfor end\r\n"},
    {"broken.qx", "title \"t\"\nif \"c\" then \"x\" endfi\n"},
};

int16_t value_at(const std::vector<uint8_t>& dfl, int option) {
    return int16_t(uint16_t(dfl[size_t(2 * option)] | dfl[size_t(2 * option + 1)] << 8));
}

void set_value_at(std::vector<uint8_t>& dfl, int option, int16_t v) {
    dfl[size_t(2 * option)] = uint8_t(uint16_t(v) & 0xFF);
    dfl[size_t(2 * option + 1)] = uint8_t(uint16_t(v) >> 8);
}

// While fuzzing, a session's defaults stay where a run takes milliseconds:
// a hard copy of the largest chart on the smallest paper prints for
// minutes (the whole-program tests of out-of-range defaults cover those).
void keep_sessions_short(std::vector<uint8_t>& dfl) {
    constexpr int paper_width = 0, paper_length = 1, chart_width = 4, chart_length = 5;
    for (int option : {paper_width, paper_length})
        if (value_at(dfl, option) > 0 && value_at(dfl, option) < 256) set_value_at(dfl, option, 256);
    for (int option : {chart_width, chart_length})
        if (value_at(dfl, option) > 2000) set_value_at(dfl, option, 2000);
}

std::string session_script(const uint8_t* data, size_t size) {
    std::string script;
    for (size_t i = 0; i < size; ++i) script += session_keys[data[i] % session_key_count];
    return script;
}

}  // namespace

FuzzVerdict fuzz_session(const uint8_t* data, size_t size) {
    fuzz_start();
    if (size == 0) return "";
    for (const SessionFile& f : session_files)
        if (!write_bytes(f.name, reinterpret_cast<const uint8_t*>(f.text), std::strlen(f.text)))
            return failure("cannot write the session's designs");
    (void)dos_remove(defaults_file);   // there or not: the input alone decides the options
    size_t keys_from = 1;
    if ((data[0] & 2) && size > defaults_bytes) {
        std::vector<uint8_t> dfl(data + 1, data + 1 + defaults_bytes);
        if (fuzz_under_libfuzzer) keep_sessions_short(dfl);
        if (!write_bytes(defaults_file, dfl.data(), dfl.size())) return failure("cannot write the defaults file");
        keys_from += defaults_bytes;
    }
    start_afresh();
    ::setenv("TESSARY_DISPLAY", "headless", 1);
    ::setenv("TESSARY_PRINTER", "/dev/null", 1);
    ::setenv("TESSARY_ADAPTER", (data[0] & 1) ? "mono" : "colour", 1);
    ::setenv("TESSARY_KEYS", session_script(data + keys_from, size - keys_from).c_str(), 1);
    ::unsetenv("TESSARY_SCREEN_LOG");
    std::string f;
    char program[] = "tessary";
    char* argv[] = {program, nullptr};
    try {
        tessary_main(1, argv);
    } catch (const ProgramEnd&) {
        if (screen_row(9).find(bug_box_title) != std::string::npos)
            f = failure("fatal box: " + screen_row(11) + " / " + screen_row(13) + " / " + screen_row(15));
    }
    if (f.empty()) f = check_console_state();
    platform_shutdown();
    // The session may have left the directory it was started in.
    if (!process.work_dir.empty() && ::chdir(process.work_dir.c_str()) != 0) f = failure("lost the work directory");
    for (const char* name : {"TESSARY_DISPLAY", "TESSARY_PRINTER", "TESSARY_ADAPTER", "TESSARY_KEYS"}) ::unsetenv(name);
    start_afresh();
    return f;
}
