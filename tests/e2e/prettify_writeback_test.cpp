// Whole runs that prettify designs and write them back: the file stays the
// file it was (owner, mode, attributes, links), a file the user may not
// write is refused, bytes after a Ctrl-Z and the file's line ends are kept,
// a text too large to load again is not written, and a name is a name.
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>
#include "e2e/line_ends.h"
#include "support/support.h"

extern char** environ;

namespace {

const std::string untidy = "title \"t\"\nbegin   \"x\"\n  \"y\" end\n";
const std::string tidy = "title \"t\"\nbegin\n  \"x\"\n  \"y\"\nend\n";
constexpr const char* write_back_failed = "open failure updating input file";
constexpr const char* too_long = "prettified text too long, file not updated";

struct stat stat_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

int screens_saying(const RunResult& r, const std::string& text) {
    int n = 0;
    for (const Screen& s : r.screens) n += screen_contains(s, text);
    return n;
}

// The prettified text as the tool gives it, LF line ends.
std::string prettified(const std::string& design) {
    std::string dir = make_temp_dir();
    write_file(dir + "/d.qx", design);
    RunResult r = run_qxtool(dir, {"prettify", "d.qx"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// ---- too long to load again ---------------------------------------------------

// 320 texts nested 40 blocks deep: under 1,000 bytes that prettify to over
// 30,000, more than a design may hold.
std::string deeply_nested() {
    std::string design;
    for (int i = 0; i < 40; ++i) design += "begin ";
    for (int i = 0; i < 320; ++i) design += "\"\"";
    for (int i = 0; i < 40; ++i) design += " end";
    return design;
}

std::string one_text(size_t letters) { return "\"" + std::string(letters, 'x') + "\""; }

TEST(PrettifyWriteBack, ATextTooLargeToLoadAgainIsNotWritten) {
    struct Case {
        const char* name;
        std::string design;
        bool written;
    };
    // A single text of n letters prettifies to n + 3 bytes; what follows a
    // Ctrl-Z counts too, since it is stored with the text.
    const Case cases[] = {
        {"deep.qx", deeply_nested(), false},
        {"fits.qx", one_text(27996), true},
        {"over.qx", one_text(27997), false},
        {"tail_fits.qx", one_text(27990) + "\x1a" "12345", true},
        {"tail_over.qx", one_text(27990) + "\x1a" "123456", false},
    };
    std::string dir = make_temp_dir();
    std::vector<std::string> args = {"-P"};
    for (const Case& c : cases) {
        ASSERT_TRUE(write_file(dir + "/" + c.name, c.design));
        args.push_back(c.name);
    }
    RunResult r = run_tessary({.dir = dir, .args = args, .keys = "<Enter>", .screen_log = false});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string printed = read_file(dir + "/tessary.prn");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string now = read_file(dir + "/" + c.name);
        std::string report = std::string(too_long) + ": " + c.name + "\n\f";
        if (c.written) {
            EXPECT_NE(now, c.design);
            EXPECT_LE(now.size(), 27999u);
            EXPECT_EQ(printed.find(report), std::string::npos);
        } else {
            EXPECT_EQ(now, c.design);
            EXPECT_NE(printed.find(report), std::string::npos) << printed;
        }
        // The tool refuses what the write-back refuses, in the same words.
        RunResult tool = run_qxtool(dir, {"prettify", c.name});
        EXPECT_EQ(tool.status, c.written ? 0 : 1) << tool.err;
        if (!c.written) {
            EXPECT_EQ(tool.out, "");
            // One line of the tool's own, no form feed.
            EXPECT_EQ(tool.err, std::string("qxtool: ") + too_long + ": " + c.name + "\n");
        }
    }
}

TEST(PrettifyWriteBack, TheMenuSaysATextIsTooLongInAnAlert) {
    std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file(dir + "/deep.qx", deeply_nested()));
    RunResult r = run_tessary(dir, {}, "<Enter>s<Enter>p<Enter>e");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(screens_saying(r, too_long), 1);
    EXPECT_EQ(read_file(dir + "/deep.qx"), deeply_nested());
}

// ---- what was around the text ----------------------------------------------------

TEST(PrettifyWriteBack, BytesAfterACtrlZAndTheMostUsedLineEndsAreKept) {
    struct Case {
        const char* name;
        std::string text;   // as read in text mode
        std::string stored; // the file's bytes
        bool crlf;          // written back with CR LF
        std::string after;  // bytes from the Ctrl-Z on
    };
    const std::string lf4 = "title \"t\"\nbegin \"x\"\n\"y\"\nend\n";
    const Case cases[] = {
        {"lf.qx", lf4, lf4, false, ""},
        {"crlf.qx", lf4, with_crlf(lf4), true, ""},
        {"mostly_lf.qx", lf4, "title \"t\"\r\nbegin \"x\"\n\"y\"\nend\n", false, ""},
        {"mostly_crlf.qx", lf4, "title \"t\"\nbegin \"x\"\r\n\"y\"\r\nend\r\n", true, ""},
        {"tie.qx", "\"a\" \"b\"\n\"c\"\n", "\"a\" \"b\"\r\n\"c\"\n", true, ""},
        {"after_z.qx", lf4, lf4, false, std::string("\x1a" "notes\r\n\x1a\xff\0 kept", 16)},
        {"crlf_after_z.qx", lf4, with_crlf(lf4), true, "\x1a" "x\ny\n"},
        // A CR inside a quoted text is a character of the design, a CR LF
        // there too where the file keeps LF line ends.
        {"cr_lf_in_a_text.qx", "title \"t\"\nbegin \"a\r\nb\"\n\"y\"\nend\n",
         "title \"t\"\nbegin \"a\r\nb\"\n\"y\"\nend\n", false, ""},
        {"cr_in_a_text.qx", "title \"t\"\nbegin \"a\rb\"\n\"y\"\nend\n", "title \"t\"\nbegin \"a\rb\"\n\"y\"\nend\n", false,
         ""},
    };
    std::string dir = make_temp_dir();
    std::vector<std::string> args = {"-P"};
    for (const Case& c : cases) {
        ASSERT_TRUE(write_file(dir + "/" + c.name, c.stored + c.after));
        args.push_back(c.name);
    }
    RunResult r = run_tessary({.dir = dir, .args = args, .keys = "<Enter>", .screen_log = false});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected = prettified(c.text);
        if (c.crlf) expected = with_crlf(expected);
        EXPECT_EQ(read_file(dir + "/" + c.name), expected + c.after);
    }
}

// ---- names ---------------------------------------------------------------------------

// A name with "?" where a larger file matches first, a name beginning with a
// dot, and a name with a backslash beside a directory that the backslash,
// taken as a separator, would name.
TEST(PrettifyWriteBack, TheFileNamedIsTheFileRewritten) {
    std::string dir = make_temp_dir();
    const std::string large(30000, ' ');
    ASSERT_TRUE(write_file(dir + "/b!.qx", large));
    ASSERT_TRUE(write_file(dir + "/b?.qx", untidy));
    ASSERT_TRUE(write_file(dir + "/.hidden.qx", untidy));
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/a"));
    ASSERT_TRUE(write_file(dir + "/a/b.qx", untidy));
    ASSERT_TRUE(write_file(dir + "/a\\b.qx", untidy));
    ASSERT_TRUE(write_file(dir + "/*.qx", untidy));
    RunResult r = run_tessary(
        {.dir = dir, .args = {"-P", "b?.qx", ".hidden.qx", "a\\b.qx", "*.qx"}, .keys = "<Enter>", .screen_log = false});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* name : {"b?.qx", ".hidden.qx", "a\\b.qx", "*.qx"}) EXPECT_EQ(read_file(dir + "/" + name), tidy) << name;
    EXPECT_EQ(read_file(dir + "/b!.qx"), large);
    EXPECT_EQ(read_file(dir + "/a/b.qx"), untidy);
    EXPECT_EQ(read_file(dir + "/tessary.prn").find("Open failure"), std::string::npos);
}

// The files menu lists by its mask, hidden files left out, and the name
// picked there is opened as it stands.
TEST(PrettifyWriteBack, TheFileChosenInTheMenuIsTheFileRewritten) {
    std::string dir = make_temp_dir();
    const std::string large(30000, ' ');
    ASSERT_TRUE(write_file(dir + "/b!.qx", large));
    ASSERT_TRUE(write_file(dir + "/b?.qx", untidy));
    ASSERT_TRUE(write_file(dir + "/.hidden.qx", untidy));
    RunResult r = run_tessary(dir, {}, "<Enter>s<Down><Enter>pe");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.screens.size(), 3u);
    const Screen& list = r.screens[2];
    EXPECT_TRUE(screen_contains(list, "Tessary Files Menu"));
    EXPECT_TRUE(screen_contains(list, "b!.qx"));
    EXPECT_TRUE(screen_contains(list, "b?.qx"));
    EXPECT_FALSE(screen_contains(list, ".hidden.qx"));
    EXPECT_EQ(read_file(dir + "/b?.qx"), tidy);
    EXPECT_EQ(read_file(dir + "/b!.qx"), large);
    EXPECT_EQ(screens_saying(r, "open failure"), 0);
}

// ---- the file stays the file it was ------------------------------------------------

// Run as a user without privileges: files the user may not write are
// refused with an alert (one key each, batch mode too) and stay as they
// were; a writable file in a directory the user may not write is rewritten;
// a second hard link sees the new text; a symbolic link stays a link.
TEST(PrettifyWriteBack, AsAUserOnlyWhatTheUserMayWriteIsRewritten) {
    TestUser user = unprivileged_user();
    if (!user.usable) GTEST_SKIP() << user.why_not;
    std::string dir = make_temp_dir();
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_TRUE(give_to(user, dir));
    auto design = [&](const std::string& name, mode_t mode) {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(write_file(path, untidy));
        EXPECT_TRUE(give_to(user, path));
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    };
    design("mine.qx", 0644);
    design("readonly.qx", 0444);
    // The directory is not the user's; the file in it is.
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/fixed"));
    ASSERT_EQ(::chmod((dir + "/fixed").c_str(), 0555), 0);
    design("fixed/mine.qx", 0644);
    design("linked.qx", 0644);
    ASSERT_EQ(::link((dir + "/linked.qx").c_str(), (dir + "/second.qx").c_str()), 0);
    design("target.qx", 0600);
    ASSERT_EQ(::symlink("target.qx", (dir + "/link.qx").c_str()), 0);
    std::vector<std::string> args = {"-P", "mine.qx", "readonly.qx", "fixed/mine.qx", "linked.qx", "link.qx"};
    // A file of another user, readable but not writable.
    bool other_owner = user.is_other;
    if (other_owner) {
        ASSERT_TRUE(write_file(dir + "/theirs.qx", untidy));
        ASSERT_EQ(::chmod((dir + "/theirs.qx").c_str(), 0644), 0);
        args.push_back("theirs.qx");
    }

    RunResult r = run_tessary(
        {.dir = dir, .args = args, .keys = "<Enter><Enter><Enter>", .uid = user.uid, .gid = user.gid});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(screens_saying(r, write_back_failed), other_owner ? 2 : 1);
    for (const char* name : {"mine.qx", "fixed/mine.qx", "linked.qx", "second.qx", "target.qx"})
        EXPECT_EQ(read_file(dir + "/" + name), tidy) << name;
    EXPECT_EQ(read_file(dir + "/readonly.qx"), untidy);
    EXPECT_EQ(stat_of(dir + "/readonly.qx").st_mode & 07777, 0444u);
    if (other_owner) {
        EXPECT_EQ(read_file(dir + "/theirs.qx"), untidy);
        EXPECT_EQ(stat_of(dir + "/theirs.qx").st_uid, 0u);
    }
    struct stat link {};
    ASSERT_EQ(::lstat((dir + "/link.qx").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(stat_of(dir + "/target.qx").st_mode & 07777, 0600u);
    EXPECT_EQ(stat_of(dir + "/fixed/mine.qx").st_mode & 07777, 0644u);
    // Nothing of the program's is left beside the designs.
    std::vector<std::string> stray;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.size() > 1 && name[0] == '.') stray.push_back(name);
    }
    EXPECT_TRUE(stray.empty()) << stray.front();
}

// Root prettifying another user's design leaves it that user's, with its
// mode, extended attributes and ACL.
TEST(PrettifyWriteBack, RootLeavesAUsersFileTheirs) {
    TestUser user = unprivileged_user();
    if (!user.is_other) GTEST_SKIP() << user.why_not;
    std::string dir = make_temp_dir();
    std::string path = dir + "/theirs.qx";
    ASSERT_TRUE(write_file(path, untidy));
    ASSERT_TRUE(give_to(user, path));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    bool attributes = ::setxattr(path.c_str(), "user.origin", "theirs", 6, 0) == 0;
    RunResult r = run_tessary({.dir = dir, .args = {"-P", "theirs.qx"}, .keys = "<Enter>", .screen_log = false});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(path), tidy);
    struct stat st = stat_of(path);
    EXPECT_EQ(int(st.st_uid), user.uid);
    EXPECT_EQ(int(st.st_gid), user.gid);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (attributes) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(path.c_str(), "user.origin", value, sizeof value), 6);
        EXPECT_EQ(std::string(value), "theirs");
    }
}

}  // namespace

#if defined(__x86_64__)
namespace {

// Runs a batch prettify of dir/name and, at the moment the write-back first
// looks at the design (an lstat of its full name, which only the careful
// writer makes), stops the program there and lets change() act on the file
// before the program goes on: the edit an editor saves, or the link put in
// its place, between the load and the write-back. The exit status, or -1
// when the moment cannot be caught here; caught tells whether it came.
int prettify_with_a_change_at_the_write_back(const std::string& dir, const std::string& name,
                                              const std::function<void()>& change, bool& caught) {
    caught = false;
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return -1;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(sockets[0]);
        if (::chdir(dir.c_str()) != 0) ::_exit(120);
        ::setenv("TESSARY_DISPLAY", "headless", 1);
        ::setenv("TESSARY_KEYS", "<Enter><Enter>", 1);
        ::setenv("TESSARY_PRINTER", (dir + "/tessary.prn").c_str(), 1);
        ::unsetenv("TESSARY_SCREEN_LOG");
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        struct sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_newfstatat, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[3])),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_SYMLINK_NOFOLLOW, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) ::_exit(121);
        int listener = int(::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
        if (listener < 0) ::_exit(122);
        char byte = 0;
        struct iovec io = {&byte, 1};
        char control[CMSG_SPACE(sizeof(int))] = {};
        struct msghdr message = {};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        struct cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &listener, sizeof(int));
        if (::sendmsg(sockets[1], &message, 0) != 1) ::_exit(123);
        ::close(listener);
        const char* argv[] = {TESSARY_BIN, "-P", name.c_str(), nullptr};
        ::execve(TESSARY_BIN, const_cast<char**>(argv), environ);
        ::_exit(124);
    }
    ::close(sockets[1]);
    int listener = -1;
    {
        char byte = 0;
        struct iovec io = {&byte, 1};
        char control[CMSG_SPACE(sizeof(int))] = {};
        struct msghdr message = {};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(sockets[0], &message, 0) == 1 && CMSG_FIRSTHDR(&message))
            std::memcpy(&listener, CMSG_DATA(CMSG_FIRSTHDR(&message)), sizeof(int));
        ::close(sockets[0]);
    }
    const std::string design = dir + "/" + name;
    int status = 0;
    for (;;) {
        if (::waitpid(child, &status, WNOHANG) == child) break;
        pollfd p{listener, POLLIN, 0};
        if (listener < 0 || ::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) continue;
        struct seccomp_notif request = {};
        if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) continue;
        // The name the program looks at, read from its memory.
        char looked[4096] = {};
        std::string mem = "/proc/" + std::to_string(request.pid) + "/mem";
        int m = ::open(mem.c_str(), O_RDONLY | O_CLOEXEC);
        if (m >= 0) {
            (void)::pread(m, looked, sizeof looked - 1, off_t(request.data.args[1]));
            ::close(m);
        }
        if (!caught && design == looked) {
            caught = true;
            change();
        }
        struct seccomp_notif_resp response = {};
        response.id = request.id;
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        (void)::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
    if (listener >= 0) ::close(listener);
    if (!WIFEXITED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status) >= 120 && WEXITSTATUS(status) <= 124 ? -1 : WEXITSTATUS(status);
}

// The design is saved again, or a link put in its place, while it is being
// prettified: the write-back finds it is not the file loaded, leaves it as
// it is, and says so on the printer as the other prettify reasons are said.
TEST(PrettifyWriteBack, AFileChangedWhilePrettifyRunsIsNotWritten) {
    struct Case {
        const char* what;
        void (*change)(const std::string& design, const std::string& other);
        const char* design_holds;
    };
    const Case cases[] = {
        {"an edit saved in place",
         [](const std::string& d, const std::string&) { write_file(d, "title \"the user's edit\"\n\"kept\"\n"); },
         "title \"the user's edit\"\n\"kept\"\n"},
        {"an edit saved by rename",
         [](const std::string& d, const std::string&) {
             write_file(d + ".new", "title \"saved anew\"\n");
             ::rename((d + ".new").c_str(), d.c_str());
         },
         "title \"saved anew\"\n"},
        {"a link to another file put in its place",
         [](const std::string& d, const std::string& other) {
             ::unlink(d.c_str());
             ::symlink(other.c_str(), d.c_str());
         },
         "another design\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        const std::string design = dir + "/d.qx", other = dir + "/other.qx";
        ASSERT_TRUE(write_file(design, untidy));
        ASSERT_TRUE(write_file(other, "another design\n"));
        bool caught = false;
        int status = prettify_with_a_change_at_the_write_back(dir, "d.qx", [&] { c.change(design, other); }, caught);
        if (status == -1) GTEST_SKIP() << "the moment of the write-back cannot be caught here";
        ASSERT_TRUE(caught) << "the write-back never looked at the design";
        EXPECT_EQ(status, 0) << "a batch run's status, as for the other prettify reasons";
        EXPECT_EQ(read_file(design), c.design_holds);
        EXPECT_EQ(read_file(other), "another design\n");
        EXPECT_NE(read_file(dir + "/tessary.prn")
                      .find("input file changed while prettify was in process, file not updated: d.qx"),
                  std::string::npos)
            << read_file(dir + "/tessary.prn");
    }
}

}  // namespace
#endif
