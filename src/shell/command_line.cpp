// The command line before the start: the informational options are
// answered without a screen, a file or the defaults being touched, and an
// option the program does not know ends the run before anything is made.
#include "shell/command_line.h"
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "platform/backend/choose.h"
#include "platform/dos/dosfile.h"
#include "platform/host/paths.h"
#include "platform/host/termtext.h"
#include "platform/host/userdirs.h"
#include "version.h"

namespace {

constexpr const char* usage_text =
    "usage: tessary [FILE...]\n"
    "       tessary -P FILE...\n"
    "       tessary --view [FILE]\n"
    "       tessary --watch FILE\n"
    "       tessary --help | -h | --version\n"
    "\n"
    "Draws structure charts from program designs (.qx files).\n"
    "\n"
    "  (no arguments)   the menus, in the current folder\n"
    "  FILE...          batch mode: prints the chart of each FILE\n"
    "  -P FILE...       batch mode: prettifies each FILE in place\n"
    "  --view FILE      shows FILE's chart at once; Esc leads to the menus in FILE's folder\n"
    "  --view           the menus in ~/charts, or else in the documents folder\n"
    "  --watch FILE     as --view FILE, and the chart is drawn again each time FILE is saved\n"
    "  -h, --help       this text\n"
    "  --version        the version and the displays this build has\n"
    "\n"
    "The defaults file qx.dfl and the printer file tessary.prn are those of the\n"
    "folder the program starts in. Exit status: 0 done, 1 a failure (said on the\n"
    "terminal), 2 wrong use of the command line.\n";

// A word of one dash is the designed program's: any but -P is passed over
// and the program runs with its menus, as it always did. Long options are
// this program's own, so one it does not know is a mistake worth saying.
bool is_unknown_long_option(const std::string& word) { return word.size() > 2 && begins_with(word, "--"); }

StartRequest wrong_use(const std::string& complaint) {
    StartRequest r;
    r.kind = StartKind::wrong_use;
    r.complaint = complaint;
    return r;
}

StartRequest view_request(const std::vector<std::string>& a) {
    if (a.size() > 3) return wrong_use("--view takes one file");
    StartRequest r;
    r.view = true;
    if (a.size() == 3) r.view_file = a[2];
    return r;
}

// --watch is a view that follows its file, so there must be one.
StartRequest watch_request(const std::vector<std::string>& a) {
    if (a.size() != 3) return wrong_use("--watch takes one file");
    StartRequest r = view_request(a);
    r.watch = true;
    return r;
}

// A design that cannot be opened is said before the screen is taken.
bool readable_design(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || ::access(file.c_str(), R_OK) != 0) {
        const int why = S_ISDIR(st.st_mode) ? EISDIR : errno;
        std::fprintf(stderr, "tessary: cannot open %s: %s\n", terminal_safe(file).c_str(), std::strerror(why));
        return false;
    }
    return true;
}

}  // namespace

bool begins_with(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

StartRequest read_start_request(const std::vector<std::string>& a) {
    if (a.size() < 2) return StartRequest{};
    const std::string& first = a[1];
    if (first == "--help" || first == "-h") return StartRequest{.kind = StartKind::help};
    if (first == "--version") return StartRequest{.kind = StartKind::version};
    if (first == "--view") return view_request(a);
    if (first == "--watch") return watch_request(a);
    // -P (any word that begins so, as designed) may be followed by file names only.
    const bool prettify = begins_with(first, "-P");
    const size_t first_file = prettify ? 2 : 1;
    if (!prettify && is_unknown_long_option(first)) return wrong_use("unknown option " + first);
    if (a.size() > first_file && is_unknown_long_option(a[first_file]))
        return wrong_use("unknown option " + a[first_file]);
    return StartRequest{};
}

int answer_without_starting(const StartRequest& request) {
    switch (request.kind) {
    case StartKind::run: return -1;
    case StartKind::help: std::fputs(usage_text, stdout); return std::fflush(stdout) == 0 ? 0 : 1;
    case StartKind::version:
        std::printf("tessary %s\n%s\n", tessary_version, displays_built_in().c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    case StartKind::wrong_use:
        std::fprintf(stderr, "tessary: %s\n%s", terminal_safe(request.complaint).c_str(), usage_text);
        return wrong_use_status;
    }
    return -1;
}

bool enter_view_folder(const StartRequest& request) {
    if (!request.view) return true;
    if (request.view_file.empty()) {
        // Started from the menu: beside the charts, if the user keeps any.
        std::string folder = charts_folder();
        if (!folder.empty()) (void)dos_chdir(folder);
        return true;
    }
    if (!readable_design(request.view_file)) return false;
    const std::string folder = directory_of(request.view_file);
    if (!dos_chdir(folder)) {
        std::fprintf(stderr, "tessary: cannot enter the folder %s\n", terminal_safe(folder).c_str());
        return false;
    }
    return true;
}
