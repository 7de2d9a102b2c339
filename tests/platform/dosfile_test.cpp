// DOS file services: text-mode reading, masks, the directory search, exact
// names and the scratch directory.
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/dos/dosfile.h"
#include "platform/pc/program.h"
#include "support/support.h"

namespace {

// Gives "<no file>" when the open fails, so a refused open cannot be taken for an empty file. The
// loop variable is an int because EOF has to stay distinct from the byte values.
std::string read_all(const std::string& path, const char* mode) {
    DosFilePtr f = dos_open(path, mode);
    if (!f) return "<no file>";
    std::string out;
    for (int c; (c = dos_getc(*f)) != EOF;) out += char(c);
    return out;
}

TEST(DosFile, TextModeReading) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // In text mode a CR goes only when an LF follows at once: "a\r\r\nb" loses the second CR and
    // keeps the first. Strings holding Ctrl-Z or a NUL carry their length, since a NUL would
    // otherwise cut them short. The literal is split after \x1a because a hex escape would swallow
    // the hex digits "cd" that follow.
    const Case cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb", "a\rb"},                 // a lone CR stays
        {"a\r", "a\r"},
        {"a\r\r\nb", "a\r\nb"},
        {"a\nb", "a\nb"},
        {std::string("ab\x1a" "cd", 5), "ab"},       // Ctrl-Z ends the text
        {std::string("a\r\x1a" "b", 4), "a\r"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    std::string dir = make_temp_dir();
    for (const Case& c : cases) {
        write_file(dir + "/t.qx", c.bytes);
        EXPECT_EQ(read_all(dir + "/t.qx", "r"), c.text) << c.bytes;
        // Binary mode must hand back the same bytes untouched, the CRs and whatever follows a
        // Ctrl-Z included.
        EXPECT_EQ(read_all(dir + "/t.qx", "rb"), c.bytes);
    }
}

TEST(DosFile, TextModeBlockReadAndEndStaysEnded) {
    std::string dir = make_temp_dir();
    write_file(dir + "/t.qx", std::string("one\r\ntwo\x1a" "three", 13));
    DosFilePtr f = dos_open(dir + "/t.qx", "r");
    ASSERT_TRUE(f);
    char buf[64] = {};
    // Eight bytes stand before the Ctrl-Z; dropping the CR leaves seven, well short of the 64
    // asked for.
    EXPECT_EQ(dos_read(*f, buf, sizeof buf), 7u);
    EXPECT_EQ(std::string(buf, 7), "one\ntwo");
    // The end found by the block read must hold for the next single read too, or the bytes after
    // the Ctrl-Z would leak out as text.
    EXPECT_EQ(dos_getc(*f), EOF);
    // The length counts raw bytes on disk, past the Ctrl-Z and with the CR, so it is larger than
    // the seven characters read.
    EXPECT_EQ(dos_length(*f), 13);
    // Seeking back lifts the end that the Ctrl-Z set, so reading starts over with the first byte.
    EXPECT_EQ(dos_seek(*f, 0), 1);
    EXPECT_EQ(dos_getc(*f), 'o');
}

// Bytes the file cannot take: the flush says so, and so does the close of a
// file written to; one that took everything gives 1 at both.
TEST(DosFile, FlushAndCloseOfAWrittenFileSayWhetherEverythingGotThere) {
    std::string dir = make_temp_dir();
    DosFilePtr fits = dos_open(dir + "/fits.tok", "wb");
    ASSERT_TRUE(fits);
    ASSERT_EQ(dos_write(*fits, "abc", 3), 3u);
    EXPECT_EQ(dos_flush(*fits), 1);
    EXPECT_EQ(dos_close_written(fits), 1);
    // The close takes the pointer by reference and leaves it empty, so the file cannot be closed
    // twice.
    EXPECT_FALSE(fits);

    DosFilePtr f = dos_open(dir + "/full.tok", "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(dos_write(*f, "0123456789", 10), 10u);   // still in the stream's buffer
    // The starting values are the opposite of what is expected below, so a result that was never
    // stored fails the test.
    int flushed = 1, flush_error = 0, closed = 1, close_error = 0;
    {
        // The limit lasts for this block only, and the results are checked after it, when writing
        // is free again. With four bytes allowed, the ten waiting in the buffer cannot all go out.
        FileSizeLimit limit(4);
        ASSERT_TRUE(limit.set);
        flushed = dos_flush(*f);
        // errno is copied straight after the call, before the close can overwrite it.
        flush_error = errno;
        closed = dos_close_written(f);
        close_error = errno;
    }
    EXPECT_EQ(flushed, 0);
    EXPECT_EQ(flush_error, EFBIG);
    // The close must report the loss as well, even though the flush has already done so, and it
    // must empty the pointer on failure just as on success.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(close_error, EFBIG);
    EXPECT_FALSE(f);
}

TEST(DosFile, DirectoriesAndMissingFilesDoNotOpen) {
    std::string dir = make_temp_dir();
    // On Linux the C library opens a directory for reading without complaint and fails only at the
    // first read, so the refusal has to come from dos_open.
    EXPECT_FALSE(dos_open(dir, "r"));
    EXPECT_FALSE(dos_open(dir + "/missing.qx", "r"));
    ::mkfifo((dir + "/pipe.qx").c_str(), 0600);
    EXPECT_FALSE(dos_open(dir + "/pipe.qx", "r"));   // would wait for a writer for ever
}

// The quick look before a read says what dos_open would do.
TEST(DosFile, CanReadSaysWhatAnOpenForReadingWouldDo) {
    std::string dir = make_temp_dir();
    write_file(dir + "/file.dvc", "glyphs");
    write_file(dir + "/empty.dvc", "");
    ::mkfifo((dir + "/pipe.dvc").c_str(), 0600);
    ::symlink("file.dvc", (dir + "/link.dvc").c_str());
    ::symlink("missing.dvc", (dir + "/dangling.dvc").c_str());
    // The two links hold targets relative to their own directory: one reaches file.dvc, the other
    // nothing. The empty name gives the path of the directory itself, with a slash at the end.
    for (const char* name : {"file.dvc", "empty.dvc", "link.dvc", "pipe.dvc", "missing.dvc", "dangling.dvc", ""}) {
        SCOPED_TRACE(name);
        std::string path = dir + "/" + name;
        EXPECT_EQ(dos_can_read(path), static_cast<bool>(dos_open(path, "r")));
    }
    // The loop above shows only that the two functions agree; these fixed answers rule out both
    // being wrong in the same way.
    EXPECT_TRUE(dos_can_read(dir + "/file.dvc"));
    EXPECT_FALSE(dos_can_read(dir + "/pipe.dvc"));
}

int64_t stamp_clock_now = 0;
int64_t stamp_clock() { return stamp_clock_now; }

// A stamp may stand for the bytes once the file's last change, of its bytes
// or of its inode, lies more than a second back at the clock's time: file
// times move in coarse ticks, so a rewrite within the same tick could carry
// the same times.
TEST(DosFile, AStampSettlesOnceTheFilesLastChangeIsMoreThanASecondOld) {
    std::string dir = make_temp_dir();
    const std::string earlier = dir + "/earlier.dvc", later = dir + "/later.dvc";
    ASSERT_TRUE(write_file(earlier, "glyphs"));
    ASSERT_TRUE(write_file(later, "glyphs"));
    // One file's bytes changed long before its inode, the other's an hour
    // after it (a time set ahead), so each of the two times is the latest once.
    struct stat st {};
    ASSERT_EQ(::stat(later.c_str(), &st), 0);
    const struct timespec back[2] = {{0, UTIME_OMIT}, {st.st_ctim.tv_sec - 3600, 0}};
    const struct timespec ahead[2] = {{0, UTIME_OMIT}, {st.st_ctim.tv_sec + 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, earlier.c_str(), back, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, later.c_str(), ahead, 0), 0);
    for (const std::string& name : {earlier, later}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        const int64_t latest = std::max(int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                                        int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec);
        const struct {
            int64_t now;
            bool settled;
        } cases[] = {
            {latest, false}, {latest + 1'000'000'000, false}, {latest + 1'000'000'001, true},
        };
        for (const auto& c : cases) {
            stamp_clock_now = c.now;
            DosFileStamp stamp;
            ASSERT_TRUE(dos_file_stamp(name, stamp, stamp_clock));
            EXPECT_EQ(stamp.settled, c.settled) << c.now - latest;
            EXPECT_EQ(stamp.size, 6);
        }
    }
    DosFileStamp stamp;
    EXPECT_FALSE(dos_file_stamp(dir, stamp, stamp_clock));
    EXPECT_FALSE(dos_file_stamp(dir + "/missing.dvc", stamp, stamp_clock));
}

// A name is used as it stands: a backslash, "?" or "*" is part of it, and a
// name beginning with a dot is a name like any other.
TEST(DosFile, NamesAreTakenExactly) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/a"));
    ASSERT_TRUE(write_file(dir + "/a/b.qx", "under a"));
    // If the backslash were taken as a separator, this "w" open would empty a/b.qx. The file made
    // must be a new one beside the directory, and the old text must survive.
    EXPECT_TRUE(dos_open(dir + "/a\\b.qx", "w"));
    EXPECT_TRUE(file_exists(dir + "/a\\b.qx"));
    EXPECT_EQ(read_file(dir + "/a/b.qx"), "under a");

    // A decoy: read as a mask, "b?.qx" would also fit this name, and its 30000 bytes would show up
    // in place of 5.
    ASSERT_TRUE(write_file(dir + "/b!.qx", std::string(30000, 'x')));
    ASSERT_TRUE(write_file(dir + "/b?.qx", "12345"));
    ASSERT_TRUE(write_file(dir + "/.hidden.qx", "123"));
    ASSERT_EQ(::symlink("b?.qx", (dir + "/link.qx").c_str()), 0);
    ::mkfifo((dir + "/pipe.qx").c_str(), 0600);
    EXPECT_EQ(dos_file_size(dir + "/b?.qx"), 5);
    // No file has a literal "*" in its name, so the answer is -1 although as a mask the name would
    // fit two files.
    EXPECT_EQ(dos_file_size(dir + "/b*.qx"), -1);
    EXPECT_EQ(dos_file_size(dir + "/.hidden.qx"), 3);
    EXPECT_EQ(dos_file_size(dir + "/link.qx"), 5);
    EXPECT_EQ(dos_file_size(dir + "/pipe.qx"), -1);
    EXPECT_EQ(dos_file_size(dir + "/a"), -1);
    EXPECT_EQ(dos_file_size(dir + "/missing.qx"), -1);
}

// Reading a design notes which line ends it used and keeps, byte for byte,
// whatever a Ctrl-Z left unread.
TEST(DosFile, TextModeNotesLineEndsAndKeepsWhatFollowsTheEnd) {
    struct Case {
        std::string bytes;
        int32_t crlf;
        int32_t lf;
        std::string after;
    };
    // Line ends are counted up to the Ctrl-Z only: in the fourth case the CRLF before it counts,
    // while the CRLF and LF behind it do not. The kept bytes begin with the Ctrl-Z itself. A CR
    // without an LF counts as neither kind.
    const Case cases[] = {
        {"a\r\nb\nc\n", 1, 2, ""},
        {"a\r\nb\r\n", 2, 0, ""},
        {"a\rb", 0, 0, ""},
        {"a\r\n\x1a" "\r\nz\n\x1a", 1, 0, "\x1a" "\r\nz\n\x1a"},
        {"a\r\x1a" "b", 0, 0, "\x1a" "b"},
        {"\x1a", 0, 0, "\x1a"},
    };
    std::string dir = make_temp_dir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        write_file(dir + "/t.qx", c.bytes);
        DosFilePtr f = dos_open(dir + "/t.qx", "r");
        ASSERT_TRUE(f);
        // Both the counts and the kept tail are asked for once the text has been read to its end.
        while (dos_getc(*f) != EOF) {
        }
        EXPECT_EQ(f->crlf_ends, c.crlf);
        EXPECT_EQ(f->lf_ends, c.lf);
        EXPECT_EQ(dos_read_after_end(*f, 1000), c.after);
    }
    write_file(dir + "/t.qx", "a\x1a" "bcdef");
    DosFilePtr f = dos_open(dir + "/t.qx", "r");
    ASSERT_TRUE(f);
    while (dos_getc(*f) != EOF) {
    }
    // The limit counts the Ctrl-Z as one of the bytes, so three give it and "bc".
    EXPECT_EQ(dos_read_after_end(*f, 3), "\x1a" "bc");
}

TEST(DosFile, MaskMatching) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    };
    // Letters match in either case. A star may stand for nothing, but "?" needs a character, so
    // "a*?c" refuses "ac". The pair "*.*" also takes names without a dot, as in DOS, and so does
    // "read*.*" with "readme".
    const Case cases[] = {
        {"*.qx", "design.qx", true},   {"*.qx", "DESIGN.QX", true},  {"*.QX", "a.qx", true},
        {"*.qx", "design.qxx", false}, {"*.qx", "qx", false},        {"*.qx", ".qx", true},
        {"?.qx", "a.qx", true},        {"?.qx", "ab.qx", false},     {"a*", "a", true},
        {"a*b", "axxb", true},         {"a*b", "axxbc", false},      {"*", "anything.txt", true},
        {"*.*", "Makefile", true},     {"*.*", "a.b", true},         {"read*.*", "readme", true},
        {"d??ign.*", "design.qx", true}, {"", "a", false},           {"*x*", "abc", false},
        {"*a*b", "aab", true},         {"*ab", "aaab", true},        {"a*?c", "abc", true},
        {"a*?c", "ac", false},         {"**.qx", "x.qx", true},      {"x*", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_mask_matches(c.mask, c.name), c.match) << c.mask << " " << c.name;

    // A twelve-character mask of stars against a long name is answered, not
    // searched through every way of splitting the name.
    const std::string long_name(250, 'a');
    // The final "b" is nowhere in the name, so a plain recursive matcher would try each way of
    // placing five letters among 250, about 7.8 billion, before giving up.
    EXPECT_FALSE(dos_mask_matches("*a*a*a*a*a*b", long_name));
    EXPECT_TRUE(dos_mask_matches("*a*a*a*a*a*a", long_name));
    EXPECT_TRUE(dos_mask_matches("*a?a*a*a*a*", long_name + ".qx"));
}

// Names on disk are UTF-8: "?" takes one letter, whatever its bytes; a byte
// that is no part of a letter is a character of its own.
TEST(DosFile, MaskQuestionMarksTakeWholeLetters) {
    // In "größe.qx" the two middle letters are two bytes each, so four bytes are taken by two
    // question marks and one is too few. The euro sign is three bytes for one mark, while \xff\xfe
    // is no valid UTF-8 and counts as two characters.
    const struct {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"gr??e.qx", "gr\xc3\xb6\xc3\x9f" "e.qx", true},
        {"gr?e.qx", "gr\xc3\xb6\xc3\x9f" "e.qx", false},
        {"?.qx", "\xe2\x82\xac.qx", true},
        {"??.qx", "\xff\xfe.qx", true},
        {"*?\xc3\x9f" "e.qx", "gr\xc3\xb6\xc3\x9f" "e.qx", true},
        {"*\xc3\xb6*", "GR\xc3\xb6SSE", true},
        {"*\xc3\x96*", "gr\xc3\xb6" "sse", false},   // accented capitals keep their case
    };
    for (const auto& c : cases) EXPECT_EQ(dos_mask_matches(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST(DosFile, FindFirstAndNextListNormalFilesOnly) {
    std::string dir = make_temp_dir();
    for (const char* name : {"b.qx", "A.QX", "c.txt", ".hidden.qx"}) write_file(dir + "/" + name, "x");
    write_file(dir + "/big.qx", std::string(1234, 'x'));
    ::mkdir((dir + "/folder.qx").c_str(), 0700);
    ::symlink("b.qx", (dir + "/link.qx").c_str());
    ::symlink("nowhere", (dir + "/dangling.qx").c_str());
    ::mkfifo((dir + "/pipe.qx").c_str(), 0600);

    FindState state;
    FindData found;
    std::vector<std::string> names;
    // One search is a first call followed by next calls on the same state, each giving 1 with a
    // name in found, until 0 ends it.
    for (int r = dos_find_first(dir + "/*.qx", state, found); r == 1; r = dos_find_next(state, found)) {
        names.push_back(found.name);
        if (found.name == "big.qx") {
            EXPECT_EQ(found.size, 1234);
        }
    }
    // The vector comparison fixes the order as well as the names. Left out are the folder, the
    // pipe, the dangling link and the name with a leading dot; the link to a real file stays in.
    EXPECT_EQ(names, (std::vector<std::string>{"A.QX", "b.qx", "big.qx", "link.qx"}));
    EXPECT_EQ(dos_find_next(state, found), 0);

    // In a search path a backslash does separate the directory from the mask, unlike in the names
    // given to dos_open. The used state is passed in again as it is, so a first call must start
    // afresh.
    EXPECT_EQ(dos_find_first(dir + "\\*.txt", state, found), 1);
    EXPECT_EQ(found.name, "c.txt");
    EXPECT_EQ(dos_find_first(dir + "/*.none", state, found), 0);
    // A directory that does not exist counts as nothing found.
    EXPECT_EQ(dos_find_first(dir + "/no-such-dir/*.qx", state, found), 0);
}

TEST(DosFile, FindInTheCurrentDirectory) {
    std::string dir = make_temp_dir();
    write_file(dir + "/here.qx", "x");
    // The current directory belongs to the whole process, so it is put back before the test ends.
    // The checks in between are EXPECTs, which do not return early and skip that step.
    std::string old = dos_getcwd();
    ASSERT_EQ(dos_chdir(dir), 1);
    FindState state;
    FindData found;
    EXPECT_EQ(dos_find_first("*.qx", state, found), 1);
    EXPECT_EQ(found.name, "here.qx");
    ASSERT_EQ(dos_chdir(old), 1);
    EXPECT_EQ(dos_chdir(dir + "/missing"), 0);
}

// The scratch directory is shared by the whole process, so each test of this fixture removes it at
// the end, even when an ASSERT has cut the test short.
struct Scratch : ::testing::Test {
    void TearDown() override { scratch_remove(); }
};

TEST_F(Scratch, ScratchNamesLiveInAPrivateDirectory) {
    std::string tmp = make_temp_dir();
    const char* old = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer from getenv; after that the
    // pointer is tested only for null.
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // A scratch directory left from earlier would be used again, so it goes first and the next
    // path is made under the new TMPDIR.
    scratch_remove();
    std::string path = dos_path("\\qx.tok");
    // TMPDIR is restored before the first ASSERT can leave the test; the directory already chosen
    // stays in use.
    if (old) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");

    ASSERT_EQ(path.rfind(tmp + "/tessary-", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 7), "/qx.tok");
    struct stat st {};
    ASSERT_EQ(::stat(scratch_dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(dos_path("\\qx.tmp"), path);
    // "qx.tok" has six characters, so cutting six off compares everything up to and including the
    // last slash: both files share one directory.
    EXPECT_EQ(dos_path("\\qx.tmp").substr(0, path.size() - 6), path.substr(0, path.size() - 6));
}

// Sets an environment variable (or unsets it, for nullptr) for a scope.
struct EnvSetting {
    std::string name;
    // Tells a variable that was unset from one that was set to an empty string, so the destructor
    // can restore either state.
    bool had = false;
    std::string old = {};
    EnvSetting(const char* n, const char* value) : name(n) {
        const char* v = std::getenv(n);
        had = v != nullptr;
        if (v) old = v;
        if (value) ::setenv(n, value, 1);
        else ::unsetenv(n);
    }
    ~EnvSetting() {
        if (had) ::setenv(name.c_str(), old.c_str(), 1);
        else ::unsetenv(name.c_str());
    }
};

TEST_F(Scratch, TheDirectoryIsMadeInTmpdirElseInMemoryElseInTmp) {
    std::string tmpdir = make_temp_dir(), runtime = make_temp_dir();
    std::string missing = runtime + "/missing";
    // Whether the memory directory can be used depends on the machine, so the expected fallback is
    // worked out here and not fixed.
    bool shm = access("/dev/shm", W_OK | X_OK) == 0;
    struct Case {
        const char* tmpdir;
        const char* runtime;
        std::string want;
    };
    // An empty variable counts like an unset one, and a path that names no directory is passed
    // over for the next choice.
    const Case cases[] = {
        {tmpdir.c_str(), runtime.c_str(), tmpdir},
        {tmpdir.c_str(), nullptr, tmpdir},
        {nullptr, runtime.c_str(), runtime},
        {"", runtime.c_str(), runtime},
        {missing.c_str(), runtime.c_str(), runtime},   // TMPDIR names no directory
        {nullptr, missing.c_str(), shm ? "/dev/shm" : "/tmp"},
        {nullptr, "", shm ? "/dev/shm" : "/tmp"},
        {nullptr, nullptr, shm ? "/dev/shm" : "/tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tmpdir ? c.tmpdir : "(unset)") + " " + (c.runtime ? c.runtime : "(unset)"));
        // Declared inside the loop, so both variables are back to their old values before the next
        // case sets them.
        EnvSetting t("TMPDIR", c.tmpdir), r("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(scratch_base_dir(), c.want);
        // Without this the directory made for the previous case would be handed out again and the
        // new settings would go unnoticed.
        scratch_remove();
        std::string dir = scratch_dir();
        EXPECT_EQ(dir.rfind(c.want + "/tessary-", 0), 0u) << dir;
        scratch_remove();
        EXPECT_FALSE(file_exists(dir));
    }
    // A runtime directory that is another user's is passed over.
    if (::geteuid() == 0) {
        // Only root can give a directory away, hence the check of the user. Root can also write to
        // it afterwards, so a test for write access alone would accept it; the owner has to be
        // looked at.
        std::string others = make_temp_dir();
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
        EnvSetting t("TMPDIR", nullptr), r("XDG_RUNTIME_DIR", others.c_str());
        EXPECT_EQ(scratch_base_dir(), shm ? "/dev/shm" : "/tmp");
    }
}

TEST_F(Scratch, ShutdownRemovesTheScratchDirectory) {
    DosFilePtr f = dos_open("\\qx.tok", "w+b");
    ASSERT_TRUE(f);
    ASSERT_EQ(dos_write(*f, "token", 5), 5u);
    dos_close(f);
    // The path is taken before the shutdown, while the directory still exists, to have something
    // to look for afterwards.
    std::string dir = scratch_dir();
    ASSERT_TRUE(file_exists(dir + "/qx.tok"));
    platform_shutdown();
    EXPECT_FALSE(file_exists(dir));
    platform_shutdown();   // a second time is harmless
}

TEST_F(Scratch, FatalEndStillRemovesTheScratchDirectory) {
    DosFilePtr f = dos_open("\\qx.tmp", "wb");
    ASSERT_TRUE(f);
    std::string dir = scratch_dir();
    // Starts at 0 so that an end_program that returned without throwing would fail the check for
    // 1.
    int status = 0;
    try {
        end_program(1);
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    // The file is still open when the exception is caught; it is closed here, before the shutdown
    // removes its directory.
    f.reset();
    platform_shutdown();
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(file_exists(dir));
}

TEST_F(Scratch, SignalSafeCleanupRemovesFilesAndDirectory) {
    DosFilePtr tok = dos_open("\\qx.tok", "wb");
    DosFilePtr tmp = dos_open("\\qx.tmp", "wb");
    ASSERT_TRUE(tok && tmp);
    std::string dir = scratch_dir();
    tok.reset();
    tmp.reset();
    // A directory can be removed only when it is empty, so its absence afterwards shows that both
    // files went too.
    platform_emergency_cleanup();
    EXPECT_FALSE(file_exists(dir));
}

// Bytes that differ from one position to the next, so a misplaced block shows.
std::string numbered_bytes(size_t n, uint8_t salt) {
    std::string s(n, '\0');
    // The product alone repeats every 256 bytes; the i / 251 term breaks that. Position 0 gives
    // salt, 256 gives salt + 1 and 65536 gives salt + 5, so a block moved by such a round distance
    // is noticed.
    for (size_t i = 0; i < n; ++i) s[i] = char(uint8_t(i * 7 + i / 251 + salt));
    return s;
}

// Rewriting a scratch file, as every rebuild, zoom and copy does: whatever
// the old file held, the new one holds exactly what was written, readable
// through the same stream and after reopening, in pieces of any size.
TEST_F(Scratch, RewrittenScratchFileHoldsExactlyTheNewBytes) {
    struct Case {
        const char* mode;
        size_t old_size;    // 0: no old file
        size_t new_size;
    };
    // The sizes cover an old file that is absent, longer or shorter than the new one, an empty new
    // file, and lengths at and just over 64K.
    const Case cases[] = {
        {"wb", 0, 14},       {"wb", 250866, 0},         {"wb", 250866, 14},
        {"w+b", 300000, 65543}, {"w+b", 14, 250866},    {"wb", 65536, 131072},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " old " + std::to_string(c.old_size) + " new " + std::to_string(c.new_size));
        (void)dos_remove("\\qx.tok");   // there or not, each case starts without it
        if (c.old_size) {
            DosFilePtr old = dos_open("\\qx.tok", "wb");
            ASSERT_TRUE(old);
            // The old and new bytes differ by the same nonzero amount at every position, so a
            // single old byte left in place would show. The handle closes at the end of this
            // block, before the file is opened again.
            std::string bytes = numbered_bytes(c.old_size, 0x55);
            ASSERT_EQ(dos_write(*old, bytes.data(), bytes.size()), bytes.size());
        }
        std::string fresh = numbered_bytes(c.new_size, 0x21);
        DosFilePtr f = dos_open("\\qx.tok", c.mode);
        ASSERT_TRUE(f);
        EXPECT_EQ(dos_length(*f), 0);
        // 14-byte records, as the token writers send them.
        for (size_t at = 0; at < fresh.size(); at += 14) {
            // The last record may be short: 65543 bytes are 4681 records of 14 and one of 9.
            size_t n = std::min<size_t>(14, fresh.size() - at);
            ASSERT_EQ(dos_write(*f, fresh.data() + at, n), n);
        }
        // The length must include bytes still waiting in the stream's buffer, since nothing has
        // been closed or flushed yet.
        EXPECT_EQ(dos_length(*f), int32_t(c.new_size));
        // Only "w+b" has a plus at this place and may read its own stream; the seek is needed
        // between writing and reading.
        if (c.mode[1] == '+') {
            ASSERT_EQ(dos_seek(*f, 0), 1);
            std::string back(c.new_size, '\0');
            EXPECT_EQ(dos_read(*f, back.data(), back.size()), c.new_size);
            EXPECT_EQ(back, fresh);
        }
        dos_close(f);

        DosFilePtr r = dos_open("\\qx.tok", "rb");
        ASSERT_TRUE(r);
        EXPECT_EQ(dos_length(*r), int32_t(c.new_size));
        std::string back;
        char piece[7000];   // not a divisor of the stream buffer
        // For an empty file the first read gives 0, so the body never runs and back stays empty as
        // expected.
        for (size_t got; (got = dos_read(*r, piece, sizeof piece)) > 0;) {
            back.append(piece, got);
            // The position must follow the bytes handed out, not how far the buffer has read
            // ahead.
            EXPECT_EQ(dos_tell(*r), int32_t(back.size()));
        }
        EXPECT_EQ(back, fresh);
    }
    // The rewritten file is still the one the clean-up knows.
    std::string dir = scratch_dir();
    platform_emergency_cleanup();
    EXPECT_FALSE(file_exists(dir));
}

// A run ended by a signal leaves no scratch directory behind.
TEST_F(Scratch, TerminatingSignalRemovesTheScratchDirectory) {
    std::string tmp = make_temp_dir();
    // The block runs in a child process, so the changed environment and the signal do not touch
    // this one. Exit code 2 means the scratch file could not be set up, 3 that the signal did not
    // end the run; either fails the test. platform_start comes before the raise so that the run is
    // ended as a started program.
    EXPECT_EXIT(
        {
            ::setenv("TMPDIR", tmp.c_str(), 1);
            ::setenv("TESSARY_DISPLAY", "headless", 1);
            ::setenv("TESSARY_KEYS", "", 1);
            ::setenv("TESSARY_PRINTER", (tmp + "/p.prn").c_str(), 1);
            scratch_remove();
            platform_start();
            DosFilePtr f = dos_open("\\qx.tok", "wb");
            if (!f || !file_exists(scratch_dir())) std::_Exit(2);
            std::raise(SIGTERM);
            std::_Exit(3);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    // The child's directory name is unknown here, so its parent directory is listed and searched
    // for the common prefix.
    std::vector<std::string> left;
    if (DIR* d = ::opendir(tmp.c_str())) {
        while (dirent* e = ::readdir(d)) left.push_back(e->d_name);
        ::closedir(d);
    }
    for (const std::string& name : left) EXPECT_NE(name.rfind("tessary-", 0), 0u) << name;
}

}  // namespace

namespace {

// The scratch directory swapped for another under its name, as a user who
// may rename entries where it was made could do: the clean-up empties the
// directory it made (wherever that went), never the one swapped in.
TEST_F(Scratch, CleanUpNeverEmptiesADirectorySwappedInUnderItsName) {
    struct Case {
        const char* what;
        bool as_link;                 // a link to the victim, else a directory of that name
        void (*clean_up)();
    };
    const Case cases[] = {
        {"link, at the end", true, [] { scratch_remove(); }},
        {"link, from a signal", true, [] { scratch_remove_from_signal(); }},
        {"directory, at the end", false, [] { scratch_remove(); }},
        {"directory, from a signal", false, [] { scratch_remove_from_signal(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string tmp = make_temp_dir(), victim = make_temp_dir(), moved = make_temp_dir() + "/away";
        EnvSetting t("TMPDIR", tmp.c_str());
        scratch_remove();
        DosFilePtr f = dos_open("\\qx.tok", "wb");
        ASSERT_TRUE(f);
        dos_close(f);
        std::string made = scratch_dir();
        write_file(victim + "/qx.tok", "the user's own");
        write_file(victim + "/thesis.qx", "the user's own");
        ASSERT_EQ(::rename(made.c_str(), moved.c_str()), 0);
        if (c.as_link) {
            ASSERT_EQ(::symlink(victim.c_str(), made.c_str()), 0);
        } else {
            ASSERT_EQ(::mkdir(made.c_str(), 0700), 0);
            write_file(made + "/qx.tok", "the user's own");
        }
        c.clean_up();
        scratch_remove();
        EXPECT_EQ(read_file(victim + "/qx.tok"), "the user's own");
        EXPECT_EQ(read_file(victim + "/thesis.qx"), "the user's own");
        if (!c.as_link) {
            EXPECT_EQ(read_file(made + "/qx.tok"), "the user's own");
        }
        EXPECT_FALSE(file_exists(moved + "/qx.tok")) << "the scratch file made stays";
    }
}

// Scratch files opened after the swap still go to the directory made.
TEST_F(Scratch, ScratchFilesAreOpenedInTheDirectoryMadeNotUnderItsName) {
    std::string tmp = make_temp_dir(), victim = make_temp_dir(), moved = make_temp_dir() + "/away";
    EnvSetting t("TMPDIR", tmp.c_str());
    scratch_remove();
    std::string made = scratch_dir();
    ASSERT_FALSE(made.empty());
    ASSERT_EQ(::rename(made.c_str(), moved.c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), made.c_str()), 0);
    DosFilePtr f = dos_open("\\qx.tok", "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(dos_write(*f, "tok", 3), 3u);
    dos_close(f);
    EXPECT_FALSE(file_exists(victim + "/qx.tok"));
    EXPECT_EQ(read_file(moved + "/qx.tok"), "tok");
    EXPECT_EQ(dos_file_size("\\qx.tok"), 3);
    EXPECT_EQ(dos_remove("\\qx.tok"), 1);
    EXPECT_FALSE(file_exists(moved + "/qx.tok"));
    scratch_remove();
    EXPECT_TRUE(file_exists(victim));
}

// A place where another user may rename the run's entries is refused with
// its name; the sticky bit, or a directory no one else may write, is fine.
TEST_F(Scratch, APlaceOthersMayWriteWithoutTheStickyBitIsRefusedByName) {
    struct Case {
        mode_t mode;
        uid_t owner;     // 0: the user running
        bool refused;
    };
    const Case cases[] = {
        {0700, 0, false}, {0755, 0, false}, {01777, 0, false},
        {0777, 0, true},  {0703, 0, true},  {0757, 0, true},
        {0755, 65534, true},   // another user's, who may rename anything in it
    };
    for (const Case& c : cases) {
        if (c.owner != 0 && ::geteuid() != 0) continue;   // only root can give a directory away
        SCOPED_TRACE(std::to_string(c.mode) + " owner " + std::to_string(c.owner));
        std::string dir = make_temp_dir();
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        if (c.owner) {
            ASSERT_EQ(::chown(dir.c_str(), c.owner, c.owner), 0);
        }
        EnvSetting t("TMPDIR", dir.c_str());
        scratch_remove();
        std::string made = scratch_dir();
        if (c.refused) {
            EXPECT_TRUE(made.empty()) << made;
            EXPECT_EQ(scratch_refusal(), "TMPDIR " + dir + " may be written by other users, no scratch files made there");
            errno = 0;
            EXPECT_FALSE(dos_open("\\qx.tok", "wb"));
            EXPECT_EQ(errno, EPERM);
        } else {
            EXPECT_EQ(made.rfind(dir + "/tessary-", 0), 0u) << made;
            EXPECT_EQ(scratch_refusal(), "");
        }
        scratch_remove();
    }
}

// A runtime directory is taken only as the user's own with mode 0700.
TEST_F(Scratch, ARuntimeDirectoryIsUsedOnlyAsTheUsersOwnWithMode0700) {
    bool shm = access("/dev/shm", W_OK | X_OK) == 0;
    for (mode_t mode : {mode_t(0700), mode_t(0750), mode_t(0777), mode_t(01777)}) {
        SCOPED_TRACE(std::to_string(mode));
        std::string runtime = make_temp_dir();
        ASSERT_EQ(::chmod(runtime.c_str(), mode), 0);
        EnvSetting t("TMPDIR", nullptr), r("XDG_RUNTIME_DIR", runtime.c_str());
        EXPECT_EQ(scratch_base_dir(), mode == 0700 ? runtime : std::string(shm ? "/dev/shm" : "/tmp"));
    }
}

}  // namespace
