// The command line as a Linux user meets it: help and version without a
// screen or a file, an unknown option refused, --view straight to a chart,
// the start folder from the desktop's menu, and qxtool's error lines at the
// places the error screen marks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>
#include "e2e/spine_e2e.h"
#include "support/support.h"

namespace {

using spine_e2e::is_main_menu;
using spine_e2e::real_dir;

const std::string good_design = "title \"t\" begin \"x\" \"y\" end\n";
const std::string bad_design = "\"a\"\n\"b\"\nwhlie \"x\" do endwhile\n";

// What a run left in its folder besides the designs it was given and the
// test's own screen log.
std::set<std::string> left_behind(const std::string& dir) {
    std::set<std::string> made;
    for (const std::string& name : directory_entries(dir))
        if (name.rfind("screens.log", 0) != 0 && name.find(".qx") == std::string::npos) made.insert(name);
    return made;
}

bool shown_anywhere(const RunResult& r, const std::string& text) {
    for (const Screen& s : r.screens)
        if (screen_contains(s, text)) return true;
    return false;
}

TEST(CommandLine, EachFormIsAnsweredAsAUserExpects) {
    struct Case {
        std::vector<std::string> args;
        std::string keys;
        int status;
        std::string out;                  // the start of standard output
        std::string err;                  // the start of standard error
        std::set<std::string> files;      // what the run leaves in its folder
        bool screens;                     // whether a screen was taken
        std::string shown;                // a text one of its screens showed
    };
    const std::set<std::string> none;
    const std::set<std::string> defaults = {"qx.dfl"};
    const Case cases[] = {
        {{"--help"}, "", 0, "usage: tessary [FILE...]\n", "", none, false, ""},
        {{"-h"}, "", 0, "usage: tessary [FILE...]\n", "", none, false, ""},
        {{"--version"}, "", 0, "tessary 1.0", "", none, false, ""},
        {{"--frobnicate"}, "", 2, "", "tessary: unknown option --frobnicate\nusage: tessary", none, false, ""},
        {{"--x", "good.qx"}, "", 2, "", "tessary: unknown option --x\nusage: tessary", none, false, ""},
        // A word of one dash is passed over, as the program always did: the menus start.
        {{"-x", "good.qx"}, "<Enter>e", 0, "", "", defaults, true, ""},
        {{"-P", "--all"}, "", 2, "", "tessary: unknown option --all\nusage: tessary", none, false, ""},
        {{"--view", "a.qx", "b.qx"}, "", 2, "", "tessary: --view takes one file\nusage:", none, false, ""},
        {{"--view", "missing.qx"}, "", 1, "",
         "tessary: cannot open missing.qx: No such file or directory\n", none, false, ""},
        {{"--view", "bad.qx"}, "<Enter><Enter>e", 0, "", "", defaults, true,
         "The keyword \"while\" is misspelled."},
        {{"--view", "good.qx"}, "<Enter><Esc>e", 0, "", "", defaults, true, "Input file:   good.qx"},
        // --watch is a view that follows its file: it needs exactly one.
        {{"--watch"}, "", 2, "", "tessary: --watch takes one file\nusage:", none, false, ""},
        {{"--watch", "a.qx", "b.qx"}, "", 2, "", "tessary: --watch takes one file\nusage:", none, false, ""},
        {{"--watch", "missing.qx"}, "", 1, "",
         "tessary: cannot open missing.qx: No such file or directory\n", none, false, ""},
        {{"--watch", "bad.qx"}, "<Enter><Enter>e", 0, "", "", defaults, true,
         "The keyword \"while\" is misspelled."},
        {{"--watch", "good.qx"}, "<Enter><Esc>e", 0, "", "", defaults, true, "Input file:   good.qx"},
    };
    for (const Case& c : cases) {
        std::string shown_args;
        for (const std::string& a : c.args) shown_args += " " + a;
        SCOPED_TRACE(shown_args);
        std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file(dir + "/good.qx", good_design));
        ASSERT_TRUE(write_file(dir + "/bad.qx", bad_design));
        RunResult r = run_tessary({.dir = dir, .args = c.args, .keys = c.keys});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
        }
        EXPECT_EQ(left_behind(dir), c.files);
        EXPECT_EQ(!r.screens.empty(), c.screens);
        if (!c.shown.empty()) {
            EXPECT_TRUE(shown_anywhere(r, c.shown)) << c.shown;
        }
        EXPECT_EQ(read_file(dir + "/good.qx"), good_design);
        EXPECT_EQ(read_file(dir + "/bad.qx"), bad_design);
    }
}

// A design is drawn at once: the about screen, then the chart itself, and
// Esc leads to the main menu in the design's own folder, where the defaults
// file of that folder is the one made.
TEST(CommandLine, ViewGoesToTheChartAndEscToTheMenuInTheDesignsFolder) {
    std::string dir = make_temp_dir();
    ASSERT_EQ(::mkdir((dir + "/plans").c_str(), 0755), 0);
    ASSERT_TRUE(write_file(dir + "/plans/good.qx", good_design));
    RunResult r = run_tessary({.dir = dir, .args = {"--view", "plans/good.qx"}, .keys = "<Enter><Esc>e"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_TRUE(screen_contains(r.screens[0], "Type <CR> to continue."));
    EXPECT_EQ(r.screens[1].kind, Screen::Kind::graphics);
    Bitmap chart;
    ASSERT_TRUE(read_bitmap(r.screens[1].png, chart));
    EXPECT_GT(chart.dark_count(), 0);
    EXPECT_TRUE(is_main_menu(r.screens[2]));
    EXPECT_TRUE(screen_contains(r.screens[2], "Current directory:  " + real_dir(dir + "/plans")));
    EXPECT_TRUE(screen_contains(r.screens[2], "Input file:   good.qx"));
    EXPECT_TRUE(file_exists(dir + "/plans/qx.dfl"));
    EXPECT_FALSE(file_exists(dir + "/qx.dfl"));
    EXPECT_FALSE(file_exists(dir + "/plans/tessary.prn"));
}

// A design in a folder where no defaults file can be made (an installed
// example) is still shown, with the built-in options; a start without a
// design there ends as it always did.
TEST(CommandLine, ViewShowsADesignWhereNoDefaultsFileCanBeMade) {
    std::string dir = make_temp_dir();
    ASSERT_EQ(::mkdir((dir + "/ex").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir + "/ex/qx.dfl").c_str(), 0755), 0);   // in the way of the file
    ASSERT_TRUE(write_file(dir + "/ex/good.qx", good_design));
    RunResult r = run_tessary({.dir = dir, .args = {"--view", "ex/good.qx"}, .keys = "<Enter><Enter><Esc>e"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(shown_anywhere(r, "qx.dfl creation failure!"));
    EXPECT_TRUE(shown_anywhere(r, "qx.dfl cannot be read; built-in options used"));
    bool charted = false;
    for (const Screen& s : r.screens) charted |= s.kind == Screen::Kind::graphics;
    EXPECT_TRUE(charted);
    ASSERT_FALSE(r.screens.empty());
    EXPECT_TRUE(is_main_menu(r.screens.back()));

    RunResult plain = run_tessary({.dir = dir + "/ex", .keys = "<Enter>"});
    EXPECT_EQ(plain.status, 1);
    EXPECT_TRUE(shown_anywhere(plain, "qx.dfl creation failure!"));
}

// Started from the desktop's menu (--view and no file): in ~/charts when
// there is one, else in the documents folder the desktop set up, else where
// it was started.
TEST(CommandLine, ViewAloneStartsInTheChartsOrTheDocumentsFolder) {
    struct Case {
        const char* what;
        bool charts;
        std::string user_dirs;     // ~/.config/user-dirs.dirs; empty: none
        const char* documents;     // a folder made in the home folder; nullptr: none
        std::string lands_in;      // relative to the home folder; "-" the folder it started in
    };
    const Case cases[] = {
        {"charts", true, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "Docs", "charts"},
        {"documents", false, "# a comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "Docs",
         "Docs"},
        {"documents missing", false, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", nullptr, "-"},
        {"documents is home", false, "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", nullptr, "-"},
        {"nothing", false, "", nullptr, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string home = make_temp_dir();
        std::string start = make_temp_dir();
        if (c.charts) {
            ASSERT_EQ(::mkdir((home + "/charts").c_str(), 0755), 0);
        }
        if (c.documents) {
            ASSERT_EQ(::mkdir((home + "/" + c.documents).c_str(), 0755), 0);
        }
        if (!c.user_dirs.empty()) {
            ASSERT_EQ(::mkdir((home + "/.config").c_str(), 0755), 0);
            ASSERT_TRUE(write_file(home + "/.config/user-dirs.dirs", c.user_dirs));
        }
        RunResult r = run_tessary({.dir = start,
                                   .args = {"--view"},
                                   .keys = "<Enter>e",
                                   .env = {{"HOME", home}, {"XDG_CONFIG_HOME", ""}}});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string folder = c.lands_in == "-" ? start : home + "/" + c.lands_in;
        EXPECT_TRUE(file_exists(folder + "/qx.dfl")) << folder;
        if (c.lands_in != "-") {
            EXPECT_FALSE(file_exists(start + "/qx.dfl"));
        }
        EXPECT_FALSE(file_exists(home + "/qx.dfl"));
        ASSERT_EQ(r.screens.size(), 2u);
        EXPECT_TRUE(screen_contains(r.screens[1], "Current directory:  " + real_dir(folder)));
    }
}

TEST(QxtoolCommandLine, HelpAndVersionTouchNothingAndWrongUseSaysWhat) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: qxtool SUBCOMMAND ARGUMENTS\n", ""},
        {{"-h"}, 0, "usage: qxtool SUBCOMMAND ARGUMENTS\n", ""},
        {{"help"}, 0, "usage: qxtool SUBCOMMAND ARGUMENTS\n", ""},
        {{"--version"}, 0, "qxtool 1.0\n", ""},
        {{"parse", "--help"}, 0, "usage: qxtool parse FILE\n", ""},
        {{"export", "-h"}, 0, "usage: qxtool export FILE OUT", ""},
        {{"--frobnicate"}, 2, "", "qxtool: unknown option --frobnicate\nusage: qxtool SUBCOMMAND ARGUMENTS\n"},
        {{"parse", "--strict", "good.qx"}, 2, "", "qxtool: parse: unknown option --strict\nusage: qxtool parse FILE\n"},
        {{"export", "good.qx", "out.svg", "--colour"}, 2, "", "qxtool: export: unknown option --colour\n"},
        {{"render", "--shade", "good.qx", "out.png"}, 2, "", "qxtool: render: unknown option --shade\n"},
    };
    for (const Case& c : cases) {
        std::string shown_args;
        for (const std::string& a : c.args) shown_args += " " + a;
        SCOPED_TRACE(shown_args);
        std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file(dir + "/good.qx", good_design));
        RunResult r = run_qxtool(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
        if (c.out.empty()) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        }
        EXPECT_EQ(directory_entries(dir), std::set<std::string>{"good.qx"});
    }
}

// The place qxtool names is the one the error screen marks with the
// blinking cell (a short design: its screen starts at line 1), and the
// message is the screen's.
TEST(QxtoolMessages, TheLineAndColumnAreThoseTheErrorScreenMarks) {
    struct Case {
        const char* what;
        std::string design;
    };
    const Case cases[] = {
        {"a misspelt keyword", bad_design},
        {"a missing keyword", "\"a\" if \"c\" endif\n"},
        {"at the end", "\"a\"\n\"b"},
        {"after a tab", "\"a\"\n\tif \"c\" \"d\" endif\n"},
        {"a late line", "\"a\"\n\"b\"\n\"c\"\n\"d\"\n  repeat \"e\" untl \"f\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file(dir + "/d.qx", c.design));
        RunResult tool = run_qxtool(dir, {"parse", "d.qx"});
        EXPECT_EQ(tool.status, 1);
        RunResult screen = run_tessary({.dir = dir, .args = {"--view", "d.qx"}, .keys = "<Enter><Enter>e"});
        ASSERT_EQ(screen.status, 0) << screen.err;
        ASSERT_GE(screen.screens.size(), 2u);
        const Screen& shown = screen.screens[1];
        int row = 0, column = 0;
        for (int r = 1; r <= 22 && row == 0; ++r) {
            const std::string attrs = screen_attrs(shown, 1, r, 80);
            const size_t at = attrs.find('B');
            if (at != std::string::npos) {
                row = r;
                column = int(at) + 1;
            }
        }
        ASSERT_GT(row, 0) << "no blinking cell";
        const std::string message = screen_row(shown, 24);
        EXPECT_EQ(tool.err, "d.qx:" + std::to_string(row) + ":" + std::to_string(column) + ": " + message + "\n");
        EXPECT_EQ(tool.err.find('\f'), std::string::npos);
    }
}

// An editor that runs qxtool as its make program lands on the error's line
// and column in the design itself, with its stock reading of messages.
TEST(QxtoolMessages, AnEditorJumpsToTheSyntaxError) {
    if (std::system("command -v vim >/dev/null 2>&1") != 0) GTEST_SKIP() << "no vim here";
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/plan.qx", bad_design));
    ASSERT_TRUE(write_file(dir + "/jump.vim",
                           "set makeprg=" QXTOOL_BIN "\\ export\\ %\\ %:r.pdf\n"
                           "silent make\n"
                           "let e = getqflist()[0]\n"
                           "call writefile([bufname(e.bufnr) . ' ' . e.lnum . ' ' . e.col . ' ' . e.valid], 'where.txt')\n"
                           "qa!\n"));
    const std::string command = "cd '" + dir + "' && timeout 20 vim -N -u NONE -i NONE -es -S jump.vim plan.qx "
                                "</dev/null >/dev/null 2>&1";
    (void)std::system(command.c_str());
    EXPECT_EQ(read_file(dir + "/where.txt"), "plan.qx 3 3 1\n");
    EXPECT_FALSE(file_exists(dir + "/plan.pdf"));
}

// Standard input and output stand for FILE and OUT, and several designs
// each become a file of the folder: a failing one is said, the others made.
TEST(QxtoolCommandLine, StandardStreamsAndSeveralDesigns) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/good.qx", good_design));
    ASSERT_TRUE(write_file(dir + "/bad.qx", bad_design));
    ASSERT_TRUE(write_file(dir + "/also.qx", "\"one\"\n\"two\"\n"));
    ASSERT_EQ(::mkdir((dir + "/out").c_str(), 0755), 0);

    RunResult several = run_qxtool(dir, {"export", "-o", "out", "--format", "svg", "good.qx", "bad.qx", "none.qx", "also.qx"});
    EXPECT_EQ(several.status, 1);
    EXPECT_EQ(several.err,
              "bad.qx:3:3: The keyword \"while\" is misspelled.\n"
              "qxtool: Open failure on none.qx\n");
    EXPECT_EQ(directory_entries(dir + "/out"), (std::set<std::string>{"also.svg", "good.svg"}));
    EXPECT_NE(read_file(dir + "/out/good.svg").find("<svg"), std::string::npos);

    RunResult pictures = run_qxtool(dir, {"render", "-o", "out", "good.qx", "also.qx"});
    EXPECT_EQ(pictures.status, 0) << pictures.err;
    Bitmap picture;
    EXPECT_TRUE(read_bitmap(dir + "/out/also.png", picture));

    RunOptions piped;
    piped.dir = dir;
    piped.program = QXTOOL_BIN;
    piped.args = {"parse", "-"};
    piped.keys = bad_design;
    piped.keys_on_stdin = true;
    piped.screen_log = false;
    RunResult parsed = run_tessary(piped);
    EXPECT_EQ(parsed.status, 1);
    EXPECT_EQ(parsed.err, "<stdin>:3:3: The keyword \"while\" is misspelled.\n");
    EXPECT_EQ(parsed.out.substr(0, 32), "Syntax error on file <stdin> lin");

    piped.keys = "";
    RunResult nothing = run_tessary(piped);
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.err, "qxtool: Open failure on <stdin>\n");

    piped.args = {"export", "-", "-", "--format", "svg"};
    piped.keys = good_design;
    RunResult exported = run_tessary(piped);
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, read_file(dir + "/out/good.svg"));

    RunResult no_format = run_qxtool(dir, {"export", "good.qx", "-"});
    EXPECT_EQ(no_format.status, 2);
    EXPECT_EQ(no_format.err.substr(0, 59), "qxtool: export: --format is needed for standard output\nusag");
    EXPECT_EQ(no_format.out, "");
}

}  // namespace
