// The token file: writers that append one 14-byte record each to the open
// token stream, the pen they share with the renderer, record access for the
// readers, and the record-by-record copy between the working file and its
// full-size master.
#include "tokens/tokenfile.h"
#include <cerrno>
#include <cstring>
#include "state/appstate.h"
#include "state/messages.h"
#include "state/options.h"
#include "tokens/bbuff.h"

// Each tok_ writer fills a zeroed Token by byte offset and hands it to append, which sends it
// through write_token to app.token_stream. The writers that change the pen's pattern or size also
// store the new values in pen, so get_pen_state answers from memory and not from the file. Writers
// return nothing: the first failure stays in token_writes.error until a reset, while copy_token
// keeps its own error and tells the user itself.
Pen pen;
TokenWrites token_writes;

void reset(Pen& p) { p = Pen{}; }

void reset(TokenWrites& w) { w = TokenWrites{}; }

namespace {

constexpr size_t at_kind = 0;

// The bytes are joined by hand, so the file reads the same whatever the host's byte order: 34 12
// gives 0x1234.
uint16_t read_u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void store_u16(uint8_t* p, uint16_t value) {
    p[0] = uint8_t(value & 0xFF);
    p[1] = uint8_t(value >> 8);
}

// Bytes that a kind does not use stay zero, because Token clears its array.
Token record_of(TokenKind kind) {
    Token t;
    set_token_word(t, at_kind, kind);
    return t;
}

// Every writer ends here; a build without an open stream writes nothing.
void append(const Token& t) {
    // With no stream open the record is not counted either.
    if (!app.token_stream || write_token(*app.token_stream, t)) return;
    // Later failures often follow from the first, so only that one is kept. A zero errno becomes
    // EIO, since 0 here means no failure.
    if (token_writes.error == 0) token_writes.error = errno != 0 ? errno : EIO;
}

Token point_record(TokenKind kind, int16_t h, int16_t v) {
    Token t = record_of(kind);
    set_token_word(t, token_at::h, h);
    set_token_word(t, token_at::v, v);
    return t;
}

}  // namespace

int16_t token_kind(const Token& t) { return token_word(t, at_kind); }

// The cast brings the sign back: bytes FF FF read as -1.
int16_t token_word(const Token& t, size_t offset) { return int16_t(read_u16(t.bytes + offset)); }

void set_token_word(Token& t, size_t offset, int16_t value) { store_u16(t.bytes + offset, uint16_t(value)); }

int32_t token_text_ref(const Token& t) {
    // Both halves stay unsigned until joined; a signed low half of 0x8000 or more would spill ones
    // into the high half.
    uint32_t low = read_u16(t.bytes + token_at::ref_low);
    uint32_t high = read_u16(t.bytes + token_at::ref_high);
    return int32_t(low | (high << 16));
}

void set_rect(Rect& r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    r.top = top;
    r.left = left;
    r.bottom = bottom;
    r.right = right;
}

void tok_moveto(int16_t h, int16_t v) { append(point_record(kind_moveto, h, v)); }

void tok_lineto(int16_t h, int16_t v) { append(point_record(kind_lineto, h, v)); }

void tok_drawtext(int32_t text_ref, int16_t start, int16_t count) {
    Token t = record_of(kind_drawtext);
    uint32_t ref = uint32_t(text_ref);
    store_u16(t.bytes + token_at::ref_low, uint16_t(ref & 0xFFFF));
    store_u16(t.bytes + token_at::ref_high, uint16_t(ref >> 16));
    set_token_word(t, token_at::start, start);
    set_token_word(t, token_at::count, count);
    append(t);
}

void tok_framerect(const Rect& r) {
    Token t = record_of(kind_framerect);
    set_token_word(t, token_at::top, r.top);
    set_token_word(t, token_at::left, r.left);
    set_token_word(t, token_at::bottom, r.bottom);
    set_token_word(t, token_at::right, r.right);
    append(t);
}

void tok_penpat(const uint8_t pattern[8]) {
    Token t = record_of(kind_penpat);
    std::memcpy(t.bytes + token_at::pattern, pattern, 8);
    // The pen changes even when no stream is open or the write fails.
    std::memcpy(pen.pattern, pattern, 8);
    append(t);
}

// Sets the pen in memory only; no record is appended, unlike tok_pensize.
void use_line_pen_size() {
    pen.width = options.line_width;
    pen.height = int16_t(geometry.y_line);
}

void tok_pensize(int16_t width, int16_t height) {
    Token t = record_of(kind_pensize);
    set_token_word(t, token_at::width, width);
    set_token_word(t, token_at::height, height);
    pen.width = width;
    pen.height = height;
    append(t);
}

void tok_penstate(const PenState& s) {
    Token t = record_of(kind_penstate);
    std::memcpy(t.bytes + token_at::pattern, s.pattern, 8);
    set_token_word(t, token_at::width, s.width);
    set_token_word(t, token_at::height, s.height);
    std::memcpy(pen.pattern, s.pattern, 8);
    pen.width = s.width;
    pen.height = s.height;
    append(t);
}

// The position h, v is not part of the state. Passing s to tok_penstate later brings this pattern
// and size back.
void get_pen_state(PenState& s) {
    std::memcpy(s.pattern, pen.pattern, 8);
    s.width = pen.width;
    s.height = pen.height;
}

bool read_token(DosFile& f, Token& t) { return dos_read(f, t.bytes, token_bytes) == token_bytes; }

bool write_token(DosFile& f, const Token& t) {
    // Counted before the write, so a failed or partial write also marks what was learnt from the
    // file as out of date.
    ++token_writes.records;
    return dos_write(f, t.bytes, token_bytes) == token_bytes;
}

int16_t copy_token(const std::string& source, const std::string& destination) {
    DosFilePtr from = dos_open(source, "rb");
    // The destination is opened only once the source is, so a missing source leaves an existing
    // destination alone.
    DosFilePtr to = from ? dos_open(destination, "wb") : nullptr;
    // A copy that cannot even start is as much a failure as one that stops
    // half-way: the master would be missing or stale.
    bool ok = from && to;
    int error = ok ? 0 : errno;
    Token t;
    while (ok && read_token(*from, t)) ok = write_token(*to, t);
    if (!ok && error == 0) error = errno;
    dos_close(from);
    // Closing can fail as well, and ok is tested last so that the file is closed in either case.
    // After an earlier failure the first error is kept.
    if (to && !dos_close_written(to) && ok) {
        ok = false;
        error = errno;
    }
    if (ok) return 1;
    std::string trouble = scratch_trouble_text(error);
    alert_box(trouble.empty() ? "copy_token error" : trouble);
    return 0;
}

std::string scratch_trouble_text(int error) {
    // A refusal of the scratch directory explains more than errno, so it goes first whatever the
    // error.
    if (std::string refused = scratch_refusal(); !refused.empty()) return refused;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "no room for scratch files in " + scratch_base_dir();
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
    case EIO: return "cannot write scratch files in " + scratch_base_dir();
    default: return std::string();
    }
}
