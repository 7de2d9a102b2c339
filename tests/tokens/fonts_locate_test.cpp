// Finding the font directory at start-up, loading the font for a ratio, and
// the text metrics.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include "platform/dos/dosfile.h"
#include "platform/pc/program.h"
#include "platform/pc/vpc.h"
#include "state/appstate.h"
#include "support/support.h"
#include "tokens/fonts.h"
#include "tokens/ratios.h"
#include "tokens/reduce.h"
#include "support/program_state.h"

namespace fs = std::filesystem;

namespace {

// A font file whose every byte is the given value; by default one of the
// lower half only, as the fonts were first made.
std::string font_of(uint8_t value, size_t size = lower_half_font_bytes) { return std::string(size, char(value)); }

// Each test runs in directories of its own: a current directory, two PATH
// directories A and B, and a stand-in for the program's own data directory.
struct Fonts : ::testing::Test {
    std::string root;
    std::string cwd, a, b, builtin;
    std::string old_cwd;
    std::optional<std::string> old_path;

    void SetUp() override {
        reset_program_state();
        root = make_temp_dir();
        ASSERT_FALSE(root.empty());
        cwd = root + "/cwd";
        a = root + "/a";
        b = root + "/b";
        builtin = root + "/builtin";
        for (const std::string& d : {cwd, a, b, builtin}) fs::create_directory(d);
        old_cwd = dos_getcwd();
        ASSERT_EQ(dos_chdir(cwd), 1);
        if (const char* p = std::getenv("PATH")) old_path = p;
    }
    void TearDown() override {
        EXPECT_EQ(dos_chdir(old_cwd), 1);
        if (old_path) setenv("PATH", old_path->c_str(), 1);
        else unsetenv("PATH");
        fs::remove_all(root);
    }

    std::string dir_named(char name) {
        switch (name) {
            case 'C': return cwd;
            case 'A': return a;
            case 'B': return b;
            default: return builtin;   // 'I': the program's own
        }
    }
    // PATH written with the letters A and B standing for those directories.
    void set_path(const std::string& pattern) {
        std::string path;
        for (char c : pattern) path += (c == 'A' || c == 'B') ? dir_named(c) : std::string(1, c);
        setenv("PATH", path.c_str(), 1);
    }
    void put_font(const std::string& dir, const char* name, const std::string& bytes) {
        ASSERT_TRUE(write_file(dir + "/" + name, bytes));
    }
};

// Where "qxfont8.dvc" lies, what PATH says, and which directory must win.
struct LocateCase {
    const char* fonts_in;   // letters: C current, A, B, I the program's own
    const char* path;       // nullptr: PATH not set
    char expect;            // the directory data_dir must name, always as an absolute path
};

constexpr LocateCase locate_cases[] = {
    {"CAB", "A:B", 'C'},    // the current directory wins over PATH
    {"BI", "A:B", 'B'},     // found along PATH
    {"BI", "A/:B/", 'B'},   // a trailing slash is dropped from the entry
    {"ABI", "A:B", 'A'},    // the first entry that has it
    {"BI", "A::B", 'I'},    // an empty entry ends the walk; B is never tried
    {"BI", ":B", 'I'},      // so does an empty first entry
    {"BI", "A:B:", 'B'},    // found before the separator at the end
    {"I", "", 'I'},         // an empty PATH
    {"I", nullptr, 'I'},    // no PATH at all
};

TEST_F(Fonts, LocateFindsTheRightDirectory) {
    for (const LocateCase& c : locate_cases) {
        SCOPED_TRACE(std::string("fonts in ") + c.fonts_in + ", PATH " + (c.path ? c.path : "(unset)"));
        for (const std::string& d : {cwd, a, b, builtin}) fs::remove(d + "/qxfont8.dvc");
        for (const char* p = c.fonts_in; *p; ++p) put_font(dir_named(*p), "qxfont8.dvc", font_of(1));
        if (c.path) set_path(c.path);
        else unsetenv("PATH");
        app.data_dir = "stale";
        locate_fonts(builtin);
        EXPECT_EQ(app.data_dir, c.expect == 'C' ? dos_getcwd() : dir_named(c.expect));
    }
}

// The walk itself, root included, which no test can put a font into.
TEST(FontSearch, WalksPathEntriesUpToTheFirstEmptyOneOrTheEnd) {
    struct Case {
        const char* path;
        std::vector<std::string> dirs;
    };
    const Case cases[] = {
        {"/a:/b", {"/a", "/b"}},
        {"/a/:b/", {"/a", "b"}},      // one trailing separator dropped, relative entries kept
        {"/a::/b", {"/a", "/"}},      // an empty entry is the root and ends the walk
        {":/b", {"/"}},
        {"/a:", {"/a"}},              // a separator at the end is the end, not the root
        {"/a:/b:", {"/a", "/b"}},
        {"", {}},                     // an empty PATH has no entries
        {"/", {"/"}},                 // the root named as such stays the root
        {"//:/b", {"/", "/b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(path_font_dirs(c.path), c.dirs) << "PATH \"" << c.path << "\"";
}

// Found in the current directory or through a relative PATH entry, the fonts
// must still be found after the user has changed directory.
TEST_F(Fonts, FontsStayReachableAfterAChangeOfDirectory) {
    struct Where { const std::string& dir; const char* path; };
    for (const Where& w : {Where{cwd, ""}, Where{a, "../a"}}) {
        SCOPED_TRACE(std::string("PATH ") + w.path);
        for (const std::string& d : {cwd, a, b, builtin}) fs::remove(d + "/qxfont8.dvc");
        put_font(w.dir, "qxfont8.dvc", font_of(1));
        put_font(w.dir, "qxfont4.dvc", font_of(1));
        setenv("PATH", w.path, 1);
        locate_fonts(builtin);
        EXPECT_TRUE(fs::equivalent(app.data_dir, w.dir)) << app.data_dir;
        EXPECT_EQ(app.data_dir.front(), '/');
        ASSERT_EQ(dos_chdir(b), 1);
        load_font(2.0);   // would end the program if looked for in b
        ASSERT_EQ(dos_chdir(cwd), 1);
    }
}

TEST_F(Fonts, FontNowhereEndsTheProgramWithAMessage) {
    set_path("A:B");
    try {
        locate_fonts(builtin);
        FAIL() << "locate_fonts returned without a font";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 1);
    }
    EXPECT_NE(screen_text(snapshot()).find("unable to locate qxfont8.dvc"), std::string::npos);
}

// The message must still be there for the user once the program has ended:
// a fresh process searches in vain and ends as the program does, its
// standard output sent where the test can read it.
void search_in_vain_and_end(const std::string& builtin) {
    std::fflush(stdout);   // what the test runner printed stays out of it
    dup2(2, 1);
    int status = 0;
    try {
        locate_fonts(builtin);
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    std::exit(status);   // runs the exit handlers, as a return from main does
}

TEST_F(Fonts, FontNowhereIsReportedOnStandardOutputAfterTheEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    set_path("A");
    EXPECT_EXIT(search_in_vain_and_end(builtin), ::testing::ExitedWithCode(1),
                "^unable to locate qxfont8.dvc\n$");
}

TEST(FontFile, ChosenByRatio) {
    struct { double ratio; const char* file; } cases[] = {
        {1.0, "qxfont8.dvc"}, {1.4999, "qxfont8.dvc"}, {1.5, "qxfont4.dvc"}, {2.9999, "qxfont4.dvc"},
        {3.0, "qxfont2.dvc"}, {5.9999, "qxfont2.dvc"}, {6.0, "qxfont1.dvc"}, {180.0, "qxfont1.dvc"},
    };
    for (const auto& c : cases) EXPECT_STREQ(font_file_for(c.ratio), c.file) << "ratio " << c.ratio;
}

// Four fonts told apart by their bytes, in the directory PATH led to.
struct LoadedFonts : Fonts {
    void SetUp() override {
        Fonts::SetUp();
        put_font(b, "qxfont8.dvc", font_of(8));
        put_font(b, "qxfont4.dvc", font_of(4));
        put_font(b, "qxfont2.dvc", font_of(2));
        put_font(b, "qxfont1.dvc", font_of(1));
        set_path("A/:B/");
        locate_fonts(builtin);
        ASSERT_EQ(app.data_dir, b);
    }
};

TEST_F(LoadedFonts, LoadReadsTheFileOfTheRatioFromTheFontDirectory) {
    struct { double ratio; uint8_t byte; } cases[] = {{1.0, 8}, {1.5, 4}, {2.0, 4}, {3.0, 2}, {6.0, 1}, {1.0, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE("ratio " + std::to_string(c.ratio));
        font.ascent = 0;
        font.cell_height = 0;
        load_font(c.ratio);
        EXPECT_EQ(font.glyphs[0], c.byte);
        EXPECT_EQ(font.glyphs[1023], c.byte);
        EXPECT_EQ(font.ascent, 7);
        EXPECT_EQ(font.cell_height, 8);
        EXPECT_EQ(vpc.loaded_font, font.glyphs);
    }
}

TEST_F(LoadedFonts, OnlyTheFullSizeFontBecomesTheGraphicsTextFont) {
    load_font(1.0);
    load_font(2.0);
    EXPECT_EQ(vpc.bios_font[0], 8);
    EXPECT_EQ(vpc.bios_font[1023], 8);
    EXPECT_EQ(vpc.loaded_font[0], 4);
}

TEST_F(LoadedFonts, AShortFileReplacesOnlyTheGlyphsItHolds) {
    load_font(1.0);
    put_font(b, "qxfont4.dvc", font_of(4, 20));
    load_font(2.0);
    EXPECT_EQ(font.glyphs[0], 4);
    EXPECT_EQ(font.glyphs[19], 4);
    EXPECT_EQ(font.glyphs[20], 8);
    EXPECT_EQ(font.glyphs[1023], 8);
}

// A font of all 256 characters brings its upper half; one of the lower half
// only leaves the upper half blank, also after a font that had one, on the
// chart and in graphics text alike.
TEST_F(LoadedFonts, AFontOfTheLowerHalfOnlyLeavesTheUpperHalfBlank) {
    struct { size_t size; uint8_t upper; } cases[] = {
        {font_table_bytes, 9}, {lower_half_font_bytes, 0}, {font_table_bytes, 9}, {100, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes");
        put_font(b, "qxfont8.dvc", font_of(9, c.size));
        load_font(1.0);
        EXPECT_EQ(font.glyphs[0], 9);
        EXPECT_EQ(font.glyphs[lower_half_font_bytes], c.upper);
        EXPECT_EQ(font.glyphs[font_table_bytes - 1], c.upper);
        EXPECT_EQ(vpc.bios_font[font_table_bytes - 1], c.upper);
    }
}

TEST_F(LoadedFonts, GlyphRowsThatLookLikeLineEndsOrAnEndOfTextLoadAsTheyAre) {
    // A row ...##.#. is the byte of Ctrl-Z, rows ....##.# and ....#.#. a CR LF:
    // the glyph table is bytes, not text.
    std::string glyphs = font_of(0x44, font_table_bytes);
    glyphs[100] = '\x1a';
    glyphs[200] = '\r';
    glyphs[201] = '\n';
    put_font(b, "qxfont4.dvc", glyphs);
    load_font(2.0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(font.glyphs), sizeof font.glyphs), glyphs);
}

TEST_F(LoadedFonts, AMissingFontEndsTheProgramNamingItsPath) {
    fs::remove(b + "/qxfont2.dvc");
    try {
        load_font(4.0);
        FAIL() << "load_font returned without its file";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 1);
    }
    EXPECT_NE(screen_text(snapshot()).find("unable to locate " + b + "/qxfont2.dvc"), std::string::npos);
}

TEST_F(Fonts, WithTheFontsInTheCurrentDirectoryLoadsLookThere) {
    put_font(cwd, "qxfont8.dvc", font_of(8));
    put_font(cwd, "qxfont4.dvc", font_of(4));
    put_font(b, "qxfont4.dvc", font_of(44));
    set_path("B");
    locate_fonts(builtin);
    load_font(2.0);
    EXPECT_EQ(font.glyphs[0], 4);
}

TEST(TextWidth, TenDotsAFullSizeCharacterElseTheAdvanceOfThePass) {
    struct { int16_t index; double advance; int32_t count; int32_t width; } cases[] = {
        {0, 10.0, 7, 70},
        {0, 10.0 / 2.33, 7, 70},        // full size ignores the advance in use
        {0, 10.0, 0, 0},
        {2, 10.0 / 2.33, 7, 30},        // 30.04 truncated
        {1, 10.0 / 1.87, 3, 16},        // 16.04
        {3, 10.0 / 5.43, 100, 184},     // 184.16
    };
    for (const auto& c : cases) {
        reset(red);
        reset(font);
        red.cur_red_index = c.index;
        font.char_advance = c.advance;
        EXPECT_EQ(text_width(c.count), c.width) << "index " << c.index << ", count " << c.count;
    }
}

}  // namespace

namespace {

// A font file changed after it was read is read again, even where its change
// has settled, its size is the same and its time of modification was put
// back: in place, or replaced by another file under its name.
TEST_F(LoadedFonts, AChangedFontIsReadAgainOnceItsChangeHasSettled) {
    const std::string full = b + "/qxfont8.dvc", reduced = b + "/qxfont4.dvc";
    // The stamps are judged two seconds ahead, when every change made here
    // has long settled.
    font.clock = [] { return wall_clock_ns() + 2'000'000'000; };
    load_font(2.0);
    load_font(1.0);
    ASSERT_EQ(font.glyphs[0], 8);
    fs::file_time_type full_time = fs::last_write_time(full), reduced_time = fs::last_write_time(reduced);
    {
        FILE* f = std::fopen(full.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(font_of(9).data(), 1, lower_half_font_bytes, f), lower_half_font_bytes);
        std::fclose(f);
    }
    fs::last_write_time(full, full_time);
    put_font(b, "qxfont4.new", font_of(5));
    fs::rename(b + "/qxfont4.new", reduced);
    fs::last_write_time(reduced, reduced_time);
    load_font(2.0);
    EXPECT_EQ(font.glyphs[0], 5);
    load_font(1.0);
    EXPECT_EQ(font.glyphs[0], 9);
    EXPECT_EQ(font.glyphs[1023], 9);
}

}  // namespace
