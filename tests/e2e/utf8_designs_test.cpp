// Designs saved in UTF-8, from outside: positions count letters, and a
// prettified design is spelt as the file was, every character kept.
#include <gtest/gtest.h>
#include <string>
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

// Positions and line numbers are those of the loaded text, a letter each.
TEST(Utf8Designs, AnErrorsPositionCountsLetters) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/bad.qx", "\"\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac\"\r\n\"\xc3\x9f\" whlie \"x\" do endwhile\n"));
    RunResult r = run_qxtool(dir, {"parse", "bad.qx"});
    EXPECT_EQ(r.status, 1);
    // Line 1 is seven letters and a line feed; "ß" and a space, then the l of whlie.
    EXPECT_EQ(r.out, "position 14\n");
    EXPECT_NE(r.err.find("Syntax error on file bad.qx line 2 ."), std::string::npos) << r.err;
}

}  // namespace
