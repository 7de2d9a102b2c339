// The token file: byte layout of every record kind, the shared pen, reading
// to the end, and the copy between the working file and its master.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "platform/dos/dosfile.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/vpc.h"
#include "state/appstate.h"
#include "tokens/tokenfile.h"
#include "support/program_state.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The run's scratch directory goes when the tests are done.
struct ScratchCleanup : ::testing::Environment {
    // googletest runs this once, after the last test of the whole program, so files shared between
    // tests stay usable until then.
    void TearDown() override { scratch_remove(); }
};
// The call is what matters here, and the variable only gives it a place to run during static
// initialisation, before the tests start. googletest takes ownership of the object and deletes it,
// so nothing here may.
const auto* scratch_cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

struct TokenFile : ::testing::Test {
    void SetUp() override {
        reset_program_state();
        // The mode "w+b" empties the file and allows reading back through the same stream, so a
        // test sees only its own records.
        app.token_stream = dos_open(token_file_name, "w+b");
        ASSERT_TRUE(app.token_stream);
    }
    void TearDown() override {
        // A test that called written() has closed the stream already, so this close must accept
        // one that is no longer open.
        dos_close(app.token_stream);
        // Left over or not, the next test starts without them.
        (void)dos_remove(token_file_name);
        (void)dos_remove(token_copy_name);
    }

    // Everything written so far, read back through a fresh stream.
    Bytes written() {
        // Closing first brings buffered records into the file before a second stream reads it. The
        // writers have no stream afterwards, so a test that wants to write more must open the file
        // again.
        dos_close(app.token_stream);
        return file_bytes(token_file_name);
    }
    static Bytes file_bytes(const std::string& name) {
        Bytes out;
        DosFilePtr f = dos_open(name, "rb");
        // A missing file reads as empty, which the caller's comparison then reports.
        if (!f) return out;
        // The result is kept as an int so that a 0xFF byte, as in the high half of -2, is not
        // taken for EOF.
        for (int c; (c = dos_getc(*f)) != EOF;) out.push_back(uint8_t(c));
        return out;
    }
    static void write_bytes(const std::string& name, const Bytes& b) {
        DosFilePtr f = dos_open(name, "wb");
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE(f);
        ASSERT_EQ(dos_write(*f, b.data(), b.size()), b.size());
    }
};

// The meaningful bytes of one record: the writers leave the others alone.
struct Layout {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so each writer works on
    // globals and its own locals.
    void (*write)();
    Bytes bytes;         // from offset 0
    // With both bounds left at 0 the range is empty and every listed byte is compared.
    size_t skip_from = 0;  // bytes [skip_from, skip_to) carry no meaning for the kind
    size_t skip_to = 0;
};

const uint8_t call_pattern[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};

TEST_F(TokenFile, EveryKindIsLaidOutLittleEndianAtItsOffsets) {
    // Words are stored low byte first: 289 is 0x0121 and gives 21 01, and -2 is 0xFFFE and gives
    // FE FF.
    const Layout layouts[] = {
        {"moveto", [] { tok_moveto(289, -2); }, {1, 0, 0x21, 0x01, 0xFE, 0xFF}},
        {"lineto", [] { tok_lineto(-32768, 32767); }, {2, 0, 0x00, 0x80, 0xFF, 0x7F}},
        {"drawtext", [] { tok_drawtext(0x00012345, 0, 5); }, {3, 0, 0x45, 0x23, 0x01, 0x00, 0, 0, 5, 0}},
        {"framerect",
         [] {
             Rect r;
             set_rect(r, 3, 1, 627, 180);  // left, top, right, bottom
             // The record holds top, left, bottom, right, unlike the argument order above: 1, 3,
             // 180, then 627, which is 0x0273 and gives 73 02.
             tok_framerect(r);
         },
         {4, 0, 1, 0, 3, 0, 180, 0, 0x73, 0x02}},
        {"penpat", [] { tok_penpat(call_pattern); }, {5, 0, 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}},
        {"pensize", [] { tok_pensize(10, 8); }, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 8, 0}, 2, 10},
        {"penstate",
         [] {
             PenState s;
             std::memcpy(s.pattern, call_pattern, 8);
             // A width above 255 shows that both bytes are stored: 300 is 0x012C, so 2C 01.
             s.width = 300;
             s.height = 1;
             tok_penstate(s);
         },
         {7, 0, 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88, 0x2C, 0x01, 1, 0}},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        dos_close(app.token_stream);
        // Reopening empties the file, so the size checked below is that of this one record.
        app.token_stream = dos_open(token_file_name, "w+b");
        l.write();
        Bytes got = written();
        // Short kinds fill a whole record too; bytes past the listed ones are not compared.
        ASSERT_EQ(got.size(), token_bytes);
        for (size_t i = 0; i < l.bytes.size(); ++i) {
            if (i >= l.skip_from && i < l.skip_to) continue;
            EXPECT_EQ(got[i], l.bytes[i]) << "offset " << i;
        }
    }
}

TEST_F(TokenFile, RecordAccessDecodesWhatTheWritersEncode) {
    tok_drawtext(0x7FFF1234, 3, -1);
    tok_moveto(-5, 40);
    // Both records are read back through the stream that wrote them, so it must return to the
    // start first.
    ASSERT_EQ(dos_seek(*app.token_stream, 0), 1);
    Token t;
    ASSERT_TRUE(read_token(*app.token_stream, t));
    EXPECT_EQ(token_kind(t), kind_drawtext);
    EXPECT_EQ(token_text_ref(t), 0x7FFF1234);
    EXPECT_EQ(token_word(t, 6), 3);
    EXPECT_EQ(token_word(t, 8), -1);
    ASSERT_TRUE(read_token(*app.token_stream, t));
    EXPECT_EQ(token_kind(t), kind_moveto);
    EXPECT_EQ(token_word(t, 2), -5);
    EXPECT_EQ(token_word(t, 4), 40);
    EXPECT_FALSE(read_token(*app.token_stream, t));
}

TEST_F(TokenFile, PenRecordsChangeTheSharedPenAndOthersLeaveItAlone) {
    tok_moveto(10, 10);
    tok_lineto(20, 20);
    tok_drawtext(0, 0, 3);
    // Moves and lines are only recorded; the shared pen's position stays where the reset put it.
    EXPECT_EQ(pen.h, 0);
    EXPECT_EQ(pen.v, 0);

    PenState saved;
    get_pen_state(saved);
    EXPECT_EQ(saved.width, 2);
    EXPECT_EQ(saved.height, 1);
    EXPECT_EQ(saved.pattern[0], 0xFF);

    tok_penpat(call_pattern);
    tok_pensize(10, 8);
    EXPECT_EQ(0, std::memcmp(pen.pattern, call_pattern, 8));
    EXPECT_EQ(pen.width, 10);
    EXPECT_EQ(pen.height, 8);

    // One record brings back pattern and size together, undoing the two changes above.
    tok_penstate(saved);
    PenState now;
    get_pen_state(now);
    EXPECT_EQ(0, std::memcmp(now.pattern, saved.pattern, 8));
    EXPECT_EQ(now.width, 2);
    EXPECT_EQ(now.height, 1);
}

TEST_F(TokenFile, WritersWithoutAnOpenStreamWriteNothingAndDoNotFail) {
    dos_close(app.token_stream);
    tok_moveto(1, 1);
    tok_pensize(3, 4);
    // The shared pen follows the call even when no record can be written.
    EXPECT_EQ(pen.width, 3);
}

TEST_F(TokenFile, ReadingStopsBeforeATrailingFragment) {
    tok_moveto(1, 2);
    tok_lineto(3, 4);
    Bytes b = written();
    b.insert(b.end(), {2, 0, 9, 0, 9});  // a torn record
    write_bytes(token_file_name, b);
    DosFilePtr f = dos_open(token_file_name, "rb");
    Token t;
    int records = 0;
    while (read_token(*f, t)) ++records;
    EXPECT_EQ(records, 2);
    EXPECT_EQ(token_kind(t), kind_lineto);
}

TEST_F(TokenFile, CopyIsByteIdenticalAndDropsATrailingFragment) {
    tok_moveto(0, 0);
    tok_lineto(0, 180);
    tok_drawtext(7, 0, 5);
    tok_penpat(call_pattern);
    Bytes whole = written();
    EXPECT_EQ(copy_token(token_file_name, token_copy_name), 1);
    EXPECT_EQ(file_bytes(token_copy_name), whole);

    Bytes torn = whole;
    torn.insert(torn.end(), {1, 0, 2});
    write_bytes(token_file_name, torn);
    EXPECT_EQ(copy_token(token_file_name, token_copy_name), 1);
    EXPECT_EQ(file_bytes(token_copy_name), whole);
}

TEST_F(TokenFile, CopyOfAMissingSourceFailsAndSaysSo) {
    dos_close(app.token_stream);
    (void)dos_remove(token_file_name);   // there or not, the copy finds none
    kbd_push(Key{13, 28});  // dismisses the alert
    EXPECT_EQ(copy_token(token_file_name, token_copy_name), 0);
}

TEST_F(TokenFile, CopyIntoAnUnwritablePlaceFails) {
    tok_moveto(0, 0);
    dos_close(app.token_stream);
    // The key must be waiting before the call, since the alert is answered from inside copy_token.
    kbd_push(Key{13, 28});
    EXPECT_EQ(copy_token(token_file_name, "/nonexistent-dir/qx.tmp"), 0);
}

}  // namespace
