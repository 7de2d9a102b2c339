// The menus and dialogs driven from the keyboard through the whole program:
// directory, mask, file list, every option, and the question at exit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdint>
#include <string>
#include <vector>
#include "support/support.h"

namespace {

// The nine 16-bit little-endian values of a defaults file.
std::vector<int16_t> defaults_values(const std::string& path) {
    std::string bytes = read_file(path);
    std::vector<int16_t> values;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        values.push_back(int16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
    return values;
}

// The first screen holding the text, or null.
const Screen* first_screen_with(const RunResult& r, const std::string& text) {
    for (const Screen& s : r.screens)
        if (screen_contains(s, text)) return &s;
    return nullptr;
}

const Screen* last_screen_with(const RunResult& r, const std::string& text) {
    const Screen* found = nullptr;
    for (const Screen& s : r.screens)
        if (screen_contains(s, text)) found = &s;
    return found;
}

// A row of the dialog frame with text from column 19.
std::string framed_row(const std::string& text) {
    return std::string(14, ' ') + "\u2502   " + text + std::string(45 - text.size(), ' ') + "\u2502";
}

TEST(MenusJourney, DirectoryMaskFileAndEveryOptionFromTheKeyboard) {
    std::string dir = make_temp_dir();
    std::string designs = dir + "/designs";
    ASSERT_EQ(mkdir(designs.c_str(), 0755), 0);
    for (const char* name : {"alpha.qx", "beta.qx", "bravo.qx", "notes.txt"})
        ASSERT_TRUE(write_file(designs + "/" + name, "title \"t\" begin \"x\" end\n"));

    const std::string keys =
        "\n"                          // the about screen
        "d" "designs\n"               // change directory
        "m" "b*.qx\n"                 // file mask
        "s" "<Down>\n"                // the second of the listed files
        "o"                           // options:
        "<Down><Down>" "0.5\n"        //   left margin, half an inch
        "<Down><Down><Down><Down>" "3\n"  // line width 3
        "<Down>\n"                    //   print sideways
        "<Down>\n"                    //   print file name
        "<Esc>"
        "e" "\n";                     // leave, keeping the options
    RunResult r = run_tessary({.dir = dir, .keys = keys});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;

    const Screen* list = first_screen_with(r, "Tessary Files Menu");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(screen_row(*list, 2), "beta.qx");
    EXPECT_EQ(screen_row(*list, 3), "bravo.qx");
    EXPECT_EQ(screen_row(*list, 4), "");
    EXPECT_TRUE(screen_contains(*list, "Mask:  b*.qx"));
    EXPECT_TRUE(screen_contains(*list, "designs"));

    const Screen* menu = last_screen_with(r, "Tessary Main Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(screen_contains(*menu, "Input file:   bravo.qx"));
    EXPECT_TRUE(screen_contains(*menu, "designs"));

    const Screen* options = last_screen_with(r, "Tessary Options Menu");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(screen_row(*options, 11).substr(43, 6), "  8.45");   // the paper turned sideways
    EXPECT_EQ(screen_row(*options, 13).substr(43, 6), "  0.77");   // 56 dots are 0.77 inch sideways
    EXPECT_EQ(screen_row(*options, 14).substr(43, 6), "  0.13");   // room for the file name
    EXPECT_EQ(screen_row(*options, 17).substr(43, 4), "  3.");
    EXPECT_EQ(screen_row(*options, 18).substr(43, 3), "  Y");
    EXPECT_EQ(screen_row(*options, 19).substr(43, 3), "  Y");

    ASSERT_NE(first_screen_with(r, "update permanent defaults from new options?"), nullptr);
    // The defaults are kept where the program was when it left.
    std::vector<int16_t> saved = defaults_values(designs + "/qx.dfl");
    const std::vector<int16_t> expected = {507, 792, 56, 8, 629, 182, 3, 1, 1};
    EXPECT_EQ(saved, expected);
}

TEST(MenusJourney, TheQuestionAtExitComesOnlyAfterAChange) {
    struct Case {
        const char* what;
        const char* keys;
        bool asked;
        int16_t paper_width_saved;
    };
    const Case cases[] = {
        {"a changed option, kept", "\no\n9\n<Esc>e\n", true, 1080},
        {"a changed option, not kept", "\no\n9\n<Esc>e<Esc>", true, 1016},
        {"a digit that starts the entry", "\no7\n<Esc>e\n", true, 840},
        {"looking only", "\no<Down><Down><Esc>e", false, 1016},
        {"a refused entry", "\no\n300\n\n<Esc>e", false, 1016},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = run_tessary({.keys = c.keys});
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(first_screen_with(r, "update permanent defaults from new options?") != nullptr, c.asked);
        std::vector<int16_t> saved = defaults_values(r.dir + "/qx.dfl");
        ASSERT_EQ(saved.size(), 9u);
        EXPECT_EQ(saved[0], c.paper_width_saved);
    }
}

TEST(MenusJourney, ChangingDirectoryForgetsTheSelectedFile) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/a.qx", "title \"t\" begin \"x\" end\n"));
    ASSERT_EQ(mkdir((dir + "/other").c_str(), 0755), 0);
    const std::string keys =
        "\n"
        "s\n"              // a.qx
        "d.\n"             // the same directory: a.qx stays selected
        "dother\n"         // another one: forgotten
        "e";
    RunResult r = run_tessary({.dir = dir, .keys = keys});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<const Screen*> menus;
    for (const Screen& s : r.screens)
        if (screen_contains(s, "Tessary Main Menu")) menus.push_back(&s);
    ASSERT_EQ(menus.size(), 4u);   // before s, before the first d, before the second d, before e
    EXPECT_FALSE(screen_contains(*menus[0], "Input file:"));
    EXPECT_TRUE(screen_contains(*menus[1], "Input file:   a.qx"));
    EXPECT_TRUE(screen_contains(*menus[2], "Input file:   a.qx"));
    EXPECT_FALSE(screen_contains(*menus[3], "Input file:"));
    EXPECT_TRUE(screen_contains(*menus[3], "other"));
}

TEST(MenusJourney, HelpInTheMiddleOfAnEntryReturnsToIt) {
    struct Case {
        const char* what;
        const char* keys;
        const char* partial;     // the prompt with what was typed before F1
        const char* finished;    // and with the letter typed after the help
    };
    const Case cases[] = {
        {"change directory", "\ndsu<F1>\nb\ne", "Enter new directory:  su", "Enter new directory:  sub"},
        {"file mask", "\nm*.<F1>\nq\ne", "Enter new File Mask:  *.", "Enter new File Mask:  *.q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
        RunResult r = run_tessary({.dir = dir, .keys = c.keys});
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.err;
        // The help (or its missing-file alert) is the first screen after the
        // dialog that is not the dialog.
        size_t help = 0;
        for (size_t i = 1; i + 1 < r.screens.size() && help == 0; ++i)
            if (screen_contains(r.screens[i - 1], "Enter new") && !screen_contains(r.screens[i], "Enter new")) help = i;
        ASSERT_GT(help, 0u);
        EXPECT_EQ(screen_row(r.screens[help - 1], 14), framed_row(c.partial));
        // Back in the dialog as it was, and the entry goes on behind the typed part.
        EXPECT_EQ(screen_row(r.screens[help + 1], 14), screen_row(r.screens[help - 1], 14));
        EXPECT_EQ(screen_text(r.screens[help + 1]), screen_text(r.screens[help - 1]));
        ASSERT_LT(help + 2, r.screens.size());
        EXPECT_EQ(screen_row(r.screens[help + 2], 14), framed_row(c.finished));
    }
}

}  // namespace
