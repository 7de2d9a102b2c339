// The two one-line dialogs of the main menu: change the current directory
// and set the mask of the files menu.
#include "shell/dialogs.h"
#include <cstring>
#include <string>
#include "frontend/inputtext.h"
#include "platform/dos/names.h"
#include "platform/pc/console.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/lineedit.h"
#include "state/appstate.h"
#include "state/messages.h"
#include "shell/files_menu.h"

namespace {

constexpr size_t entry_size = 50;
constexpr size_t longest_mask = 12;
constexpr const char* dialog_keys = "<CR> to accept   <F1> for help";

constexpr int16_t frame_inside_right = frame_right - 1;
constexpr const char* ellipsis = "...";

// Room from a column to the frame's right side, after a label.
size_t room_after(int16_t column, const char* label) {
    return size_t(frame_inside_right - column + 1) - std::strlen(label);
}

// A path as shown within width cells: a long one loses its front, where
// "..." stands for it, so that the end, which says most, still shows.
std::string path_within(const std::string& path, size_t width) {
    std::string text = name_on_screen(path);
    const size_t mark = std::strlen(ellipsis);
    if (text.size() <= width) return text;
    if (width <= mark) return text.substr(text.size() - width);
    return ellipsis + text.substr(text.size() - (width - mark));
}

// A label and a path the user or the system chose: the path is shown as
// text, never used as a format, and stays inside the frame.
void write_labelled(int16_t column, int16_t row, const char* label, const std::string& value) {
    cursor_pos(column, row);
    con_puts(label);
    con_puts(path_within(value, room_after(column, label)).c_str());
}

void open_dialog(ScreenId screen) {
    app.cur_screen = screen;
    clear_screen();
    draw_frame(0);
}

// Goes to the directory named; 1 when it worked, 0 when it is not there.
[[nodiscard]] int change_to(const std::string& path) {
    if (!set_drive_from_path(path)) return 0;
    return dos_chdir(path);
}

void forget_input_file() {
    app.input_name.clear();
    input.input_length = 0;
}

}  // namespace

void change_directory_dialog() {
    open_dialog(ScreenId::directory_dialog);
    write_labelled(19, 8, "Current directory is:  ", app.cur_dir);
    cursor_pos(19, 18);
    con_puts(dialog_keys);
    std::string old_dir = app.cur_dir;
    cursor_pos(19, 14);
    con_puts("Enter new directory:  ");
    char entry[entry_size] = {};
    edit_line(entry);

    // Until a directory can be entered, or an empty entry goes back to the old one.
    // The entry is code page text; the directory is found by the bytes its name has on disk.
    while (entry[0] != 0 && !change_to(path_on_disk(entry))) {
        write_labelled(19, 11, "Unable to locate directory:  ", name_from_screen(entry));
        cursor_pos(39, 14);
        con_puts("                    ");
        cursor_pos(39, 14);
        edit_line(entry);
        // Back to the old directory; should it have gone meanwhile, the
        // directory shown next is the one the program is in.
        if (entry[0] == 0) (void)change_to(old_dir);
    }

    app.cur_dir = dos_getcwd();
    if (app.cur_dir != old_dir) forget_input_file();
}

void file_mask_dialog() {
    open_dialog(ScreenId::mask_dialog);
    write_labelled(19, 8, "File Mask is:  ", app.file_mask);
    cursor_pos(19, 18);
    con_puts(dialog_keys);
    cursor_pos(19, 14);
    con_puts("Enter new File Mask:  ");
    char entry[entry_size] = {};
    edit_line(entry);

    if (std::strlen(entry) > longest_mask) {
        alert_box("Unacceptable data.");
        return;
    }
    // Names on disk are UTF-8, and so is the mask that is matched with them.
    if (entry[0] != 0) app.file_mask = name_from_screen(entry);
}
