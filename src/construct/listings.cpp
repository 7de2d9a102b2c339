// Diagnostic listings, written with formatted output to a sink (the printer
// stream by default). Output errors are ignored: these are for a developer.
#include "construct/listings.h"
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include "platform/host/format.h"
#include "platform/pc/printer.h"
#include "tokens/bbuff.h"

namespace {

// Turns internal build data into printf-style text and hands it to the write function of a
// ListingSink. Most text passes through put, which formats into a string first; raw input text and
// the free-memory line go to write directly. Hex listings share put_hex_bytes and differ in the
// byte_at function they pass, which decides how a position is read. The text, row and memory dumps
// end with a flush, while the other listings leave flushing to the caller. token_line uses no sink
// and returns its string.
void printer_sink_write(const char* data, size_t n) { printer_write(data, n); }

// Indexed by the numeric value of a box's kind, so the order here must match the enum; index 7,
// for example, must stay the if box.
constexpr const char* kind_lines[] = {
    "title box\n", "simple box\n", "call   box\n", "goto   box\n", "for    box\n",
    "repeat box\n", "block  box\n", "if     box\n", "case   box\n",
};
constexpr int kind_line_count = int(sizeof kind_lines / sizeof kind_lines[0]);

constexpr size_t hex_row_bytes = 16;
constexpr int block_size = 1000;
constexpr int most_blocks = 1000;

// The attribute lets the compiler check the arguments against the format, which is parameter 2,
// with its values from parameter 3 on. A sink without a write function drops the text.
__attribute__((format(printf, 2, 3))) void put(const ListingSink& sink, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_text(format, args);
    va_end(args);
    if (!text.empty() && sink.write) sink.write(text.data(), text.size());
}

void flush(const ListingSink& sink) {
    if (sink.flush) sink.flush();
}

void put_text(const ListingSink& sink, const uint8_t* data, size_t n) {
    if (sink.write) sink.write(reinterpret_cast<const char*>(data), n);
}

// Sixteen bytes in "%2x " each; a byte the buffer does not hold shows as 0.
template <typename ByteAt>
void put_hex_bytes(const ListingSink& sink, size_t from, ByteAt byte_at) {
    for (size_t i = 0; i < hex_row_bytes; ++i) put(sink, "%2x ", unsigned(byte_at(from + i)));
    put(sink, "\n");
}

// The casts to long match %ld on platforms where int32_t is a plain int.
void put_range(const ListingSink& sink, const char* start_name, int32_t start, const char* end_name, int32_t end) {
    put(sink, "%s=%ld %s=%ld \n", start_name, long(start), end_name, long(end));
}

}  // namespace

const ListingSink printer_sink = {printer_sink_write, printer_flush};

Box* list_box(Box* b, const ListingSink& sink) {
    if (!b) return nullptr;
    // Taken as a plain int so that a value outside the table can be tested and listed as illegal
    // instead of indexing past kind_lines.
    int kind = b->kind;
    put(sink, "%s", kind >= 0 && kind < kind_line_count ? kind_lines[kind] : "illegal box kind\n");
    if (b->kind == box_if) {
        put_range(sink, "text_start", b->text_start, "text_end", b->text_end);
        put_range(sink, "else_start", b->else_start, "else_end", b->else_end);
        put_range(sink, "then_start", b->then_start, "then_end", b->then_end);
        // The recursion gives each branch's first box; the next pointer it returns is not followed
        // here. An empty branch is null and prints nothing.
        list_box(b->then_body.get(), sink);
        list_box(b->else_body.get(), sink);
    }
    put_range(sink, "text_start", b->text_start, "text_end", b->text_end);
    put(sink, "box_length %d box_width %d \n", int(b->box_length), int(b->box_width));
    if (b->next) put(sink, "next box not null\n");
    return b->next.get();
}

void listtext(InputText& text, const ListingSink& sink) {
    // The loader keeps room for the terminating zero behind the text.
    size_t end = size_t(text.input_length > 0 ? text.input_length : 0);
    // May grow the caller's buffer, which is why text is not const here. The zero stored at end
    // also guarantees that the scan below stops.
    if (text.buffer.size() <= end) text.buffer.resize(end + 1);
    text.buffer[end] = 0;
    // The scan stops at the first zero byte, so a zero inside the text ends the listing before
    // input_length is reached.
    size_t shown = 0;
    while (text.buffer[shown] != 0) ++shown;
    put_text(sink, text.buffer.data(), shown);
    put(sink, " \n text above \n");
    put(sink, "listtext done\n");
}

void dump_text(const InputText& text, const ListingSink& sink) {
    auto byte_at = [&](size_t i) -> uint8_t { return i < text.buffer.size() ? text.buffer[i] : 0; };
    int32_t length = text.input_length > 0 ? text.input_length : 0;
    put(sink, "hex byte offset\n");
    // The bound is inclusive, so the position just behind the text is shown too: a length of 40
    // gives rows 0 to 2, a length of 16 gives two rows, and an empty text still gives one.
    for (int32_t row = 0; row <= length / int32_t(hex_row_bytes); ++row) {
        size_t from = size_t(row) * hex_row_bytes;
        put(sink, "%4x   ", unsigned(from));
        put_hex_bytes(sink, from, byte_at);
    }
    put(sink, "telength is %d \n", int(text.input_length));
    flush(sink);
}

// The span's fixed size of 64 gives exactly four rows of sixteen, so byte_at needs no bounds
// check.
void dump_block(std::span<const uint8_t, 64> block, const ListingSink& sink) {
    auto byte_at = [&](size_t i) -> uint8_t { return block[i]; };
    put(sink, "hex byte offset\n");
    for (size_t from = 0; from < block.size(); from += hex_row_bytes) {
        put(sink, "%4x   ", unsigned(from));
        put_hex_bytes(sink, from, byte_at);
    }
}

void dump_rows(int16_t first, int16_t count, const ListingSink& sink) {
    put(sink, "row offset\n");
    size_t row_bytes = size_t(bb.bb_rowbytes > 0 ? bb.bb_rowbytes : 0);
    // Counted in 32 bits, so that first + count cannot wrap when it passes 32767.
    for (int32_t row = first; row < int32_t(first) + count; ++row) {
        // Rows the buffer does not have are passed over.
        if (row < 0 || row >= bb.bb_rows || row >= bb_row_slots || !bb.rows[row]) continue;
        const uint8_t* bytes = bb.rows[row];
        auto byte_at = [&](size_t i) -> uint8_t { return bytes[i]; };
        // Whole groups of sixteen only, which keeps byte_at within the row: with 40 bytes in a
        // row, offsets 0 and 16 are listed.
        for (size_t from = 0; from + hex_row_bytes <= row_bytes; from += hex_row_bytes) {
            put(sink, "%3d %3d   ", int(row), int(from));
            put_hex_bytes(sink, from, byte_at);
        }
    }
    flush(sink);
}

uint32_t count_free_pages(const ListingSink& sink) {
    // Neither the bookkeeping nor the report may need memory of its own: with
    // none left the listing must still say 0 pages.
    std::unique_ptr<uint8_t[]> blocks[most_blocks];
    unsigned pages = 0;
    while (pages < unsigned(most_blocks)) {
        // The nothrow form returns null when memory runs out, which ends the count instead of
        // raising an exception.
        blocks[pages].reset(new (std::nothrow) uint8_t[block_size]);
        if (!blocks[pages]) break;
        ++pages;
    }
    // Everything is given back before the report, so that the sink has memory to work with.
    for (std::unique_ptr<uint8_t[]>& block : blocks) block.reset();
    char line[64];
    int n = std::snprintf(line, sizeof line, "%u  pages available (1000 bytes each)\n", pages);
    if (n > 0 && sink.write) sink.write(line, size_t(n));
    flush(sink);
    // The line reports blocks but the result is in bytes: 25 pages return 25000. The cap of 1000
    // blocks keeps it at 1000000 or less.
    return uint32_t(pages) * block_size;
}

std::string token_line(const Token& t, const InputText& text) {
    // Large enough for each fixed-form record; the longest, framerect with four ints of up to 11
    // characters, needs 57 characters. The snprintf results can therefore be added up as
    // positions.
    char out[96];
    using namespace token_at;
    auto word = [&](size_t offset) { return int(token_word(t, offset)); };
    // Appends the eight pattern bytes and returns the characters added, three a byte. After
    // "penstate" that is 8 + 24, so the width starts at position 32.
    auto pattern_bytes = [&](char* p, size_t room) {
        int n = 0;
        for (size_t i = 0; i < 8; ++i)
            n += std::snprintf(p + n, room - size_t(n), " %02x", unsigned(t.bytes[pattern + i]));
        return n;
    };
    switch (token_kind(t)) {
    case kind_moveto:
        std::snprintf(out, sizeof out, "moveto %d %d", word(h), word(v));
        return out;
    case kind_lineto:
        std::snprintf(out, sizeof out, "lineto %d %d", word(h), word(v));
        return out;
    case kind_framerect:
        std::snprintf(out, sizeof out, "framerect %d %d %d %d", word(top), word(left), word(bottom), word(right));
        return out;
    case kind_pensize:
        std::snprintf(out, sizeof out, "pensize %d %d", word(width), word(height));
        return out;
    case kind_penpat: {
        int n = std::snprintf(out, sizeof out, "penpat");
        pattern_bytes(out + n, sizeof out - size_t(n));
        return out;
    }
    case kind_penstate: {
        int n = std::snprintf(out, sizeof out, "penstate");
        n += pattern_bytes(out + n, sizeof out - size_t(n));
        std::snprintf(out + n, sizeof out - size_t(n), " %d %d", word(width), word(height));
        return out;
    }
    case kind_drawtext: {
        std::snprintf(out, sizeof out, "drawtext %d %d \"", word(start), word(count));
        // Copied out now because the loop reuses the out buffer for escapes.
        std::string line = out;
        int64_t from = int64_t(token_text_ref(t)) + word(start);
        for (int64_t i = from; i < from + word(count); ++i) {
            // A position outside the buffer reads as 0 and is listed as \x00, so a bad reference
            // still gives a complete line.
            uint8_t c = i >= 0 && size_t(i) < text.buffer.size() ? text.buffer[size_t(i)] : 0;
            // Quotes and backslashes are escaped so that the closing quote and the \x escapes stay
            // unambiguous.
            if (c == '"' || c == '\\') {
                line += '\\';
                line += char(c);
            } else if (c >= 32 && c <= 126) {
                line += char(c);
            } else {
                std::snprintf(out, sizeof out, "\\x%02x", unsigned(c));
                line += out;
            }
        }
        return line + "\"";
    }
    default:
        std::snprintf(out, sizeof out, "kind %d", token_kind(t));
        return out;
    }
}
