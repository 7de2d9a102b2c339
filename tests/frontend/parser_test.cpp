// The parser: which designs it takes, which error it reports where, and the
// Box trees it builds.
#include <gtest/gtest.h>
#include <string>
#include "frontend_fixture.h"

namespace {

// Feeds short designs to parse_design and checks the outcome in three places: the error code and
// position in scan, the report on the printer, and the Box tree in tree.root. Trees are compared
// as text: dump walks a sequence and dump_one writes a Box, calling dump again for nested
// sequences. Boxes hold positions, not text, so a dump is good only while input still holds the
// parsed design. Table tests call SetUp and TearDown around each row, since the parser's results
// live in global state.
struct Parser : FrontEnd {
    // Parses a design; '@' in it marks the expected error position.
    int16_t parse(const std::string& design) {
        // The text must be in the input record first, as the parser reads it from there and the
        // tree's positions refer to it.
        use_text(design);
        return parse_design(tree.root, input);
    }

    // The range is half open, so equal positions give an empty string. That is how a missing
    // label, stored as 0 and 0, comes out as nothing between its brackets.
    std::string text_of(int32_t start, int32_t end) const {
        return std::string(reinterpret_cast<const char*>(input.buffer.data()) + start, size_t(end - start));
    }

    // A compact picture of a sequence: kind(text) with nested sequences in braces.
    std::string dump(const Box* b) const {
        std::string out;
        // Siblings are followed in a loop and nesting alone recurses. A null pointer gives an
        // empty string, so an absent body and an empty one look the same in the dump.
        for (; b; b = b->next.get()) {
            if (!out.empty()) out += " ";
            out += dump_one(*b);
        }
        return out;
    }

    std::string dump_one(const Box& b) const {
        // Indexed by the kind's number, so the names must stand in the order of the BoxKind
        // enumerators. A kind added or moved there has to be added or moved here too.
        static const char* const names[] = {"title", "simple", "call", "goto", "for",
                                            "repeat", "block", "if", "case"};
        std::string out = names[b.kind];
        out += "(" + text_of(b.text_start, b.text_end) + ")";
        switch (b.kind) {
        // While loops are stored as box_for and show up as "for". For a repeat the text in
        // parentheses is the one after until or endrepeat.
        case box_for:
        case box_repeat:
            out += "{" + dump(b.body.get()) + "}";
            break;
        // Both block and loop statements end up here; the part after the slash is the text that
        // follows endblock or endloop.
        case box_block:
            out += "{" + dump(b.body.get()) + "}/" + text_of(b.foot_start, b.foot_end);
            break;
        case box_if:
            // Both branches are written even when there is no else, so a missing one reads as
            // "[]{}".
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
    SyntaxError code;
};

TEST_F(Parser, ReportsEachErrorWithItsCodeAtItsPosition) {
    using enum SyntaxError;
    // The position is the first character that no longer fits a keyword. In "wh@lie" the w and h
    // match "while" and the l does not, giving position 2. A word that fails at its first letter
    // is "expected", a later failure is mostly "misspelled". While two keywords are still possible
    // the code names both: "c@ool" is call or case, but "cal@m" is call. No space is needed after
    // a keyword, so in "if@f" the second f stands where a quote should.
    const ErrorCase cases[] = {
        {"wh@lie \"x\" do endwhile", misspelled_while},
        {"repeat \"a\" until@l \"x\"", quoted_text_expected},
        {"for \"i\" do@x", expected_endfor_or_endloop},
        {"got@ o \"x\"", misspelled_goto},
        {"begin \"a\" endi@ng", misspelled_if},
        {"case \"s\" of \"1\": \"a\" @endcase", case_needs_two_options},
        {"loop \"a\" \"b\" end@for \"b\"", expected_endloop},
        {"  \n\t @", not_a_statement},
        {"@", no_statement},
        {"title \"T\"@", not_a_statement},
        {"title \"T\"\n  @", not_a_statement},
        {"\"a\" @title \"x\"", not_a_statement},
        {"tit@el \"T\" \"a\"", misspelled_title},
        {"\"never closed@", quoted_text_expected},
        {"\"a\" @x", not_a_statement},
        {"\"a\" \"b\"\"c@", quoted_text_expected},
        {"if \"c\" @\"a\" endif", expected_then},
        {"if \"c\" th@ne", expected_then},
        {"i@s \"c\"", misspelled_if},
        {"if@f \"c\"", quoted_text_expected},
        {"if \"c\" then \"a\" els@if", misspelled_else},
        {"if \"c\" then \"a\" end@fi", misspelled_endif},
        {"if \"c\" then \"a\" else \"b\" @x", expected_endif},
        {"if \"c\" then \"a\" @x", expected_else_or_endif},
        {"if \"c\" then \"a\" else \"b\" e@lse", misspelled_endif},
        {"if \"c\" then \"a\" e@at", expected_else_or_endif},
        {"if \"c\" then @x endif", not_a_statement},
        {"case \"x\" of \"1\" @\"a\" endcase", expected_colon},
        {"case \"x\" o@n \"1\":", misspelled_of},
        {"case \"x\" @\"1\":", expected_of},
        {"case \"x\" of \"1\": \"a\" \"2\": \"b\" endc@sae", expected_endcase},
        {"ca@ke", misspelled_call_or_case},
        {"c@ool", misspelled_call_or_case},
        {"cal@m \"x\"", misspelled_call},
        {"cas@t \"x\"", misspelled_case},
        {"b@ogus", misspelled_begin_or_block},
        {"block@y \"a\"", quoted_text_expected},
        {"blo@k \"a\"", misspelled_block},
        {"beg@un", misspelled_begin},
        {"begin \"a\"@", expected_end},
        {"block \"a\" \"b\" endblo@k \"c\"", expected_endblock},
        {"f@ro", misspelled_for},
        {"for \"i\" @\"a\" endfor", expected_do_or_loop},
        {"for \"i\" do \"a\" end@while", expected_endfor_or_endloop},
        {"for \"i\" do \"a\" endfo@", misspelled_endfor},
        {"for \"i\" do \"a\" endlo@p", misspelled_endloop},
        {"for \"i\" do \"a\" end@ for", expected_endfor_or_endloop},
        {"while \"c\" do \"a\" end@for", expected_endwhile_or_endloop},
        {"while \"c\" do \"a\" endwh@ale", misspelled_endwhile},
        {"while \"c\" d@p", misspelled_do},
        {"while \"c\" lo@p", misspelled_loop},
        {"w@ihle", misspelled_while},
        {"repeat \"a\" until@", quoted_text_expected},
        {"repeat \"a\" @x", expected_until_or_endrepeat},
        {"repeat \"a\" endrep@aet \"x\"", misspelled_endrepeat},
        {"repeat \"a\" unt@li \"x\"", misspelled_until},
        {"rep@aet", misspelled_repeat},
        {"lo@p", misspelled_loop},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.design);
        // Clears the error code, run_failed and the tree of the row before, which would otherwise
        // hide a parse that reports nothing.
        SetUp();
        MarkedText m = unmark(c.design);
        // unmark takes the '@' out before parsing and leaves -1 when there was none, so a row
        // without its mark stops the test here.
        ASSERT_GE(m.pos, 0);
        EXPECT_EQ(parse(m.text), 0);
        EXPECT_EQ(scan.error_code, c.code);
        // An error at the end of the text has the text's length as its position: "endfo@" points
        // just past the last letter. For the lone "@" the text is empty and the position is 0.
        EXPECT_EQ(scan.scan_pos, m.pos);
        // 2 stands for a syntax error; running out of memory sets 1.
        EXPECT_EQ(app.run_failed, 2);
        TearDown();
    }
}

TEST_F(Parser, ANulByteEndsAQuotedTextLikeTheEndOfTheText) {
    // The length is given and the zero byte added separately, because a string made from a plain
    // literal would end at the zero.
    std::string design("\"a", 2);
    design += '\0';
    design += "b\" \"c\"";
    EXPECT_EQ(parse(design), 0);
    EXPECT_EQ(scan.error_code, SyntaxError::quoted_text_expected);
    EXPECT_EQ(scan.scan_pos, 2);
    // Inside the text, so the report does not speak of the end of input.
    EXPECT_EQ(printed(), "Syntax error on file design.qx line 1 .\n"
                         "Text enclosed in double quotes was expected.\n\f");
}

TEST_F(Parser, AcceptsEveryFormOfTheLanguage) {
    // Keywords ignore case and need no space around them, "go to" may be split by any white space,
    // and for and while may be closed by endloop. Bodies may be empty, with or without a label.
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
        // An accepted design must leave the printer file empty as well.
        EXPECT_EQ(printed(), "");
        TearDown();
    }
}

struct ShapeCase {
    const char* design;
    const char* tree;
};

TEST_F(Parser, BuildsTheBoxTreeOfEveryConstruct) {
    // A quoted text followed by a colon is a label, otherwise a statement. So in the row where "2"
    // comes straight after "1":, arm 1 stays empty and "2" opens the next arm. begin and end make
    // no Box; their contents join the surrounding sequence.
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
    // Zero can stand for "no label" because a real text starts after its opening quote, at
    // position 1 or later.
    EXPECT_EQ(b.then_start, 0);
    EXPECT_EQ(b.then_end, 0);
    EXPECT_EQ(b.else_start, 0);
    EXPECT_EQ(b.else_end, 0);
    EXPECT_EQ(b.else_body, nullptr);
    ASSERT_NE(b.then_body, nullptr);
    // The quote is at 12, so the single letter covers 13 up to, not including, 14.
    EXPECT_EQ(b.then_body->text_start, 13);
    EXPECT_EQ(b.then_body->text_end, 14);
}

TEST_F(Parser, TextPositionsAreTheQuotedRange) {
    // The title's quote is at 6, so its text is 7 to 8. The empty text has its quotes at 10 and 11
    // and therefore starts and ends at 11.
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
    // The text runs out while the if, the case and the loop are all still open.
    EXPECT_EQ(parse("\"a\" loop \"l\" case \"k\" of \"1\": \"x\" \"2\": \"y\" if \"c\" then \"z\" "), 0);
    // Boxes are linked into the tree as they are parsed, so the unfinished ones are there with the
    // contents read so far. The block has no closing text yet, hence nothing after the slash.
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
    // This message is a whole sentence, while the ones below set a keyword into one of two frames.
    // The colon is treated as a keyword too.
    EXPECT_STREQ(syntax_message_text(SyntaxError::case_needs_two_options), "There must be at least two options in a case statement.");
    EXPECT_STREQ(syntax_message_text(SyntaxError::expected_endblock), "The keyword \"endblock\" was expected.");
    EXPECT_STREQ(syntax_message_text(SyntaxError::expected_colon), "The keyword \":\" was expected.");
    EXPECT_STREQ(syntax_message_text(SyntaxError::misspelled_title), "The keyword \"title\" is misspelled.");
    EXPECT_STREQ(syntax_message_text(SyntaxError::misspelled_while), "The keyword \"while\" is misspelled.");
    EXPECT_STREQ(syntax_message_text(SyntaxError::misspelled_of), "The keyword \"of\" is misspelled.");
}

}  // namespace
