// The files menu: matching, sorting, the five visible columns, the cursor
// kept between visits, and names that do not fit or are not plain text.
#include <unistd.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include "platform/dos/names.h"
#include "menus_fixture.h"
#include "platform/dos/dosfile.h"
#include "support/support.h"

using namespace menus_test;

namespace {

struct FilesMenu : MenusTest {
    std::string home = dos_getcwd();   // where the test program was started
    std::string dir;

    void SetUp() override {
        MenusTest::SetUp();
        dir = make_temp_dir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        app.cur_dir = dir;
    }
    void TearDown() override {
        EXPECT_EQ(chdir(home.c_str()), 0);
        MenusTest::TearDown();
    }

    void make_files(const std::vector<std::string>& names) {
        for (const std::string& n : names) ASSERT_TRUE(write_file(dir + "/" + n, "title \"x\"\n"));
    }
    // n files n000.qx, n001.qx ... in this directory.
    void make_numbered(int n, const std::string& prefix = "n") {
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%03d.qx", prefix.c_str(), i);
            ASSERT_TRUE(write_file(dir + "/" + name, "x"));
        }
    }
    std::string choose() {
        std::string chosen = "not set";
        choose_input_file(chosen);
        return chosen;
    }
    // The slot of visible entry k on the screen shown last.
    std::string slot(const Screen& s, int k) { return screen_cells(s, (k / 22) * 16 + 1, k % 22 + 2, 15); }
    std::string slot_attrs(const Screen& s, int k) { return screen_attrs(s, (k / 22) * 16 + 1, k % 22 + 2, 7); }
    // The first screen of the menu, as shown before its first key.
    const Screen& first_screen() { return typed->shots.at(0); }
};

std::string padded(const std::string& s, size_t n = 15) { return (s + std::string(n, ' ')).substr(0, n); }

TEST_F(FilesMenu, ListsMatchingFilesSortedByteWise) {
    make_files({"b.qx", "A1.QX", "B.qx", "1z.qx", "a.qx", "notes.txt", "x.qxx"});
    ASSERT_EQ(mkdir((dir + "/sub.qx").c_str(), 0755), 0);
    press(esc);
    EXPECT_EQ(choose(), "");
    const Screen& s = first_screen();
    const char* expected[] = {"1z.qx", "A1.QX", "B.qx", "a.qx", "b.qx"};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(slot(s, k), padded(expected[k])) << k;
    EXPECT_EQ(slot(s, 5), padded(""));   // no text file, no directory, no longer extension
    EXPECT_EQ(slot_attrs(s, 0), "rrrrr..");
    EXPECT_EQ(screen_cells(s, 23, 1, 18), "Tessary Files Menu");
    std::string shown_dir = path_cut_to(dir, 50);
    EXPECT_EQ(screen_cells(s, 10, 24, 21 + int(shown_dir.size())), "Directory for path:  " + shown_dir);
    EXPECT_EQ(screen_cells(s, 2, 25, 69),
              "\u25c4\u25b2\u25bc\u25ba  \u263c <ESC> Main Menu  \u263c  <CR> Select  \u263c  <F1> Help  \u263c  Mask:  *.qx");
    EXPECT_EQ(app.cur_screen, ScreenId::files_menu);
}

TEST_F(FilesMenu, EnterChoosesTheHighlightedFile) {
    make_files({"c.qx", "a.qx", "b.qx"});
    press(down);
    press(down);
    press(up);
    press(enter);
    EXPECT_EQ(choose(), "b.qx");
    EXPECT_EQ(app.input_name, "");   // the caller takes the name over
}

TEST_F(FilesMenu, KeysTypedAheadOfTheListAreDiscarded) {
    make_files({"a.qx", "b.qx"});
    kbd_push(enter);   // waiting before the list was drawn: would choose a.qx
    press(down);
    press(enter);
    EXPECT_EQ(choose(), "b.qx");
}

TEST_F(FilesMenu, LettersDoNothingAndEscChoosesNothing) {
    make_files({"a.qx", "b.qx"});
    type("bse ");
    press(esc);
    EXPECT_EQ(choose(), "");
    EXPECT_EQ(keys_left(), 0u);
    EXPECT_EQ(app.files_row, 1);
}

TEST_F(FilesMenu, AnEmptyListTakesNoEnter) {
    press(enter);
    press(down);
    press(right);
    press(esc);
    EXPECT_EQ(choose(), "");
    EXPECT_EQ(keys_left(), 0u);
    EXPECT_TRUE(screen_contains(first_screen(), "Mask:  *.qx"));
}

TEST_F(FilesMenu, ArrowsOverAnEmptyListWriteNoEntry) {
    // The cursor kept from a longer list elsewhere points at entries this
    // directory does not have; moving it must not show (or read) any.
    app.files_row = 6;
    app.files_col = 3;
    press(up);
    press(left);
    press(down);
    press(right);
    press(esc);
    EXPECT_EQ(choose(), "");
    EXPECT_EQ(keys_left(), 0u);
    for (const Screen& s : typed->shots) {
        for (int row = 2; row <= 23; ++row) EXPECT_EQ(screen_cells(s, 1, row, 80), std::string(80, ' ')) << row;
    }
}

TEST_F(FilesMenu, TwentyThreeFilesFillOneColumnAndOneEntry) {
    make_numbered(23);
    struct Case {
        const char* what;
        std::vector<Key> keys;
        const char* chosen;
    };
    std::vector<Key> to_row_22(21, down);
    std::vector<Key> down_past_22 = to_row_22;
    down_past_22.push_back(down);
    std::vector<Key> right_from_row_2 = {down, right};
    std::vector<Key> right_from_row_22 = to_row_22;
    right_from_row_22.push_back(right);
    const Case cases[] = {
        {"Down stops at row 22", down_past_22, "n021.qx"},
        {"Right from row 2 finds no entry", right_from_row_2, "n001.qx"},
        {"Right from row 22 finds no entry", right_from_row_22, "n021.qx"},
        {"Right from row 1 reaches the single entry", {right}, "n022.qx"},
        {"Down in the short column stops at its end", {right, down}, "n022.qx"},
        {"Up in row 1 stays", {up}, "n000.qx"},
        {"Left in column 1 stays", {left}, "n000.qx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        make_numbered(23);
        for (Key k : c.keys) press(k);
        press(enter);
        EXPECT_EQ(choose(), c.chosen);
    }
}

TEST_F(FilesMenu, TwoHundredFilesShowFiveColumnsAndScroll) {
    make_numbered(200);
    for (int i = 0; i < 5; ++i) press(right);   // the fifth Right scrolls one column on
    press(left);
    press(left);
    press(left);
    press(left);
    press(left);                                // the fifth Left scrolls back
    press(esc);
    choose();
    const Screen& first = typed->shots.at(0);
    EXPECT_EQ(slot(first, 0), padded("n000.qx"));
    EXPECT_EQ(slot(first, 109), padded("n109.qx"));
    EXPECT_FALSE(screen_contains(first, "n110.qx"));
    // After the fifth Right: the list starts one column later, the cursor is in column 5.
    const Screen& scrolled = typed->shots.at(5);
    EXPECT_EQ(slot(scrolled, 0), padded("n022.qx"));
    EXPECT_EQ(slot(scrolled, 109), padded("n131.qx"));
    EXPECT_EQ(slot_attrs(scrolled, 88), "rrrrrrr");   // n110.qx, row 1 of column 5
    // After the fifth Left: back at the start, cursor on the first entry.
    const Screen& back = typed->shots.at(10);
    EXPECT_EQ(slot(back, 0), padded("n000.qx"));
    EXPECT_EQ(slot_attrs(back, 0), "rrrrrrr");
    EXPECT_EQ(app.files_first_col, 0);
}

TEST_F(FilesMenu, ScrollingStopsAtTheLastColumn) {
    make_numbered(200);   // 10 columns, the last one with 2 entries
    for (int i = 0; i < 20; ++i) press(right);
    press(enter);
    EXPECT_EQ(choose(), "n198.qx");
    EXPECT_EQ(app.files_first_col, 5);
    EXPECT_EQ(app.files_col, 4);
}

TEST_F(FilesMenu, TheCursorIsKeptBetweenVisitsAndResetForAShorterList) {
    make_numbered(40);
    press(right);
    for (int i = 0; i < 7; ++i) press(down);
    press(enter);
    EXPECT_EQ(choose(), "n029.qx");   // the 30th file

    press(enter);
    EXPECT_EQ(choose(), "n029.qx");
    EXPECT_EQ(slot_attrs(typed->shots.back(), 29), "rrrrrrr");

    std::string other = make_temp_dir();
    ASSERT_EQ(chdir(other.c_str()), 0);
    dir = other;
    make_numbered(5, "f");
    press(enter);
    EXPECT_EQ(choose(), "f000.qx");
    EXPECT_EQ(app.files_row, 1);
    EXPECT_EQ(app.files_col, 0);
}

TEST_F(FilesMenu, ACursorScrolledPastTheListStartsAtTheFirstEntry) {
    app.files_first_col = 3;
    app.files_row = 4;
    app.files_col = 2;
    make_numbered(30);
    press(enter);
    EXPECT_EQ(choose(), "n000.qx");
}

TEST_F(FilesMenu, LongNamesAreCutToTheirSlotAndChosenWhole) {
    const std::string long_name = "a_rather_long_design_name.qx";
    make_files({long_name, "b_fifteen_ch.qx", "c.qx"});
    press(enter);
    EXPECT_EQ(choose(), long_name);
    const Screen& s = first_screen();
    EXPECT_EQ(slot(s, 0), "a_rather_long_\u00bb");   // the cut mark in the last cell
    EXPECT_EQ(screen_cells(s, 16, 2, 1), " ");       // the column gap stays free
    EXPECT_EQ(slot(s, 1), "b_fifteen_ch.qx");   // fifteen characters fit whole
}

TEST_F(FilesMenu, NamesAreShownAsPlainText) {
    const std::string escape_name = "e\x1b[2J.qx";
    const std::string format_name = "%s%n%d.qx";
    const std::string accented = "caf\xc3\xa9.qx";
    make_files({escape_name, format_name, accented});
    press(down);
    press(enter);
    EXPECT_EQ(choose(), accented);
    const Screen& s = first_screen();
    // Byte order: '%' (25h) before 'c' before 'e'.
    EXPECT_EQ(slot(s, 0), padded(format_name));
    EXPECT_EQ(slot(s, 1), "caf\u00e9.qx" + std::string(8, ' '));   // seven cells
    EXPECT_EQ(slot(s, 2), padded("e?[2J.qx"));
    EXPECT_TRUE(screen_contains(s, "Tessary Files Menu"));   // nothing cleared the screen
}

TEST_F(FilesMenu, F1ShowsTheFilesHelpAndComesBackToTheList) {
    make_files({"a.qx", "b.qx"});
    press(down);
    press(f1);
    press(enter);   // leaves the help (or its missing-file alert)
    press(enter);
    EXPECT_EQ(choose(), "b.qx");
    const Screen& after_help = typed->shots.back();
    EXPECT_TRUE(screen_contains(after_help, "Tessary Files Menu"));
    EXPECT_EQ(slot_attrs(after_help, 1), "rrrr...");
}

TEST_F(FilesMenu, TheMaskDecidesWhatIsListed) {
    make_files({"one.qx", "two.txt", "three.TXT", "four.t"});
    app.file_mask = "*.txt";
    press(down);
    press(enter);
    EXPECT_EQ(choose(), "two.txt");
    EXPECT_EQ(slot(first_screen(), 0), padded("three.TXT"));
    EXPECT_TRUE(screen_contains(first_screen(), "Mask:  *.txt"));
}

TEST_F(FilesMenu, NoDriveLettersMeanNothingToDo) {
    EXPECT_EQ(set_drive_from_path("c:\\tools"), 1);
    EXPECT_EQ(set_drive_from_path("/tmp"), 1);
    EXPECT_EQ(set_drive_from_path(""), 1);
}

TEST(ScreenNames, NamesBecomeCodePageTextThatCannotControlTheConsole) {
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"plain.qx", "plain.qx"},
        {"tab\there", "tab?here"},
        {"esc\x1b[0m", "esc?[0m"},
        {"new\nline", "new?line"},
        {"del\x7f", "del?"},
        {"\xc3\xa9t\xc3\xa9", "\x82t\x82"},        // é is in the code page
        {"\xe2\x94\x80", "\xc4"},                  // so is the box line
        {"\xe2\x82\xac", "?"},                     // the euro sign is not
        {"bad\xff\xfe", "bad??"},                  // bytes that are not UTF-8
        {"cut\xc3", "cut?"},                       // a character cut short
        {"\xe2\x98\xba", "?"},                     // the smiley lives among the control bytes
    };
    for (const Case& c : cases) EXPECT_EQ(name_on_screen(c.name), c.shown) << c.name;
}

// What is typed is code page text; spelt in UTF-8 it is shown as typed.
TEST(ScreenNames, ATypedNameIsSpeltInUtf8AndShownAsTyped) {
    EXPECT_EQ(name_from_screen("d\x81r"), "d\xc3\xbcr");
    EXPECT_EQ(name_from_screen("\xe0\xfe"), "\xce\xb1\xe2\x96\xa0");
    std::string every;
    for (int code = 0x20; code < 0x100; ++code)
        if (code != 0x7F) every += char(code);
    EXPECT_EQ(name_on_screen(name_from_screen(every)), every);
}

TEST(ScreenNames, CuttingKeepsTheFrontOrTheEnd) {
    EXPECT_EQ(name_cut_to("abcdef", 6), "abcdef");
    EXPECT_EQ(name_cut_to("abcdefg", 6), "abcde\xaf");   // the code page's right guillemet
    EXPECT_EQ(path_cut_to("/home/user/designs", 8), "\xaf" "designs");
    EXPECT_EQ(path_cut_to("/tmp", 8), "/tmp");
    // A cut counts cells, not bytes.
    EXPECT_EQ(name_cut_to("\xc3\xa9\xc3\xa9\xc3\xa9", 3), "\x82\x82\x82");
}

}  // namespace
