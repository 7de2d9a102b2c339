// The main program: start-up in its fixed order, the loop that performs one
// main-menu action per pass (from a key, or from the next command-line file
// in batch mode), and the exit sequence.
#include "shell/mainloop.h"
#include <cerrno>
#include "construct/chart.h"
#include "frontend/inputtext.h"
#include "output/print.h"
#include "output/viewer.h"
#include "platform/host/report.h"
#include "platform/backend/choose.h"
#include "platform/pc/console.h"
#include "platform/host/cp437.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/dosfile_rewrite.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/lineedit.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "prettify/prettify.h"
#include "state/appstate.h"
#include "state/messages.h"
#include "shell/help.h"
#include "shell/menu.h"
#include "shell/command_line.h"
#include "platform/host/paths.h"
#include "shell/dialogs.h"
#include "shell/files_menu.h"
#include "shell/options_menu.h"
#include "state/options.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "tokens/tokenfile.h"

namespace {

// menu_choice values: the main-menu items, and the loop's own states.
enum : int16_t {
    choose_nothing = -1,
    action_directory = 0,
    action_mask = 1,
    action_select = 2,
    action_prettify = 3,
    action_draw = 4,
    action_hard_copy = 5,
    action_options = 6,
    action_about = 7,
    action_exit = 8,
};

// The main program's own messages.
constexpr const char* defaults_not_created = "qx.dfl creation failure!";
constexpr const char* defaults_not_updated = "qx.dfl update failed";
constexpr const char* save_question = "update permanent defaults from new options?";
constexpr const char* no_input_text = "input text not available!";
constexpr const char* prettify_under_way = "Please wait, prettify in process.";
constexpr const char* write_back_failed = "open failure updating input file";
constexpr const char* printer_not_ready = "Please check printer!";
// Said on the terminal after the end, where the run had no screen to say it on.
constexpr const char* printer_pipe_closed = "tessary: the printer's pipe was closed by its reader; the run ends";
constexpr const char* printer_output_lost = "tessary: the printer's last output could not be written";
constexpr const char* printer_output_too_large = "tessary: the printer's output is too large for the file size limit";

// The list came from argc, so its length fits.
int32_t argument_count() { return int32_t(app.args.size()); }

// ---- start-up -------------------------------------------------------------

// An interactive start without a usable defaults file makes one from the
// values in force; batch runs never create or replace it.
// A design opened from the command line (an installed example, a folder of
// another user's) is shown even where no defaults file can be made: the
// built-in values serve the view.
bool view_needs_no_defaults_file = false;

void load_or_create_defaults() {
    if (read_defaults()) return;
    if (!app.batch_mode && !write_defaults() && !view_needs_no_defaults_file) fatal_alert(defaults_not_created);
    report_defaults_trouble_once();
}

void start_up(const std::vector<std::string>& arguments) {
    platform_start();
    choose_backend();
    printer_open();
    app.start_dir = dos_getcwd();
    app.cur_dir = app.start_dir;
    read_command_line(arguments);
    adopt_adapter_sizes();
    line_edit.help = help_for_screen;
    load_or_create_defaults();
    reset(input);
    derive_geometry();
    save_int5();
    text_mode();
    about_screen();
    locate_fonts();
    init_renderer();
    app.menu_choice = choose_nothing;
    draw_main_menu();
}

// ---- choosing the action ----------------------------------------------------

void choose_from_key() {
    int16_t scan = 0;
    uint8_t c = cp437_lower(read_key(&scan));
    menu_key_handler(c, scan, main_menu_hotkeys);
}

// Every batch file starts from the stored options; where none are stored,
// from the built-in ones the run started with, so that a chart enlarged for
// one file is not printed at that size for the next.
void reload_batch_options() {
    if (read_defaults()) return;
    report_defaults_trouble_once();
    reset(options);
    adopt_adapter_sizes();
}

// Batch: every file goes select (with the options reloaded), then print or
// prettify (or nothing when it did not load), until none is left.
void choose_batch_step() {
    if (app.batch_index >= argument_count()) {
        app.menu_choice = action_exit;
        return;
    }
    if (app.menu_choice != action_select) {
        app.menu_choice = action_select;
        reload_batch_options();
        return;
    }
    if (!app.input_name.empty()) load_input();
    if (input.input_length == 0)
        app.menu_choice = choose_nothing;
    else
        app.menu_choice = app.batch_prettify ? action_prettify : action_hard_copy;
    ++app.batch_index;
}

// ---- the actions --------------------------------------------------------------

void select_input_file() {
    app.cur_screen = ScreenId::files_menu;
    std::string chosen = app.input_name;
    if (app.batch_mode) {
        input.input_length = 0;
        chosen = app.args[size_t(app.batch_index)];
    } else {
        choose_input_file(chosen);
    }
    if (!chosen.empty()) app.input_name = chosen;
    set_design_name(app.input_name);
    if (!app.batch_mode) draw_main_menu();
    printer_flush();
}

// Never reached through the prettifier, which keeps every character; should
// a character be lost all the same, the file is left as it was.
void report_characters_not_kept() {
    if (app.batch_mode)
        printer_printf("%s: %s\n\f", characters_not_kept, app.input_name.c_str());
    else
        alert_box(characters_not_kept);
    app.run_failed = 1;
}

// The file as it will be stored (see stored_design_file). One that would be
// too large to load again is not written.
void write_back_prettified_text() {
    std::string stored;
    if (!stored_design_file(input, stored)) {
        report_characters_not_kept();
        return;
    }
    if (stored.size() > size_t(largest_design_file)) {
        report_prettified_too_long();
        return;
    }
    if (dos_rewrite_file(app.input_name, stored, input.loaded_known ? &input.loaded : nullptr)) return;
    if (errno == ESTALE)
        report_input_changed_meanwhile();
    else
        alert_box(write_back_failed);
}

// The file is written back only when the prettifier found nothing wrong, and
// so that a failed write leaves the old text intact.
void prettify_input_file() {
    load_input();
    if (input.input_length == 0) {
        alert_box(no_input_text);
        draw_main_menu();
        return;
    }
    draw_frame(0);
    cursor_pos(23, 10);
    con_puts(prettify_under_way);
    load_input();
    if (input.input_length == 0) {
        // The file went away or changed under us; writing back nothing would
        // lose it.
        alert_box(no_input_text);
        draw_main_menu();
        return;
    }
    prettify_text(input);
    if (!app.run_failed) write_back_prettified_text();
    draw_main_menu();
}

// Whether a batch run met a printer that could not take a chart: the run
// goes on to the next file, as the program always did, and ends with
// status 1.
bool batch_printer_failed = false;

// An output that reached the file size limit is said so when the run ends,
// once; the alert says only that the printer failed.
void report_output_too_large() {
    static bool said = false;
    if (said || printer_trouble_error() != EFBIG) return;
    said = true;
    report_to_user(printer_output_too_large);
}

// A printer that cannot take the chart is said so, for every file it fails.
void printer_cannot_print() {
    if (app.batch_mode) batch_printer_failed = true;
    alert_box(printer_not_ready);
}

void print_built_chart() {
    if (!printer_ready()) {
        printer_cannot_print();
        return;
    }
    // Without the whole buffer there is nothing to print into; the
    // allocation has reported why.
    if (alloc_bbuff()) printchart();
    free_bbuff();
    text_mode();
}

void hard_copy() {
    app.cur_screen = ScreenId::hard_copy;
    if (build_chart()) {
        print_built_chart();
    } else if (app.batch_mode) {
        // The builder's report on the printer ends its page.
        printer_puts("\f");
    }
    draw_main_menu();
}

void options_loop() {
    draw_options_screen();
    uint8_t c = 0;
    do {
        app.redraw_option_values = false;
        int16_t scan = 0;
        c = cp437_lower(read_key(&scan));
        options_key_handler(c, scan, options_menu_hotkeys);
        if (app.redraw_option_values) show_option_values(1);
        app.redraw_option_values = false;
        reverse_video();
        show_option_values(0);
        normal_video();
        // Type-ahead is dropped after every key in this menu.
        flush_keys();
    } while (c != ch_esc);
    draw_main_menu();
}

// After every action: bytes the printer did not take are never lost
// without a word. A pipe whose reader has gone, or a virtual printer out of
// memory, can take nothing more: the run ends.
void check_printer() {
    printer_flush();
    switch (printer_trouble()) {
    case PrinterTrouble::none: return;
    case PrinterTrouble::reader_gone:
        report_to_user(printer_pipe_closed);
        end_program(1);
    case PrinterTrouble::out_of_memory:
        out_of_memory_report();
        end_program(1);
    case PrinterTrouble::write_failed:
        report_output_too_large();
        printer_cannot_print();
        printer_forget_trouble();
        draw_main_menu();
        return;
    }
}

void run_loop() {
    // A batch run ends on a signal or Ctrl-C between files, never in the
    // middle of one.
    end_requests.between_files_only = app.batch_mode;
    while (app.menu_choice != action_exit) {
        app.run_failed = 0;
        if (app.batch_mode) {
            end_if_requested();
            choose_batch_step();
        } else {
            choose_from_key();
        }
        printer_flush();
        perform_action();
        check_printer();
    }
}

// ---- the end --------------------------------------------------------------------

void offer_to_save_options() {
    if (!app.options_changed || app.batch_mode) return;
    if (!caution_box(save_question, 0, "", 0, "")) return;
    if (!write_defaults()) alert_box(defaults_not_updated);
}

// The exit status: 1 when the printer's last bytes or pages were lost, or
// a batch run's printer could not take a chart.
int exit_sequence() {
    int status = batch_printer_failed ? 1 : 0;
    switch (printer_close()) {
    case PrinterTrouble::none: break;
    case PrinterTrouble::out_of_memory:
        out_of_memory_report();
        status = 1;
        break;
    case PrinterTrouble::reader_gone:
        report_to_user(printer_pipe_closed);
        status = 1;
        break;
    case PrinterTrouble::write_failed:
        // The virtual printer has said which page; a device or file has not.
        if (printer.virtual_pages) break;
        if (printer_trouble_error() == EFBIG)
            report_output_too_large();
        else
            report_to_user(printer_output_lost);
        status = 1;
        break;
    }
    if (app.token_stream) dos_close(app.token_stream);
    // Scratch files that are not there need no removing, and the scratch
    // directory goes at the end in any case.
    (void)dos_remove(token_file_name);
    (void)dos_remove(token_copy_name);
    offer_to_save_options();
    // Back where the run began, as far as that is still there: the program
    // ends either way.
    (void)set_drive_from_path(app.start_dir);
    (void)dos_chdir(app.start_dir);
    clear_screen();
    return status;
}

}  // namespace

void perform_action() {
    switch (app.menu_choice) {
    case action_directory:
        change_directory_dialog();
        draw_main_menu();
        break;
    case action_mask:
        file_mask_dialog();
        draw_main_menu();
        break;
    case action_select: select_input_file(); break;
    case action_prettify: prettify_input_file(); break;
    case action_draw:
        view_chart();
        draw_main_menu();
        break;
    case action_hard_copy: hard_copy(); break;
    case action_options: options_loop(); break;
    case action_about:
        about_screen();
        draw_main_menu();
        break;
    default: break;
    }
}

void read_command_line(const std::vector<std::string>& arguments) {
    app.args = arguments;
    if (app.args.empty()) app.args.push_back("tessary");
    app.batch_prettify = false;
    app.batch_mode = false;
    if (app.args.size() >= 2 && begins_with(app.args[1], "-P")) {
        app.batch_prettify = true;
        app.args.erase(app.args.begin() + 1);
    }
    if (app.args.size() >= 2 && !begins_with(app.args[1], "-")) app.batch_mode = true;
}

namespace {

// --view FILE: the design taken as if chosen in the files menu, and drawn;
// --watch FILE draws it again at every save.
void view_from_command_line(const std::string& file, bool following) {
    app.input_name = file;
    set_design_name(app.input_name);
    app.menu_choice = action_draw;
    if (following) {
        view_chart_following();
        draw_main_menu();
    } else {
        perform_action();
    }
    check_printer();
}

}  // namespace

int tessary_main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    const StartRequest request = read_start_request(arguments);
    if (!enter_view_folder(request)) return 1;
    // A view is an interactive run; its file is no batch argument.
    if (request.view) arguments.resize(1);
    view_needs_no_defaults_file = !request.view_file.empty();
    start_up(arguments);
    if (!request.view_file.empty()) view_from_command_line(base_of(request.view_file), request.watch);
    run_loop();
    return exit_sequence();
}
