// Designs saved in UTF-8, from outside: positions count letters, and a
// prettified design is spelt as the file was, every character kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string>
#include <vector>
#include "e2e/line_ends.h"
#include "support/support.h"

namespace {

// "Größe prüfen", a euro sign and a Polish ł: letters the code page has and
// two it lacks.
const std::string tidy_utf8 =
    "title \"Gr\xc3\xb6\xc3\x9f" "e pr\xc3\xbc" "fen\"\n"
    "if \"Gr\xc3\xb6\xc3\x9f" "e > 5 \xe2\x82\xac\" then\n"
    "  \"\xc5\x81\xc3\xb3" "d\xc5\xba \xe2\x9c\x93\"\n"
    "endif\n";
const std::string messy_utf8 =
    "title   \"Gr\xc3\xb6\xc3\x9f" "e pr\xc3\xbc" "fen\"\n\n"
    "   if \"Gr\xc3\xb6\xc3\x9f" "e > 5 \xe2\x82\xac\"    then \"\xc5\x81\xc3\xb3" "d\xc5\xba \xe2\x9c\x93\" endif";
// The same letters in code page 437; the ones it lacks are not there.
const std::string tidy_code_page = "title \"Gr\x94\xe1" "e pr\x81" "fen\"\n\"\xe0\xf3\xe3\"\n";
const std::string messy_code_page = "title \"Gr\x94\xe1" "e pr\x81" "fen\"   \"\xe0\xf3\xe3\"";

TEST(Utf8Designs, PrettifyWritesUtf8AsUtf8WithEveryCharacterInPlace) {
    std::string dir = make_temp_dir();
    struct Case {
        const char* what;
        std::string file;
        std::string prettified;
    };
    const Case cases[] = {
        {"UTF-8 in normal layout", tidy_utf8, tidy_utf8},
        {"UTF-8 laid out anew", messy_utf8, tidy_utf8},
        {"a byte order mark stays in front", "\xef\xbb\xbf" + messy_utf8, "\xef\xbb\xbf" + tidy_utf8},
        {"code page 437 in normal layout", tidy_code_page, tidy_code_page},
        {"code page 437 laid out anew", messy_code_page, tidy_code_page},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file(dir + "/a.qx", c.file));
        RunResult r = run_qxtool(dir, {"prettify", "a.qx"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.prettified);
        EXPECT_EQ(read_file(dir + "/a.qx"), c.file);
    }
}

// Written back by "tessary -P" and by the menu's Prettify: the same bytes
// qxtool prettify prints, spelt as the file was, with its line ends and the
// bytes behind a Ctrl-Z as they were.
TEST(Utf8Designs, PrettifyWritesBackEveryCharacterTheLineEndsAndTheTail) {
    const std::string tail = "\x1a" "Notiz: \xc3\xa4 \x94\r\n";
    struct Case {
        const char* name;
        std::string file;
        std::string stored;
    };
    const Case cases[] = {
        {"tidy.qx", tidy_utf8, tidy_utf8},
        {"messy.qx", messy_utf8, tidy_utf8},
        {"crlf.qx", with_crlf(messy_utf8) + "\r\n", with_crlf(tidy_utf8)},
        {"tail.qx", with_crlf(messy_utf8) + "\r\n" + tail, with_crlf(tidy_utf8) + tail},
        {"mark.qx", "\xef\xbb\xbf" + messy_utf8, "\xef\xbb\xbf" + tidy_utf8},
        {"cp437.qx", tidy_code_page, tidy_code_page},
        {"cp437-messy.qx", with_crlf(messy_code_page + "\n") + "\x1a\xe1", with_crlf(tidy_code_page) + "\x1a\xe1"},
    };
    std::string dir = make_temp_dir();
    std::vector<std::string> args = {"-P"};
    for (const Case& c : cases) {
        ASSERT_TRUE(write_file(dir + "/" + c.name, c.file));
        RunResult shown = run_qxtool(dir, {"prettify", c.name});
        EXPECT_EQ(shown.out, c.stored) << c.name;
        args.push_back(c.name);
    }
    RunResult r = run_tessary({.dir = dir, .args = args, .keys = "<Enter>", .screen_log = false});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const Case& c : cases) EXPECT_EQ(read_file(dir + "/" + c.name), c.stored) << c.name;

    // The menu's Prettify stores the same.
    std::string alone = make_temp_dir();
    ASSERT_TRUE(write_file(alone + "/messy.qx", with_crlf(messy_utf8) + "\r\n" + tail));
    RunResult menu = run_tessary(alone, {}, "<Enter>s<Enter>p<Enter>e");
    EXPECT_EQ(menu.status, 0) << menu.err;
    EXPECT_EQ(read_file(alone + "/messy.qx"), with_crlf(tidy_utf8) + tail);
}

// Positions and line numbers are those of the loaded text, a letter each.
TEST(Utf8Designs, AnErrorsPositionCountsLetters) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/bad.qx", "\"\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac\"\r\n\"\xc3\x9f\" whlie \"x\" do endwhile\n"));
    RunResult r = run_qxtool(dir, {"parse", "bad.qx"});
    EXPECT_EQ(r.status, 1);
    // Line 1 is seven letters and a line feed; "ß" and a space, then the l of whlie.
    EXPECT_EQ(r.out, "Syntax error on file bad.qx line 2 .\nThe keyword \"while\" is misspelled.\nposition 14\n");
    // The column is the letter's too: the l of whlie is the sixth.
    EXPECT_EQ(r.err, "bad.qx:2:7: The keyword \"while\" is misspelled.\n");
}

// The count of graphics screens of a run: each is a chart the viewer drew.
int charts_drawn(const RunResult& r) {
    int n = 0;
    for (const Screen& s : r.screens) n += s.kind == Screen::Kind::graphics;
    return n;
}

const Screen* last_screen_with(const RunResult& r, const std::string& text) {
    const Screen* found = nullptr;
    for (const Screen& s : r.screens)
        if (s.kind == Screen::Kind::text && screen_contains(s, text)) found = &s;
    return found;
}

// Typed in UTF-8 into the key script, "dür" reaches the directory; from its
// files menu a design named in UTF-8 and one whose name is no UTF-8 at all
// (shown "??.qx") are both opened and drawn, and the second is rewritten
// under its own name.
TEST(Utf8Designs, TypedAndChosenNamesReachTheirFiles) {
    std::string dir = make_temp_dir();
    const std::string sub = dir + "/d\xc3\xbcr";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    ASSERT_TRUE(write_file(sub + "/Gr\xc3\xb6\xc3\x9f" "e.qx", tidy_utf8));
    ASSERT_TRUE(write_file(sub + "/\xff\xfe.qx", messy_code_page));
    const std::string keys =
        "\n"
        "dd\xc3\xbcr\n"        // change directory
        "s\nc<Esc>"             // the first file, drawn
        "s<Down>\nc<Esc>p"      // the second, drawn and prettified
        "e";
    RunResult r = run_tessary({.dir = dir, .keys = keys});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(charts_drawn(r), 2);
    const Screen* menu = last_screen_with(r, "Current directory:");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(screen_contains(*menu, "/d\u00fcr")) << screen_text(*menu);
    EXPECT_TRUE(screen_contains(*menu, "Input file:   ??.qx")) << screen_text(*menu);
    const Screen* list = last_screen_with(r, "Tessary Files Menu");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(screen_contains(*list, "Gr\u00f6\u00dfe.qx")) << screen_text(*list);
    EXPECT_FALSE(last_screen_with(r, "open failure"));
    EXPECT_EQ(read_file(sub + "/\xff\xfe.qx"), tidy_code_page);
}

}  // namespace
