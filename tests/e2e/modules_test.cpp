// The modules: the window (SDL), the PDF printer's pages and qxtool's
// vector exports (cairo, fontconfig) are loaded only by the runs that need
// them. The dynamic loader's own account of the files it opens
// (LD_DEBUG=files) says what a run mapped. A program whose module is
// missing or broken says so in one line naming it and ends with status 1;
// every other run of it still works.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// The one chart that the runs of this file print, render or export; its text has no bearing on
// what is checked.
const char* const design = "title \"t\" \"one\" while \"more\" do \"two\" endwhile\n";

// The heavy libraries of the loader's account that the run mapped.
std::vector<std::string> heavy_libraries_loaded(const std::string& loader_account) {
    // The result follows the order of this list, not the order of loading. The names are
    // beginnings, so that "file=libcairo.so" also matches an account line with
    // "file=libcairo.so.2", whatever the version.
    std::vector<std::string> found;
    for (const char* name : {"libcairo.so", "libSDL2", "libfontconfig.so"})
        if (loader_account.find(std::string("file=") + name) != std::string::npos) found.push_back(name);
    return found;
}

// A module is opened by its path, so the name stands behind a slash and not directly behind
// "file=" as a library found by its bare name does. The slash also keeps a longer name that merely
// ends the same from matching.
bool module_loaded(const std::string& loader_account, const std::string& module) {
    return loader_account.find("/" + module) != std::string::npos;
}

TEST(Modules, ABatchPrintIntoAFileOrPagesMapsNoHeavyLibrary) {
    struct Case {
        const char* printer;
        const char* written;
    };
    // Pages are numbered in the file name, so the printer page.png leaves page-1.png for this one
    // chart, while out.prn is written under its own name.
    for (const Case& c : {Case{"out.prn", "out.prn"}, Case{"page.png", "page-1.png"}}) {
        SCOPED_TRACE(c.printer);
        std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file(dir + "/a.qx", design));
        RunResult r = run_tessary({.dir = dir,
                                   .args = {"a.qx"},
                                   .keys = "\n",
                                   .env = {{"TESSARY_PRINTER", dir + "/" + c.printer}, {"LD_DEBUG", "files"}},
                                   .screen_log = false});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(read_file(dir + "/" + c.written).empty());
        // Without this check an empty account would pass the two expectations below, which look
        // for things that are absent. The loader writes its account to standard error, hence
        // r.err.
        ASSERT_NE(r.err.find("file="), std::string::npos) << "no account of the loader";
        EXPECT_EQ(heavy_libraries_loaded(r.err), std::vector<std::string>{});
        // The common beginning of the module names covers the window, PDF and export modules in
        // one search.
        EXPECT_EQ(r.err.find("tessary-"), std::string::npos) << "a module was loaded:\n" << r.err;
    }
}

TEST(Modules, QxtoolsRenderAndTokensMapNoHeavyLibrary) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", design));
    // The vector type is spelled out because a loop cannot deduce the element type from bare
    // nested braces.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"render", "a.qx", "a.png"},
                                                 std::vector<std::string>{"tokens", "a.qx"}}) {
        SCOPED_TRACE(args[0]);
        RunResult r = run_qxtool(dir, args, {{"LD_DEBUG", "files"}});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_NE(r.err.find("file="), std::string::npos) << "no account of the loader";
        EXPECT_EQ(heavy_libraries_loaded(r.err), std::vector<std::string>{});
    }
    // A PNG file starts with the byte 0x89 and the letters follow it, so the comparison begins at
    // index 1. It stands after the loop because just the render run writes a picture.
    EXPECT_EQ(read_file(dir + "/a.png").substr(1, 3), "PNG");
}

TEST(Modules, ThePdfPrinterAndTheExportLoadTheirModules) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", design));
    RunResult print = run_tessary({.dir = dir,
                                   .args = {"a.qx"},
                                   .keys = "\n",
                                   .env = {{"TESSARY_PRINTER", dir + "/out.pdf"}, {"LD_DEBUG", "files"}},
                                   .screen_log = false});
    ASSERT_EQ(print.status, 0) << print.err;
    EXPECT_TRUE(module_loaded(print.err, "tessary-pdf.so")) << print.err;
    std::vector<std::string> heavy = heavy_libraries_loaded(print.err);
    EXPECT_NE(std::find(heavy.begin(), heavy.end(), "libcairo.so"), heavy.end());
    // The PDF module must not bring the window's library along with it.
    EXPECT_EQ(std::find(heavy.begin(), heavy.end(), "libSDL2"), heavy.end());
    EXPECT_EQ(read_file(dir + "/out.pdf").substr(0, 5), "%PDF-");

    RunResult exported = run_qxtool(dir, {"export", "a.qx", "a.svg"}, {{"LD_DEBUG", "files"}});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(module_loaded(exported.err, "tessary-export.so")) << exported.err;
    // The tag is searched for anywhere in the text, since an XML declaration may come before it.
    EXPECT_NE(read_file(dir + "/a.svg").find("<svg"), std::string::npos);
}

// A build tree of its own: the two programs, the build's data, and a
// modules folder whose modules the test takes away or spoils.
struct LoneTree {
    std::string top;
    std::string tessary;
    std::string qxtool;
    std::string modules;
};

// Builds a new tree in a fresh directory at each call, so a test may ruin it without touching
// another. A helper that returns a value cannot use ASSERT, so a failed write is reported with
// EXPECT, and a failed copy throws.
LoneTree lone_tree() {
    LoneTree t;
    t.top = make_temp_dir();
    t.tessary = t.top + "/tessary";
    t.qxtool = t.top + "/qxtool";
    t.modules = t.top + "/modules";
    fs::copy_file(TESSARY_BIN, t.tessary);
    fs::copy_file(QXTOOL_BIN, t.qxtool);
    // The file is empty, so nothing but its presence can matter to the programs.
    EXPECT_TRUE(write_file(t.top + "/CMakeCache.txt", ""));
    // A link is enough for the data, which the tests leave alone. The modules below must be real
    // copies: writing over a link would spoil the build's own module.
    fs::create_directory_symlink(test_data_dir(), t.top + "/data");
    fs::create_directory(t.modules);
    for (const char* m : {"tessary-window.so", "tessary-pdf.so", "tessary-export.so"})
        fs::copy_file(std::string(TESSARY_MODULE_DIR) + "/" + m, t.modules + "/" + m);
    return t;
}

// The design and the output go into a new directory for each run, so a file found there comes from
// that run; callers reach it through the result's dir.
RunResult print_into(const LoneTree& t, const std::string& printer) {
    std::string dir = make_temp_dir();
    EXPECT_TRUE(write_file(dir + "/a.qx", design));
    return run_tessary({.dir = dir,
                        .args = {"a.qx"},
                        .keys = "\n",
                        .env = {{"TESSARY_PRINTER", dir + "/" + printer}},
                        .program = t.tessary,
                        .screen_log = false});
}

// Each way a module can be lost: its file gone, a file that is no module,
// a module of another kind under its name (it lacks the entry point).
TEST(Modules, AMissingOrBrokenModuleIsNamedAndEveryOtherRunStillWorks) {
    struct Case {
        const char* what;
        // Gets the path of the module to spoil and the folder holding the others. The lambdas
        // capture nothing, which lets them convert to this plain function pointer.
        void (*spoil)(const std::string& module, const std::string& modules);
        const char* said;
    };
    const Case cases[] = {
        {"missing", [](const std::string& m, const std::string&) { fs::remove(m); },
         "cannot load the module "},
        {"not a module", [](const std::string& m, const std::string&) { write_file(m, "no module\n"); },
         "cannot load the module "},
        {"without its entry point",
         [](const std::string& m, const std::string& modules) {
             // copy_file refuses a target that exists, so the old module has to go first. The
             // window module loads as a library, so the failure moves from loading to looking up
             // the entry point.
             fs::remove(m);
             fs::copy_file(modules + "/tessary-window.so", m);
         },
         "is broken: it has no tessary_pdf_page_sink"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Spoiling cannot be undone, so each case starts from an intact tree.
        LoneTree t = lone_tree();
        c.spoil(t.modules + "/tessary-pdf.so", t.modules);
        RunResult pdf = print_into(t, "out.pdf");
        EXPECT_EQ(pdf.status, 1) << pdf.out << pdf.err;
        // rfind from position 0 can match at the start alone, so this asks that the message begins
        // with the program's name.
        EXPECT_EQ(pdf.err.rfind("tessary: ", 0), 0u) << pdf.err;
        EXPECT_NE(pdf.err.find(c.said), std::string::npos) << pdf.err;
        EXPECT_NE(pdf.err.find(t.modules + "/tessary-pdf.so"), std::string::npos) << pdf.err;
        // LD_DEBUG is not set for these runs, so standard error holds the program's own words and
        // a single line feed means a single line.
        EXPECT_EQ(std::count(pdf.err.begin(), pdf.err.end(), '\n'), 1) << pdf.err;
        EXPECT_FALSE(file_exists(pdf.dir + "/out.pdf"));
        // A printer into PNG pages needs no module.
        RunResult png = print_into(t, "page.png");
        EXPECT_EQ(png.status, 0) << png.err;
        EXPECT_TRUE(file_exists(png.dir + "/page-1.png"));
    }
}

TEST(Modules, AMissingWindowOrExportModuleIsNamed) {
    LoneTree t = lone_tree();
    fs::remove(t.modules + "/tessary-window.so");
    fs::remove(t.modules + "/tessary-export.so");
    // No design is given: the run has to fail over the window itself, before any chart matters.
    RunResult window = run_tessary(
        {.keys = "e", .env = {{"TESSARY_DISPLAY", "window"}}, .program = t.tessary, .screen_log = false});
    EXPECT_EQ(window.status, 1) << window.err;
    EXPECT_NE(window.err.find(t.modules + "/tessary-window.so"), std::string::npos) << window.err;

    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", design));
    RunResult exported = run_program(dir, t.qxtool, {"export", "a.qx", "a.pdf"});
    EXPECT_EQ(exported.status, 1) << exported.err;
    EXPECT_NE(exported.err.find("qxtool: cannot load the module " + t.modules + "/tessary-export.so"),
              std::string::npos)
        << exported.err;
    EXPECT_FALSE(file_exists(dir + "/a.pdf"));
    // The same tree, still without its export module, has to render, which shows that the module
    // is asked for by the export and not at the start of qxtool.
    RunResult rendered = run_program(dir, t.qxtool, {"render", "a.qx", "a.png"});
    EXPECT_EQ(rendered.status, 0) << rendered.err;
}

}  // namespace
