// A terminal the program cannot drive must be refused with a message, not
// taken as a key script (which would wait on the keyboard for ever).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include "support/support.h"

namespace {

struct PtyRun {
    int status = -1;          // exit status; -1 when it had to be killed
    std::string output;       // what the program wrote to the terminal
};

PtyRun run_on_pty(const std::string& dir, const char* term, bool with_keys) {
    PtyRun run;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        setenv("TERM", term, 1);
        unsetenv("TESSARY_DISPLAY");
        if (with_keys) setenv("TESSARY_KEYS", "<Enter>e", 1);
        else unsetenv("TESSARY_KEYS");
        setenv("TESSARY_PRINTER", (dir + "/tessary.prn").c_str(), 1);
        execl(TESSARY_BIN, TESSARY_BIN, static_cast<char*>(nullptr));
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buf[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) run.output.append(buf, size_t(n));
        }
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            run.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
    }
    close(master);
    return run;
}

TEST(UnusableTerminal, IsRefusedWithAMessage) {
    std::string dir = make_temp_dir();
    PtyRun run = run_on_pty(dir, "dumb", false);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("this terminal cannot show the program"), std::string::npos) << run.output;
}

TEST(UnusableTerminal, AKeyScriptStillRunsHeadless) {
    std::string dir = make_temp_dir();
    PtyRun run = run_on_pty(dir, "dumb", true);
    EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
