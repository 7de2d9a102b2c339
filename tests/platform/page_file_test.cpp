// The virtual printer's page pictures replace the pages of an earlier run
// whole: the old picture stays under its name until the new one is
// complete, nothing is left beside it, and the file keeps what it was
// (mode, owner, a link of the user's own, the other names of a hard link).
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "platform/pc/escp.h"
#include "platform/host/fixedname.h"
#include "platform/host/handles.h"
#include "platform/pages/png.h"
#include "platform/host/wholefile.h"
#include "support/support.h"

namespace {

const std::string old_picture = "an earlier run's picture, whole";
constexpr uid_t stranger = 65534;

EscpPage small_page() {
    EscpPage page;
    page.number = 1;
    page.width = 40;
    page.height = 16;
    page.stride = 5;
    page.bits.resize(page.stride * size_t(page.height));
    for (size_t i = 0; i < page.bits.size(); ++i) page.bits[i] = uint8_t(i * 37 + 11);
    return page;
}

// What the picture writer makes of the page in a plain stream.
std::string png_bytes(const EscpPage& page) {
    FilePtr f(std::tmpfile());
    EXPECT_TRUE(f && write_png_bits_to(f.get(), page.width, page.height, page.bits.data(), page.stride));
    std::string bytes;
    std::rewind(f.get());
    for (int c; (c = std::fgetc(f.get())) != EOF;) bytes += char(c);
    return bytes;
}

TEST(PageFile, ReplacingAPageKeepsItsModeAndLeavesNothingBeside) {
    const mode_t modes[] = {0600, 0640, 0604, 0664, 0755};
    const EscpPage page = small_page();
    for (mode_t mode : modes) {
        std::string dir = make_temp_dir();
        std::string name = dir + "/out-1.png";
        ASSERT_TRUE(write_file(name, old_picture));
        ASSERT_EQ(::chmod(name.c_str(), mode), 0);
        ASSERT_TRUE(escp_write_page_file(dir + "/out", page)) << std::oct << mode;
        EXPECT_EQ(read_file(name), png_bytes(page)) << std::oct << mode;
        EXPECT_EQ(mode_of(name), mode) << std::oct << mode;
        EXPECT_EQ(directory_entries(dir), std::set<std::string>{"out-1.png"}) << std::oct << mode;
    }
}

TEST(PageFile, ANewPageTakesTheModeTheUmaskGives) {
    std::string dir = make_temp_dir();
    mode_t before = ::umask(027);
    bool written = escp_write_page_file(dir + "/out", small_page());
    ::umask(before);
    ASSERT_TRUE(written);
    EXPECT_EQ(mode_of(dir + "/out-1.png"), 0640u);
    EXPECT_EQ(directory_entries(dir), std::set<std::string>{"out-1.png"});
}

// The write fails part way (the file size limit, with its signal ignored,
// makes the write itself fail): the earlier picture is still there, whole,
// the failure is told by the result, and the temporary file is gone.
TEST(PageFile, AFailedWriteLeavesTheEarlierPictureAndNoTemporaryFile) {
    std::string dir = make_temp_dir();
    std::string name = dir + "/out-1.png";
    ASSERT_TRUE(write_file(name, old_picture));
    const EscpPage page = small_page();
    ASSERT_GT(png_bytes(page).size(), 64u);
    bool written = false;
    {
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.set);
        written = escp_write_page_file(dir + "/out", page);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(read_file(name), old_picture);
    EXPECT_EQ(directory_entries(dir), std::set<std::string>{"out-1.png"});
}

// A signal that ends the program while a page is on its way: the cleanup
// removes the temporary file, and the earlier picture is untouched.
TEST(PageFile, ASignalDuringAPageLeavesTheEarlierPictureAndNoTemporaryFile) {
    std::string dir = make_temp_dir();
    std::string name = dir + "/out-1.png";
    ASSERT_TRUE(write_file(name, old_picture));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGTERM, [](int) {
            fixed_name_cleanup_from_signal();
            ::_exit(3);
        });
        WholeFileWay way;
        way.fixed_name = true;
        way.synced = false;
        WholeFile file;
        if (!whole_file_open(file, name, way) || !whole_file_write(file, "\x89PNG half", 9)) ::_exit(1);
        if (directory_entries(dir).size() != 2) ::_exit(2);   // the page and its temporary file
        ::raise(SIGTERM);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(read_file(name), old_picture);
    EXPECT_EQ(directory_entries(dir), std::set<std::string>{"out-1.png"});
}

// A link of the user's own under the page's name stays a link; the file
// it points at takes the picture, keeping its mode (a link to nothing yet:
// the picture is made where it points).
TEST(PageFile, ALinkOfTheUsersOwnIsFollowedAndStaysALink) {
    struct Case {
        const char* what;
        bool absolute;
        bool target_exists;
    };
    const Case cases[] = {
        {"relative link", false, true},
        {"absolute link", true, true},
        {"link to nothing yet", false, false},
    };
    const EscpPage page = small_page();
    for (const Case& c : cases) {
        std::string dir = make_temp_dir();
        ASSERT_EQ(::mkdir((dir + "/kept").c_str(), 0755), 0);
        std::string target = dir + "/kept/picture.png";
        if (c.target_exists) {
            ASSERT_TRUE(write_file(target, old_picture));
            ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        }
        std::string link = dir + "/out-1.png";
        ASSERT_EQ(::symlink(c.absolute ? target.c_str() : "kept/picture.png", link.c_str()), 0);
        ASSERT_TRUE(escp_write_page_file(dir + "/out", page)) << c.what;
        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what;
        EXPECT_EQ(read_file(target), png_bytes(page)) << c.what;
        if (c.target_exists) {
            EXPECT_EQ(mode_of(target), 0640u) << c.what;
        }
        EXPECT_EQ(directory_entries(dir + "/kept"), std::set<std::string>{"picture.png"}) << c.what;
        EXPECT_EQ(directory_entries(dir), (std::set<std::string>{"kept", "out-1.png"})) << c.what;
    }
}

// The other names of a hard-linked page see the new picture too.
TEST(PageFile, EveryNameOfAHardLinkedPageSeesTheNewPicture) {
    std::string dir = make_temp_dir();
    std::string name = dir + "/out-1.png";
    ASSERT_TRUE(write_file(name, old_picture));
    ASSERT_EQ(::link(name.c_str(), (dir + "/other.png").c_str()), 0);
    const EscpPage page = small_page();
    ASSERT_TRUE(escp_write_page_file(dir + "/out", page));
    EXPECT_EQ(read_file(name), png_bytes(page));
    EXPECT_EQ(read_file(dir + "/other.png"), png_bytes(page));
    EXPECT_EQ(directory_entries(dir), (std::set<std::string>{"other.png", "out-1.png"}));
}

TEST(PageFile, AnotherUsersLinkIsRefusedAndItsTargetUntouched) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
    std::string dir = make_temp_dir();
    std::string target = dir + "/victim";
    ASSERT_TRUE(write_file(target, old_picture));
    std::string link = dir + "/out-1.png";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), stranger, gid_t(-1)), 0);
    errno = 0;
    EXPECT_FALSE(escp_write_page_file(dir + "/out", small_page()));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(read_file(target), old_picture);
    EXPECT_EQ(directory_entries(dir), (std::set<std::string>{"out-1.png", "victim"}));
}

// Root printing into a directory where another user's page lies: the page
// stays that user's.
TEST(PageFile, AReplacedPageKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a page to another user needs root";
    std::string dir = make_temp_dir();
    std::string name = dir + "/out-1.png";
    ASSERT_TRUE(write_file(name, old_picture));
    ASSERT_EQ(::chown(name.c_str(), stranger, stranger), 0);
    ASSERT_EQ(::chmod(name.c_str(), 02640), 0);
    const EscpPage page = small_page();
    ASSERT_TRUE(escp_write_page_file(dir + "/out", page));
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, stranger);
    EXPECT_EQ(st.st_gid, stranger);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(read_file(name), png_bytes(page));
    EXPECT_EQ(directory_entries(dir), std::set<std::string>{"out-1.png"});
}

}  // namespace
