// The message boxes, the help screens and the out-of-memory report.
#include "shell/help.h"
#include "platform/pc/console.h"
#include "platform/pc/program.h"
#include "state/messages.h"
#include "spine_fixture.h"

namespace spine_test {
namespace {

// Rows count from 1, as screen_cells takes them. Trailing blanks in the text are compared like any
// other cell, but what follows the text on its row is not looked at.
struct BoxLine {
    int row;
    std::string text;
};
// The lines of a box from one column on, each as wide as its text.
void expect_lines(const Screen& s, int column, const std::vector<BoxLine>& lines) {
    for (const BoxLine& line : lines)
        EXPECT_EQ(screen_cells(s, column, line.row, cell_count(line.text)), line.text) << "row " << line.row;
}

// The frame's corners, as the boxes draw it.
bool framed(const Screen& s) {
    // Two opposite corners pin the size: columns 15 to 64 and rows 6 to 19, so 50 cells by 14.
    return screen_cells(s, 15, 6, 1) == "\u250c" && screen_cells(s, 64, 19, 1) == "\u2518";
}

TEST_F(SpineTest, AnAlertShowsItsMessageAndTakesAnyKey) {
    // F1 has character 0 and only a scan code, so the list also covers a key that types nothing.
    for (Key k : {enter, esc, f1, Key{'q', 16}}) {
        // The key has to be queued before the box opens, because the call returns only after its
        // wait. The box is then checked in the shot kept at that wait, not on the screen left
        // afterwards.
        press(k);
        alert_box("input text not available!");
        EXPECT_EQ(keys_left(), 0u);
        const Screen& s = typed->shots.back();
        EXPECT_TRUE(framed(s));
        expect_lines(s, 23, {{10, "ALERT"},
                             {12, "input text not available!"},
                             {15, "Type <CR> to continue."}});
        // Attributes come as one letter per cell, 'b' for blinking. Row 6 is the frame's top edge.
        EXPECT_EQ(screen_attrs(s, 1, 6, 80).find('b'), std::string::npos);   // a steady frame
    }
}

TEST_F(SpineTest, OnlyEscCancelsACaution) {
    // F1 is here because its character is 0: the result must come from Esc itself and not from a
    // missing character.
    struct { Key key; int16_t result; } cases[] = {{esc, 0}, {enter, 1}, {{'n', 49}, 1}, {f1, 1}};
    for (const auto& c : cases) {
        press(c.key);
        // Each format is followed by its own value. "%5.2f" turns 12.5 into "12.50", which fills
        // the five places, and 3.0 into " 3.00", which explains the second blank before 3.00 in
        // the expected line.
        EXPECT_EQ(caution_box("Drawing it requires %5.2f inches.", 12.5, "Allowed are %5.2f inches.", 3.0,
                              "Enlarge the chart?"),
                  c.result)
            << int(c.key.ch) << "/" << int(c.key.scan);
    }
    // Shots pile up over the loop, so the last one is the box answered with F1.
    const Screen& s = typed->shots.back();
    expect_lines(s, 17, {{8, "CAUTION"},
                         {10, "Drawing it requires 12.50 inches."},
                         {11, "Allowed are  3.00 inches."},
                         {12, "Enlarge the chart?"},
                         {15, "<ESC> to cancel     <CR> to accept "}});
}

TEST_F(SpineTest, ANoticeBlinks) {
    press(enter);
    notice_box("Graphic screen dump not available.");
    const Screen& s = typed->shots.back();
    EXPECT_EQ(screen_cells(s, 23, 10, 22), "Unimplemented feature!");
    EXPECT_EQ(screen_cells(s, 23, 12, 34), "Graphic screen dump not available.");
    // Index 14 of the row is column 15, and 50 cells from there end at column 64: the whole top
    // edge blinks, corners included.
    EXPECT_EQ(screen_attrs(s, 1, 6, 80).substr(14, 50), std::string(50, 'b'));
}

// The program's end arrives as a thrown ProgramEnd, so the test process survives it. A body that
// simply returns gives -1, which cannot be mistaken for status 0 or 1. The parameter is a plain
// function pointer, so a lambda passed here must capture nothing.
int status_of_end(void (*body)()) {
    try {
        body();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return -1;
}

TEST_F(SpineTest, AFatalBoxEndsWithStatusOneAfterItsKey) {
    press(enter);
    EXPECT_EQ(status_of_end([] { fatal_box("window outside the bit buffer", "in bb2screen", -5); }), 1);
    EXPECT_EQ(keys_left(), 0u);
    const Screen& s = typed->shots.back();
    // The number takes a line of its own, and the prompt stands at row 18 instead of the alert's
    // row 15.
    expect_lines(s, 23, {{10, "you've discovered a bug!"},
                         {12, "window outside the bit buffer"},
                         {14, "in bb2screen"},
                         {16, "-5 "},
                         {18, "Type <CR> to continue."}});
}

TEST_F(SpineTest, FatalEndsKeepStatusOneWhenNoKeyCanCome) {
    // With the keys used up, waiting would end the run with its own status.
    EXPECT_EQ(status_of_end([] { fatal_box("a", "b", 1); }), 1);
    EXPECT_EQ(status_of_end([] { fatal_alert("qx.dfl creation failure!"); }), 1);
    // No key was queued, so the live screen is read: the message must still stand there after the
    // end was thrown.
    EXPECT_EQ(screen_cells(snapshot(), 23, 12, 24), "qx.dfl creation failure!");
}

TEST_F(SpineTest, OutOfMemoryIsAnAlertInteractively) {
    // The name carries the terminal sequence that clears the screen. Sent out raw, it would wipe
    // the words printed before it.
    app.input_name = "big\x1b[2J.qx";
    press(enter);
    out_of_memory_report();
    EXPECT_EQ(app.run_failed, 1);
    const Screen& s = typed->shots.back();
    EXPECT_EQ(screen_cells(s, 23, 12, 39), "Not enough memory available to process ");
    // The message starts at column 23 and is 39 cells long with its closing blank, so the name
    // begins at column 62.
    EXPECT_EQ(screen_cells(s, 62, 12, 3), "big");
    EXPECT_EQ(screen_cells(s, 23, 15, 22), "Type <CR> to continue.");   // the name cleared nothing
}

TEST_F(SpineTest, OutOfMemoryIsPrintedInBatchMode) {
    app.batch_mode = true;
    app.input_name = "big.qx";
    printer_open_stderr();
    testing::internal::CaptureStderr();
    out_of_memory_report();
    // The flush must come before the capture is read, or text still buffered in the printer would
    // be missing from it.
    printer_flush();
    std::string printed = testing::internal::GetCapturedStderr();
    printer_close();
    EXPECT_EQ(printed, "Not enough memory available to process big.qx\n");
    EXPECT_EQ(app.run_failed, 1);
    EXPECT_TRUE(typed->shots.empty());   // no box waited for a key
}

// ---- help ---------------------------------------------------------------------

TEST_F(SpineTest, HelpIsReadFromTheDataDirectoryAndWaits) {
    // The data directory differs from the current one, so the file is found only if the argument
    // is used.
    std::string data = another_dir();
    ASSERT_TRUE(write_file(data + "/qxmain.hlp", "Main help\r\nsecond line\r\n"));
    press(enter);
    EXPECT_EQ(show_help(data, "qxmain.hlp"), 1);
    EXPECT_EQ(keys_left(), 0u);
    const Screen& s = typed->shots.back();
    EXPECT_EQ(screen_cells(s, 1, 1, 80).substr(0, 10), "Main help ");
    // The twelfth cell is blank: the carriage return before the line feed leaves no glyph behind.
    EXPECT_EQ(screen_cells(s, 1, 2, 80).substr(0, 12), "second line ");
    // The only key is already used up, so a missing file must return 0 without waiting.
    EXPECT_EQ(show_help(data, "qxnone.hlp"), 0);
}

TEST_F(SpineTest, HelpInBatchModeDoesNotWait) {
    ASSERT_TRUE(write_file(dir + "/qxmask.hlp", "Mask help\n"));
    app.batch_mode = true;
    // This key is there to be left over: a wait would take it and bring the count to 0.
    press(enter);
    EXPECT_EQ(show_help("", "qxmask.hlp"), 1);    // the current directory
    EXPECT_EQ(keys_left(), 1u);
    EXPECT_EQ(screen_cells(snapshot(), 1, 1, 80).substr(0, 9), "Mask help");
}

// A help file is shown as stored: an escape sequence or a form feed in it
// is a glyph in its cell, and cannot clear what was shown before it.
TEST_F(SpineTest, HelpShowsControlBytesOfItsFileAsGlyphs) {
    ASSERT_TRUE(write_file(dir + "/qxmask.hlp", "first\n\x1b[2J\f\bsecond\tend\n"));
    app.batch_mode = true;
    EXPECT_EQ(show_help("", "qxmask.hlp"), 1);
    EXPECT_EQ(screen_cells(snapshot(), 1, 1, 80).substr(0, 6), "first ");
    // Escape, form feed and backspace take one cell each, so with "[2J" and "second" twelve cells
    // are filled. The tab then advances to the next multiple of eight, 16, which gives four blanks
    // before "end".
    EXPECT_EQ(screen_cells(snapshot(), 1, 2, 20), "\u2190[2J\u2640\u25d8second    end ");
}

TEST_F(SpineTest, HelpOnTheMainMenuRedrawsIt) {
    app.data_dir = another_dir() + "/";   // a trailing separator is no second one
    ASSERT_TRUE(write_file(app.data_dir + "qxmain.hlp", "Main help\n"));
    draw_main_menu();
    press(enter);
    menu_key_handler(0, f1.scan, main_menu_hotkeys);
    // Help is not a choice: -1 is what menu_choice holds when no item was chosen.
    EXPECT_EQ(app.menu_choice, -1);
    EXPECT_TRUE(screen_contains(typed->shots.back(), "Main help"));
    EXPECT_TRUE(screen_contains(snapshot(), "Tessary Main Menu"));
}

TEST_F(SpineTest, AMissingHelpFileIsReportedByName) {
    struct { ScreenId screen; const char* message; } cases[] = {
        {ScreenId::main_menu, "missing qxmain.hlp"},
        {ScreenId::files_menu, "missing qxinput.hlp"},
        {ScreenId::directory_dialog, "missing qxdir.hlp"},
        {ScreenId::mask_dialog, "missing qxmask.hlp"},
    };
    for (const auto& c : cases) {
        app.cur_screen = c.screen;
        // The report is an alert box with its own wait, so each case needs a fresh key.
        press(enter);
        help_for_screen();
        EXPECT_EQ(keys_left(), 0u);
        EXPECT_EQ(screen_cells(typed->shots.back(), 23, 12, std::string(c.message).size()), c.message);
    }
}

TEST_F(SpineTest, HelpInADialogBringsTheDialogBackAsItWas) {
    ASSERT_TRUE(write_file(dir + "/qxdir.hlp", "Directory help\n"));
    app.cur_screen = ScreenId::directory_dialog;
    draw_frame(0);
    cursor_pos(19, 14);
    con_puts("Enter new directory:  /us");
    Screen before = snapshot();
    // The cursor is compared apart from the cells and attributes, since a half-typed entry goes on
    // where it stands.
    int16_t row = vpc.cursor_row, col = vpc.cursor_col;
    press(enter);
    help_for_screen();
    EXPECT_TRUE(screen_contains(typed->shots.back(), "Directory help"));
    EXPECT_EQ(snapshot().rows, before.rows);
    EXPECT_EQ(snapshot().attrs, before.attrs);
    EXPECT_EQ(vpc.cursor_row, row);
    EXPECT_EQ(vpc.cursor_col, col);
}

TEST_F(SpineTest, HardCopyHasNoHelp) {
    app.cur_screen = ScreenId::hard_copy;
    cursor_pos(1, 1);
    con_puts("printing");
    press(enter);
    help_for_screen();
    // The key is still queued and the text untouched: the call returns at once, without even a
    // missing-file alert.
    EXPECT_EQ(keys_left(), 1u);
    EXPECT_EQ(screen_cells(snapshot(), 1, 1, 80).substr(0, 8), "printing");
}

TEST_F(SpineTest, TheAboutScreenEndsWithItsPromptAndWaits) {
    press(enter);
    about_screen();
    EXPECT_EQ(keys_left(), 0u);
    const Screen& s = typed->shots.back();
    EXPECT_EQ(screen_cells(s, 1, 23, 80), std::string(26, ' ') + "Type <CR> to continue." + std::string(32, ' '));
    EXPECT_TRUE(screen_contains(s, "Tessary"));
    EXPECT_TRUE(screen_contains(s, "version 1.0"));
    EXPECT_TRUE(screen_contains(s, "Copyright (c) 2026 The Tessary developers"));
    EXPECT_EQ(screen_cells(s, 1, 24, 80), std::string(80, ' '));
    EXPECT_EQ(screen_cells(s, 1, 25, 80), std::string(80, ' '));
    // The screen is left blank on return, so whoever calls this has to draw the next screen.
    EXPECT_EQ(snapshot().rows, std::vector<std::string>(25, std::string(80, ' ')));   // cleared after
}

}  // namespace
}  // namespace spine_test
