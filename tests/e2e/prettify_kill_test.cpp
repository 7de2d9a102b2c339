// Batch prettify runs killed at random moments, hundreds of times: after
// each the design holds its old text or its new one, byte for byte, and a
// run ended by a signal it can catch leaves nothing beside the design. A
// design with a second hard link is rewritten in place; should a kill that
// cannot be caught land in the middle of that, the synced copy of the old
// text is still there.
#include <gtest/gtest.h>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "support/support.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string old_text = "title \"kill\"\r\nbegin   \"a\" \"b\"  loop \"c\" \"d\" endloop \"e\"\r\nend\r\n";

// The names in a directory, less the printer file, which a run killed early
// has not made yet.
std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    names.erase("tessary.prn");
    return names;
}

// One design directory and the private scratch root its runs use.
struct Lane {
    std::string dir = make_temp_dir();
    std::string scratch_root = make_temp_dir();
    bool linked = false;               // the design has a second hard link
    std::vector<std::string> env = {};

    std::string design() const { return dir + "/a.qx"; }
    std::set<std::string> own_names() const {
        std::set<std::string> names = {"a.qx"};
        if (linked) names.insert("second.qx");
        return names;
    }
};

Lane make_lane(bool linked) {
    Lane lane;
    lane.linked = linked;
    write_file(lane.design(), old_text);
    if (linked) ::link(lane.design().c_str(), (lane.dir + "/second.qx").c_str());
    for (char** e = environ; *e; ++e) {
        std::string var = *e;
        if (var.rfind("TESSARY_", 0) == 0 || var.rfind("TMPDIR=", 0) == 0) continue;
        // Under the sanitizers a kill can land in the leak check at the end
        // of a run, which then reports the kill; leaks are looked for in
        // runs that are left to end.
        if (var.rfind("ASAN_OPTIONS=", 0) == 0) var += ":detect_leaks=0";
        lane.env.push_back(var);
    }
    lane.env.push_back("TESSARY_DISPLAY=headless");
    lane.env.push_back("TESSARY_KEYS=<Enter>");
    lane.env.push_back("TESSARY_PRINTER=" + lane.dir + "/tessary.prn");
    lane.env.push_back("TMPDIR=" + lane.scratch_root);
    return lane;
}

// Starts a batch prettify of the lane's design; the pid, or -1.
pid_t start_prettify(const Lane& lane) {
    std::vector<std::string> args = {TESSARY_BIN, "-P", "a.qx"};
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : lane.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(lane.dir.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// How long a whole run takes here, so that kills land all over it.
std::chrono::microseconds run_time(const Lane& lane) {
    auto longest = std::chrono::microseconds(0);
    for (int i = 0; i < 3; ++i) {
        write_file(lane.design(), old_text);
        auto start = std::chrono::steady_clock::now();
        wait_for(start_prettify(lane));
        auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        longest = std::max(longest, took);
    }
    write_file(lane.design(), old_text);
    return longest;
}

// The old text of the design, as the run that was killed left it in the
// copy beside the design; empty when there is none.
std::string left_backup(const Lane& lane) {
    for (const auto& e : fs::directory_iterator(lane.dir)) {
        if (e.path().filename().string().rfind("a.qx.old-", 0) != 0) continue;
        std::string copy = read_file(e.path().string());
        if (!copy.empty()) return copy;
    }
    return std::string();
}

// The new text padded with blank lines to the old length, as a rewrite in
// place killed before its cut leaves it: a design that loads to the new one.
bool padded_new_text(const std::string& now, const std::string& new_text) {
    return now.size() > new_text.size() && now.compare(0, new_text.size(), new_text) == 0 &&
           now.find_first_not_of('\n', new_text.size()) == std::string::npos;
}

struct Tally {
    int runs = 0;
    int old_kept = 0;
    int new_written = 0;
    int from_backup = 0;
    std::vector<std::string> faults = {};
};

void kill_runs(const Lane& lane, const std::string& new_text, int runs, unsigned seed, Tally& tally) {
    const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGKILL, SIGKILL};
    std::mt19937 random(seed);
    auto span = run_time(lane) * 13 / 10;
    std::uniform_int_distribution<long> delay(0, long(span.count()));
    std::uniform_int_distribution<size_t> pick(0, std::size(signals) - 1);
    for (int i = 0; i < runs && tally.faults.size() < 5; ++i) {
        int sig = signals[pick(random)];
        pid_t pid = start_prettify(lane);
        if (pid < 0) {
            tally.faults.push_back("cannot start the program");
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, sig);
        wait_for(pid);
        ++tally.runs;
        std::string now = read_file(lane.design());
        std::string where = "run " + std::to_string(i) + ", signal " + std::to_string(sig) + ": ";
        if (now == old_text) {
            ++tally.old_kept;
        } else if (now == new_text || (lane.linked && sig == SIGKILL && padded_new_text(now, new_text))) {
            ++tally.new_written;
        } else if (lane.linked && sig == SIGKILL && left_backup(lane) == old_text) {
            ++tally.from_backup;
        } else {
            tally.faults.push_back(where + "the design holds neither text: " + now);
        }
        if (sig != SIGKILL && names_in(lane.dir) != lane.own_names()) {
            std::string listed;
            for (const std::string& n : names_in(lane.dir)) listed += " " + n;
            tally.faults.push_back(where + "left in the directory:" + listed);
        }
        // What a kill that cannot be caught leaves is cleared for the next run.
        for (const std::string& name : names_in(lane.dir))
            if (!lane.own_names().count(name)) fs::remove(lane.dir + "/" + name);
        for (const auto& e : fs::directory_iterator(lane.scratch_root)) fs::remove_all(e.path());
        if (now != old_text) write_file(lane.design(), old_text);
    }
}

TEST(PrettifyKill, TheDesignIsAlwaysTheOldTextOrTheNewOne) {
    std::string probe = make_temp_dir();
    write_file(probe + "/a.qx", old_text);
    RunResult tidy = run_qxtool(probe, {"prettify", "a.qx"});
    ASSERT_EQ(tidy.status, 0) << tidy.err;
    const std::string new_text = tidy.out;   // as Prettify stores it, CR LF ends kept
    ASSERT_NE(new_text, old_text);

    // Four lanes side by side, one of them a design with two names.
    std::vector<Lane> lanes;
    for (bool linked : {false, false, false, true}) lanes.push_back(make_lane(linked));
    std::vector<Tally> tallies(lanes.size());
    std::vector<std::thread> workers;
    const unsigned seed = unsigned(std::random_device{}());
    for (size_t i = 0; i < lanes.size(); ++i)
        workers.emplace_back(kill_runs, std::cref(lanes[i]), std::cref(new_text), 80, seed + unsigned(i),
                             std::ref(tallies[i]));
    for (std::thread& w : workers) w.join();

    int runs = 0, old_kept = 0, new_written = 0;
    for (size_t i = 0; i < lanes.size(); ++i) {
        SCOPED_TRACE("lane " + std::to_string(i) + (lanes[i].linked ? " (two names)" : "") + ", seed " +
                     std::to_string(seed + unsigned(i)));
        for (const std::string& fault : tallies[i].faults) ADD_FAILURE() << fault;
        runs += tallies[i].runs;
        old_kept += tallies[i].old_kept;
        new_written += tallies[i].new_written;
    }
    EXPECT_EQ(runs, 320);
    // The kills landed both before and after the write.
    EXPECT_GT(old_kept, 0);
    EXPECT_GT(new_written, 0);
}

}  // namespace
