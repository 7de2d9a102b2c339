// The six help screens that come with the fonts: each must fit one text
// screen as the help viewer shows it (no paging, nothing may scroll away)
// and must name the keys of its screen.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "platform/pc/console.h"
#include "platform/pc/vpc.h"
#include "support/support.h"

namespace {

struct HelpScreen {
    const char* file;
    std::vector<const char*> must_name;   // keys (and items) the screen has
};

const std::vector<HelpScreen> help_screens = {
    {"qxmain.hlp", {"<Up>", "<Down>", "<CR>", "<F1>", "change Directory", "file Mask", "Select input file",
                    "Prettify input file", "draw Chart", "Hard copy", "Options", "About this program", "Exit"}},
    {"qxoption.hlp", {"<Up>", "<Down>", "<CR>", "<ESC>", "<F1>", "<BS>", "<CTRL>-U", "0 to 9", "print sideways",
                      "print file name", "line width"}},
    {"qxinput.hlp", {"<Up>", "<Down>", "<Left>", "<Right>", "<CR>", "<ESC>", "<F1>"}},
    {"qxdir.hlp", {"<CR>", "<BS>", "<CTRL>-U", "<F1>"}},
    {"qxmask.hlp", {"<CR>", "<BS>", "<CTRL>-U", "<F1>", "*", "?"}},
    {"qxvideo.hlp", {"<Up>", "<Down>", "<Left>", "<Right>", "<PgUp>", "<PgDn>", "<CTRL>-<Left>", "<CTRL>-<Right>",
                     "<Home>", "<End>", "<CTRL>-<Home>", "<CTRL>-<End>", "R    reduce", "E    enlarge",
                     "F    fit", "N    normal", "<F1>", "<ESC>"}},
};

std::string help_text(const char* file) { return read_file(std::string(TESSARY_TEST_DATA_DIR) + "/" + file); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

TEST(HelpScreens, ArePlainTextOfAtMost24LinesOf79Characters) {
    for (const HelpScreen& h : help_screens) {
        SCOPED_TRACE(h.file);
        std::string text = help_text(h.file);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        for (char c : text) EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "byte " << int(uint8_t(c));
        std::vector<std::string> lines = lines_of(text);
        EXPECT_LE(lines.size(), 24u);
        for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
    }
}

// Written to the console as the viewer writes it, every line lands on its
// own row and the first one is still on top afterwards.
TEST(HelpScreens, ShowLineForLineOnOneScreen) {
    for (const HelpScreen& h : help_screens) {
        SCOPED_TRACE(h.file);
        reset(vpc);
        clear_screen();
        cursor_pos(1, 1);
        std::string text = help_text(h.file);
        for (char c : text) con_put_stored(uint8_t(c));
        std::vector<std::string> lines = lines_of(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string line = lines[i];
            while (!line.empty() && line.back() == ' ') line.pop_back();
            EXPECT_EQ(screen_row(snapshot(), int(i) + 1), line) << "row " << i + 1;
        }
        for (int row = int(lines.size()); row < text_rows; ++row) EXPECT_EQ(screen_row(snapshot(), row + 1), "") << "row " << row + 1;
    }
}

TEST(HelpScreens, NameTheKeysOfTheirScreen) {
    for (const HelpScreen& h : help_screens) {
        SCOPED_TRACE(h.file);
        std::string text = help_text(h.file);
        for (const char* key : h.must_name) EXPECT_NE(text.find(key), std::string::npos) << key;
    }
}

// The screen of a run whose first row is the given text, if any.
const Screen* screen_starting_with(const RunResult& run, const std::string& first_row) {
    for (const Screen& screen : run.screens)
        if (screen.kind == Screen::Kind::text && screen_row(screen, 1) == first_row) return &screen;
    return nullptr;
}

std::string trimmed(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// Started in a directory of its own with no fonts along PATH, the program
// finds those of its build, and F1 on the main menu shows their help.
TEST(HelpScreens, TheProgramStartedAnywhereShowsTheHelpThatCameWithIt) {
    std::string dir = make_temp_dir();
    RunResult run = run_tessary({.dir = dir, .keys = "\n<F1>x<Esc>e", .env = {{"PATH", "/usr/bin:/bin"}}});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = lines_of(help_text("qxmain.hlp"));
    const Screen* help = screen_starting_with(run, trimmed(lines[0]));
    ASSERT_NE(help, nullptr);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(screen_row(*help, int(i) + 1), trimmed(lines[i]));
    std::filesystem::remove_all(dir);
}

// Fonts found along PATH bring their own help files with them.
TEST(HelpScreens, HelpComesFromTheDirectoryWhereTheFontsWereFound) {
    namespace fs = std::filesystem;
    std::string dir = make_temp_dir();
    std::string tools = dir + "/tools";
    fs::create_directory(tools);
    for (const char* f : {"qxfont8.dvc", "qxfont4.dvc", "qxfont2.dvc", "qxfont1.dvc"})
        fs::copy_file(std::string(TESSARY_TEST_DATA_DIR) + "/" + f, tools + "/" + f);
    ASSERT_TRUE(write_file(tools + "/qxmain.hlp", "Help kept beside these fonts\n"));
    fs::create_directory(dir + "/work");
    RunResult run = run_tessary(
        {.dir = dir + "/work", .keys = "\n<F1>x<Esc>e", .env = {{"PATH", "/nowhere:" + tools + "/:/usr/bin"}}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(screen_starting_with(run, "Help kept beside these fonts"), nullptr);
    fs::remove_all(dir);
}

}  // namespace
