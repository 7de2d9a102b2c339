// Starting the program as a desktop or a terminal would: with an
// environment of the test's choosing (no TESSARY_ variable, no display, no
// video driver unless given, the state folder in the test's folder), standard input from /dev/null or a pipe,
// standard output and error into files; waited for with a limit.
#pragma once
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include "support/support.h"

extern char** environ;

namespace window_e2e {

struct Spawned {
    pid_t pid = -1;
    std::string dir = {};
};

inline bool dropped_from_environment(const std::string& entry) {
    for (const char* name : {"TESSARY_", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "XAUTHORITY=",
                             "XDG_STATE_HOME="})
        if (entry.rfind(name, 0) == 0) return true;
    return false;
}

// stdin_text empty: standard input is /dev/null; otherwise a pipe carrying it.
inline Spawned spawn(const std::string& dir, const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& env, const std::string& stdin_text = "") {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e)
        if (!dropped_from_environment(*e)) envs.push_back(*e);
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    // The window keeps its place in the test's folder, not in the user's.
    envs.push_back("XDG_STATE_HOME=" + dir + "/state");
    int pipe_fds[2] = {-1, -1};
    if (!stdin_text.empty() && ::pipe(pipe_fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        int in = stdin_text.empty() ? ::open("/dev/null", O_RDONLY) : pipe_fds[0];
        ::dup2(in, 0);
        int out = ::open((dir + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open((dir + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
        ::setsid();   // no controlling terminal, as from a desktop's menu
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : envs) envp.push_back(e.data());
        envp.push_back(nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (!stdin_text.empty()) {
        ::close(pipe_fds[0]);
        ssize_t n = ::write(pipe_fds[1], stdin_text.data(), stdin_text.size());
        (void)n;
        ::close(pipe_fds[1]);
    }
    return Spawned{pid, dir};
}

// The wait status, or -1 when the program did not end in time (it is killed then).
inline int wait_for_end(const Spawned& s, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(s.pid, &status, WNOHANG) == s.pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(s.pid, SIGKILL);
    ::waitpid(s.pid, &status, 0);
    return -1;
}

// True once the file holds the text (polled up to the limit).
inline bool wait_for_text(const std::string& path, const std::string& text,
                          std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (read_file(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace window_e2e
