// Building the followed file's chart again, see follow.h.
#include "output/follow.h"
#include "construct/chart.h"
#include "frontend/inputtext.h"
#include "frontend/parser.h"
#include "frontend/syntax_error.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/names.h"
#include "platform/host/report.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "state/appstate.h"
#include "tokens/tokenfile.h"

namespace {

constexpr const char* cannot_open_text = "cannot open the file";
constexpr const char* cannot_draw_text = "the chart cannot be drawn";

// Builds the chart again in batch mode's way: nobody is asked to enlarge it
// (it grows as batch mode grows it), and the messages that batch mode
// prints are gathered here instead of reaching the printer or the screen.
class QuietBuild {
public:
    QuietBuild() : saved_printer_(printer), was_batch_(app.batch_mode) {
        gathered_messages().clear();
        printer.open = true;
        printer.to_stderr = true;
        printer.virtual_pages = false;
        printer_send_messages_to(gather);
        app.batch_mode = true;
    }
    ~QuietBuild() {
        printer_send_messages_to(nullptr);
        printer = saved_printer_;
        app.batch_mode = was_batch_;
    }
    QuietBuild(const QuietBuild&) = delete;
    QuietBuild& operator=(const QuietBuild&) = delete;

    // The first line of what the build said, or empty.
    static std::string first_message() {
        std::string line;
        for (char c : gathered_messages()) {
            if (c == '\n' || c == '\f' || c == '\r') {
                if (!line.empty()) break;
                continue;
            }
            line += c;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line;
    }

private:
    static std::string& gathered_messages() {
        static std::string all;
        return all;
    }
    static void gather(const char* data, size_t n) { gathered_messages().append(data, n); }

    PrinterState saved_printer_;
    bool was_batch_;
};

std::string syntax_complaint() {
    const TextPlace place = place_in_text(scan.scan_pos);
    return std::to_string(place.line) + ":" + std::to_string(place.column) + ": " +
           syntax_message_text(scan.error_code);
}

// A message that names the file names it as the screens do, each
// character a glyph of the code page.
std::string shown_as_on_screen(std::string message, const std::string& name) {
    if (name.empty()) return message;
    const size_t at = message.find(name);
    if (at != std::string::npos) message.replace(at, name.size(), name_on_screen(name));
    return message;
}

}  // namespace

bool build_chart_again(std::string& complaint) {
    const std::string name = app.input_name;
    const int32_t size = dos_file_size(name);
    if (size < 0) {
        complaint = cannot_open_text;
        return false;
    }
    if (size > largest_design_file) {
        complaint = "over " + std::to_string(largest_design_file) + " bytes: too large";
        return false;
    }
    const InputText last_good = input;
    scan.error_code = SyntaxError::none;
    bool built = false;
    try {
        QuietBuild quiet;
        built = build_chart() != 0;
    } catch (const ProgramEnd&) {
        // Batch mode ends a run the scratch directory cannot serve; what it
        // printed was gathered here, so it is said on the way out.
        const std::string why = QuietBuild::first_message();
        if (!why.empty()) report_to_user("tessary: " + why);
        throw;
    }
    // The loader forgets a name it could not read: the file may come back.
    app.input_name = name;
    app.run_failed = 0;
    if (built) return true;
    if (scan.error_code != SyntaxError::none) complaint = syntax_complaint();
    else complaint = shown_as_on_screen(QuietBuild::first_message(), name);
    if (complaint.empty()) complaint = cannot_draw_text;
    scan.error_code = SyntaxError::none;
    input = last_good;
    if (app.token_stream) dos_close(app.token_stream);
    if (!copy_token(token_copy_name, token_file_name)) end_program(1);
    app.token_stream = dos_open(token_file_name, "rb");
    return false;
}

void forget_failed_draw(const std::string& name) {
    app.input_name = name;
    app.run_failed = 0;
    scan.error_code = SyntaxError::none;
}
