// One small function for each construct and each odd corner of the two
// languages, with the design it must give; every design also parses and
// prettifies to itself.
#include <gtest/gtest.h>
#include <string>
#include "import/import_fixture.h"
#include "import/steps.h"

namespace {

// Feeds small C and Python sources to the importer and compares the design text that comes back,
// character for character. The table rows go through design_of with the language of their table,
// and the design it returns is then handed to expect_round_trip, so a row checks both the wording
// and that the result is a valid design. The tests after the tables cover what a row cannot say:
// comments asked for, the folding of texts, a function that is refused, and the names and lines of
// functions, for which they call fold_text or import_source directly.
struct Case {
    const char* what;
    const char* source;
    // The whole expected text: two spaces of indentation for each level and the newline at the end
    // count too.
    const char* design;
};

// Only a statement that is nothing but a call becomes a call box, so "y = h()" stays a plain one,
// and return, break, continue and goto become goto. In the switch row default moves from first to
// last, labels 1 and 2 share an arm, the closing breaks vanish, and case 3, which has none, gets
// "fall through to 4". A do-while goes on while its condition holds but repeat stops once it
// holds, hence "not (n > 1)". A double quote would end a design's text, so it turns into two
// apostrophes, while a backslash before it stays.
const Case c_cases[] = {
    {"an empty function is one empty box", "void f(void) {}\n", "title \"f(void)\"\n\"\"\n"},
    {"statements and initialised declarations, plain declarations left out",
     "int sum(int n)\n{\n    int total = 0;\n    int unused;\n    total   +=\n        n;\n    return total;\n}\n",
     "title \"sum(int n)\"\n\"int total = 0\"\n\"total += n\"\ngoto \"return total\"\n"},
    {"a statement that is only a call",
     "void f(int x) { printf(\"%d\\n\", x); g(); y = h(); }\n",
     "title \"f(int x)\"\ncall \"printf(''%d\\n'', x)\"\ncall \"g()\"\n\"y = h()\"\n"},
    {"if without else", "void f(int a) { if (a > 0) a--; }\n",
     "title \"f(int a)\"\nif \"a > 0\" then \"yes\" :\n  \"a--\"\nelse \"no\" :\nendif\n"},
    {"an else if chain nests in the no branch",
     "int sign(int x) { if (x < 0) return -1; else if (x == 0) return 0; else return 1; }\n",
     "title \"sign(int x)\"\n"
     "if \"x < 0\" then \"yes\" :\n"
     "  goto \"return -1\"\n"
     "else \"no\" :\n"
     "  if \"x == 0\" then \"yes\" :\n"
     "    goto \"return 0\"\n"
     "  else \"no\" :\n"
     "    goto \"return 1\"\n"
     "  endif\n"
     "endif\n"},
    {"switch: labels without statements share an arm, default last, a fall-through noted",
     "void f(int k) {\n"
     "  switch (k) {\n"
     "  default: other(); break;\n"
     "  case 1:\n"
     "  case 2: one(); break;\n"
     "  case 3: three();\n"
     "  case 4: four(); return;\n"
     "  }\n"
     "}\n",
     "title \"f(int k)\"\n"
     "case \"k\" of\n"
     "  \"1, 2\" :\n"
     "    call \"one()\"\n"
     "  \"3\" :\n"
     "    call \"three()\"\n"
     "    goto \"fall through to 4\"\n"
     "  \"4\" :\n"
     "    call \"four()\"\n"
     "    goto \"return\"\n"
     "  \"default\" :\n"
     "    call \"other()\"\n"
     "endcase\n"},
    {"a switch of one label gets an empty default",
     "void f(int k) { switch (k) { case 1: g(); } }\n",
     "title \"f(int k)\"\ncase \"k\" of\n  \"1\" :\n    call \"g()\"\n  \"default\" :\nendcase\n"},
    {"while and for with their condition and header",
     "void f(int n) { while (n > 0) { n--; } for (int i = 0; i < n; i++) g(i); for (;;) ; }\n",
     "title \"f(int n)\"\n"
     "while \"n > 0\" do\n  \"n--\"\nendwhile\n"
     "for \"int i = 0; i < n; i++\" do\n  call \"g(i)\"\nendfor\n"
     "for \";;\" do\nendfor\n"},
    {"do-while repeats until the condition fails",
     "void f(int n) { do { n /= 2; } while (n > 1); }\n",
     "title \"f(int n)\"\nrepeat\n  \"n /= 2\"\nuntil \"not (n > 1)\"\n"},
    {"jumps, labels and a block standing alone",
     "void f(int n) { again: { n--; { if (n) goto again; } } while (1) { break; continue; } }\n",
     "title \"f(int n)\"\n"
     "\"again:\"\n"
     "\"n--\"\n"
     "if \"n\" then \"yes\" :\n  goto \"goto again\"\nelse \"no\" :\nendif\n"
     "while \"1\" do\n  goto \"break\"\n  goto \"continue\"\nendwhile\n"},
    {"a string with double quotes: two apostrophes each",
     "void f(void) { puts(\"say \\\"hi\\\"\"); }\n",
     "title \"f(void)\"\ncall \"puts(''say \\''hi\\'''')\"\n"},
    {"comments are dropped", "void f(void) {\n  /* a comment */\n  g(); // trailing\n}\n",
     "title \"f(void)\"\ncall \"g()\"\n"},
    {"a comment-only body is one empty box", "void f(void) {\n  // nothing yet\n}\n", "title \"f(void)\"\n\"\"\n"},
    {"letters beyond ASCII are kept", "void f(void) { grüße(\"Straße\"); }\n",
     "title \"f(void)\"\ncall \"grüße(''Straße'')\"\n"},
    {"the title holds the declarator of a pointer-returning function",
     "static char *\nfind(const char *s,\n     int c)\n{ return 0; }\n",
     "title \"find(const char *s, int c)\"\ngoto \"return 0\"\n"},
};

// Each elif nests one level deeper in the no branch, as else if does in C. A "while True" whose
// last statement is "if not line: break" becomes a repeat, and its condition is taken over without
// a "not", since it already says when to stop. The except, else and finally parts follow the try
// block as blocks beside it, not inside it. A nested function or class leaves only its header in
// the outer design; its body does not appear there. "case _" keeps its own label, and no default
// arm is added.
const Case python_cases[] = {
    {"an empty function: its pass", "def f():\n    pass\n", "title \"f()\"\n\"pass\"\n"},
    {"a docstring is dropped, statements and calls kept",
     "def f(a, b=2):\n    \"\"\"Says what f does.\"\"\"\n    x = a + b\n    print(x)\n    return x\n",
     "title \"f(a, b=2)\"\n\"x = a + b\"\ncall \"print(x)\"\ngoto \"return x\"\n"},
    {"if, elif and else",
     "def f(x):\n    if x < 0:\n        return -1\n    elif x == 0:\n        return 0\n    elif x < 9:\n        "
     "pass\n    else:\n        raise ValueError(x)\n",
     "title \"f(x)\"\n"
     "if \"x < 0\" then \"yes\" :\n"
     "  goto \"return -1\"\n"
     "else \"no\" :\n"
     "  if \"x == 0\" then \"yes\" :\n"
     "    goto \"return 0\"\n"
     "  else \"no\" :\n"
     "    if \"x < 9\" then \"yes\" :\n"
     "      \"pass\"\n"
     "    else \"no\" :\n"
     "      goto \"raise ValueError(x)\"\n"
     "    endif\n"
     "  endif\n"
     "endif\n"},
    {"while, for x in y, break and continue",
     "def f(n, items):\n    while n:\n        n -= 1\n        continue\n    for i, x in enumerate(items):\n        "
     "break\n",
     "title \"f(n, items)\"\n"
     "while \"n\" do\n  \"n -= 1\"\n  goto \"continue\"\nendwhile\n"
     "for \"i, x in enumerate(items)\" do\n  goto \"break\"\nendfor\n"},
    {"while True with a final break test repeats until it",
     "def f():\n    while True:\n        line = read()\n        if not line: break\n",
     "title \"f()\"\nrepeat\n  \"line = read()\"\nuntil \"not line\"\n"},
    {"match and its cases, a guard in the label",
     "def f(cmd):\n    match cmd:\n        case \"go\":\n            go()\n        case [x, y] if x > y:\n            "
     "pass\n        case _:\n            return\n",
     "title \"f(cmd)\"\n"
     "case \"cmd\" of\n"
     "  \"''go''\" :\n    call \"go()\"\n"
     "  \"[x, y] if x > y\" :\n    \"pass\"\n"
     "  \"_\" :\n    goto \"return\"\n"
     "endcase\n"},
    {"nested try, except and finally as blocks",
     "def f():\n    try:\n        try:\n            a()\n        finally:\n            b()\n    except (KeyError, "
     "ValueError) as e:\n        log(e)\n    else:\n        c()\n",
     "title \"f()\"\n"
     "block \"try\"\n"
     "  block \"try\"\n    call \"a()\"\n  endblock \"\"\n"
     "  block \"finally\"\n    call \"b()\"\n  endblock \"\"\n"
     "endblock \"\"\n"
     "block \"except (KeyError, ValueError) as e\"\n  call \"log(e)\"\nendblock \"\"\n"
     "block \"else\"\n  call \"c()\"\nendblock \"\"\n"},
    {"with as a block",
     "def f(p):\n    with open(p) as src, open(p + \"~\", \"w\") as dst:\n        dst.write(src.read())\n",
     "title \"f(p)\"\n"
     "block \"with open(p) as src, open(p + ''~'', ''w'') as dst\"\n  call \"dst.write(src.read())\"\nendblock \"\"\n"},
    {"a nested function and class are calls of their own designs",
     "def outer(x):\n    def inner(y):\n        return y\n    class Box(Base):\n        pass\n    return inner(x)\n",
     "title \"outer(x)\"\ncall \"def inner(y)\"\ncall \"class Box(Base)\"\ngoto \"return inner(x)\"\n"},
    {"a comment-only body but its pass", "def f():\n    # later\n    pass\n", "title \"f()\"\n\"pass\"\n"},
};

// WithParamInterface is mixed in because Import is already a test fixture; TestWithParam would
// bring in a second Test base. There are two classes because the test body, not the row, chooses
// the language.
class CFunctions : public Import, public ::testing::WithParamInterface<Case> {};
class PythonFunctions : public Import, public ::testing::WithParamInterface<Case> {};

TEST_P(CFunctions, GiveTheirDesign) {
    const Case& c = GetParam();
    const std::string design = design_of(c.source, SourceLanguage::c);
    EXPECT_EQ(design, c.design);
    // Takes the design the importer gave, not the expected one, so a row with the wrong wording
    // still shows whether its output is valid.
    expect_round_trip(design);
}

TEST_P(PythonFunctions, GiveTheirDesign) {
    const Case& c = GetParam();
    const std::string design = design_of(c.source, SourceLanguage::python);
    EXPECT_EQ(design, c.design);
    expect_round_trip(design);
}

// Names a test by its place in the table, as the descriptions hold spaces and commas that a test
// name may not. The third row of c_cases is case2, and a row put in before it makes it case3.
std::string case_name(const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); }

INSTANTIATE_TEST_SUITE_P(Table, CFunctions, ::testing::ValuesIn(c_cases), case_name);
INSTANTIATE_TEST_SUITE_P(Table, PythonFunctions, ::testing::ValuesIn(python_cases), case_name);

// The last argument of design_of asks for the comments; the table rows leave it out and so expect
// none.
TEST_F(Import, CommentsStandingAloneBecomeBoxesInBracketsWhenAskedFor) {
    const std::string c = design_of("void f(void) {\n  /* first\n   * second */\n  g(); // trailing\n  // last\n}\n",
                                    SourceLanguage::c, true);
    // The comment over two lines becomes one text without the star that starts its second line.
    // The comment behind g() is left out even now, because it shares its line with a statement.
    EXPECT_EQ(c, "title \"f(void)\"\n\"(first second)\"\ncall \"g()\"\n\"(last)\"\n");
    expect_round_trip(c);
    const std::string py =
        design_of("def f():\n    \"\"\"Doc.\"\"\"\n    # a note\n    x = 1  # trailing\n", SourceLanguage::python, true);
    // A docstring counts as a comment standing alone, so it comes back in brackets here though the
    // table row drops it.
    EXPECT_EQ(py, "title \"f()\"\n\"(Doc.)\"\n\"(a note)\"\n\"x = 1\"\n");
    expect_round_trip(py);
}

TEST_F(Import, TextsAreFoldedAndMadeUtf8) {
    // Tab, newline and two spaces form one run and give one space; white space at either end goes
    // altogether.
    EXPECT_EQ(fold_text("  a\t\n  b\r\n"), "a b");
    EXPECT_EQ(fold_text("say \"x\""), "say ''x''");
    // The length is given because a string built from the bare literal would end at the zero byte,
    // which must come out as a space.
    EXPECT_EQ(fold_text(std::string("a\0b", 3)), "a b");
    // E9 would open a three-byte sequence, but "!" cannot continue one. So the one byte is
    // replaced by U+FFFD, here EF BF BD, and the "!" after it survives.
    EXPECT_EQ(fold_text("caf\xE9!"), "caf\xEF\xBF\xBD!");     // a Latin-1 letter is not UTF-8
    EXPECT_EQ(fold_text("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
}

TEST_F(Import, ABrokenFunctionIsNamedAndTheOthersImported) {
    ImportSettings chosen;
    ImportResult result;
    const std::string source = "int ok(void) { return 1; }\nint bad(void) { if ( ; }\n\nint also(void) { return 2; }\n";
    // The result is 1 here just as in the next test, where no function is refused. A refusal
    // therefore has to be read from the function's own entry, not from this value.
    ASSERT_EQ(import_source(source, chosen, result), 1);
    // Stops the test here if there are too few entries, since the lines below index the first two.
    ASSERT_GE(result.functions.size(), 2u);
    EXPECT_EQ(result.functions[0].name, "ok");
    EXPECT_EQ(result.functions[0].refusal, "");
    EXPECT_EQ(result.functions[1].name, "bad");
    EXPECT_EQ(result.functions[1].refusal, "does not parse");
    // A refused function keeps its entry and its name, but no part of a design.
    EXPECT_EQ(result.functions[1].design, "");
}

TEST_F(Import, MethodsAndNestedFunctionsAreNamedByWhereTheyStand) {
    ImportSettings chosen;
    chosen.language = SourceLanguage::python;
    ImportResult result;
    const std::string source =
        "class A:\n    def m(self):\n        def helper():\n            pass\n        helper()\n\n@cache\ndef g():\n"
        "    pass\n";
    ASSERT_EQ(import_source(source, chosen, result), 1);
    // Three entries for three functions: class A gets none of its own and only lends its name to
    // what stands in it.
    ASSERT_EQ(result.functions.size(), 3u);
    EXPECT_EQ(result.functions[0].name, "A.m");
    EXPECT_EQ(result.functions[0].line, 2u);
    // An outer function comes before the one nested in it, and the name gathers the class and each
    // enclosing function.
    EXPECT_EQ(result.functions[1].name, "A.m.helper");
    EXPECT_EQ(result.functions[2].name, "g");
    // The line is that of the def, not of the decorator above it.
    EXPECT_EQ(result.functions[2].line, 8u);
}

}  // namespace
