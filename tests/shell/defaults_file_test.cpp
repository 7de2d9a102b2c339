// The defaults file saved whole: a reader in another run finds the old 18
// bytes or the new ones, and the file keeps its owner, mode, attributes and
// links; a file that cannot be read or written is left as it was.
#include <cerrno>
#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include "spine_fixture.h"

namespace spine_test {
namespace {

// Saves and reads qx.dfl through write_defaults and read_defaults, which work on the shared
// options, and checks what is left on disk. This helper makes chart_length half of chart_width, so
// a mix of two saves gives itself away. A rival saver and users with fewer rights run as forked
// children; their changes to options stay in the child, so the parent judges them by exit status
// and by the bytes in the file.
Options options_with_width(int16_t chart_width) {
    Options o;
    o.chart_width = chart_width;
    o.chart_length = int16_t(chart_width / 2);
    return o;
}

// A directory that cannot be opened gives an empty list, so the comparison with the expected name
// fails.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.c_str());
    while (dirent* e = d ? ::readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    if (d) ::closedir(d);
    return out;
}

// Runs body in a child process as the given user; its result is the child's.
template <typename Body>
int as_user(const TestUser& user, Body body) {
    // Only the child gives up its rights; the parent keeps its own and can go on checking files.
    // The result must fit an exit status, 0 to 255.
    pid_t pid = ::fork();
    if (pid == 0) {
        // The user is changed last, because after setuid to an ordinary user the groups can no
        // longer be set. Status 125 marks a failed switch.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(user.gid)) != 0 || ::setuid(uid_t(user.uid)) != 0)
            ::_exit(125);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(SpineTest, AReaderFindsTheOldOrTheNewOptionsNeverAPart) {
    options = options_with_width(1000);
    // The file must exist before the fork, since a failed read counts as torn.
    ASSERT_EQ(write_defaults(), 1);
    // Another run saves again and again while this one reads.
    pid_t saver = ::fork();
    if (saver == 0) {
        for (int i = 0; i < 400; ++i) {
            options = options_with_width(i % 2 ? 1000 : 2000);
            if (!write_defaults()) ::_exit(1);
        }
        ::_exit(0);
    }
    int reads = 0, torn = 0;
    for (;;) {
        int status = 0;
        // Asked before the read, so one more read follows after the saver has ended. WNOHANG keeps
        // the loop from waiting.
        bool saver_done = ::waitpid(saver, &status, WNOHANG) == saver;
        // Cleared so that values from the previous read cannot pass for this one's.
        reset(options);
        ++reads;
        if (!read_defaults() || (options.chart_width != 1000 && options.chart_width != 2000) ||
            options.chart_length != options.chart_width / 2)
            ++torn;
        if (saver_done) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            break;
        }
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(read_file(dir + "/qx.dfl").size(), 18u);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"qx.dfl"});   // no temporary file left
}

TEST_F(SpineTest, ASavedDefaultsFileKeepsItsOwnerModeAndAttributes) {
    TestUser nobody = unprivileged_user();
    if (!nobody.is_other) GTEST_SKIP() << nobody.why_not;
    std::string path = dir + "/qx.dfl";
    ASSERT_TRUE(write_file(path, std::string(18, '\0')));
    ASSERT_EQ(::chown(path.c_str(), uid_t(nobody.uid), gid_t(nobody.gid)), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Some file systems refuse user attributes; the later check runs only if this was stored.
    bool with_attribute = ::setxattr(path.c_str(), "user.note", "kept", 4, 0) == 0;
    options = options_with_width(1500);
    ASSERT_EQ(write_defaults(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(int(st.st_uid), nobody.uid);
    EXPECT_EQ(int(st.st_gid), nobody.gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (with_attribute) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(path.c_str(), "user.note", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    }
    reset(options);
    EXPECT_EQ(read_defaults(), 1);
    EXPECT_EQ(options.chart_width, 1500);
}

TEST_F(SpineTest, ASavedDefaultsFileStaysWhereItsLinksLead) {
    std::string elsewhere = another_dir();
    ASSERT_TRUE(write_file(elsewhere + "/kept.dfl", std::string(18, '\0')));
    // Renaming a new file over qx.dfl would destroy the symbolic link, and renaming one over
    // kept.dfl would leave the hard link with the old bytes.
    ASSERT_EQ(::symlink((elsewhere + "/kept.dfl").c_str(), (dir + "/qx.dfl").c_str()), 0);
    ASSERT_EQ(::link((elsewhere + "/kept.dfl").c_str(), (elsewhere + "/other-name.dfl").c_str()), 0);
    options = options_with_width(1200);
    ASSERT_EQ(write_defaults(), 1);
    struct stat st {};
    ASSERT_EQ(::lstat((dir + "/qx.dfl").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    std::string saved = read_file(elsewhere + "/kept.dfl");
    EXPECT_EQ(saved.size(), 18u);
    EXPECT_EQ(read_file(elsewhere + "/other-name.dfl"), saved);   // the other name sees it too
    // The width is stored low byte first: 1200 is 0x04B0, so byte 8 is B0 and byte 9 is 04. The
    // casts keep B0 from turning negative.
    EXPECT_EQ(uint8_t(saved[8]) | (uint8_t(saved[9]) << 8), 1200);
}

TEST_F(SpineTest, ADefaultsFileTheUserMayNotWriteIsNotReplaced) {
    TestUser nobody = unprivileged_user();
    if (!nobody.is_other) GTEST_SKIP() << nobody.why_not;
    // Any two of these bytes read as 0x0101 in either byte order, the paper_width expected below.
    const std::string stored = std::string(18, '\x01');
    ASSERT_TRUE(write_file(dir + "/qx.dfl", stored));
    ASSERT_EQ(::chown(dir.c_str(), uid_t(nobody.uid), gid_t(nobody.gid)), 0);
    ASSERT_EQ(::chown((dir + "/qx.dfl").c_str(), uid_t(nobody.uid), gid_t(nobody.gid)), 0);
    // Root is not bound by these mode bits, so the save must run as the other user.
    ASSERT_EQ(::chmod((dir + "/qx.dfl").c_str(), 0444), 0);
    // The directory is the user's: a new file could take the old one's place.
    int saved = as_user(nobody, [] { return write_defaults(); });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(read_file(dir + "/qx.dfl"), stored);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"qx.dfl"});
    // It is read all the same.
    EXPECT_EQ(as_user(nobody, [] { return read_defaults() == 1 && options.paper_width == 0x0101 ? 0 : 1; }), 0);
}

TEST_F(SpineTest, AWritableDefaultsFileInADirectoryTheUserMayNotWriteIsSaved) {
    TestUser nobody = unprivileged_user();
    if (!nobody.is_other) GTEST_SKIP() << nobody.why_not;
    ASSERT_TRUE(write_file(dir + "/qx.dfl", std::string(18, '\0')));
    ASSERT_EQ(::chown((dir + "/qx.dfl").c_str(), uid_t(nobody.uid), gid_t(nobody.gid)), 0);
    // The user owns the file but cannot create or rename entries here, so the save has to write
    // into the existing file.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(as_user(nobody, [] {
                  options.chart_width = 1300;
                  return write_defaults();
              }),
              1);
    std::string saved = read_file(dir + "/qx.dfl");
    EXPECT_EQ(uint8_t(saved[8]) | (uint8_t(saved[9]) << 8), 1300);
}

TEST_F(SpineTest, AnotherUsersLinkIsNeitherReadNorWritten) {
    TestUser stranger = another_unprivileged_user();
    if (!stranger.is_other) GTEST_SKIP() << stranger.why_not;
    std::string elsewhere = another_dir();
    const std::string target_bytes = std::string(18, '\x02');
    ASSERT_TRUE(write_file(elsewhere + "/target", target_bytes));
    ASSERT_EQ(::symlink((elsewhere + "/target").c_str(), (dir + "/qx.dfl").c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it to the target.
    ASSERT_EQ(::lchown((dir + "/qx.dfl").c_str(), uid_t(stranger.uid), gid_t(stranger.gid)), 0);
    EXPECT_EQ(read_defaults(), 0);
    EXPECT_TRUE(defaults_state.last_read == DefaultsRead::unreadable);
    EXPECT_EQ(write_defaults(), 0);
    EXPECT_EQ(read_file(elsewhere + "/target"), target_bytes);
}

}  // namespace
}  // namespace spine_test
