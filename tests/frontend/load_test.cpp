// Loading the design file: size rules, text-mode reading and the reports.
#include <gtest/gtest.h>
#include <string>
#include "frontend_fixture.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/keyboard.h"

namespace {

// Puts design files on disk, loads them and checks what ends up in the shared input record, the
// app state, the printer file and the screen. A test normally writes bytes and names the file
// through select, calls load_input, then reads the results. A refused load leaves input_length at
// 0; batch mode reports it on the printer, interactive mode as an alert. Tests that loop over
// cases call SetUp and TearDown themselves, because that state is global.
struct Load : FrontEnd {
    // Writes a file and selects it.
    void select(const std::string& bytes) {
        std::string path = dir + "/design.qx";
        // A failed ASSERT only leaves select, not the calling test, and app.input_name then keeps
        // its former value.
        ASSERT_TRUE(write_file(path, bytes));
        app.input_name = path;
    }
};

TEST(InputCapacity, FollowsTheFileSize) {
    struct Case {
        int32_t size;
        uint16_t capacity;
    };
    // Up to 25000 the expected values fit 65 * (size / 50 + 1): 49 gives 65, 50 gives 130, 25000
    // gives 501 * 65 = 32565. From 25001 the capacity is 32767, and from 28000 it is 0. 65536 +
    // 100 would pass for 100 if the size were cut to 16 bits.
    const Case cases[] = {
        {0, 65}, {49, 65}, {50, 130}, {25000, 32565}, {25001, 32767},
        {27999, 32767}, {28000, 0}, {65535, 0}, {65536 + 100, 0}, {-1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(input_capacity(c.size), c.capacity) << c.size;
}

TEST_F(Load, TheLargestFileLoadsWhole) {
    select(std::string(27999, 'a'));
    load_input();
    EXPECT_EQ(input.input_length, 27999);
    EXPECT_EQ(input.capacity, 32767);
    EXPECT_EQ(input.buffer[27998], 'a');
    EXPECT_EQ(input.buffer[27999], 0);
    EXPECT_FALSE(app.input_name.empty());
    EXPECT_EQ(printed(), "");
}

TEST_F(Load, SmallFilesGetRoomForThePrettifier) {
    struct Case {
        size_t size;
        uint16_t capacity;
    };
    for (const Case c : {Case{49, 65}, Case{50, 130}}) {
        select(std::string(c.size, 'x'));
        load_input();
        EXPECT_EQ(input.input_length, int16_t(c.size));
        EXPECT_EQ(input.capacity, c.capacity);
        EXPECT_GE(input.buffer.size(), size_t(c.capacity));
    }
}

TEST_F(Load, LinesEndInLineFeedsAndCtrlZEndsTheText) {
    select("\"a\"\r\n\"b\"\r\n\"c\"\x1a\"never\"\r\n");
    load_input();
    EXPECT_EQ(text_now(), "\"a\"\n\"b\"\n\"c\"");
}

TEST_F(Load, RefusedFilesAreReportedOnThePrinterAndDeselected) {
    struct Case {
        const char* what;
        std::string bytes;
        bool make_file;
    };
    // 28000 is one byte over the limit. A leading Ctrl-Z ends the text before its first character,
    // so that file counts as empty.
    const Case cases[] = {
        {"too large", std::string(28000, 'a'), true},
        {"empty", "", true},
        {"only Ctrl-Z", "\x1a\"a\"", true},
        {"missing", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::string path = dir + "/design.qx";
        if (c.make_file) {
            ASSERT_TRUE(write_file(path, c.bytes));
        }
        app.input_name = path;
        load_input();
        EXPECT_EQ(input.input_length, 0);
        EXPECT_TRUE(app.input_name.empty());
        EXPECT_EQ(printed(), "Open failure on " + path + "\f");
        TearDown();
    }
}

TEST_F(Load, ADirectoryIsNoDesignFile) {
    app.input_name = dir;
    load_input();
    EXPECT_EQ(input.input_length, 0);
    EXPECT_EQ(printed(), "Open failure on " + dir + "\f");
}

TEST_F(Load, ATooLargeFileLeavesTheOldBufferAlone) {
    select("\"old\"");
    load_input();
    ASSERT_EQ(input.input_length, 5);
    select(std::string(30000, 'a'));
    load_input();
    // The refused load sets the length to 0, but the capacity is still the 65 that the five-byte
    // design got.
    EXPECT_EQ(input.input_length, 0);
    EXPECT_EQ(input.capacity, 65);
}

TEST_F(Load, LoadingClosesTheTokenFile) {
    std::string tokens = dir + "/tokens";
    ASSERT_TRUE(write_file(tokens, "x"));
    app.token_stream = dos_open(tokens, "rb");
    ASSERT_TRUE(app.token_stream);
    select("\"a\"");
    load_input();
    EXPECT_FALSE(app.token_stream);
    // Three characters show that the design itself was loaded as well.
    EXPECT_EQ(input.input_length, 3);
}

TEST_F(Load, InteractiveFailuresAreAlerts) {
    struct Case {
        const char* what;
        bool interactive;
        const char* name;
        const char* alert;
    };
    const Case cases[] = {
        {"missing file", true, "none.qx", "open failure on selected file"},
        {"nothing selected", true, "", "No input file selected"},
        {"nothing selected in batch mode", false, "", "No input file selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        app.batch_mode = !c.interactive;
        app.input_name = c.name;
        kbd_push(Key{27, 1});  // any key closes an alert
        load_input();
        // An empty queue shows that the alert took the key pushed above.
        EXPECT_TRUE(vpc.keys.empty());
        EXPECT_EQ(screen_cells(snapshot(), 23, 10, 5), "ALERT");
        EXPECT_EQ(screen_cells(snapshot(), 23, 12, std::string(c.alert).size()), c.alert);
        EXPECT_TRUE(app.input_name.empty());
        EXPECT_EQ(printed(), "");
        TearDown();
    }
}

// A design saved in UTF-8 is loaded one character a letter, so every
// position counts letters; its line ends and Ctrl-Z are handled as in any file.
TEST_F(Load, AUtf8DesignIsLoadedOneCharacterALetter) {
    // The literal is split before the e because a hex escape would otherwise take it as another
    // digit.
    select("title \"Gr\xc3\xb6\xc3\x9f" "e\"\r\n\"5 \xe2\x82\xac\"\r\n\x1a\"\xc3\xa4\"");
    load_input();
    EXPECT_EQ(text_now(), "title \"Gr\x94\xe1" "e\"\n\"5 \xfe\"\n");
    // 14 characters for the title line with its line feed and 6 for the second; the euro sign
    // counts as one, stored as 0xfe with its real value in placeholders.
    EXPECT_EQ(input.input_length, 20);
    EXPECT_TRUE(input.encoding.utf8);
    EXPECT_EQ(input.encoding.placeholders, std::vector<char32_t>{U'\u20ac'});
    EXPECT_EQ(input.buffer[20], 0);
    // The next load forgets it.
    select("\"Gr\x94\xe1" "e\"");
    // 0x94 cannot start a UTF-8 character, so these bytes are kept as they are.
    load_input();
    EXPECT_EQ(text_now(), "\"Gr\x94\xe1" "e\"");
    EXPECT_FALSE(input.encoding.utf8);
    EXPECT_TRUE(input.encoding.placeholders.empty());
}

// The size rule counts the file's bytes, not its letters.
TEST_F(Load, TheSizeRuleCountsTheBytesOfAUtf8File) {
    std::string largest = "\"";
    while (largest.size() + 2 < 27999) largest += "\xc3\xa4";
    // The loop stops at 27997 bytes, so one a and the closing quote make exactly 27999.
    largest += std::string(27999 - largest.size() - 1, 'a') + "\"";
    ASSERT_EQ(largest.size(), 27999u);
    select(largest);
    load_input();
    EXPECT_EQ(input.input_length, 1 + 13998 + 1 + 1);
    EXPECT_EQ(input.capacity, 32767);
    EXPECT_EQ(input.buffer[1], 0x84);

    // Swapping the closing quote for a and a new quote makes 28000 bytes, refused although they
    // hold only 14002 letters.
    select(largest.substr(0, 27998) + "a\"");
    load_input();
    EXPECT_EQ(input.input_length, 0);
    EXPECT_EQ(printed(), "Open failure on " + dir + "/design.qx\f");
}

}  // namespace
