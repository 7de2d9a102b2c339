// The careful writer's rule, over every writer that uses it: the design
// written back after prettify, a file of a fixed name ("qx.dfl"), a page of
// the virtual printer and a whole output file (an export). Whichever way a
// file is written (renamed over or rewritten in place), a replaced file
// keeps its owner, group, mode, ACL and extended attributes exactly (a
// directory's default ACL adds nothing to it), every name of a hard link
// sees the new content, a link stays a link, a file the user may not write
// is refused, and nothing of the writer's is left behind. A file made new
// gets what the directory gives any new file.
#include <gtest/gtest.h>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include "platform/dos/dosfile.h"
#include "platform/dos/dosfile_rewrite.h"
#include "platform/host/fixedname.h"
#include "platform/host/wholefile.h"
#include "support/support.h"

namespace {

enum class Writer { design_write_back, fixed_name, page, export_file };
constexpr Writer writers[] = {Writer::design_write_back, Writer::fixed_name, Writer::page, Writer::export_file};
constexpr int writer_count = 4;

const char* name_of(Writer w) {
    switch (w) {
    case Writer::design_write_back: return "design write-back";
    case Writer::fixed_name: return "fixed name";
    case Writer::page: return "page";
    case Writer::export_file: return "export";
    }
    return "?";
}

const std::string old_content = "the old content, which is longer than the new one\n";
const std::string new_content = "the new content\n";

// Writes the whole content as the writer does: a page and an export in
// pieces, as their streams hand them over.
bool write_with(Writer w, const std::string& path) {
    switch (w) {
    case Writer::design_write_back: return dos_rewrite_file(path, new_content) == 1;
    case Writer::fixed_name: return save_fixed_name(path, new_content.data(), new_content.size()) == 1;
    case Writer::page:
    case Writer::export_file: {
        WholeFileWay way;
        way.fixed_name = w == Writer::page;
        way.synced = w == Writer::export_file;
        WholeFile f;
        const size_t half = new_content.size() / 2;
        return whole_file_open(f, path, way) && whole_file_write(f, new_content.data(), half) &&
               whole_file_write(f, new_content.data() + half, new_content.size() - half) && whole_file_commit(f);
    }
    }
    return false;
}

// The ACL as getfacl shows it, without its header; empty when none can be read.
std::string acl_of(const std::string& path) {
    std::string text;
    std::FILE* p = ::popen(("getfacl -cpEn '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p) return text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) text += buf;
    ::pclose(p);
    return text;
}

bool run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

std::string attribute(const std::string& path, const char* name) {
    char value[256];
    ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, size_t(n));
}

// One case's directories: the work directory with the file, a folder in it
// for link targets, and the temporary directory of the run.
struct Place {
    std::string top = make_temp_dir();
    std::string work = top + "/work";
    std::string tmp = top + "/tmp";
    std::string file = work + "/a.qx";   // the name written
    std::string target = file;           // the file it leads to
};

// What a file is, before and after.
struct Look {
    bool exists = false;
    std::string content = {};
    struct stat st = {};
    std::string acl = {};
    std::string note = {};
};

Look look_at(const std::string& path) {
    Look l;
    l.exists = ::stat(path.c_str(), &l.st) == 0;
    if (!l.exists) return l;
    l.content = read_file(path);
    l.acl = acl_of(path);
    l.note = attribute(path, "user.note");
    return l;
}

const TestUser nobody = unprivileged_user();
const TestUser stranger = another_unprivileged_user();

void give(const std::string& path, int uid, int gid) { ASSERT_EQ(::lchown(path.c_str(), uid_t(uid), gid_t(gid)), 0); }

void make_old_file(const Place& p, mode_t mode) {
    ASSERT_TRUE(write_file(p.target, old_content));
    ASSERT_EQ(::chmod(p.target.c_str(), mode), 0);
}

// New files in the work directory get an entry for user 65534.
void give_default_acl(const Place& p) { ASSERT_TRUE(run("setfacl -d -m u:65534:rw '" + p.work + "'")); }

enum class Runner { root, unprivileged };

struct Case {
    const char* what;
    void (*setup)(Place&);
    bool written[writer_count];   // per writer: the file takes the new content (else it is refused)
    bool same_inode = false;      // rewritten in place: the file is still the one it was
    bool new_file = false;        // none was there: made with the directory's default ACL
    Runner runner = Runner::root;
    bool needs_another_owner = false;   // the case gives a file to another user
};

const Case cases[] = {
    {"a file without an ACL in a directory with a default one stays without",
     [](Place& p) {
         make_old_file(p, 0640);
         give_default_acl(p);
     },
     {true, true, true, true}},
    {"a file's own ACL stays as it was, the default's entry not added",
     [](Place& p) {
         make_old_file(p, 0640);
         ASSERT_TRUE(run("setfacl -m u:65533:r '" + p.target + "'"));
         give_default_acl(p);
     },
     {true, true, true, true}},
    {"extended attributes and set-id bits stay",
     [](Place& p) {
         make_old_file(p, 02640);
         ASSERT_EQ(::setxattr(p.target.c_str(), "user.note", "kept", 4, 0), 0);
     },
     {true, true, true, true}},
    {"every name of a hard link sees the new content, in a directory with a default ACL",
     [](Place& p) {
         make_old_file(p, 0644);
         ASSERT_EQ(::link(p.target.c_str(), (p.work + "/second.qx").c_str()), 0);
         give_default_acl(p);
     },
     {true, true, true, true},
     true},
    {"a link of the user's own stays a link, and its target takes the content",
     [](Place& p) {
         ASSERT_EQ(::mkdir((p.work + "/sub").c_str(), 0755), 0);
         p.target = p.work + "/sub/real.qx";
         make_old_file(p, 0600);
         ASSERT_EQ(::symlink("sub/real.qx", p.file.c_str()), 0);
     },
     {true, true, true, true}},
    {"a new file takes the directory's default ACL; the write-back makes none",
     [](Place& p) { give_default_acl(p); },
     {false, true, true, true},
     false,
     true},
    {"another user's file written by root stays that user's",
     [](Place& p) {
         make_old_file(p, 0600);
         give(p.target, nobody.uid, nobody.gid);
     },
     {true, true, true, true},
     false,
     false,
     Runner::root,
     true},
    {"another user's link is followed only to a name the user gave",
     [](Place& p) {
         ASSERT_EQ(::mkdir((p.work + "/sub").c_str(), 0755), 0);
         p.target = p.work + "/sub/real.qx";
         make_old_file(p, 0644);
         ASSERT_EQ(::symlink(p.target.c_str(), p.file.c_str()), 0);
         give(p.file, stranger.uid, stranger.gid);
     },
     {true, false, false, true},
     false,
     false,
     Runner::root,
     true},
    {"a file the user may not write is refused",
     [](Place& p) {
         make_old_file(p, 0444);
         if (nobody.is_other) give(p.target, nobody.uid, nobody.gid);
     },
     {false, false, false, false},
     false,
     false,
     Runner::unprivileged},
    {"a file in a directory the user may not write is rewritten in place",
     [](Place& p) {
         make_old_file(p, 0644);
         if (nobody.is_other) give(p.target, nobody.uid, nobody.gid);
         ASSERT_EQ(::chmod(p.work.c_str(), 0555), 0);
     },
     {true, true, true, true},
     true,
     false,
     Runner::unprivileged},
    {"a file whose owner the user cannot give is rewritten in place",
     [](Place& p) {
         make_old_file(p, 0664);
         give(p.target, 0, nobody.gid);
         ASSERT_EQ(::chmod(p.work.c_str(), 0777), 0);
     },
     {true, true, true, true},
     true,
     false,
     Runner::unprivileged,
     true},
};

// Writes in a child process, as the case's runner, with its own temporary
// directory (for the scratch directory and the copy of an old content);
// true when the writer said it wrote.
bool written_by(Writer w, const Case& c, const Place& p) {
    scratch_remove();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (c.runner == Runner::unprivileged && nobody.is_other &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(nobody.gid)) != 0 || ::setuid(uid_t(nobody.uid)) != 0))
            ::_exit(125);
        ::setenv("TMPDIR", p.tmp.c_str(), 1);
        bool ok = write_with(w, p.file);
        scratch_remove();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 125) << "the child could not become the runner";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void check(Writer w, const Case& c) {
    Place p;
    ASSERT_EQ(::chmod(p.top.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(p.work.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(p.tmp.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(p.tmp.c_str(), 01777), 0);
    if (c.runner == Runner::unprivileged && nobody.is_other) give(p.work, nobody.uid, nobody.gid);
    c.setup(p);
    if (::testing::Test::HasFatalFailure()) return;
    const Look before = look_at(p.target);
    const std::set<std::string> names = directory_entries(p.work);
    struct stat link_before {};
    const bool linked = ::lstat(p.file.c_str(), &link_before) == 0 && S_ISLNK(link_before.st_mode);

    const bool expected = c.written[int(w)];
    EXPECT_EQ(written_by(w, c, p), expected);
    const Look after = look_at(p.target);
    if (!expected) {
        EXPECT_EQ(after.exists, before.exists);
        EXPECT_EQ(after.content, before.content);
        EXPECT_EQ(directory_entries(p.work), names);
    } else if (c.new_file) {
        EXPECT_EQ(after.content, new_content);
        EXPECT_NE(after.acl.find("user:65534:rw-"), std::string::npos) << after.acl;
        std::set<std::string> with_new = names;
        with_new.insert("a.qx");
        EXPECT_EQ(directory_entries(p.work), with_new);
    } else {
        EXPECT_EQ(after.content, new_content);
        EXPECT_EQ(after.st.st_mode, before.st.st_mode);
        EXPECT_EQ(after.st.st_uid, before.st.st_uid);
        EXPECT_EQ(after.st.st_gid, before.st.st_gid);
        EXPECT_EQ(after.acl, before.acl);
        EXPECT_EQ(after.note, before.note);
        if (c.same_inode) {
            EXPECT_EQ(after.st.st_ino, before.st.st_ino);
        }
        EXPECT_EQ(directory_entries(p.work), names);
        for (const std::string& name : names) {
            if (name != "sub" && name != "a.qx") {
                EXPECT_EQ(read_file(p.work + "/" + name), new_content) << name;
            }
        }
    }
    if (linked) {
        struct stat link_after {};
        ASSERT_EQ(::lstat(p.file.c_str(), &link_after), 0);
        EXPECT_TRUE(S_ISLNK(link_after.st_mode));
    }
    // Neither a new file nor the copy of an old content is left anywhere.
    EXPECT_EQ(directory_entries(p.tmp), std::set<std::string>{});
    if (p.target != p.file) {
        EXPECT_EQ(directory_entries(p.work + "/sub"), std::set<std::string>{"real.qx"});
    }
}

}  // namespace

TEST(CarefulWrite, EveryWriterKeepsWhatAReplacedFileIs) {
    if (!run("setfacl --version >/dev/null")) GTEST_SKIP() << "setfacl (the acl package) is not installed";
    std::string probe = make_temp_dir();
    if (!run("setfacl -d -m u:65534:rw '" + probe + "'")) GTEST_SKIP() << "no ACLs on the temporary directory's disk";
    for (const Case& c : cases) {
        if (c.needs_another_owner && (!nobody.is_other || !stranger.is_other)) {
            std::printf("note: \"%s\" is skipped: giving files to other users needs root\n", c.what);
            continue;
        }
        if (c.runner == Runner::unprivileged && ::geteuid() == 0 && !nobody.is_other) {
            std::printf("note: \"%s\" is skipped: there is no user nobody to run as\n", c.what);
            continue;
        }
        for (Writer w : writers) {
            SCOPED_TRACE(std::string(name_of(w)) + ": " + c.what);
            check(w, c);
        }
    }
}

namespace {

// A page with a second name, rewritten in place in a child that is killed
// at a random moment: the page holds its old content or its new one, whole,
// unless a kill that cannot be held came in the middle of the rewrite, when
// the copy of the old content is whole in the temporary directory.
struct KillLane {
    std::string top = make_temp_dir();
    std::string file = top + "/out-1.png";
    std::string tmp = top + "/tmp";
};

const std::string big_old(3 << 20, 'o');
const std::string big_new(2 << 20, 'n');

pid_t start_rewrite(const KillLane& lane) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setenv("TMPDIR", lane.tmp.c_str(), 1);
    WholeFileWay way;
    way.fixed_name = true;
    way.synced = false;
    WholeFile f;
    bool ok = whole_file_open(f, lane.file, way) && whole_file_write(f, big_new.data(), big_new.size()) &&
              whole_file_commit(f);
    ::_exit(ok ? 0 : 1);
}

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::string left_copy(const KillLane& lane) {
    for (const std::string& name : directory_entries(lane.tmp)) return read_file(lane.tmp + "/" + name);
    return std::string();
}

}  // namespace

TEST(CarefulWrite, AKillDuringARewriteInPlaceLeavesTheOldContentOrTheNewOneWhole) {
    KillLane lane;
    ASSERT_EQ(::mkdir(lane.tmp.c_str(), 0700), 0);
    ASSERT_TRUE(write_file(lane.file, big_old));
    ASSERT_EQ(::link(lane.file.c_str(), (lane.top + "/second.png").c_str()), 0);
    // How long a whole rewrite takes here, so that the kills land all over it.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(wait_for(start_rewrite(lane)), 0);
    const long span =
        long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    ASSERT_EQ(read_file(lane.file), big_new);
    const unsigned seed = unsigned(std::random_device{}());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, span * 13 / 10);
    const int signals[] = {SIGTERM, SIGKILL};
    int old_kept = 0, new_written = 0, from_copy = 0;
    for (int run = 0; run < 60 && !::testing::Test::HasFailure(); ++run) {
        ASSERT_TRUE(write_file(lane.file, big_old));
        int sig = signals[run % 2];
        pid_t pid = start_rewrite(lane);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, sig);
        wait_for(pid);
        std::string now = read_file(lane.file);
        EXPECT_EQ(read_file(lane.top + "/second.png"), now) << "run " << run;
        if (now == big_old) {
            ++old_kept;
        } else if (now == big_new) {
            ++new_written;
        } else {
            EXPECT_EQ(sig, SIGKILL) << "run " << run << ": a held signal came in the middle of the rewrite";
            EXPECT_TRUE(left_copy(lane) == big_old) << "run " << run << ": neither content, and no whole copy";
            ++from_copy;
        }
        if (sig == SIGTERM) {
            EXPECT_EQ(directory_entries(lane.tmp), std::set<std::string>{}) << "run " << run;
        }
        for (const std::string& name : directory_entries(lane.tmp)) ::unlink((lane.tmp + "/" + name).c_str());
        EXPECT_EQ(directory_entries(lane.top), (std::set<std::string>{"out-1.png", "second.png", "tmp"}));
    }
    std::printf("note: %d kills kept the old content, %d found the new one, %d left it in the copy\n", old_kept,
                new_written, from_copy);
    EXPECT_GT(old_kept + new_written, 0);
}

// A page begun under a relative name takes that name where it was begun,
// though the program has changed directory before the page is complete.
TEST(CarefulWrite, AFileBegunUnderARelativeNameEndsWhereItWasBegun) {
    std::string started = make_temp_dir();
    std::string elsewhere = make_temp_dir();
    ASSERT_TRUE(write_file(started + "/out-1.png", old_content));
    char* here = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(started.c_str()), 0);
    WholeFileWay way;
    way.fixed_name = true;
    way.synced = false;
    WholeFile f;
    bool opened = whole_file_open(f, "out-1.png", way);
    EXPECT_EQ(::chdir(elsewhere.c_str()), 0);
    bool written = opened && whole_file_write(f, new_content.data(), new_content.size()) && whole_file_commit(f);
    EXPECT_EQ(::chdir(here), 0);
    std::free(here);
    EXPECT_TRUE(written) << whole_file_failure(f);
    EXPECT_EQ(read_file(started + "/out-1.png"), new_content);
    EXPECT_EQ(directory_entries(started), std::set<std::string>{"out-1.png"});
    EXPECT_EQ(directory_entries(elsewhere), std::set<std::string>{});
}

namespace {

// Another user who may rename entries of the directory swaps the user's own
// link under a fixed name for one of theirs and back, again and again,
// while the program saves and opens that name: the link judged must be the
// link followed, so the other user's target is never written.
TEST(CarefulWrite, AFixedNameNeverFollowsALinkSwappedInAndBackMeanwhile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    std::string dir = make_temp_dir();
    const std::string name = dir + "/qx.dfl", spare = dir + "/spare", own = dir + "/own.dfl",
                      victim = dir + "/victim";
    ASSERT_TRUE(write_file(own, "own"));
    ASSERT_TRUE(write_file(victim, "the victim's"));
    ASSERT_EQ(::symlink(own.c_str(), name.c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), spare.c_str()), 0);
    give(spare, 65534, 65534);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        while (!done) ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE);
    });
    for (int i = 0; i < 3000; ++i) {
        (void)save_fixed_name(name, "saved", 5);
        int fd = open_fixed_name(name, O_WRONLY | O_CREAT | O_TRUNC);
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, "opened", 6), 6);
            ::close(fd);
        }
    }
    done = true;
    swapper.join();
    EXPECT_EQ(read_file(victim), "the victim's");
}

}  // namespace
