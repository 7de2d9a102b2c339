// Reduced views: the token file rewritten from its full-size master at a ratio.
#include "tokens/reduce.h"
#include <cerrno>
#include <string>
#include "platform/dos/dosfile.h"
#include "platform/pc/printer.h"
#include "state/appstate.h"
#include "state/messages.h"
#include "tokens/bbuff.h"
#include "tokens/ratios.h"
#include "tokens/tokenfile.h"

namespace {

int16_t scaled(int16_t value, double ratio) { return int16_t(double(value) / ratio); }

void scale_word(Token& t, size_t at, double ratio) { set_token_word(t, at, scaled(token_word(t, at), ratio)); }

void scale_size(Token& t, double ratio) {
    set_token_word(t, token_at::width, scaled_pen_size(token_word(t, token_at::width), ratio));
    set_token_word(t, token_at::height, scaled_pen_size(token_word(t, token_at::height), ratio));
}

// The record at the ratio; texts, patterns and unknown kinds pass unchanged.
Token scaled_token(Token t, double ratio) {
    switch (token_kind(t)) {
    case kind_moveto:
    case kind_lineto:
        scale_word(t, token_at::h, ratio);
        scale_word(t, token_at::v, ratio);
        break;
    case kind_framerect:
        for (size_t at : {token_at::top, token_at::left, token_at::bottom, token_at::right})
            scale_word(t, at, ratio);
        break;
    case kind_pensize:
    case kind_penstate:
        scale_size(t, ratio);
        break;
    case kind_drawtext:
    case kind_penpat:
        break;
    default:
        printer_puts(bad_token_note);
        break;
    }
    return t;
}

}  // namespace

void reduce(double ratio) {
    if (ratio < 1.0)
        fatal_box("Fatal error in  reduce(ratio) called", "with ratio less than 1.0", int32_t(ratio * 1000));
    clear_bbuff();
    dos_close(app.token_stream);
    // The reduced file is made anew: an old one that cannot be removed shows
    // when the open for writing fails.
    (void)dos_remove(token_file_name);
    DosFilePtr reduced = dos_open(token_file_name, "wb");
    int error = reduced ? 0 : errno;
    DosFilePtr master = dos_open(token_copy_name, "rb");
    bool written = reduced && master;
    Token t;
    while (written && read_token(*master, t)) written = write_token(*reduced, scaled_token(t, ratio));
    if (reduced && master && !written) error = errno;
    dos_close(master);
    if (reduced && !dos_close_written(reduced) && error == 0) error = errno;
    app.token_stream = dos_open(token_file_name, "rb");
    // The reduced file could not be made, or a record did not reach it: the
    // scratch directory has no room or may not be written. (A master that
    // cannot be read is not reported.)
    if (error == 0) return;
    std::string trouble = scratch_trouble_text(error);
    if (trouble.empty() && reduced) trouble = scratch_trouble_text(EIO);
    if (!trouble.empty()) alert_box(trouble);
}
