// The parser: which designs it takes, which error it reports where, and the
// Box trees it builds.
#include <gtest/gtest.h>
#include <string>
#include "frontend_fixture.h"

namespace {

struct Parser : FrontEnd {
    // Parses a design; '@' in it marks the expected error position.
    int16_t parse(const std::string& design) {
        use_text(design);
        return parse_design(tree.root, input);
    }

    std::string text_of(int32_t start, int32_t end) const {
        return std::string(reinterpret_cast<const char*>(input.buffer.data()) + start, size_t(end - start));
    }

    // A compact picture of a sequence: kind(text) with nested sequences in braces.
    std::string dump(const Box* b) const {
        std::string out;
        for (; b; b = b->next.get()) {
            if (!out.empty()) out += " ";
            out += dump_one(*b);
        }
        return out;
    }

    std::string dump_one(const Box& b) const {
        static const char* const names[] = {"title", "simple", "call", "goto", "for",
                                            "repeat", "block", "if", "case"};
        std::string out = names[b.kind];
        out += "(" + text_of(b.text_start, b.text_end) + ")";
        switch (b.kind) {
        case box_for:
        case box_repeat:
            out += "{" + dump(b.body.get()) + "}";
            break;
        case box_block:
            out += "{" + dump(b.body.get()) + "}/" + text_of(b.foot_start, b.foot_end);
            break;
        case box_if:
            out += "[" + text_of(b.then_start, b.then_end) + "]{" + dump(b.then_body.get()) + "}";
            out += "[" + text_of(b.else_start, b.else_end) + "]{" + dump(b.else_body.get()) + "}";
            break;
        case box_case:
            for (const CaseArm* a = b.arms.get(); a; a = a->next.get())
                out += "<" + text_of(a->text_start, a->text_end) + ">{" + dump(a->body.get()) + "}";
            break;
        default:
            break;
        }
        return out;
    }
};

struct ErrorCase {
    const char* design;   // '@' marks the error position
    int16_t code;
};

TEST_F(Parser, ReportsEachErrorWithItsCodeAtItsPosition) {
    const ErrorCase cases[] = {
        {"wh@lie \"x\" do endwhile", 29},
        {"repeat \"a\" until@l \"x\"", 4},
        {"for \"i\" do@x", 9},
        {"got@ o \"x\"", 25},
        {"begin \"a\" endi@ng", 30},
        {"case \"s\" of \"1\": \"a\" @endcase", 3},
        {"loop \"a\" \"b\" end@for \"b\"", 8},
        {"  \n\t @", 1},
        {"@", 2},
        {"title \"T\"@", 1},
        {"title \"T\"\n  @", 1},
        {"\"a\" @title \"x\"", 1},
        {"tit@el \"T\" \"a\"", 23},
        {"\"never closed@", 4},
        {"\"a\" @x", 1},
        {"\"a\" \"b\"\"c@", 4},
        {"if \"c\" @\"a\" endif", 11},
        {"if \"c\" th@ne", 11},
        {"i@s \"c\"", 30},
        {"if@f \"c\"", 4},
        {"if \"c\" then \"a\" els@if", 42},
        {"if \"c\" then \"a\" end@fi", 43},
        {"if \"c\" then \"a\" else \"b\" @x", 17},
        {"if \"c\" then \"a\" @x", 16},
        {"if \"c\" then \"a\" else \"b\" e@lse", 43},
        {"if \"c\" then \"a\" e@at", 16},
        {"if \"c\" then @x endif", 1},
        {"case \"x\" of \"1\" @\"a\" endcase", 20},
        {"case \"x\" o@n \"1\":", 44},
        {"case \"x\" @\"1\":", 19},
        {"case \"x\" of \"1\": \"a\" \"2\": \"b\" endc@sae", 18},
        {"ca@ke", 24},
        {"c@ool", 24},
        {"cal@m \"x\"", 34},
        {"cas@t \"x\"", 35},
        {"b@ogus", 33},
        {"block@y \"a\"", 4},
        {"blo@k \"a\"", 31},
        {"beg@un", 32},
        {"begin \"a\"@", 13},
        {"block \"a\" \"b\" endblo@k \"c\"", 12},
        {"f@ro", 28},
        {"for \"i\" @\"a\" endfor", 15},
        {"for \"i\" do \"a\" end@while", 9},
        {"for \"i\" do \"a\" endfo@", 39},
        {"for \"i\" do \"a\" endlo@p", 40},
        {"for \"i\" do \"a\" end@ for", 9},
        {"while \"c\" do \"a\" end@for", 10},
        {"while \"c\" do \"a\" endwh@ale", 41},
        {"while \"c\" d@p", 38},
        {"while \"c\" lo@p", 26},
        {"w@ihle", 29},
        {"repeat \"a\" until@", 4},
        {"repeat \"a\" @x", 14},
        {"repeat \"a\" endrep@aet \"x\"", 37},
        {"repeat \"a\" unt@li \"x\"", 36},
        {"rep@aet", 27},
        {"lo@p", 26},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.design);
        SetUp();
        MarkedText m = unmark(c.design);
        ASSERT_GE(m.pos, 0);
        EXPECT_EQ(parse(m.text), 0);
        EXPECT_EQ(scan.error_code, c.code);
        EXPECT_EQ(scan.scan_pos, m.pos);
        EXPECT_EQ(app.run_failed, 2);
        TearDown();
    }
}

TEST_F(Parser, ANulByteEndsAQuotedTextLikeTheEndOfTheText) {
    std::string design("\"a", 2);
    design += '\0';
    design += "b\" \"c\"";
    EXPECT_EQ(parse(design), 0);
    EXPECT_EQ(scan.error_code, 4);
    EXPECT_EQ(scan.scan_pos, 2);
    // Inside the text, so the report does not speak of the end of input.
    EXPECT_EQ(printed(), "Syntax error on file design.qx line 1 .\n"
                         "Text enclosed in double quotes was expected.\n\f");
}

TEST_F(Parser, AcceptsEveryFormOfTheLanguage) {
    const char* const designs[] = {
        "\"\"",
        "\"a\"\"b\"",
        "begin\"a\"end",
        "BEGIN \"a\" End",
        "title \"T\" \"a\"",
        "go    to \"x\"",
        "goto\"x\"",
        "go\n\tto \"x\"",
        "if \"c\" then endif",
        "if \"c\" then else endif",
        "if \"c\" then \"yes\": else \"no\": endif",
        "if \"c\" then call \"x\" \"y\" else goto \"z\" endif",
        "while \"c\" do \"a\" endloop",
        "while \"c\" loop \"a\" endwhile",
        "for \"i\" loop \"a\" endloop",
        "for \"i\" do endfor",
        "repeat until \"x\"",
        "repeat \"a\" endrepeat \"x\"",
        "loop \"a\" endloop \"b\"",
        "block \"a\" endblock \"b\"",
        "case \"x\" of \"1\": \"2\": endcase",
        "case \"x\" of \"1\": \"a\" \"2\" : \"b\" endcase",
        "\"a\"\n\n   \t\r\n",
        "if \"c\" thenelse endif",
    };
    for (const char* d : designs) {
        SCOPED_TRACE(d);
        SetUp();
        EXPECT_NE(parse(d), 0);
        EXPECT_EQ(app.run_failed, 0);
        EXPECT_EQ(printed(), "");
        TearDown();
    }
}

struct ShapeCase {
    const char* design;
    const char* tree;
};

TEST_F(Parser, BuildsTheBoxTreeOfEveryConstruct) {
    const ShapeCase cases[] = {
        {"title \"T\" \"s\"", "title(T) simple(s)"},
        {"\"\"", "simple()"},
        {"call \"c\" goto \"g\" go to \"h\"", "call(c) goto(g) goto(h)"},
        {"for \"i\" do \"x\" \"y\" endfor", "for(i){simple(x) simple(y)}"},
        {"while \"w\" loop endloop", "for(w){}"},
        {"repeat \"r\" until \"u\"", "repeat(u){simple(r)}"},
        {"block \"b\" \"y\" endblock \"f\"", "block(b){simple(y)}/f"},
        {"loop \"l\" endloop \"e\"", "block(l){}/e"},
        {"\"a\" begin \"b\" begin \"c\" end end \"d\"", "simple(a) simple(b) simple(c) simple(d)"},
        {"if \"c\" then \"yes\": \"t\" else \"e\" endif", "if(c)[yes]{simple(t)}[]{simple(e)}"},
        {"if \"c\" then \"a\" endif", "if(c)[]{simple(a)}[]{}"},
        {"if \"c\" then endif", "if(c)[]{}[]{}"},
        {"if \"c\" then \"yes\": else \"no\": endif", "if(c)[yes]{}[no]{}"},
        {"if \"c\" then repeat until \"u\" \"z\" endif", "if(c)[]{repeat(u){} simple(z)}[]{}"},
        {"case \"x\" of \"1\": \"a\" \"2\": \"b\" endcase", "case(x)<1>{simple(a)}<2>{simple(b)}"},
        {"case \"x\" of \"1\": \"2\" : begin \"b\" \"c\" end call \"d\" endcase",
         "case(x)<1>{}<2>{simple(b) simple(c) call(d)}"},
        {"for \"o\" do case \"k\" of \"1\": if \"c\" then \"p\" endif \"2\": endcase endfor",
         "for(o){case(k)<1>{if(c)[]{simple(p)}[]{}}<2>{}}"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.design);
        SetUp();
        ASSERT_NE(parse(c.design), 0);
        EXPECT_EQ(dump(tree.root.get()), c.tree);
        TearDown();
    }
}

TEST_F(Parser, BranchesWithoutLabelsOrElseHaveZeroLabelPositions) {
    ASSERT_NE(parse("if \"c\" then \"a\" endif"), 0);
    const Box& b = *tree.root;
    EXPECT_EQ(b.then_start, 0);
    EXPECT_EQ(b.then_end, 0);
    EXPECT_EQ(b.else_start, 0);
    EXPECT_EQ(b.else_end, 0);
    EXPECT_EQ(b.else_body, nullptr);
    ASSERT_NE(b.then_body, nullptr);
    EXPECT_EQ(b.then_body->text_start, 13);
    EXPECT_EQ(b.then_body->text_end, 14);
}

TEST_F(Parser, TextPositionsAreTheQuotedRange) {
    ASSERT_NE(parse("title \"T\"\n\"\" block \"head\" endblock \"foot\""), 0);
    const Box* title = tree.root.get();
    EXPECT_EQ(title->text_start, 7);
    EXPECT_EQ(title->text_end, 8);
    const Box* empty = title->next.get();
    EXPECT_EQ(empty->text_start, 11);
    EXPECT_EQ(empty->text_end, 11);
    const Box* block = empty->next.get();
    EXPECT_EQ(text_of(block->text_start, block->text_end), "head");
    EXPECT_EQ(text_of(block->foot_start, block->foot_end), "foot");
    EXPECT_EQ(block->next, nullptr);
}

TEST_F(Parser, AFailedParseLeavesTheTreeBuiltSoFarWhole) {
    EXPECT_EQ(parse("\"a\" loop \"l\" case \"k\" of \"1\": \"x\" \"2\": \"y\" if \"c\" then \"z\" "), 0);
    EXPECT_EQ(dump(tree.root.get()), "simple(a) block(l){case(k)<1>{simple(x)}<2>{simple(y) if(c)[]{simple(z)}[]{}}}/");
    free_boxes(tree.root);
    EXPECT_EQ(tree.root, nullptr);
}

TEST_F(Parser, BatchReportGivesLineMessageAndFormFeed) {
    struct Case {
        const char* design;
        const char* report;
    };
    const Case cases[] = {
        {"\"a\"\n\"b\"\nx", "Syntax error on file design.qx line 3 .\nThis is not a recognizable statement.\n\f"},
        {"\"a\"\n\"b", "Syntax error on file design.qx line 2 .\nText enclosed in double quotes was expected.\n"
                     "Above error detected at end of input.\f"},
        {"block \"a\" endblok", "Syntax error on file design.qx line 1 .\nThe keyword \"endblock\" was expected.\n\f"},
        {"\n\nwhlie", "Syntax error on file design.qx line 3 .\nThe keyword \"while\" is misspelled.\n\f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        SetUp();
        EXPECT_EQ(parse(c.design), 0);
        EXPECT_EQ(printed(), c.report);
        TearDown();
    }
}

TEST(SyntaxMessages, KeywordTextsAreFramedAsExpectedOrMisspelled) {
    EXPECT_STREQ(syntax_message_text(3), "There must be at least two options in a case statement.");
    EXPECT_STREQ(syntax_message_text(12), "The keyword \"endblock\" was expected.");
    EXPECT_STREQ(syntax_message_text(20), "The keyword \":\" was expected.");
    EXPECT_STREQ(syntax_message_text(23), "The keyword \"title\" is misspelled.");
    EXPECT_STREQ(syntax_message_text(29), "The keyword \"while\" is misspelled.");
    EXPECT_STREQ(syntax_message_text(44), "The keyword \"of\" is misspelled.");
}

}  // namespace
