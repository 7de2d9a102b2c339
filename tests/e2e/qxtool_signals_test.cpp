// qxtool ended by a signal while it writes its output: nothing of its own
// is left, neither a temporary file beside OUT nor a scratch directory.
#include <gtest/gtest.h>
#include <chrono>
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

namespace {

namespace fs = std::filesystem;

// Collects bare names of the top level only, in a set, so two listings compare equal whatever
// order the directory gives them in.
std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A design of many statements, so that a render takes a while.
std::string long_design() {
    std::string d = "title \"long\"\nbegin\n";
    for (int i = 0; i < 600; ++i)
        d += "  if \"c" + std::to_string(i) + "\" then \"y\" else \"z\" endif\n";
    return d + "end\n";
}

// The parent gets the child's pid at once, or -1 if the fork failed, and must reap it with
// wait_for. The child leaves by exec or _exit alone, so it never returns into the test or flushes
// stdio buffers copied from the parent. Exit codes 126 and 127 mark a failed chdir or exec, which
// the first run's check for status 0 catches.
pid_t start_qxtool(const std::string& dir, const std::string& scratch, const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TMPDIR", scratch.c_str(), 1);
    // The pointers borrow the strings in args, which outlive the exec; execv needs the closing
    // null.
    std::vector<char*> argv = {const_cast<char*>(QXTOOL_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(QXTOOL_BIN, argv.data());
    ::_exit(127);
}

// Returns the raw wait status, to be read with the W macros, and waits again if a signal
// interrupts the call.
int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Killed at random moments of a render and of an export, by each of the
// signals that end a program politely.
TEST(QxtoolSignals, AToolEndedBySignalLeavesNoTemporaryFileAndNoScratchDirectory) {
    const std::vector<std::vector<std::string>> commands = {{"render", "long.qx", "out.png"},
                                                            {"export", "long.qx", "out.svg"}};
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        std::string dir = make_temp_dir(), scratch = make_temp_dir();
        ASSERT_TRUE(write_file(dir + "/long.qx", long_design()));
        // One undisturbed run is timed, so that the random delays below fall between the start and
        // about the end of a run.
        auto start = std::chrono::steady_clock::now();
        int first = wait_for(start_qxtool(dir, scratch, command));
        ASSERT_TRUE(WIFEXITED(first) && WEXITSTATUS(first) == 0) << "status " << first;
        const long span = long(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
        // Taken after the full run, so OUT is already among the names and a killed run must leave
        // it there.
        const std::set<std::string> own = names_in(dir);
        const unsigned seed = unsigned(std::random_device{}());
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::uniform_int_distribution<long> delay(0, span);
        const int signals[] = {SIGTERM, SIGINT, SIGHUP};
        int killed = 0;
        // Each signal gets 15 of the 45 runs; the first failure ends the loop.
        for (int run = 0; run < 45 && !::testing::Test::HasFailure(); ++run) {
            int sig = signals[run % 3];
            pid_t pid = start_qxtool(dir, scratch, command);
            // A pid of -1 passed to kill would signal every process the test may reach.
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            ::kill(pid, sig);
            int status = wait_for(pid);
            // A run that finished before its signal is still unreaped, so the kill does no harm;
            // it isn't counted, but its leftovers are checked all the same.
            if (WIFSIGNALED(status)) {
                ++killed;
                EXPECT_EQ(WTERMSIG(status), sig) << "run " << run;
            }
            EXPECT_EQ(names_in(dir), own) << "run " << run << ": a temporary file beside the output";
            EXPECT_EQ(names_in(scratch), std::set<std::string>{}) << "run " << run << ": a scratch directory left";
            for (const std::string& name : names_in(scratch)) fs::remove_all(scratch + "/" + name);
        }
        // The count is printed and not asserted, since it depends on timing.
        std::printf("note: %d of 45 runs of %s were ended by the signal\n", killed, command[0].c_str());
    }
}

}  // namespace
