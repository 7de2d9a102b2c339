// Whole runs through the main menu: moving the highlight, hotkeys, help,
// the about item and leaving the program.
#include <filesystem>
#include "spine_e2e.h"

namespace spine_e2e {
namespace {

TEST(SpineMenu, ArrowsStopAtBothEnds) {
    std::string keys = "<Enter><Up>";
    // One press more than the eight that lead from the first item to the last, so the ninth must
    // leave the highlight where it is.
    for (int i = 0; i < 9; ++i) keys += "<Down>";
    keys += "<Enter>";   // on "Exit"
    RunResult r = run_tessary({.dir = fresh_dir(), .keys = keys});
    EXPECT_EQ(r.status, 0) << r.err;
    // The about screen, the menu, and one screen after each arrow.
    ASSERT_EQ(r.screens.size(), 12u);
    // Starts at index 1 because screen 0 is the about screen, which has no highlighted item.
    std::vector<int> rows;
    for (size_t i = 1; i < r.screens.size(); ++i) rows.push_back(highlighted_row(r.screens[i]));
    // The repeated 11 is the Up at the top; the repeated 19 is the ninth Down at the bottom.
    EXPECT_EQ(rows, (std::vector<int>{11, 11, 12, 13, 14, 15, 16, 17, 18, 19, 19}));
    EXPECT_EQ(r.screens.back().attrs, main_menu_attrs(8));
}

TEST(SpineMenu, ExitByHotkeyInEitherCase) {
    for (const char* key : {"e", "E"}) {
        RunResult r = run_tessary({.dir = fresh_dir(), .keys = std::string("<Enter>") + key});
        EXPECT_EQ(r.status, 0) << key << " " << r.err;
        // The about screen and the menu. The letter acts without an Enter and no further screen
        // follows it.
        EXPECT_EQ(r.screens.size(), 2u) << key;
    }
}

TEST(SpineMenu, KeysThatChooseNothingLeaveTheMenuAsItIs) {
    // The x is a letter of "Exit" but not its hotkey, so it must not leave the program; only the
    // final e does.
    RunResult r = run_tessary({.dir = fresh_dir(), .keys = "<Enter> xq9<Right>e"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The about screen, the menu, and one screen after each of the five keys without effect:
    // space, x, q, 9 and Right.
    ASSERT_EQ(r.screens.size(), 7u);
    for (size_t i = 2; i < 7; ++i) {
        EXPECT_EQ(r.screens[i].rows, r.screens[1].rows) << i;
        EXPECT_EQ(r.screens[i].attrs, main_menu_attrs(0)) << i;
    }
}

TEST(SpineMenu, TheAboutItemShowsTheAboutScreenAndComesBackToIt) {
    RunResult r = run_tessary({.dir = fresh_dir(), .keys = "<Enter>a<Esc><Down>e"});
    EXPECT_EQ(r.status, 0) << r.err;
    // About, menu, about again, menu, and the menu after Down; the e adds none.
    ASSERT_EQ(r.screens.size(), 5u);
    EXPECT_EQ(r.screens[2].rows, r.screens[0].rows);   // any key, Esc too, dismisses it
    EXPECT_TRUE(is_main_menu(r.screens[3]));
    EXPECT_EQ(highlighted_row(r.screens[3]), 18);       // "About this program" still highlighted
    EXPECT_EQ(highlighted_row(r.screens[4]), 19);
}

TEST(SpineMenu, F1ShowsTheMainHelpAndRedrawsTheMenu) {
    std::string dir = dir_with_fonts();
    // Written beside the copied fonts, since the program takes its help files from the directory
    // where it finds them.
    ASSERT_TRUE(write_file(dir + "/qxmain.hlp", "Help for the main menu\r\n\r\nUse the arrows.\r\n"));
    RunResult r = run_tessary({.dir = dir, .keys = "<Enter><Down><F1><Enter>e"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.screens.size(), 5u);
    EXPECT_EQ(screen_row(r.screens[3], 1), "Help for the main menu");
    EXPECT_EQ(screen_row(r.screens[3], 2), "");
    EXPECT_EQ(screen_row(r.screens[3], 3), "Use the arrows.");
    EXPECT_EQ(r.screens[4].rows, main_menu_rows(dir));
    // The Down before F1 moved to item 1, and the redrawn menu must still highlight it rather than
    // start again at item 0.
    EXPECT_EQ(r.screens[4].attrs, main_menu_attrs(1));
}

TEST(SpineMenu, AMissingHelpFileIsAnAlert) {
    std::string dir = dir_with_fonts();   // the help files are looked for beside the fonts
    RunResult r = run_tessary({.dir = dir, .keys = "<Enter><F1><Enter>e"});
    EXPECT_EQ(r.status, 0) << r.err;
    // About, menu, alert, menu. The second Enter only dismisses the alert, so the run goes on and
    // e ends it normally.
    ASSERT_EQ(r.screens.size(), 4u);
    EXPECT_EQ(screen_cells(r.screens[2], 23, 10, 5), "ALERT");
    EXPECT_EQ(screen_cells(r.screens[2], 23, 12, 18), "missing qxmain.hlp");
    EXPECT_TRUE(is_main_menu(r.screens[3]));
}

TEST(SpineMenu, LeavingWithChangedOptionsAsksBeforeSaving) {
    // Item 7 of the options menu, "print sideways", toggles on Enter.
    std::string to_sideways = "<Enter>o";
    for (int i = 0; i < 7; ++i) to_sideways += "<Down>";
    // Enter toggles the option, Esc returns to the main menu, and e leaves. The key that answers
    // the question is added by each run below.
    to_sideways += "<Enter><Esc>e";

    RunResult kept = run_tessary({.dir = fresh_dir(), .keys = to_sideways + "<Enter>"});
    EXPECT_EQ(kept.status, 0) << kept.err;
    ASSERT_FALSE(kept.screens.empty());
    const Screen& question = kept.screens.back();
    EXPECT_EQ(screen_cells(question, 17, 8, 7), "CAUTION");
    EXPECT_EQ(screen_cells(question, 17, 10, 43), "update permanent defaults from new options?");
    std::vector<int> saved = defaults_in(kept.dir);
    ASSERT_EQ(saved.size(), 9u);
    // Value 7, counted from zero, is the sideways setting, which is 0 in the built-in options.
    EXPECT_EQ(saved[7], 1);

    RunResult dropped = run_tessary({.dir = fresh_dir(), .keys = to_sideways + "<Esc>"});
    EXPECT_EQ(dropped.status, 0) << dropped.err;
    // The file exists even though the answer was Esc: the interactive start made it with the
    // built-in options, and refusing the update leaves those nine values.
    EXPECT_EQ(defaults_in(dropped.dir), (std::vector<int>{1016, 792, 0, 0, 629, 182, 2, 0, 0}));
}

// The options are saved in the directory current at the exit, before the
// start directory is restored; where they cannot be written the run says so
// and still ends normally.
TEST(SpineMenu, SavedOptionsGoToTheDirectoryCurrentAtTheExit) {
    std::string sideways_in_sub = "<Enter>o";
    for (int i = 0; i < 7; ++i) sideways_in_sub += "<Down>";
    // After the toggle, d and the typed name change to sub; e then leaves from there, and the last
    // Enter accepts the update.
    sideways_in_sub += "<Enter><Esc>dsub<Enter>e<Enter>";
    for (bool writable : {true, false}) {
        std::string dir = fresh_dir();
        ASSERT_TRUE(std::filesystem::create_directory(dir + "/sub"));
        if (!writable) {
            // A directory of that name cannot be opened for writing as a file, even by root, whom
            // permission bits would not stop.
            ASSERT_TRUE(std::filesystem::create_directory(dir + "/sub/qx.dfl"));
        }
        // The failed save shows an alert that waits for a key of its own, hence the extra Enter.
        RunResult r = run_tessary({.dir = dir, .keys = sideways_in_sub + (writable ? "" : "<Enter>")});
        EXPECT_EQ(r.status, 0) << writable << " " << r.err;
        ASSERT_FALSE(r.screens.empty());
        // The start directory keeps the file made at the start.
        EXPECT_EQ(defaults_in(dir), (std::vector<int>{1016, 792, 0, 0, 629, 182, 2, 0, 0})) << writable;
        if (writable) {
            std::vector<int> saved = defaults_in(dir + "/sub");
            ASSERT_EQ(saved.size(), 9u);
            EXPECT_EQ(saved[7], 1);
            EXPECT_EQ(screen_cells(r.screens.back(), 17, 8, 7), "CAUTION");
        } else {
            // The alert comes after the question, so it is the last screen here, while in the
            // writable case the question is.
            EXPECT_EQ(screen_cells(r.screens.back(), 23, 10, 5), "ALERT");
            EXPECT_EQ(screen_cells(r.screens.back(), 23, 12, 20), "qx.dfl update failed");
        }
    }
}

TEST(SpineMenu, LeavingWithoutChangesAsksNothing) {
    RunResult r = run_tessary({.dir = fresh_dir(), .keys = "<Enter>o<Esc>e"});
    EXPECT_EQ(r.status, 0) << r.err;
    // About, menu, options, menu. A question about saving would have added a fifth screen.
    ASSERT_EQ(r.screens.size(), 4u);
    EXPECT_TRUE(is_main_menu(r.screens.back()));
}

}  // namespace
}  // namespace spine_e2e
