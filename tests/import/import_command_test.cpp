// qxtool import as a user runs it: the example sources against their golden
// designs, each drawn and exported; the choice of output; and what bad input
// gives.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "import/import_fixture.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

// Runs the qxtool program on files in a new temporary directory and checks its exit status, its
// two output streams and the files it leaves. Paths are given relative to that directory, so the
// expected messages can name a file simply as "a.py". In these tests status 0 means all went well,
// 1 that a source could not be read or not be imported in full, and 2 that the command could not
// be carried out as given. Only the round trip of the golden designs works without the program,
// through the Import fixture. Each directory is removed as its test ends.
std::string source_dir() { return TESSARY_SOURCE_DIR; }
// Holds designs and nothing else: each entry is compared, drawn and parsed as one, so a stray file
// here fails the tests.
std::string golden_dir() { return source_dir() + "/tests/import/golden"; }

// The folder of examples is not searched by these tests, so a new source has to be named here, and
// its designs added to the golden ones.
const char* const example_sources[] = {"sort.c", "tokenizer.c", "inventory.py"};

// Every example source gives the golden designs, and the golden designs
// are all it gives. To change them on purpose: import the examples into
// tests/import/golden/ again and review the diff.
TEST(ImportExamples, GiveTheGoldenDesignsWhichDrawAndExport) {
    const std::string dir = make_temp_dir();
    for (const char* name : example_sources) {
        // All the sources write into the same folder, which therefore holds the designs of all of
        // them once the loop is done.
        RunResult r = run_qxtool(dir, {"import", source_dir() + "/examples/code/" + name, "-o", "charts/"});
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_EQ(r.err, "") << name;
    }
    // Compares the names as whole sets, so a design too many is noticed as well as one that is
    // missing; the loop below visits only the golden names.
    EXPECT_EQ(directory_entries(dir + "/charts"), directory_entries(golden_dir()));
    for (const std::string& design : directory_entries(golden_dir())) {
        SCOPED_TRACE(design);
        EXPECT_EQ(read_file(dir + "/charts/" + design), read_file(golden_dir() + "/" + design));
        // Each pass draws over the same chart.png, so the picture has to be read before the next
        // design is drawn.
        RunResult drawn = run_qxtool(dir, {"render", "charts/" + design, "chart.png"});
        EXPECT_EQ(drawn.status, 0) << drawn.err;
        EXPECT_EQ(drawn.err, "");
        Bitmap chart;
        EXPECT_TRUE(read_bitmap(dir + "/chart.png", chart));
        // A picture can be readable and still be blank.
        EXPECT_GT(chart.dark_count(), 0);
    }
    RunResult exported = run_qxtool(dir, {"export", "charts/quicksort.qx", "q.pdf"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    // A PDF file begins with these five characters. If nothing was written, the text is empty and
    // the comparison fails without an exception.
    EXPECT_EQ(read_file(dir + "/q.pdf").substr(0, 5), "%PDF-");
    fs::remove_all(dir);
}

// Adds nothing to Import but a suite name of its own, as a suite may not mix TEST and TEST_F.
struct GoldenRoundTrip : Import {};

TEST_F(GoldenRoundTrip, EveryGoldenDesignParsesAndPrettifiesToItself) {
    const std::set<std::string> designs = directory_entries(golden_dir());
    // Without this, an empty folder would let the loop below pass with nothing checked.
    ASSERT_FALSE(designs.empty());
    for (const std::string& design : designs) {
        SCOPED_TRACE(design);
        expect_round_trip(read_file(golden_dir() + "/" + design));
    }
}

TEST(ImportCommand, ListsTheFunctionsWithTheirLines) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/a.py", "def f():\n    pass\n\n\nclass K:\n    def m(self):\n        pass\n");
    RunResult r = run_qxtool(dir, {"import", "a.py", "--list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a.py:1: f\na.py:6: K.m\n");
    fs::remove_all(dir);
}

TEST(ImportCommand, OneDesignGoesToStandardOutputOrAFile) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/two.c", "int a(void) { return 1; }\nvoid b(void) { a(); }\n");
    RunResult several = run_qxtool(dir, {"import", "two.c"});
    EXPECT_EQ(several.status, 2);
    // The choice is refused before any design is written, so standard output stays empty.
    EXPECT_EQ(several.out, "");
    EXPECT_NE(several.err.find("2 functions (a, b)"), std::string::npos) << several.err;

    RunResult picked = run_qxtool(dir, {"import", "two.c", "--function", "b"});
    EXPECT_EQ(picked.status, 0) << picked.err;
    EXPECT_EQ(picked.out, "title \"b(void)\"\ncall \"a()\"\n");

    // Here -o names the file itself, while in other tests it names a folder.
    RunResult into_file = run_qxtool(dir, {"import", "two.c", "--function", "a", "-o", "a.qx"});
    EXPECT_EQ(into_file.status, 0) << into_file.err;
    EXPECT_EQ(read_file(dir + "/a.qx"), "title \"a(void)\"\ngoto \"return 1\"\n");

    RunResult missing = run_qxtool(dir, {"import", "two.c", "--function", "c"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("no function c; its functions: a, b"), std::string::npos) << missing.err;
    fs::remove_all(dir);
}

TEST(ImportCommand, TheLanguageComesFromTheNameOrIsSaid) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/script", "def f():\n    go()\n");
    RunResult unknown = run_qxtool(dir, {"import", "script"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("--lang"), std::string::npos);
    // The same file and command as before, so only --lang makes the difference.
    RunResult said = run_qxtool(dir, {"import", "script", "--lang", "python"});
    EXPECT_EQ(said.status, 0) << said.err;
    EXPECT_EQ(said.out, "title \"f()\"\ncall \"go()\"\n");
    EXPECT_EQ(run_qxtool(dir, {"import", "script", "--lang", "cobol"}).status, 2);
    // Standard input has no name to tell.
    EXPECT_EQ(run_qxtool(dir, {"import", "-"}).status, 2);
    fs::remove_all(dir);
}

TEST(ImportCommand, AFunctionThatDoesNotParseIsNamedAndTheRestWritten) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/part.c", "int ok(void) { return 1; }\nint bad(void) { if ( ; }\n");
    RunResult r = run_qxtool(dir, {"import", "part.c", "-o", "out"});
    // The status is 1 although ok.qx is written: one refused function is enough to change it.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("part.c:2: bad: does not parse, not imported"), std::string::npos) << r.err;
    // The refused function leaves no file at all, not even an empty one.
    EXPECT_EQ(directory_entries(dir + "/out"), (std::set<std::string>{"ok.qx"}));
    fs::remove_all(dir);
}

// Two definitions of one name (in the branches of an #if) are two files.
TEST(ImportCommand, AFunctionDefinedTwiceIsWrittenTwice) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/twice.c", "#ifdef FAST\nint f(void) { return 1; }\n#else\nint f(void) { return 2; }\n#endif\n");
    RunResult r = run_qxtool(dir, {"import", "twice.c", "-o", "out"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(directory_entries(dir + "/out"), (std::set<std::string>{"f.qx", "f-4.qx"}));
    EXPECT_EQ(read_file(dir + "/out/f-4.qx"), "title \"f(void)\"\ngoto \"return 2\"\n");
    fs::remove_all(dir);
}

// Source text that makes a file of nesting as deep as asked.
std::string nested_ifs(int depth) {
    std::string s = "int f(int x) {\n";
    // Each level tests another number, so a depth of 2 opens "x > 0" and then "x > 1"; the second
    // loop closes as many braces as this one opens.
    for (int i = 0; i < depth; ++i) s += "if (x > " + std::to_string(i) + ") {\n";
    s += "x = 0;\n";
    for (int i = 0; i < depth; ++i) s += "}\n";
    return s + "}\n";
}

std::string many_statements(int count) {
    std::string s = "void f(void) {\n";
    for (int i = 0; i < count; ++i) s += "  step(" + std::to_string(i) + ");\n";
    return s + "}\n";
}

// Declarations a line, then a few functions: a file of many top-level
// things must not take time growing with their square.
std::string long_file(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += "int a" + std::to_string(i) + ";\n";
    // These functions take three lines each, so 100,000 declarations make a file of 100,300 lines.
    for (int i = 0; i < 100; ++i) s += "int f" + std::to_string(i) + "(void) {\n  return 1;\n}\n";
    return s;
}

struct BadInput {
    const char* what;
    // The ending matters, since no --lang is given and the language comes from the name.
    const char* name;
    // A std::string, because the bytes may include zeros.
    std::string bytes;
    int status;
    // A part of what must appear on standard error; an empty one is found in any output.
    const char* message;
};

TEST(ImportCommand, BadInputGetsAClearMessageAndNeverACrash) {
    // The binary row gives its length, 10, so that its zero bytes are kept. The row of 100,000
    // lines is the one that must succeed; it is here for the time it takes.
    const BadInput cases[] = {
        {"an empty file", "empty.c", "", 1, "empty.c: the file is empty"},
        {"a binary file", "bin.py", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), 1, "not a text file"},
        {"not the language", "notc.c", "def f(x):\n    return x\n", 1, "no C function found"},
        {"prose", "notes.py", "Dear reader, this is no program at all.\n", 1, "no Python function found"},
        {"nesting 200 levels deep", "deep.c", nested_ifs(200), 1, "f: nests deeper than 100 levels"},
        {"thousands of statements", "long.c", many_statements(4000), 1, "f: its design would take"},
        {"100,000 lines", "big.c", long_file(100000), 0, ""},
        {"a directory", "dir.c", "", 1, "cannot be read"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = make_temp_dir();
        // The row is recognised by its description, so rewording that would create an empty file
        // instead of a directory.
        if (std::string(c.what) == "a directory") fs::create_directory(dir + "/" + c.name);
        else write_file(dir + "/" + c.name, c.bytes);
        RunResult r = run_qxtool(dir, {"import", c.name, "-o", "out/"});
        // This is where an import whose time grows too fast with the length of the file shows up.
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        fs::remove_all(dir);
    }
}

}  // namespace
