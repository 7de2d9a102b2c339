// The change-directory and file-mask dialogs.
#include <unistd.h>
#include <string>
#include <sys/stat.h>
#include "platform/dos/names.h"
#include "menus_fixture.h"
#include "platform/dos/dosfile.h"
#include "support/support.h"

using namespace menus_test;

namespace {

// Runs each dialog in a fresh temporary directory that holds a subdirectory, a plain file and both
// help files. A test queues its keys first and then calls the dialog, which takes them one by one
// while typed->shots collects the screen shown before each key. The starting directory is read
// when the fixture is constructed, before SetUp moves away from it.
struct Dialogs : MenusTest {
    std::string home = dos_getcwd();   // where the test program was started
    std::string dir;
    std::string sub;

    void SetUp() override {
        MenusTest::SetUp();
        dir = make_temp_dir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // Read back so that dir is spelt the way dos_getcwd spells it, since the tests compare the
        // two as text.
        dir = dos_getcwd();
        sub = dir + "/sub";
        ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
        ASSERT_TRUE(write_file(dir + "/plain.qx", "x"));
        // Help texts of our own, read from where the fonts would have been found.
        ASSERT_TRUE(write_file(dir + "/qxdir.hlp", "help on directories\n"));
        ASSERT_TRUE(write_file(dir + "/qxmask.hlp", "help on masks\n"));
        app.data_dir = dir;
        app.cur_dir = dir;
        // Stands for a file chosen earlier. A dialog must either leave both the name and the
        // length or clear both, and the two helpers below tell these apart.
        app.input_name = "chosen.qx";
        input.input_length = 120;
    }
    void TearDown() override {
        // The current directory belongs to the whole process and would otherwise carry over into
        // the next test.
        EXPECT_EQ(chdir(home.c_str()), 0);
        MenusTest::TearDown();
    }
    bool selection_kept() const { return app.input_name == "chosen.qx" && input.input_length == 120; }
    bool selection_forgotten() const { return app.input_name.empty() && input.input_length == 0; }
};

TEST_F(Dialogs, DirectoryDialogShowsTheCurrentDirectoryAndPrompt) {
    type("\r");
    change_directory_dialog();
    const Screen& s = typed->shots.at(0);
    // The temporary folder's path is longer than the 22 cells inside the frame.
    ASSERT_GT(dir.size(), 22u);
    const std::string shown = "..." + dir.substr(dir.size() - 19);
    EXPECT_EQ(screen_cells(s, 19, 8, 45), "Current directory is:  " + shown);
    EXPECT_EQ(screen_cells(s, 64, 8, 1), "\u2502");   // the frame's side is untouched
    EXPECT_EQ(screen_cells(s, 19, 14, 22), "Enter new directory:  ");
    EXPECT_EQ(screen_cells(s, 19, 18, 30), "<CR> to accept   <F1> for help");
    EXPECT_EQ(screen_cells(s, 15, 6, 1), "\u250c");     // the frame
    EXPECT_EQ(screen_cells(s, 64, 19, 1), "\u2518");
    EXPECT_EQ(app.cur_screen, ScreenId::directory_dialog);
}

// Paths of any length stay inside the frame, their ends showing; a short
// one is shown whole.
TEST_F(Dialogs, LongPathsAreCutAtTheLeftInsideTheFrame) {
    struct Case {
        std::string path;
        std::string shown;
    };
    const Case cases[] = {
        {"/tmp", "/tmp"},
        {"/" + std::string(21, 'a'), "/" + std::string(21, 'a')},     // exactly the 22 cells
        {"/" + std::string(22, 'a'), "..." + std::string(19, 'a')},
        {"/very/long/path/to/the/charts/of/project", "...e/charts/of/project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        app.cur_dir = c.path;
        type("\r");
        change_directory_dialog();
        const Screen& s = typed->shots.back();
        EXPECT_EQ(screen_cells(s, 42, 8, 22), c.shown + std::string(22 - c.shown.size(), ' '));
        EXPECT_EQ(screen_cells(s, 64, 8, 1), "\u2502");
    }
    // A directory that cannot be entered is cut the same way.
    const std::string missing = "/no/such/folder/with/a/long/name";
    type(missing + "\r\r");
    change_directory_dialog();
    EXPECT_TRUE(was_shown("Unable to locate directory:  ...h/a/long/name"));
}

TEST_F(Dialogs, ChangingDirectory) {
    struct Case {
        const char* what;
        std::string typed;    // the entries, each ended by Enter
        std::string dir_after;
        bool forgets;
    };
    // A failed entry is asked for again, so those cases need a further entry to get out, and an
    // empty one is enough. In "sub/.." the directory arrived at counts and not the text typed: it
    // is the old one, so the selection stays.
    const Case cases[] = {
        {"an empty entry changes nothing", "\r", "", false},
        {"a subdirectory", "sub\r", "/sub", true},
        {"the same directory keeps the selection", ".\r", "", false},
        {"the same directory by another name", "sub/..\r", "", false},
        {"a directory that is not there, then an empty entry", "nosuch\r\r", "", false},
        {"a file is not a directory", "plain.qx\r\r", "", false},
        {"a failure, then a good entry", "nosuch\rsub\r", "/sub", true},
        {"two failures, then back", "nosuch\rnone\r\r", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        type(c.typed);
        change_directory_dialog();
        // No key may be left over: that would mean the dialog returned before the last entry.
        EXPECT_EQ(keys_left(), 0u);
        EXPECT_EQ(app.cur_dir, dir + c.dir_after);
        EXPECT_EQ(dos_getcwd(), dir + c.dir_after);
        EXPECT_EQ(c.forgets ? selection_forgotten() : selection_kept(), true);
        TearDown();
    }
}

// An entry is code page text; the directory it names is found by the bytes
// its name has on disk: UTF-8, or bytes that cannot be shown, typed as the
// screen shows them.
TEST_F(Dialogs, ATypedNameFindsTheBytesOnDisk) {
    // The first name is valid UTF-8. The others hold bytes that are not, and these appear as
    // question marks, so the last two both look like "x?".
    const std::string utf8 = "d\xc3\xbcr", latin1 = "caf\xe9", two_ways = "x\xff", other_way = "x\xfe";
    // mkdir makes one level at a time, so the nested name has to come after its parent.
    for (const std::string& name : {utf8, latin1, two_ways, other_way, utf8 + "/sub\xc3\xa9"})
        ASSERT_EQ(mkdir((dir + "/" + name).c_str(), 0755), 0);
    struct Case {
        const char* what;
        std::string typed;
        std::string dir_after;
    };
    const Case cases[] = {
        {"a letter of the code page", "d\x81r\r", "/" + utf8},
        {"a path of such names", "d\x81r\\sub\x82\r", "/" + utf8 + "/sub\xc3\xa9"},
        {"a name shown with a question mark", "caf?\r", "/" + latin1},
        {"two names shown alike are not guessed at", "x?\r\r", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        type(c.typed);
        change_directory_dialog();
        EXPECT_EQ(keys_left(), 0u);
        EXPECT_EQ(app.cur_dir, dir + c.dir_after);
        // The cases share one set of directories, so each ends by going back to the start instead
        // of calling SetUp again.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        app.cur_dir = dir;
    }
    // The first Enter sends a name that matches nothing, and the second leaves the dialog.
    type("d\x81rr\r\r");
    change_directory_dialog();
    EXPECT_TRUE(was_shown("Unable to locate directory:  d\u00fcrr"));
}

TEST_F(Dialogs, AFailedDirectoryIsNamedAndAskedForAgain) {
    type("nosuch\r");
    type("\r");
    change_directory_dialog();
    ASSERT_EQ(typed->shots.size(), 8u);   // 7 keys of the first entry, 1 of the second
    // Taken before the only key of the second entry, so it shows the message with the failed name
    // already cleared from the entry field.
    const Screen& again = typed->shots.back();
    EXPECT_EQ(screen_cells(again, 19, 11, 35), "Unable to locate directory:  nosuch");
    EXPECT_EQ(screen_cells(again, 39, 14, 20), std::string(20, ' '));
    // cursor_col counts from 0 while screen_cells counts columns from 1.
    EXPECT_EQ(vpc.cursor_col, 38);         // the new entry starts at column 39
}

TEST_F(Dialogs, F1InTheMiddleOfADirectoryEntryComesBackToIt) {
    struct Case {
        const char* what;
        bool help_there;
        const char* shown;    // the help, or the alert that it is missing
    };
    const Case cases[] = {
        {"the help is shown", true, "help on directories"},
        {"the help file is missing", false, "missing qxdir.hlp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (!c.help_there) {
            ASSERT_EQ(unlink((dir + "/qxdir.hlp").c_str()), 0);
        }
        // The keys are s, u, F1, Enter, b and Enter. Shot 4 is therefore the screen waiting for b,
        // just after the help or the alert has been left.
        type("su");
        press(f1);
        press(enter);   // leaves the help, or the alert
        type("b\r");
        change_directory_dialog();
        EXPECT_EQ(app.cur_dir, sub);
        EXPECT_TRUE(was_shown(c.shown));
        // Back in the dialog with the partial entry, the cursor behind it.
        const Screen& back = typed->shots.at(4);
        EXPECT_EQ(screen_cells(back, 19, 14, 24), "Enter new directory:  su");
        EXPECT_TRUE(screen_contains(back, "Current directory is:"));
        EXPECT_EQ(vpc.cursor_col, 19 + 22 + 3 - 1);   // behind the whole entry "sub"
        TearDown();
    }
}

TEST_F(Dialogs, FileMask) {
    struct Case {
        const char* typed;
        const char* mask_after;
        bool refused;
    };
    const Case cases[] = {
        {"", "*.qx", false},
        {"*.txt", "*.txt", false},
        {"abcdefgh.qxz", "abcdefgh.qxz", false},   // 12 characters
        {"abcdefghi.qxz", "*.qx", true},           // 13
        {"%s%n", "%s%n", false},                   // a mask is text, never a format
        {"gr\x94\xe1?.qx", "gr\xc3\xb6\xc3\x9f?.qx", false},   // names on disk are UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        type(std::string(c.typed) + "\r");
        // The alert about a refused mask needs a key of its own. After it the dialog ends with the
        // old mask, without asking again.
        if (c.refused) press(enter);
        file_mask_dialog();
        EXPECT_EQ(keys_left(), 0u);
        EXPECT_EQ(app.file_mask, c.mask_after);
        EXPECT_EQ(was_shown("Unacceptable data."), c.refused);
        // Unlike a change of directory, a new mask does not forget the chosen file.
        EXPECT_TRUE(selection_kept());
        TearDown();
    }
}

TEST_F(Dialogs, MaskDialogShowsTheMaskAndComesBackFromHelp) {
    type("*.");
    press(f1);
    press(enter);
    type("d\r");
    file_mask_dialog();
    EXPECT_EQ(app.file_mask, "*.d");
    const Screen& first = typed->shots.at(0);
    EXPECT_EQ(screen_cells(first, 19, 8, 19), "File Mask is:  *.qx");
    EXPECT_EQ(screen_cells(first, 19, 14, 22), "Enter new File Mask:  ");
    EXPECT_EQ(screen_cells(first, 19, 18, 30), "<CR> to accept   <F1> for help");
    EXPECT_TRUE(was_shown("help on masks"));
    // F1 and the Enter that leaves the help are the third and fourth keys, so shot 4 shows the two
    // characters typed before them, ready for the d.
    EXPECT_EQ(screen_cells(typed->shots.at(4), 19, 14, 24), "Enter new File Mask:  *.");
    EXPECT_EQ(app.cur_screen, ScreenId::mask_dialog);
}

}  // namespace
