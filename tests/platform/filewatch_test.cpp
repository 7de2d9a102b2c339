// The watch of one file through its folder: what counts as a change of the
// file, what does not, and a link followed to wherever it points.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <cstdio>
#include <functional>
#include <string>
#include "platform/host/filewatch.h"
#include "support/support.h"

namespace {

// Whether the watch's descriptor became readable within a while and what
// came was about the file. A change that is no change of the file is
// waited for the whole while, so it is short.
bool change_seen(FileWatch& watch) {
    pollfd p{watch.descriptor(), POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) return false;
    return watch.take_events();
}

struct Case {
    const char* what;
    std::function<void(const std::string& dir)> act;
    bool about_the_file;
};

TEST(FileWatch, SeesEveryWayTheFileChangesAndNothingElseInItsFolder) {
    const Case cases[] = {
        {"written in place", [](const std::string& d) { write_file(d + "/plan.qx", "b"); }, true},
        {"a new file renamed over it",
         [](const std::string& d) {
             write_file(d + "/.plan.qx.swp", "b");
             std::rename((d + "/.plan.qx.swp").c_str(), (d + "/plan.qx").c_str());
         },
         true},
        {"deleted", [](const std::string& d) { ::unlink((d + "/plan.qx").c_str()); }, true},
        {"renamed away", [](const std::string& d) { std::rename((d + "/plan.qx").c_str(), (d + "/old.qx").c_str()); },
         true},
        {"another file written beside it", [](const std::string& d) { write_file(d + "/other.qx", "b"); }, false},
        {"another file renamed beside it",
         [](const std::string& d) {
             write_file(d + "/x.tmp", "b");
             std::rename((d + "/x.tmp").c_str(), (d + "/plan.qx~").c_str());
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file(dir + "/plan.qx", "a"));
        FileWatch watch(dir + "/plan.qx");
        ASSERT_TRUE(watch.ok()) << watch.trouble();
        c.act(dir);
        EXPECT_EQ(change_seen(watch), c.about_the_file);
    }
}

TEST(FileWatch, FollowsALinkToItsTargetAndToTheNextTargetWhenItIsPointedElsewhere) {
    const std::string dir = make_temp_dir(), first = make_temp_dir(), second = make_temp_dir();
    ASSERT_TRUE(write_file(first + "/a.qx", "a"));
    ASSERT_TRUE(write_file(second + "/b.qx", "b"));
    ASSERT_EQ(::symlink((first + "/a.qx").c_str(), (dir + "/plan.qx").c_str()), 0);
    FileWatch watch(dir + "/plan.qx");
    ASSERT_TRUE(watch.ok()) << watch.trouble();
    ASSERT_TRUE(write_file(first + "/a.qx", "a2"));
    EXPECT_TRUE(change_seen(watch)) << "the target saved in its own folder";
    // Pointed elsewhere: the link itself replaced, then the new target saved.
    ASSERT_EQ(::symlink((second + "/b.qx").c_str(), (dir + "/plan.qx.new").c_str()), 0);
    ASSERT_EQ(std::rename((dir + "/plan.qx.new").c_str(), (dir + "/plan.qx").c_str()), 0);
    EXPECT_TRUE(change_seen(watch)) << "the link pointed elsewhere";
    ASSERT_TRUE(write_file(second + "/b.qx", "b2"));
    EXPECT_TRUE(change_seen(watch)) << "the new target saved";
}

TEST(FileWatch, AFolderThatCannotBeWatchedIsSaid) {
    FileWatch watch("/no/such/folder/plan.qx");
    EXPECT_FALSE(watch.ok());
    EXPECT_NE(watch.trouble().find("cannot watch the folder of /no/such/folder/plan.qx"), std::string::npos)
        << watch.trouble();
}

}  // namespace
