// The files menu: the files of the current directory that match the mask,
// sorted by name, in up to five visible columns of 22, with a cursor that is
// kept between visits.
#include "shell/files_menu.h"
#include <new>
#include <utility>
#include <vector>
#include "platform/dos/names.h"
#include "platform/pc/console.h"
#include "platform/host/cp437.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/program.h"
#include "state/appstate.h"
#include "state/messages.h"
#include "shell/help.h"

namespace {

constexpr int16_t rows_per_column = 22;
constexpr int16_t visible_columns = 5;
constexpr int32_t visible_entries = rows_per_column * visible_columns;
constexpr int16_t column_pitch = 16;
constexpr size_t slot_width = 15;          // a column's room for one name
constexpr int32_t spare_entries = 10;      // the list was allocated with room for ten more

// Footer: 17 and 16 the left and right triangles, 30 and 31 up and down, 15 the sun.
constexpr const char* footer_keys =
    "\x11\x1e\x1f\x10  \x0f <ESC> Main Menu  \x0f  <CR> Select  \x0f  <F1> Help  \x0f  Mask:  ";

struct FileList {
    std::vector<std::string> names = {};
    int32_t count = 0;
};

// Entry number under the cursor, counted from 0 in sorted order.
int32_t cursor_entry() {
    return (app.files_row - 1) + int32_t(app.files_col + app.files_first_col) * rows_per_column;
}

int32_t first_visible_entry() { return int32_t(app.files_first_col) * rows_per_column; }

void reset_files_cursor() {
    app.files_first_col = 0;
    app.files_row = 1;
    app.files_col = 0;
}

void count_matches(int32_t& count) {
    FindState search;
    FindData found;
    count = 0;
    for (int rc = dos_find_first(app.file_mask, search, found); rc == 1; rc = dos_find_next(search, found))
        ++count;
}

// The list is made for the count of the first search plus ten, and filled
// by a second one; a directory that grew in between gives no more than that.
FileList list_matching_files() {
    FileList list;
    int32_t count = 0;
    count_matches(count);
    try {
        list.names.reserve(size_t(count + spare_entries));
    } catch (const std::bad_alloc&) {
        con_puts("out of memory\n");
        end_program(1);
    }
    FindState search;
    FindData found;
    for (int rc = dos_find_first(app.file_mask, search, found); rc == 1; rc = dos_find_next(search, found)) {
        if (int32_t(list.names.size()) == count + spare_entries) break;
        list.names.push_back(found.name);
    }
    list.count = int32_t(list.names.size());
    return list;
}

// Ascending by plain byte values, so digits come before capitals and
// capitals before small letters.
bool byte_wise_greater(const std::string& a, const std::string& b) { return a.compare(b) > 0; }

// A pass without a swap finds the list in order and ends the sort: the
// directory search already hands the names over sorted, so a directory of
// many thousand files is not compared pair by pair over and over.
void bubble_sort(std::vector<std::string>& names) {
    int32_t count = int32_t(names.size());
    for (int32_t i = 0; i <= count - 2; ++i) {
        bool swapped = false;
        for (int32_t j = 0; j <= count - i - 2; ++j) {
            if (!byte_wise_greater(names[j], names[j + 1])) continue;
            std::swap(names[j], names[j + 1]);
            swapped = true;
        }
        if (!swapped) return;
    }
}

// Writes an entry of the visible part at its place; names are text, never formats.
// A cursor kept from a longer list can stand where this list has no entry
// (an empty directory does not reset it): nothing is written there.
void write_entry(const FileList& list, int32_t entry, bool highlighted) {
    if (entry < 0 || entry >= list.count) return;
    int32_t k = entry - first_visible_entry();
    cursor_pos(int16_t((k / rows_per_column) * column_pitch + 1), int16_t(k % rows_per_column + 2));
    if (highlighted) reverse_video();
    con_puts(name_cut_to(list.names[size_t(entry)], slot_width).c_str());
    if (highlighted) normal_video();
}

void draw_list_screen(const FileList& list) {
    app.cur_screen = ScreenId::files_menu;
    clear_screen();
    cursor_pos(23, 1);
    con_puts("Tessary Files Menu");
    if (app.files_first_col > (list.count - 1) / rows_per_column) reset_files_cursor();

    int32_t first = first_visible_entry();
    int32_t under_cursor = cursor_entry();
    bool cursor_entry_written = false;
    for (int32_t k = 0; k < visible_entries && first + k < list.count; ++k) {
        if (first + k != under_cursor) {
            write_entry(list, first + k, false);
            continue;
        }
        write_entry(list, first + k, true);
        save_cursor();
        cursor_entry_written = true;
    }

    cursor_pos(10, 24);
    con_puts("Directory for path:  ");
    con_puts(path_cut_to(app.cur_dir, 50).c_str());
    cursor_pos(2, 25);
    con_puts(footer_keys);
    con_puts(name_cut_to(app.file_mask, 12).c_str());

    if (cursor_entry_written) {
        restore_cursor();
        return;
    }
    if (list.count == 0) return;
    app.files_row = 1;
    app.files_col = 0;
    write_entry(list, first, true);
}

// One key of the list; the entry number chosen with Enter, else -1.
int32_t list_key_handler(uint8_t c, int16_t scan, const FileList& list) {
    int32_t e = cursor_entry();
    int16_t old_row = app.files_row, old_col = app.files_col, old_first_col = app.files_first_col;
    if (c == 0) {
        switch (scan) {
        case scan_f1:
            help_for_screen();
            draw_list_screen(list);
            break;
        case scan_up:
            if (app.files_row > 1) --app.files_row;
            break;
        case scan_down:
            if (app.files_row < rows_per_column && e + 1 < list.count) ++app.files_row;
            break;
        case scan_left:
            if (app.files_col > 0) --app.files_col;
            else if (app.files_first_col > 0) --app.files_first_col;
            break;
        case scan_right:
            if (e + rows_per_column >= list.count) break;
            if (app.files_col < visible_columns - 1) ++app.files_col;
            else ++app.files_first_col;
            break;
        default:
            break;
        }
    }
    if (app.files_first_col != old_first_col) {
        draw_list_screen(list);
    } else if (app.files_row != old_row || app.files_col != old_col) {
        write_entry(list, e, false);
        write_entry(list, cursor_entry(), true);
        normal_video();
    }
    flush_keys();
    if (c == ch_enter && list.count > 0) return cursor_entry();
    return -1;
}

}  // namespace

void choose_input_file(std::string& chosen) {
    FileList list = list_matching_files();
    if (list.count >= 2) bubble_sort(list.names);
    draw_list_screen(list);
    flush_keys();

    int32_t picked = -1;
    for (;;) {
        int16_t scan = 0;
        uint8_t c = cp437_lower(read_key(&scan));
        picked = list_key_handler(c, scan, list);
        if (c == ch_esc || picked >= 0) break;
    }
    chosen = picked >= 0 ? list.names[size_t(picked)] : std::string();
}

// There are no drive letters on Linux: a path never names another drive.
int16_t set_drive_from_path(const std::string&) { return 1; }
