// The defaults file "qx.dfl": the nine options as 16-bit little-endian values,
// in menu order, in the directory current at the moment of the access.
#include <cstdio>
#include "platform/dosfile.h"
#include "state/options.h"

namespace {

constexpr const char* defaults_file = "qx.dfl";
constexpr size_t item_size = 2;
constexpr size_t file_size = option_count * item_size;

using FileBytes = uint8_t[file_size];

void store_item(uint8_t* at, int16_t value) {
    uint16_t v = uint16_t(value);
    at[0] = uint8_t(v & 0xFF);
    at[1] = uint8_t(v >> 8);
}

int16_t load_item(const uint8_t* at) { return int16_t(uint16_t(at[0] | (at[1] << 8))); }

// Whatever reaches the disk only when the stream is flushed counts too: a
// full disk shows up there, not in the write itself.
size_t write_and_flush(DosFile& file, const FileBytes& bytes) {
    size_t written = dos_write(file, bytes, file_size);
    if (std::fflush(file.fp) != 0) return 0;
    return written;
}

}  // namespace

int16_t read_defaults() {
    DosFilePtr file = dos_open(defaults_file, "r+b");
    if (!file) return 0;
    FileBytes bytes = {};
    size_t items = dos_read(*file, bytes, file_size) / item_size;
    dos_close(file);
    if (items < size_t(option_count)) {
        // A short file would only give a half-set record; the next
        // interactive start writes a whole one.
        dos_remove(defaults_file);
        return 0;
    }
    for (int i = 0; i < option_count; ++i) *option_field(i) = load_item(bytes + i * item_size);
    return 1;
}

int16_t write_defaults() {
    DosFilePtr file = dos_open(defaults_file, "w+b");
    if (!file) return 0;
    FileBytes bytes = {};
    for (int i = 0; i < option_count; ++i) store_item(bytes + i * item_size, *option_field(i));
    size_t items = write_and_flush(*file, bytes) / item_size;
    dos_close(file);
    if (items < size_t(option_count)) {
        dos_remove(defaults_file);
        return 0;
    }
    return 1;
}
