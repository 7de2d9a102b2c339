// The prettifier: its edit primitives, the layout it gives, what it keeps,
// and how it fails.
#include <gtest/gtest.h>
#include <string>
#include "frontend/frontend_fixture.h"
#include "platform/pc/keyboard.h"

namespace {

// Runs prettify_text over small designs and checks the text, the error state, the report and the
// screen it leaves. The tests on this fixture load a design into the shared input and edit it in
// place, so a failed run still shows its half-edited text. The last tests work on an InputText of
// their own: set_edit_range picks a stretch, delete_edit_range empties it, and insert_at_edit adds
// bytes at its start and moves that start on.
struct Prettify : FrontEnd {
    // Prettifies a design; the text afterwards.
    std::string prettified(const std::string& design) {
        use_text(design);
        prettify_text(input);
        return text_now();
    }
};

TEST_F(Prettify, TheDemoDesignComesOutLineForLine) {
    const std::string design =
        "title   \"Demo\"\n"
        "\"start\"   loop \"forever\" for \"i\" do call \"x\" endfor\n"
        "case \"k\" of \"1\":\"a\" if \"c\" then \"yes\":\"p\" else \"q\" endif \"2\": repeat \"r\" until \"done\"\n"
        "endcase   endloop \"out\"\n"
        "go   to \"end\"\n";
    const std::string expected =
        "title \"Demo\"\n"
        "\"start\"\n"
        "loop \"forever\"\n"
        "  for \"i\" do\n"
        "    call \"x\"\n"
        "  endfor\n"
        "  case \"k\" of\n"
        "    \"1\" :\n"
        "      \"a\"\n"
        "      if \"c\" then \"yes\" :\n"
        "        \"p\"\n"
        "      else\n"
        "        \"q\"\n"
        "      endif\n"
        "    \"2\" :\n"
        "      repeat\n"
        "        \"r\"\n"
        "      until \"done\"\n"
        "  endcase\n"
        "endloop \"out\"\n"
        "goto \"end\"\n";
    EXPECT_EQ(prettified(design), expected);
    EXPECT_EQ(app.run_failed, 0);
    EXPECT_EQ(input.buffer[size_t(input.input_length)], 0);

    // Its own output is left as it is.
    EXPECT_EQ(prettified(expected), expected);
    EXPECT_EQ(app.run_failed, 0);
}

struct LayoutCase {
    const char* design;
    const char* result;
};

TEST_F(Prettify, EachConstructGetsItsLayout) {
    // Keywords keep the case they were typed in, and a gap inside "go to" is closed up. A quoted
    // text stays on the then or else line only if a colon follows it; otherwise it is a statement
    // and gets a line of its own.
    const LayoutCase cases[] = {
        {"IF \"x\" THEN \"a\" ENDIF", "IF \"x\" THEN\n  \"a\"\nENDIF\n"},
        {"go   to \"x\"", "goto \"x\"\n"},
        {"Go\n\tTo\"x\"", "GoTo \"x\"\n"},
        {"\n\n  \"a\"   \n\n\n\t\"b\"  \r\n  \n", "\"a\"\n\"b\"\n"},
        {"\"a\"", "\"a\"\n"},
        {"if \"c\" then\"yes\": endif", "if \"c\" then \"yes\" :\nendif\n"},
        {"if \"c\" then endif", "if \"c\" then\nendif\n"},
        {"if \"c\" then else endif", "if \"c\" then\nelse\nendif\n"},
        {"if \"c\" then \"y\":\"a\" else \"n\" : \"b\" endif",
         "if \"c\" then \"y\" :\n  \"a\"\nelse \"n\" :\n  \"b\"\nendif\n"},
        {"if \"c\" then call \"x\" \"y\" else goto \"z\" endif",
         "if \"c\" then\n  call \"x\"\n  \"y\"\nelse\n  goto \"z\"\nendif\n"},
        {"begin\"a\"begin \"b\" end end", "begin\n  \"a\"\n  begin\n    \"b\"\n  end\nend\n"},
        {"block\"h\"\"a\"endblock\"f\"", "block \"h\"\n  \"a\"\nendblock \"f\"\n"},
        {"While \"c\" LOOP \"a\" EndLoop", "While \"c\" LOOP\n  \"a\"\nEndLoop\n"},
        {"repeat \"a\" endrepeat\"x\"", "repeat\n  \"a\"\nendrepeat \"x\"\n"},
        {"for\t\"i\"\tdo\tendfor", "for \"i\" do\nendfor\n"},
        {"case \"s\" of \"1\": \"a\" endcase", "case \"s\" of\n  \"1\" :\n    \"a\"\nendcase\n"},
        {"case \"s\" of \"1\" : \"2\"  :call \"x\" endcase",
         "case \"s\" of\n  \"1\" :\n  \"2\" :\n    call \"x\"\nendcase\n"},
        {"\"two\n  lines \"   \"b\"", "\"two\n  lines \"\n\"b\"\n"},
        {"title\"T\"\"a\"", "title \"T\"\n\"a\"\n"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.design);
        // googletest has already called SetUp before the body and calls TearDown again after it,
        // so both must stand being repeated. The pair here gives each design a fresh state.
        SetUp();
        EXPECT_EQ(prettified(c.design), c.result);
        EXPECT_EQ(app.run_failed, 0);
        EXPECT_EQ(prettified(c.result), c.result);
        TearDown();
    }
}

// A syntax error sets run_failed to 2 and leaves the edits made so far. They shift positions: the
// stray l of untill is at offset 16 of the design but at 19 after two spaces of indentation and
// one behind until, so scan_pos must be compared with the edited text.
TEST_F(Prettify, SyntaxErrorsStopTheRunAndShowTheEditedText) {
    using enum SyntaxError;
    struct Case {
        const char* design;
        SyntaxError code;
        const char* edited;   // '@' marks the reported position
    };
    const Case cases[] = {
        {"  \n\t ", no_statement, "@"},
        {"", no_statement, "@"},
        {"repeat \"a\" untill \"x\"", quoted_text_expected, "repeat\n  \"a\"\nuntil @l \"x\""},
        {"\"a\"\n\n  x", not_a_statement, "\"a\"\n@x"},
        {"whlie \"x\" do", misspelled_while, "wh@lie \"x\" do"},
        {"if \"c\" then \"a\" x", expected_else_or_endif, "if \"c\" then\n  \"a\"\n@x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        SetUp();
        MarkedText m = unmark(c.edited);
        EXPECT_EQ(prettified(c.design), m.text);
        EXPECT_EQ(scan.error_code, c.code);
        EXPECT_EQ(scan.scan_pos, m.pos);
        EXPECT_EQ(app.run_failed, 2);
        TearDown();
    }
}

TEST_F(Prettify, TheBatchReportCountsLinesOfTheEditedText) {
    prettified("repeat \"a\" untill \"x\"");
    EXPECT_EQ(printed(), "Syntax error on file design.qx line 3 .\n"
                         "Text enclosed in double quotes was expected.\n\f");
}

TEST_F(Prettify, TheTextGrowsPastTheLoadedBuffer) {
    // Many statements on one line: each gains a line break, nested ones
    // their indentation, far beyond the 30 % the loader allows for.
    std::string design = "loop \"l\" loop \"m\" ";
    // Each empty text takes 2 bytes here and 7 in the result, with its indentation and line break;
    // the design grows from 840 bytes to 2844.
    for (int i = 0; i < 400; ++i) design += "\"\"";
    design += " endloop \"\" endloop \"\"";
    use_text(design);
    // Read between loading and editing, since prettify_text may enlarge the buffer; prettified()
    // would leave no chance for it.
    uint16_t loaded_room = input.capacity;
    prettify_text(input);
    ASSERT_EQ(app.run_failed, 0);
    EXPECT_GT(input.input_length, loaded_room);
    std::string expected = "loop \"l\"\n  loop \"m\"\n";
    for (int i = 0; i < 400; ++i) expected += "    \"\"\n";
    expected += "  endloop \"\"\nendloop \"\"\n";
    EXPECT_EQ(text_now(), expected);
    EXPECT_EQ(input.buffer[size_t(input.input_length)], 0);
}

TEST_F(Prettify, ATextThatWouldOutgrowTheCountFailsTheRunWithAMessage) {
    std::string design;
    // This makes 24002 bytes. After k levels the edit has added k line breaks and k * (k - 1)
    // spaces, k * k bytes in all, so the 8765 bytes left below 32767 run out near level 94.
    for (int i = 0; i < 3000; ++i) design += "begin";
    design += "\"\"";
    for (int i = 0; i < 3000; ++i) design += "end";
    for (bool batch : {true, false}) {
        SCOPED_TRACE(batch);
        SetUp();
        app.batch_mode = batch;
        if (!batch) kbd_push(Key{13, 28});  // for the alert
        use_text(design);
        prettify_text(input);
        // run_failed tells the failures apart: 1 for a text that outgrows the count, with
        // error_code left at none, and 2 for a syntax error.
        EXPECT_EQ(app.run_failed, 1);
        EXPECT_LE(input.input_length, 32767);
        EXPECT_EQ(scan.error_code, SyntaxError::none);
        if (batch) {
            EXPECT_EQ(printed(), "prettified text too long, file not updated: design.qx\n\f");
        }
        TearDown();
    }
}

TEST_F(Prettify, TheErrorScreenShowsTheTextAsEditedSoFar) {
    app.batch_mode = false;
    kbd_push(Key{13, 28});
    prettified("repeat \"a\" untill \"x\"");
    EXPECT_EQ(screen_row(snapshot(), 1), "repeat");
    EXPECT_EQ(screen_row(snapshot(), 2), "  \"a\"");
    EXPECT_EQ(screen_row(snapshot(), 3), "until l \"x\"");
    // Column 7 is the l where the scan stopped: until fills columns 1 to 5 and the added space is
    // column 6.
    EXPECT_EQ(screen_attrs(snapshot(), 7, 3, 1), "B");
    EXPECT_EQ(screen_row(snapshot(), 24), "Text enclosed in double quotes was expected.");
}

// Designs of the largest size nested as deep as they can go: the indentation
// outgrows the count long before the nesting ends, and the run says so.
TEST_F(Prettify, TheDeepestNestingOfTheLargestDesignFailsCleanly) {
    struct DeepCase {
        std::string open;
        std::string close;
    };
    const DeepCase cases[] = {
        {"begin", "end"},
        {"if\"\"then", "endif"},
        {"case\"\"of\"\":\"\":", "endcase"},
        {"repeat", "until\"\""},
    };
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.open);
        // The 2 is room for the innermost pair of quotes. For begin and end, 8 bytes a level, this
        // gives 27997 / 8 = 3499 levels.
        size_t depth = (27999 - 2) / (c.open.size() + c.close.size());
        std::string design;
        for (size_t i = 0; i < depth; ++i) design += c.open;
        design += "\"\"";
        for (size_t i = 0; i < depth; ++i) design += c.close;
        SetUp();
        prettified(design);
        EXPECT_EQ(app.run_failed, 1);
        EXPECT_LE(input.input_length, 32767);
        TearDown();
    }
}

TEST(EditPrimitives, RangesAreCheckedAndClampedToTheText) {
    InputText t;
    set_input_text(t, "abcdef", 6);
    // A start behind the end or below zero is refused, while positions past the text are pulled
    // back to its length: 2 to 100 becomes 2 to 6.
    EXPECT_EQ(set_edit_range(t, 3, 2), 0);
    EXPECT_EQ(set_edit_range(t, -1, 2), 0);
    EXPECT_EQ(set_edit_range(t, 2, 100), 1);
    EXPECT_EQ(t.edit_start, 2);
    EXPECT_EQ(t.edit_end, 6);
    EXPECT_EQ(set_edit_range(t, 90, 100), 1);
    EXPECT_EQ(t.edit_start, 6);
    EXPECT_EQ(delete_edit_range(t), 0);   // nothing in the range
    EXPECT_EQ(t.input_length, 6);
}

TEST(EditPrimitives, DeleteThenInsertsAppendInOrder) {
    InputText t;
    set_input_text(t, "abcdef", 6);
    ASSERT_EQ(set_edit_range(t, 1, 4), 1);
    ASSERT_EQ(delete_edit_range(t), 1);
    // The string ends at the first zero, so this also checks that the terminator moved with the
    // shortened text.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.buffer.data())), "aef");
    EXPECT_EQ(t.edit_end, t.edit_start);
    // Each insert leaves edit_start behind its bytes, going from 1 to 3 and then 4, so Z lands
    // after XY.
    ASSERT_EQ(insert_at_edit(t, "XY", 2), 1);
    ASSERT_EQ(insert_at_edit(t, "Z", 1), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.buffer.data())), "aXYZef");
    EXPECT_EQ(t.input_length, 6);
    EXPECT_EQ(t.edit_start, 4);
    EXPECT_EQ(insert_at_edit(t, "Q", 0), 0);
    t.edit_start = 7;
    EXPECT_EQ(insert_at_edit(t, "Q", 1), 0);
    EXPECT_EQ(t.input_length, 6);
}

TEST(EditPrimitives, InsertsGrowTheBufferButNeverPastTheLargestCount) {
    InputText t;
    set_input_text(t, "ab", 2);
    // With the 2 bytes present this reaches 32767 exactly. The last letter moves to 32766 and the
    // zero to 32767, so the buffer must hold one byte more than the count.
    std::string big(32765, 'x');
    ASSERT_EQ(set_edit_range(t, 1, 1), 1);
    ASSERT_EQ(insert_at_edit(t, big.data(), int32_t(big.size())), 1);
    EXPECT_EQ(t.input_length, 32767);
    EXPECT_EQ(t.buffer[1], 'x');
    EXPECT_EQ(t.buffer[32766], 'b');
    EXPECT_EQ(t.buffer[32767], 0);
    EXPECT_EQ(insert_at_edit(t, "y", 1), 0);
    EXPECT_EQ(t.input_length, 32767);
}

}  // namespace
