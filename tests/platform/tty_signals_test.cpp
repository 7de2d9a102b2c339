// Signals while the terminal backend owns the terminal: a request to end is
// only noted, a second one or a crash gives the terminal back at once and
// removes the scratch files before the signal ends the process. The
// "terminal" here is a pipe, so the bytes written to it can be read back.
#include <gtest/gtest.h>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include "platform/backend/tty_signals.h"
#include "platform/dos/dosfile.h"

namespace {

const std::string reset_text = "\x1b[?1049l<reset>";

std::string read_all(int fd) {
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    return out;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

struct Child {
    int status = 0;
    std::string written = {};   // what reached the "terminal"
    std::string scratch = {};   // the scratch directory the child had made
};

// Runs body in a child process that has the handlers installed with a pipe
// as its terminal.
template <typename Body>
Child run_child(Body body) {
    int out[2], note[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(note), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        ::close(note[0]);
        std::string dir = scratch_dir();
        if (::write(note[1], dir.data(), dir.size()) < 0) ::_exit(90);
        ::close(note[1]);
        tty_signals_install(reset_text, termios{}, out[1]);
        body();
        ::_exit(0);
    }
    ::close(out[1]);
    ::close(note[1]);
    Child c;
    c.scratch = read_all(note[0]);
    c.written = read_all(out[0]);
    ::close(out[0]);
    ::close(note[0]);
    ::waitpid(pid, &c.status, 0);
    return c;
}

TEST(TtySignals, ARequestToEndIsOnlyNoted) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    tty_signals_install(reset_text, termios{}, out[1]);
    EXPECT_EQ(tty_end_request(), 0);
    ::raise(SIGTERM);
    EXPECT_EQ(tty_end_request(), SIGTERM);   // still running: the end comes at the next key wait
    tty_signals_remove();
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    ::close(out[1]);
    EXPECT_EQ(read_all(out[0]), "");          // the terminal was left to the clean end
    ::close(out[0]);
}

TEST(TtySignals, IgnoredSignalsStayIgnored) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &old);
    tty_signals_install(reset_text, termios{}, out[1]);
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    tty_signals_remove();
    ::sigaction(SIGHUP, &old, nullptr);
    ::close(out[0]);
    ::close(out[1]);
}

TEST(TtySignals, ASecondRequestEndsAtOnceWithTheTerminalGivenBack) {
    Child c = run_child([] {
        ::raise(SIGINT);
        ::raise(SIGINT);
        ::_exit(1);   // not reached
    });
    ASSERT_TRUE(WIFSIGNALED(c.status)) << c.status;
    EXPECT_EQ(WTERMSIG(c.status), SIGINT);
    EXPECT_EQ(c.written, reset_text);
    ASSERT_FALSE(c.scratch.empty());
    EXPECT_FALSE(exists(c.scratch));
}

TEST(TtySignals, ACrashGivesTheTerminalBackAndRemovesTheScratchFiles) {
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
        Child c = run_child([sig] { ::raise(sig); });
        ASSERT_TRUE(WIFSIGNALED(c.status)) << "signal " << sig << " status " << c.status;
        EXPECT_EQ(WTERMSIG(c.status), sig);
        EXPECT_EQ(c.written, reset_text) << "signal " << sig;
        ASSERT_FALSE(c.scratch.empty());
        EXPECT_FALSE(exists(c.scratch)) << "signal " << sig;
    }
}

// Recursion that only a full stack stops; called through a volatile pointer
// so that it is not seen as endless.
int (*volatile next_level)(int) = nullptr;
int deeper(int n) {
    volatile char pad[4096];
    pad[0] = char(n);
    if (!next_level) next_level = deeper;
    return next_level(n + 1) + pad[0];
}

TEST(TtySignals, AStackOverflowStillGivesTheTerminalBack) {
    Child c = run_child([] { deeper(0); });
    ASSERT_TRUE(WIFSIGNALED(c.status)) << c.status;
    EXPECT_EQ(WTERMSIG(c.status), SIGSEGV);
    EXPECT_EQ(c.written, reset_text);
}

}  // namespace
