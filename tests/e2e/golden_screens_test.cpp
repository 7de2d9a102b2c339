// Golden screens: the screens a user meets, kept whole (text and attributes)
// in tests/golden/screens/NAME.txt, one file a screen. A change to any of
// them fails here. To change a screen on purpose, run
// scripts/regen_golden_screens.sh, which writes the files anew from the
// program of a build, and review the diff before committing it.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

fs::path golden_dir() { return fs::path(TESSARY_SOURCE_DIR) / "tests" / "golden" / "screens"; }

bool writing_goldens() {
    const char* v = std::getenv("TESSARY_WRITE_GOLDEN");
    return v && *v;
}

// Every run works in a directory whose name is longer than any field that
// shows it, so that each screen shows the same cut end of it wherever the
// tests run.
constexpr const char* long_tail =
    "a-directory-whose-name-is-longer-than-any-field-that-shows-it-so-every-screen-shows-the-same-end";

// The designs the files menu lists, in its order: one with a plain syntax
// error, one whose text holds control bytes around its error, the ledger
// example (drawn with a chart size that needs no question).
const char* const broken_design = "title \"Broken\"\nbegin\n  \"first\"\n  whlie \"x\" do \"y\" endwhile\nend\n";
const char* const hostile_design =
    "title \"Control bytes\"\nbegin\n  \"an escape \x1b[2J and a form feed\" \f\n"
    "  \"a back\bspace\" whlie \"x\" do \"y\" endwhile\n  \"a vertical \x0b tab\"\nend\n";

std::string golden_run_dir() {
    std::string dir = make_temp_dir() + "/" + long_tail;
    fs::create_directory(dir);
    write_file(dir + "/broken.qx", broken_design);
    write_file(dir + "/control-bytes.qx", hostile_design);
    write_file(dir + "/ledger.qx", read_file(source_dir() + "/examples/ledger.qx"));
    // The defaults file: the options of a fresh start but a chart of 1500 x 2400 dots.
    write_file(dir + "/qx.dfl", defaults_file({1016, 792, 0, 0, 1500, 2400, 2, 0, 0}));
    return dir;
}

struct Golden {
    const char* name;        // tests/golden/screens/NAME.txt
    const char* keys;        // the key script of the run
    int screen;              // which screen of its log, from 0
    const char* adapter;     // "colour" or "mono"
};

// The log keeps the screen shown at every key wait, so screen k is the one
// the k-th key (from 0) answered. The about screen is answered with Enter;
// d m s c o are hot keys of the main menu; the files menu lists broken.qx,
// control-bytes.qx and ledger.qx in that order.
const Golden goldens[] = {
    {"about", "\ne", 0, "colour"},
    {"main-menu", "\ne", 1, "colour"},
    {"options-menu", "\no<Esc>e", 2, "colour"},
    {"files-menu", "\ns<Esc>e", 2, "colour"},
    {"directory-dialog", "\nd\ne", 2, "colour"},
    {"mask-dialog", "\nm\ne", 2, "colour"},
    {"help-main-menu", "\n<F1>\ne", 2, "colour"},
    {"help-options-menu", "\no<F1>\n<Esc>e", 3, "colour"},
    {"help-files-menu", "\ns<F1>\n<Esc>e", 3, "colour"},
    {"help-directory-dialog", "\nd<F1>\n\ne", 3, "colour"},
    {"help-mask-dialog", "\nm<F1>\n\ne", 3, "colour"},
    {"help-chart-view", "\ns<Down><Down>\nc<F1>\n<Esc>e", 7, "colour"},
    {"syntax-error", "\ns\nc\ne", 4, "colour"},
    {"syntax-error-control-bytes", "\ns<Down>\nc\ne", 5, "colour"},
    {"chart-view-status-colour", "\ns<Down><Down>\nc<Esc>e", 6, "colour"},
    {"chart-view-status-mono", "\ns<Down><Down>\nc<Esc>e", 6, "mono"},
};

// The screen as its golden file holds it: a text screen whole, a graphics
// screen by its two status lines.
std::string as_golden(const Screen& s, bool mono) {
    if (s.kind == Screen::Kind::text) return golden_text(s);
    Bitmap picture;
    if (!read_bitmap(s.png, picture)) return "no picture " + s.png + "\n";
    return golden_text(status_lines_of(picture, mono ? 332 : 184));
}

class GoldenScreens : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenScreens, ShowAsKept) {
    const Golden& g = GetParam();
    RunResult r = run_tessary({.dir = golden_run_dir(), .keys = g.keys, .env = {{"TESSARY_ADAPTER", g.adapter}}});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GT(r.screens.size(), size_t(g.screen)) << "the run showed fewer screens";
    std::string shown = as_golden(r.screens[size_t(g.screen)], std::string(g.adapter) == "mono");
    fs::path file = golden_dir() / (std::string(g.name) + ".txt");
    if (writing_goldens()) {
        fs::create_directories(golden_dir());
        ASSERT_TRUE(write_file(file.string(), shown)) << file;
        return;
    }
    EXPECT_EQ(read_file(file.string()), shown)
        << file.string() << " differs; after an intended change run scripts/regen_golden_screens.sh and review its diff";
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, GoldenScreens, ::testing::ValuesIn(goldens),
                         [](const ::testing::TestParamInfo<Golden>& golden_info) {
                             std::string name;
                             for (const char* c = golden_info.param.name; *c; ++c) name += *c == '-' ? '_' : *c;
                             return name;
                         });

// A golden file no screen of the table is compared with would never fail.
TEST(GoldenScreenFiles, EachIsAScreenOfTheTable) {
    std::set<std::string> names;
    for (const Golden& g : goldens) names.insert(std::string(g.name) + ".txt");
    ASSERT_TRUE(fs::is_directory(golden_dir()));
    for (const fs::directory_entry& e : fs::directory_iterator(golden_dir()))
        EXPECT_EQ(names.count(e.path().filename().string()), 1u) << e.path();
}

}  // namespace
