// Loading the design: the selected file is read whole, in text mode, into
// one buffer sized from the file's size, with room for the prettifier;
// a file in UTF-8 is then decoded in place into code page 437.
#include "frontend/inputtext.h"
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include "platform/dos/dosfile.h"
#include "platform/dos/dosfile_rewrite.h"
#include "platform/pc/printer.h"
#include "state/appstate.h"
#include "state/messages.h"

InputText input;

namespace {

constexpr int32_t refused_size = 28000;         // files of this size or more are not loaded
constexpr int32_t proportional_limit = 25000;   // up to here the buffer is about 1.3 times the file
constexpr uint16_t largest_buffer = 32767;
constexpr int32_t largest_text = largest_design_file;
static_assert(largest_design_file == refused_size - 1);

void report_no_room() {
    if (app.batch_mode) {
        printer_printf("Out of memory on file %s \n", app.input_name.c_str());
        return;
    }
    alert_box("out of memory, no room for file");
}

// A fresh buffer of the given capacity in place of the old one; false when
// there is no memory for it (the old one is gone either way).
bool allocate_buffer(uint16_t capacity) {
    input.buffer = std::vector<uint8_t>();
    input.capacity = 0;
    try {
        input.buffer.assign(capacity, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    input.capacity = capacity;
    return true;
}

// A file kept with LF line ends has its CR LF pairs back as CR and LF: the
// CR is a character of the file (inside a quoted text, a character of the
// design), which writing back with LF line ends would otherwise lose. The
// new count.
int32_t unfold_crlf(int32_t count, const std::vector<int32_t>& folded) {
    if (folded.empty()) return count;
    std::vector<uint8_t> text;
    text.reserve(size_t(count) + folded.size() + 1);
    size_t next = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (next < folded.size() && folded[next] == i) {
            text.push_back('\r');
            ++next;
        }
        text.push_back(input.buffer[size_t(i)]);
    }
    const int32_t unfolded = int32_t(text.size());
    if (text.size() + 1 > input.buffer.size()) input.buffer.resize(text.size() + 1, 0);
    std::copy(text.begin(), text.end(), input.buffer.begin());
    return unfolded;
}

// Reads the file character by character behind the text-mode conversion,
// noting its line ends and keeping whatever follows a Ctrl-Z that ends the
// text. A file that has grown since its size was looked up is taken as long
// as it still fits the size rule; beyond that it is refused like any file
// that is too large, and nothing is stored past the buffer.
void read_text(const std::string& name) {
    DosFilePtr f = dos_open(name, "r");
    if (!f) return;
    int32_t count = 0;
    int c;
    while ((c = dos_getc(*f)) != EOF) {
        if (count >= largest_text) {
            count = 0;
            break;
        }
        if (size_t(count) + 1 >= input.buffer.size()) input.buffer.resize(size_t(count) + 2, 0);
        input.buffer[size_t(count)] = uint8_t(c);
        ++count;
    }
    if (count > 0) {
        input.after_end = dos_read_after_end(*f, size_t(refused_size));
        if (input.after_end.size() >= size_t(refused_size)) count = 0;
        input.crlf_line_ends = f->crlf_ends;
        input.lf_line_ends = f->lf_ends;
        if (!written_with_crlf(input)) count = unfold_crlf(count, f->folded_crlf);
    }
    input.loaded_known = dos_open_file_stamp(*f, input.loaded);
    dos_close(f);
    count = int32_t(decode_design_text(input.buffer.data(), size_t(count), input.encoding));
    input.input_length = int16_t(count);
    input.buffer[size_t(count)] = 0;
}

void report_outcome() {
    if (app.input_name.empty()) {
        alert_box("No input file selected");
        return;
    }
    if (input.input_length != 0) return;
    if (app.batch_mode)
        printer_printf("Open failure on %s\f", app.input_name.c_str());
    else
        alert_box("open failure on selected file");
    app.input_name.clear();
}

}  // namespace

void reset(InputText& t) { t = InputText{}; }

bool written_with_crlf(const InputText& t) {
    return t.crlf_line_ends > 0 && t.crlf_line_ends >= t.lf_line_ends;
}

bool stored_design_file(const InputText& t, std::string& out) {
    out.clear();
    const size_t n = t.input_length > 0 ? std::min(size_t(t.input_length), t.buffer.size()) : 0;
    std::string spelt;
    if (!encode_design_text(t.buffer.data(), n, t.encoding, spelt)) return false;
    out = dos_text_image(reinterpret_cast<const uint8_t*>(spelt.data()), spelt.size(), written_with_crlf(t));
    out += t.after_end;
    return true;
}

uint16_t input_capacity(int32_t size) {
    if (size < 0 || size >= refused_size) return 0;
    if (size <= proportional_limit) return uint16_t((size / 50 + 1) * 65);
    return largest_buffer;
}

void set_input_text(InputText& t, const char* text, size_t n) {
    if (n > size_t(largest_text)) n = size_t(largest_text);
    uint16_t capacity = input_capacity(int32_t(n));
    t.buffer.assign(capacity > n ? capacity : n + 1, 0);
    if (n) std::memcpy(t.buffer.data(), text, n);
    t.capacity = capacity;
    t.input_length = int16_t(n);
    t.edit_start = 0;
    t.edit_end = 0;
    t.crlf_line_ends = 0;
    t.lf_line_ends = 0;
    t.after_end.clear();
    t.encoding = TextEncoding{};
    t.loaded_known = false;
}

void load_input() {
    input.input_length = 0;
    input.crlf_line_ends = 0;
    input.lf_line_ends = 0;
    input.after_end.clear();
    input.encoding = TextEncoding{};
    input.loaded_known = false;
    if (app.token_stream) dos_close(app.token_stream);
    // Exactly the file named: a name is never taken as a pattern.
    int32_t size = app.input_name.empty() ? -1 : dos_file_size(app.input_name);
    uint16_t capacity = input_capacity(size);
    if (capacity != 0) {
        if (allocate_buffer(capacity))
            read_text(app.input_name);
        else
            report_no_room();
    }
    report_outcome();
}
