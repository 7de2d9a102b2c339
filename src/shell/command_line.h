// What the command line asks of tessary before anything is started: the
// designed forms (file names for batch printing, -P for batch prettifying),
// and the ones a Linux user expects (--help, -h, --version, --view FILE,
// --watch FILE).
#pragma once
#include <string>
#include <vector>

enum class StartKind : uint8_t {
    run,        // the program as designed, or a view (see view)
    help,       // usage on standard output
    version,
    wrong_use,  // an unknown option or a misplaced argument: one line, the usage, status 2
};

struct StartRequest {
    StartKind kind = StartKind::run;
    bool view = false;            // --view: straight to FILE's chart
    std::string view_file = {};   // empty: --view alone, as the desktop's menu starts it
    bool watch = false;           // --watch FILE: a view that follows FILE's saves
    std::string complaint = {};   // for wrong_use
};

constexpr int wrong_use_status = 2;

// Whether a command-line word begins so.
bool begins_with(const std::string& s, const char* prefix);

// arguments[0] is the program.
StartRequest read_start_request(const std::vector<std::string>& arguments);

// For help, version and wrong use: says what is asked (standard output) or
// what was wrong (standard error) and gives the exit status; -1 when the
// program is to start. Nothing is read or written but the two streams.
int answer_without_starting(const StartRequest& request);

// The folder a view starts in: FILE's folder, or for --view alone the
// user's charts folder (the current one when there is none). False after a
// one-line report when FILE cannot be read or the folder cannot be entered.
bool enter_view_folder(const StartRequest& request);
