// The defaults file "qx.dfl": the nine options as 16-bit little-endian values,
// in menu order, in the directory current at the moment of the access.
//
// Another run may read the file while this one saves it, so it is saved
// whole or not at all: a reader finds the old 18 bytes or the new ones. A
// file that cannot be read is left as it is (the next interactive start
// saves a whole one over it) and reported once.
#include <cerrno>
#include <cstdio>
#include "platform/host/fixedname.h"
#include "platform/pc/printer.h"
#include "state/appstate.h"
#include "state/messages.h"
#include "state/options.h"

DefaultsFileState defaults_state;

void reset(DefaultsFileState& d) { d = DefaultsFileState{}; }

namespace {

constexpr const char* defaults_name = "qx.dfl";
constexpr const char* unreadable_text = "qx.dfl cannot be read; built-in options used";
constexpr size_t item_size = 2;
constexpr size_t file_size = option_count * item_size;

using FileBytes = uint8_t[file_size];

void store_item(uint8_t* at, int16_t value) {
    uint16_t v = uint16_t(value);
    at[0] = uint8_t(v & 0xFF);
    at[1] = uint8_t(v >> 8);
}

int16_t load_item(const uint8_t* at) { return int16_t(uint16_t(at[0] | (at[1] << 8))); }

}  // namespace

int16_t read_defaults() {
    FileBytes bytes = {};
    long got = read_fixed_name(defaults_name, bytes, file_size);
    if (got < 0 && errno == ENOENT) {
        defaults_state.last_read = DefaultsRead::missing;
        return 0;
    }
    // Bytes behind the first 18 are not looked at; fewer would give only a
    // half-set record.
    if (got < long(file_size)) {
        defaults_state.last_read = DefaultsRead::unreadable;
        return 0;
    }
    for (int i = 0; i < option_count; ++i) *option_field(i) = load_item(bytes + i * item_size);
    defaults_state.last_read = DefaultsRead::read;
    return 1;
}

int16_t write_defaults() {
    FileBytes bytes = {};
    for (int i = 0; i < option_count; ++i) store_item(bytes + i * item_size, *option_field(i));
    return save_fixed_name(defaults_name, bytes, file_size) ? 1 : 0;
}

void report_defaults_trouble_once() {
    if (defaults_state.last_read != DefaultsRead::unreadable || defaults_state.trouble_reported) return;
    defaults_state.trouble_reported = true;
    if (app.batch_mode) {
        printer_printf("%s\n", unreadable_text);
        printer_flush();
        return;
    }
    alert_box(unreadable_text);
}
