// Rewriting a file the user named: the contents change and nothing else
// about the file does, whichever way it is written; a write that fails
// leaves the old contents, and nothing of ours is left beside the file.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>
#include "platform/dos/dosfile.h"
#include "platform/dos/dosfile_rewrite.h"
#include "platform/host/carefulwrite.h"
#include "support/support.h"

namespace {

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

struct stat stat_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

std::string backup_path() { return dos_path("\\qx.bak"); }

// An access ACL as the kernel stores it: owner rw, the user 65534 r, group
// r, mask r, others nothing (so the mode reads 0640).
std::string sample_acl() {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const uint32_t undefined = 0xFFFFFFFF;
    const Entry entries[] = {{0x01, 6, undefined}, {0x02, 4, 65534}, {0x04, 4, undefined},
                             {0x10, 4, undefined}, {0x20, 0, undefined}};
    std::string blob(4, '\0');
    uint32_t version = 2;
    std::memcpy(blob.data(), &version, 4);
    for (const Entry& e : entries) blob.append(reinterpret_cast<const char*>(&e), sizeof e);
    return blob;
}

std::string attribute(const std::string& path, const char* name) {
    char value[256];
    ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, size_t(n));
}

struct Rewrite : ::testing::Test {
    std::string dir = make_temp_dir();
    std::string file = dir + "/design.qx";
    void TearDown() override { scratch_remove(); }
};

TEST(TextImage, LineEndsAreWrittenAsAsked) {
    struct Case {
        std::string text;
        bool crlf;
        std::string bytes;
    };
    const Case cases[] = {
        {"a\nb\n", true, "a\r\nb\r\n"},
        {"a\nb\n", false, "a\nb\n"},
        {"a\rb\n", true, "a\rb\r\n"},   // a lone CR is a character of the text
        {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos_text_image(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), c.crlf), c.bytes);
}

TEST_F(Rewrite, TheFileHoldsExactlyTheNewBytesAndKeepsItsMode) {
    for (mode_t mode : {0600, 0640, 0604, 0755}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(write_file(file, "a much longer old text than the new one\n"));
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ASSERT_EQ(dos_rewrite_file(file, "new\r\n"), 1);
        EXPECT_EQ(read_file(file), "new\r\n");
        EXPECT_EQ(stat_of(file).st_mode & 07777, mode);
        EXPECT_EQ(names_in(dir), std::set<std::string>{"design.qx"});
    }
    EXPECT_FALSE(file_exists(backup_path()));
}

TEST_F(Rewrite, ALinkStaysALinkAndItsTargetGetsTheNewText) {
    std::string other = make_temp_dir();
    ASSERT_TRUE(write_file(other + "/real.qx", "old\n"));
    ASSERT_EQ(::symlink((other + "/real.qx").c_str(), file.c_str()), 0);
    ASSERT_EQ(dos_rewrite_file(file, "new\n"), 1);
    EXPECT_EQ(read_file(other + "/real.qx"), "new\n");
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(names_in(other), std::set<std::string>{"real.qx"});
}

// A second name of the file sees the new text: the file is rewritten where
// it is, and the copy of its old text is gone afterwards.
TEST_F(Rewrite, HardLinksSeeTheNewText) {
    std::string second = dir + "/second.qx";
    ASSERT_TRUE(write_file(file, "old text\n"));
    ASSERT_EQ(::link(file.c_str(), second.c_str()), 0);
    ino_t inode = stat_of(file).st_ino;
    for (const std::string& text : {std::string("a longer new text than before\n"), std::string("short\n")}) {
        ASSERT_EQ(dos_rewrite_file(file, text), 1);
        EXPECT_EQ(read_file(second), text);
        EXPECT_EQ(stat_of(file).st_ino, inode);
    }
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"design.qx", "second.qx"}));
    EXPECT_FALSE(file_exists(backup_path()));
}

// Extended attributes and an ACL stay, whether the file is replaced or
// rewritten in place; an ACL the directory would give a new file is not
// added.
TEST_F(Rewrite, AttributesAndAclsStay) {
    std::string acl = sample_acl();
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked);
        std::string here = make_temp_dir();
        std::string f = here + "/design.qx";
        ASSERT_TRUE(write_file(f, "old\n"));
        if (linked) {
            ASSERT_EQ(::link(f.c_str(), (here + "/other.qx").c_str()), 0);
        }
        if (::setxattr(f.c_str(), "user.origin", "kept", 4, 0) != 0) GTEST_SKIP() << "no extended attributes here";
        if (::setxattr(f.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
            GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
        // New files in this directory would get an ACL of their own.
        std::string default_acl = acl;
        ::setxattr(here.c_str(), "system.posix_acl_default", default_acl.data(), default_acl.size(), 0);
        struct stat before = stat_of(f);
        ASSERT_EQ(dos_rewrite_file(f, "new\n"), 1);
        EXPECT_EQ(read_file(f), "new\n");
        EXPECT_EQ(attribute(f, "user.origin"), "kept");
        EXPECT_EQ(attribute(f, "system.posix_acl_access"), acl);
        EXPECT_EQ(stat_of(f).st_mode, before.st_mode);
    }
}

TEST_F(Rewrite, OwnerAndGroupStay) {
    TestUser user = unprivileged_user();
    if (!user.is_other) GTEST_SKIP() << user.why_not;
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked);
        std::string here = make_temp_dir();
        std::string f = here + "/design.qx";
        ASSERT_TRUE(write_file(f, "old\n"));
        ASSERT_EQ(::chmod(f.c_str(), 0600), 0);
        ASSERT_TRUE(give_to(user, f));
        if (linked) {
            ASSERT_EQ(::link(f.c_str(), (here + "/other.qx").c_str()), 0);
        }
        ASSERT_EQ(dos_rewrite_file(f, "new\n"), 1);
        struct stat st = stat_of(f);
        EXPECT_EQ(int(st.st_uid), user.uid);
        EXPECT_EQ(int(st.st_gid), user.gid);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(read_file(f), "new\n");
    }
}

TEST_F(Rewrite, WhatIsNoFileIsRefused) {
    ASSERT_EQ(::symlink("missing.qx", (dir + "/dangling.qx").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir + "/pipe.qx").c_str(), 0600), 0);
    for (const std::string& name : {dir, dir + "/missing.qx", dir + "/dangling.qx", dir + "/pipe.qx",
                                    dir + "/no/such/dir/f.qx"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dos_rewrite_file(name, "x"), 0);
    }
    EXPECT_FALSE(file_exists(dir + "/missing.qx"));
}

// A file size limit makes the new text fail half-way, both when it goes to
// a new file and when it is written over the old one: the old text stays,
// and nothing is left behind.
TEST_F(Rewrite, AWriteThatFailsLeavesTheOldText) {
    const std::string old_text(1000, 'o');
    const std::string new_text(20000, 'n');
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked);
        std::string here = make_temp_dir();
        std::string f = here + "/design.qx";
        ASSERT_TRUE(write_file(f, old_text));
        if (linked) {
            ASSERT_EQ(::link(f.c_str(), (here + "/other.qx").c_str()), 0);
        }
        std::set<std::string> names = names_in(here);
        auto rewrite_under_a_limit = [&] {
            rlimit limit = {};
            limit.rlim_cur = limit.rlim_max = 8192;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            int status = dos_rewrite_file(f, new_text) == 0 ? 0 : 1;
            if (file_exists(backup_path())) status |= 2;
            scratch_remove();
            std::_Exit(status);
        };
        EXPECT_EXIT(rewrite_under_a_limit(), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(read_file(f), old_text);
        EXPECT_EQ(names_in(here), names);
    }
}

}  // namespace

namespace {

// The stamp of the file as a load takes it: on the descriptor read.
DosFileStamp loaded_stamp(const std::string& name) {
    DosFilePtr f = dos_open(name, "r");
    DosFileStamp stamp;
    EXPECT_TRUE(f && dos_open_file_stamp(*f, stamp));
    return stamp;
}

void set_modified(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// What happens to the design between its load and the write-back of the
// prettified text. Whatever it is, a file that is not the one loaded any
// more is left as it is: the write-back says so, ESTALE, nothing written.
TEST_F(Rewrite, AFileChangedSinceItWasLoadedIsNotWritten) {
    struct Case {
        const char* what;
        void (*change)(const std::string& file, const std::string& other);
        bool refused;
        const char* name_holds;    // what the design's name reads afterwards
    };
    const Case cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}, false, "prettified\n"},
        {"an edit saved in place, longer",
         [](const std::string& f, const std::string&) { ASSERT_TRUE(write_file(f, "the user's edit, longer\n")); },
         true, "the user's edit, longer\n"},
        {"an edit saved in place, of the same size and a later time",
         [](const std::string& f, const std::string&) {
             ASSERT_TRUE(write_file(f, "old tex!\n"));
             set_modified(f, 2000000000);
         },
         true, "old tex!\n"},
        {"an edit saved by rename",
         [](const std::string& f, const std::string&) {
             ASSERT_TRUE(write_file(f + ".new", "old text\n"));
             ASSERT_EQ(::rename((f + ".new").c_str(), f.c_str()), 0);
         },
         true, "old text\n"},
        {"a link to another file put in its place",
         [](const std::string& f, const std::string& other) {
             ASSERT_EQ(::unlink(f.c_str()), 0);
             ASSERT_EQ(::symlink(other.c_str(), f.c_str()), 0);
         },
         true, "another file\n"},
        {"a link to a file with a second name put in its place",
         [](const std::string& f, const std::string& other) {
             ASSERT_EQ(::link(other.c_str(), (other + ".2").c_str()), 0);
             ASSERT_EQ(::unlink(f.c_str()), 0);
             ASSERT_EQ(::symlink(other.c_str(), f.c_str()), 0);
         },
         true, "another file\n"},
        {"removed", [](const std::string& f, const std::string&) { ASSERT_EQ(::unlink(f.c_str()), 0); }, true, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string case_dir = make_temp_dir(), design = case_dir + "/design.qx", other = case_dir + "/other.qx";
        ASSERT_TRUE(write_file(design, "old text\n"));
        set_modified(design, 1000000000);
        ASSERT_TRUE(write_file(other, "another file\n"));
        DosFileStamp stamp = loaded_stamp(design);
        c.change(design, other);
        errno = 0;
        int written = dos_rewrite_file(design, "prettified\n", &stamp);
        EXPECT_EQ(written, c.refused ? 0 : 1);
        if (c.refused) {
            EXPECT_EQ(errno, ESTALE);
        }
        EXPECT_EQ(file_exists(design) ? read_file(design) : "<none>", c.name_holds);
        EXPECT_EQ(read_file(other), "another file\n");
        std::set<std::string> left = names_in(case_dir);
        for (const std::string& name : left) EXPECT_TRUE(name == "design.qx" || name.rfind("other.qx", 0) == 0) << name;
    }
}

}  // namespace

#if defined(__x86_64__)
namespace {

// Ends the process (SIGSYS) at the first ftruncate to this length: the
// moment between writing a shorter new text over the old one and cutting it.
void end_at_the_cut_to(off_t length) {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ftruncate, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(length), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        std::_Exit(3);
}

std::string statements(int n) {
    std::string design = "title \"t\"\nbegin\n";
    for (int i = 0; i < n; ++i) design += "  \"statement " + std::to_string(i) + "\"\n";
    return design + "end\n";
}

// A design rewritten in place (it has a second name) with a shorter text,
// the process ended just before the cut: the file holds the new text and
// blank lines, never the new text followed by the old one's tail, and the
// copy of the old text, where it lasts, is named at the next start, once.
TEST_F(Rewrite, AnEndBeforeTheCutLeavesTheNewTextAndTheCopyNamedOnce) {
    const std::string old_text = statements(200), new_text = statements(57);
    ASSERT_TRUE(write_file(file, old_text));
    ASSERT_EQ(::link(file.c_str(), (dir + "/second.qx").c_str()), 0);
    ASSERT_TRUE(take_interrupted_rewrite_copies().empty());
    EXPECT_EXIT(
        {
            end_at_the_cut_to(off_t(new_text.size()));
            (void)dos_rewrite_file(file, new_text);
            std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGSYS), "");
    std::string now = read_file(file);
    ASSERT_EQ(now.size(), old_text.size());
    EXPECT_EQ(now.substr(0, new_text.size()), new_text);
    EXPECT_EQ(now.substr(new_text.size()), std::string(old_text.size() - new_text.size(), '\n'));
    EXPECT_EQ(read_file(dir + "/second.qx"), now);

    std::vector<std::string> copies = take_interrupted_rewrite_copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].rfind(file + ".old-", 0), 0u) << copies[0] << ": the copy lies beside the design";
    EXPECT_EQ(read_file(copies[0]), old_text);
    EXPECT_TRUE(take_interrupted_rewrite_copies().empty()) << "named once";
    EXPECT_TRUE(file_exists(copies[0])) << "the copy stays for the user";
}

// A design in a directory the user may not write is rewritten in place too;
// its copy cannot lie beside it and goes to the user's state folder, with
// the note for the next start, where it lasts through a reboot.
TEST(RewriteAsAUser, TheCopyOfADesignInADirectoryTheUserMayNotWriteGoesToTheStateFolder) {
    TestUser user = unprivileged_user();
    if (!user.is_other) GTEST_SKIP() << user.why_not;
    std::string top = make_temp_dir();
    ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
    const std::string dir = top + "/designs", state = top + "/state", file = dir + "/design.qx";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);   // the test's own: the user may not write it
    ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
    ASSERT_TRUE(give_to(user, state));
    const std::string old_text = statements(120), new_text = statements(30);
    ASSERT_TRUE(write_file(file, old_text));
    ASSERT_TRUE(give_to(user, file));
    EXPECT_EXIT(
        {
            if (::setgid(gid_t(user.gid)) != 0 || ::setuid(uid_t(user.uid)) != 0) std::_Exit(5);
            ::setenv("XDG_STATE_HOME", state.c_str(), 1);
            end_at_the_cut_to(off_t(new_text.size()));
            (void)dos_rewrite_file(file, new_text);
            std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGSYS), "");
    std::string now = read_file(file);
    EXPECT_EQ(now.substr(0, new_text.size()), new_text);
    EXPECT_EQ(now.size(), old_text.size());
    EXPECT_EQ(names_in(dir), std::set<std::string>{"design.qx"});
    std::set<std::string> kept = names_in(state + "/tessary");
    ASSERT_EQ(kept.size(), 2u);
    const std::string copy = *kept.begin(), note = *kept.rbegin();
    EXPECT_EQ(copy.rfind("design.qx.old-", 0), 0u) << copy;
    EXPECT_EQ(note.rfind("interrupted-", 0), 0u) << note;
    EXPECT_EQ(read_file(state + "/tessary/" + copy), old_text);
}

// A rewrite that finishes leaves neither a copy nor a note.
TEST_F(Rewrite, AFinishedRewriteInPlaceLeavesNoCopyAndNoNote) {
    ASSERT_TRUE(write_file(file, statements(20)));
    ASSERT_EQ(::link(file.c_str(), (dir + "/second.qx").c_str()), 0);
    ASSERT_EQ(dos_rewrite_file(file, statements(3)), 1);
    EXPECT_EQ(read_file(file), statements(3));
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"design.qx", "second.qx"}));
    EXPECT_TRUE(take_interrupted_rewrite_copies().empty());
}

}  // namespace
#endif
