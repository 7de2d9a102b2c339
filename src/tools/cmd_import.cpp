// qxtool import: the designs of a C or Python file's functions, one design
// a function, written in the prettifier's layout.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include "import/import.h"
#include "platform/host/paths.h"
#include "platform/host/termtext.h"
#include "platform/host/wholefile.h"
#include "tools/qxtool.h"

namespace {

// Turns the command line into an ImportRequest, settles the language, reads the whole source and
// has import_source split it into functions. Those that match --function are then listed, or their
// designs go to standard output, to one .qx file or into a directory. The chosen functions are
// pointers into the ImportResult, which must outlive them and stay unchanged. Status 1 means that
// something could not be read, imported or written; status 2 means that the command line has to
// change, which includes an unknown function name or several functions for one output.
constexpr int refused_status = 1;
constexpr int usage_status = 2;
constexpr const char* import_usage =
    "usage: qxtool import FILE [-o DIR/ | -o FILE.qx] [--function NAME] [--list] [--lang c|python] [--comments]";

struct ImportRequest {
    std::string file = {};
    std::string out = {};          // empty: standard output
    std::string function = {};     // empty: every function
    // Empty: the language is sought from the file's name.
    std::string lang = {};
    bool list = false;
    bool comments = false;
};

int usage(const std::string& complaint) {
    std::fprintf(stderr, "qxtool: import: %s\n%s\n", terminal_safe(complaint).c_str(), import_usage);
    return usage_status;
}

// The request from the arguments; an empty complaint when they make sense.
std::string read_request(const std::vector<std::string>& args, ImportRequest& r) {
    // args[0] is the subcommand's own name.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size();
        if (a == "--list") {
            r.list = true;
        } else if (a == "--comments") {
            r.comments = true;
        } else if (a == "-o" || a == "--function" || a == "--lang") {
            if (!has_value) return a + " needs a value";
            std::string& to = a == "-o" ? r.out : a == "--function" ? r.function : r.lang;
            // The next argument is taken as it stands, even with a leading dash: "--function
            // --list" looks for a function called --list. When an option is repeated, the last
            // value counts.
            to = args[++i];
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            // A lone "-" does not end here; it goes on to be the source file.
            return "unknown option " + a;
        } else if (r.file.empty()) {
            r.file = a;
        } else {
            return "one source file at a time (" + a + " is a second)";
        }
    }
    if (r.file.empty()) return "a source file is needed";
    return {};
}

// "-" is standard input.
bool read_source(const std::string& file, std::string& out) {
    if (file == "-") {
        out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (!std::cin.bad()) return true;
        std::fprintf(stderr, "qxtool: import: standard input cannot be read\n");
        return false;
    }
    std::error_code kind_unknown;
    // The error_code form does not throw. A path that does not exist gives false here, and the
    // open below then finds the reason.
    const bool directory = std::filesystem::is_directory(file, kind_unknown);
    // Cleared so that a value left by an earlier call is not reported as the reason; if it is
    // still 0, the general wording is used.
    errno = 0;
    std::ifstream in;
    // A directory is ruled out first because some systems let one be opened and fail only at the
    // read.
    if (!directory) in.open(file, std::ios::binary);
    if (in.is_open()) out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end does not set bad(), so an empty file is read successfully as an empty
    // source.
    if (in.is_open() && !in.bad()) return true;
    const char* why = directory ? "a directory" : errno ? std::strerror(errno) : "not a readable file";
    std::fprintf(stderr, "qxtool: import: %s: cannot be read (%s)\n", terminal_safe(file).c_str(), why);
    return false;
}

void report_refusal(const std::string& file, const ImportedFunction& f) {
    std::fprintf(stderr, "qxtool: import: %s:%u: %s: %s, not imported\n", terminal_safe(file).c_str(), f.line,
                 terminal_safe(f.name).c_str(), f.refusal.c_str());
}

std::string names_of(const std::vector<const ImportedFunction*>& functions) {
    std::string out;
    for (const ImportedFunction* f : functions) out += (out.empty() ? "" : ", ") + f->name;
    return out;
}

// The three steps run in order and stop at the first that fails; whole_file_failure then takes the
// reason from the same f.
bool write_whole(const std::string& path, const std::string& bytes) {
    WholeFile f;
    WholeFileWay way;
    way.synced = false;   // the design can be imported again
    if (whole_file_open(f, path, way) && whole_file_write(f, bytes.data(), bytes.size()) && whole_file_commit(f))
        return true;
    std::fprintf(stderr, "qxtool: import: %s: cannot be written (%s)\n", terminal_safe(path).c_str(),
                 whole_file_failure(f).c_str());
    return false;
}

// A file name of the design for each function; a name that comes twice
// (a function defined in two branches of an #if) takes its line as well.
std::string design_file_name(const ImportedFunction& f, std::set<std::string>& taken) {
    std::string name = f.name;
    // A separator left in the name would point into another directory. It is replaced before the
    // check for duplicates, so a/b and a\b count as the same name.
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    if (!taken.insert(name).second) {
        name += "-" + std::to_string(f.line);
        taken.insert(name);
    }
    return name + ".qx";
}

int write_into_directory(const std::string& dir, const std::vector<const ImportedFunction*>& chosen) {
    std::error_code failed;
    // The return value is false for a directory that already exists, so the error code and the
    // check below decide.
    std::filesystem::create_directories(dir, failed);
    if (failed || !std::filesystem::is_directory(dir)) {
        std::fprintf(stderr, "qxtool: import: %s: no directory to write into (%s)\n", terminal_safe(dir).c_str(),
                     failed ? failed.message().c_str() : "a file of that name is there");
        return refused_status;
    }
    std::set<std::string> taken;
    bool all_written = true;
    for (const ImportedFunction* f : chosen) {
        std::string name = design_file_name(*f, taken);
        if (f->design.empty()) continue;
        // write_whole stands left of the &&, so one failed file does not keep the rest from being
        // written.
        all_written = write_whole((std::filesystem::path(dir) / name).string(), f->design) && all_written;
    }
    return all_written ? 0 : refused_status;
}

// chosen must not be empty; qx_import has returned before this when nothing matched.
int write_one(const ImportRequest& r, const std::vector<const ImportedFunction*>& chosen) {
    if (chosen.size() > 1) {
        std::fprintf(stderr,
                     "qxtool: import: %s holds %zu functions (%s); pick one with --function NAME, or write them all "
                     "with -o DIR/\n",
                     terminal_safe(r.file).c_str(), chosen.size(), terminal_safe(names_of(chosen)).c_str());
        return usage_status;
    }
    const std::string& design = chosen[0]->design;
    // Nothing is printed here, since qx_import reports refusals before it calls this.
    if (design.empty()) return refused_status;
    if (r.out.empty()) {
        std::fwrite(design.data(), 1, design.size(), stdout);
        return 0;
    }
    return write_whole(r.out, design) ? 0 : refused_status;
}

void list_functions(const std::string& file, const std::vector<const ImportedFunction*>& chosen) {
    for (const ImportedFunction* f : chosen)
        std::printf("%s:%u: %s\n", terminal_safe(file).c_str(), f->line, terminal_safe(f->name).c_str());
}

}  // namespace

int qx_import(const std::vector<std::string>& args) {
    ImportRequest r;
    std::string complaint = read_request(args, r);
    if (!complaint.empty()) return usage(complaint);
    ImportSettings settings;
    settings.comments = r.comments;
    if (!r.lang.empty() && !language_named(r.lang, settings.language))
        return usage("no language " + r.lang + " (c or python)");
    // The name is consulted only without --lang, so --lang also admits files with other
    // extensions. Both checks come before the source is read, so a wrong command does not wait for
    // standard input.
    if (r.lang.empty() && !language_of_file_name(r.file, settings.language))
        return usage(r.file == "-" ? "standard input needs --lang c or --lang python"
                                   : r.file + ": its name does not say the language (.c, .h, .py); say --lang c or "
                                              "--lang python");
    std::string source;
    if (!read_source(r.file, source)) return refused_status;

    ImportResult result;
    // A failure here concerns the source as a whole and ends the run. A single function that
    // cannot be imported comes back in the result with its refusal set.
    if (!import_source(source, settings, result)) {
        std::fprintf(stderr, "qxtool: import: %s: %s\n", terminal_safe(r.file).c_str(), result.failure.c_str());
        return refused_status;
    }
    // One --function name can still choose two entries, when the source defines it twice; those
    // can be listed or written into a directory, but not to one output.
    std::vector<const ImportedFunction*> chosen;
    for (const ImportedFunction& f : result.functions)
        if (r.function.empty() || f.name == r.function) chosen.push_back(&f);
    if (chosen.empty()) {
        std::vector<const ImportedFunction*> all;
        for (const ImportedFunction& f : result.functions) all.push_back(&f);
        std::fprintf(stderr, "qxtool: import: %s has no function %s; its functions: %s\n",
                     terminal_safe(r.file).c_str(), terminal_safe(r.function).c_str(),
                     terminal_safe(names_of(all)).c_str());
        return usage_status;
    }
    // A listing includes refused functions without saying so, and ends with status 0.
    if (r.list) {
        list_functions(r.file, chosen);
        return 0;
    }
    // Whatever does not end in .qx is a directory, with or without a slash: "-o designs" and "-o
    // designs/" do the same.
    const bool into_directory = !r.out.empty() && !ends_with(r.out, ".qx");
    // write_one only prints its complaint here. Asking it now keeps the refusals of functions that
    // would not be written anyway out of the output.
    if (!into_directory && chosen.size() > 1) return write_one(r, chosen);
    bool refused = false;
    for (const ImportedFunction* f : chosen) {
        if (f->refusal.empty()) continue;
        report_refusal(r.file, *f);
        refused = true;
    }
    int status = into_directory ? write_into_directory(r.out, chosen) : write_one(r, chosen);
    // A failed write decides first. Otherwise one refusal is enough for status 1: of three
    // functions with one refused, two files are written and the status is still 1.
    return status != 0 ? status : refused ? refused_status : 0;
}
