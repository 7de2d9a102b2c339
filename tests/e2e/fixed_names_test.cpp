// The names the program gives files itself in the working directory
// ("tessary.prn", "qx.dfl", the virtual printer's pages): a symbolic link
// under one of them is followed only when it belongs to the user running
// the program or to root, so that a link another user planted in a shared
// directory cannot make the program overwrite that user's target.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "spine_e2e.h"
#include "support/support.h"

namespace {

const std::string precious = "precious\n";
const std::string design = "title \"t\" begin \"x\" end\n";

enum class Name { printer_file, defaults_file, printer_page };

struct Case {
    Name name;
    const char* link_name;
};

const Case names[] = {
    {Name::printer_file, "tessary.prn"},
    {Name::defaults_file, "qx.dfl"},
    {Name::printer_page, "out-1.png"},
};

// A shared directory like /tmp (sticky, everyone may write) with a victim's
// file elsewhere, owned by the user who runs the program, so that following
// the link would reach it.
struct Place {
    std::string work;
    std::string victim;
};

Place shared_directory_with_link(const Case& c, const TestUser& runner, int link_owner) {
    std::string top = make_temp_dir();
    EXPECT_EQ(::chmod(top.c_str(), 0755), 0);
    Place s{top + "/shared", top + "/victims/file"};
    EXPECT_EQ(::mkdir(s.work.c_str(), 0777), 0);
    EXPECT_EQ(::chmod(s.work.c_str(), 01777), 0);
    EXPECT_EQ(::mkdir((top + "/victims").c_str(), 0755), 0);
    EXPECT_TRUE(write_file(s.victim, precious));
    EXPECT_TRUE(write_file(s.work + "/a.qx", design));
    std::string link = s.work + "/" + c.link_name;
    EXPECT_EQ(::symlink(s.victim.c_str(), link.c_str()), 0);
    if (runner.uid >= 0) {
        EXPECT_EQ(::chown(s.victim.c_str(), uid_t(runner.uid), gid_t(runner.gid)), 0);
        EXPECT_EQ(::chown((top + "/victims").c_str(), uid_t(runner.uid), gid_t(runner.gid)), 0);
    }
    EXPECT_EQ(::lchown(link.c_str(), uid_t(link_owner), gid_t(-1)), 0);
    return s;
}

RunResult run_with(const Case& c, const Place& s, const TestUser& runner) {
    RunOptions o;
    o.dir = s.work;
    o.uid = runner.uid;
    o.gid = runner.gid;
    switch (c.name) {
    case Name::printer_file:
        o.args = {"a.qx"};
        o.keys = "<Enter><Enter>";
        o.env = {{"TESSARY_PRINTER", ""}};
        break;
    case Name::defaults_file: o.keys = "<Enter><Enter>e"; break;
    case Name::printer_page:
        o.args = {"a.qx"};
        o.keys = "<Enter><Enter>";   // the about screen; the alert of a page refused
        o.env = {{"TESSARY_PRINTER", "out.png"}};
        break;
    }
    return run_tessary(o);
}

// What the run did to the victim's file through the link.
void expect_followed(const Case& c, const Place& s, const RunResult& r, const std::string& who) {
    EXPECT_EQ(r.status, 0) << who << r.out << r.err;
    std::string now = read_file(s.victim);
    EXPECT_NE(now, precious) << who;
    // The file it points at took the new content; the link is still a link.
    struct stat st {};
    EXPECT_EQ(::lstat((s.work + "/" + c.link_name).c_str(), &st), 0) << who;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << who;
    if (c.name == Name::defaults_file) {
        EXPECT_EQ(now.size(), 18u) << who;
    }
    if (c.name == Name::printer_page) {
        EXPECT_EQ(now.substr(1, 3), "PNG") << who;
    }
}

void expect_refused(const Case& c, const Place& s, const RunResult& r, const std::string& who) {
    EXPECT_EQ(read_file(s.victim), precious) << who;
    EXPECT_EQ(r.status, 1) << who << r.out << r.err;
    if (c.name == Name::printer_file) {
        ASSERT_GE(r.screens.size(), 2u) << who;
        EXPECT_EQ(screen_cells(r.screens[1], 23, 12, 21), "Please check printer!") << who;
    }
    if (c.name == Name::defaults_file) {
        ASSERT_GE(r.screens.size(), 1u) << who;
        EXPECT_EQ(screen_cells(r.screens[0], 23, 12, 24), "qx.dfl creation failure!") << who;
    }
    if (c.name == Name::printer_page) {
        EXPECT_NE(r.out.find("cannot write the page picture"), std::string::npos) << who;
    }
}

struct Owner {
    const char* who;
    int uid;
    bool followed;
};

void check_every_name(const TestUser& runner, const std::vector<Owner>& owners, const char* runner_name) {
    for (const Case& c : names)
        for (const Owner& o : owners) {
            std::string who = std::string(c.link_name) + " run by " + runner_name + ", link of " + o.who + "\n";
            Place s = shared_directory_with_link(c, runner, o.uid);
            RunResult r = run_with(c, s, runner);
            if (o.followed)
                expect_followed(c, s, r, who);
            else
                expect_refused(c, s, r, who);
        }
}

TEST(FixedNames, AnUnprivilegedRunFollowsOnlyItsOwnLinksAndRoots) {
    TestUser nobody = unprivileged_user();
    TestUser stranger = another_unprivileged_user();
    if (!stranger.is_other) GTEST_SKIP() << stranger.why_not;
    check_every_name(nobody,
                     {{"the same user", nobody.uid, true}, {"root", 0, true}, {"another user", stranger.uid, false}},
                     "nobody");
}

TEST(FixedNames, RootFollowsNoLinkOfAnotherUser) {
    TestUser nobody = unprivileged_user();
    TestUser stranger = another_unprivileged_user();
    if (!stranger.is_other) GTEST_SKIP() << stranger.why_not;
    check_every_name(TestUser{}, {{"root", 0, true}, {"nobody", nobody.uid, false}, {"another user", stranger.uid, false}},
                     "root");
}

// A printer the user names is the user's choice, link or not.
TEST(FixedNames, APrinterNamedInTheSettingIsOpenedAsGiven) {
    TestUser stranger = another_unprivileged_user();
    if (!stranger.is_other) GTEST_SKIP() << stranger.why_not;
    Place s = shared_directory_with_link(names[0], TestUser{}, stranger.uid);
    RunOptions o;
    o.dir = s.work;
    o.args = {"a.qx"};
    o.keys = "<Enter>";
    o.env = {{"TESSARY_PRINTER", "tessary.prn"}};
    RunResult r = run_tessary(o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(s.victim), precious);
}

}  // namespace
