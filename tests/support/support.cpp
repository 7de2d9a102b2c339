/*
 * Runs programs as child processes with a controlled environment, folder and time limit, and
 * collects their output, exit status and screen log; the rest prepares the files, limits and users
 * such runs need. The public run functions all end in run_process, which forks, feeds standard
 * input and drains both outputs in one poll loop, then waits for the child. Folders from
 * make_temp_dir go on one shared list that is cleared away at exit. limit_file_size has to be
 * called before the run, because it rewrites the options the run is started from.
 */
#include "support/support.h"
#include <filesystem>
#include <system_error>
#include <vector>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <map>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include "platform/host/handles.h"
#include "platform/pages/png.h"

extern char** environ;

namespace {

// Every directory a test made is removed when the test program ends, unless
// TESSARY_KEEP_TEST_DIRS is set (to look at what a failing test left).
// A child forked by a test and ending through exit() must leave them alone.
struct MadeDirs {
    std::vector<std::string> dirs;
    // Taken when the list is first built. A forked child inherits this value but has a different
    // getpid(), which is how the destructor tells the two apart.
    pid_t owner = getpid();
    ~MadeDirs() {
        if (getpid() != owner || std::getenv("TESSARY_KEEP_TEST_DIRS")) return;
        for (const std::string& d : dirs) {
            // The error_code overload keeps a failed removal from throwing out of a destructor.
            std::error_code ignored;
            std::filesystem::remove_all(d, ignored);
        }
    }
};

MadeDirs& made_dirs() {
    // Built on first use, so it is ready for own_state_folder below, whose initialiser calls
    // make_temp_dir before main starts.
    static MadeDirs made;
    return made;
}

}  // namespace

std::string make_temp_dir();

namespace {
// The tests and the runs they start keep what lasts past a run in a state
// folder of their own, never the user's.
const bool own_state_folder = [] {
    // Children receive this setting as well, since child_environment passes on every variable
    // outside the TESSARY_ group.
    std::string dir = make_temp_dir();
    return !dir.empty() && ::setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1) == 0;
}();
}  // namespace

std::string make_temp_dir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessary-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable string. The folder gets mode 0700:
    // a run as another user cannot enter it until give_to or a change of mode lets it in.
    char* made = mkdtemp(pattern.data());
    if (!made) return std::string();
    made_dirs().dirs.emplace_back(made);
    return made;
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string defaults_file(const std::vector<int16_t>& values) {
    std::string bytes;
    // Going through uint16_t keeps the bit pattern of negative values: 258 becomes 02 01 and -2
    // becomes FE FF.
    for (int16_t v : values) {
        bytes += char(uint16_t(v) & 0xFF);
        bytes += char(uint16_t(v) >> 8);
    }
    return bytes;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

unsigned mode_of(const std::string& path) {
    struct stat st {};
    // no_mode has bits outside 07777, so a missing file cannot be mistaken for one with mode 0.
    return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : no_mode;
}

std::set<std::string> directory_entries(const std::string& dir) {
    std::set<std::string> names;
    DirPtr d(::opendir(dir.c_str()));
    if (!d) return names;
    while (dirent* e = ::readdir(d.get())) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    return names;
}

std::set<std::string> hidden_entries(const std::string& dir) {
    std::set<std::string> names;
    for (const std::string& name : directory_entries(dir))
        if (name[0] == '.') names.insert(name);
    return names;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    // The signal is ignored before the limit goes in, and the destructor lifts the limit before
    // restoring the handler, so no write can hit the limit while the signal still kills.
    handler_before = std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &before) != 0) return;
    // Only the soft limit is lowered. With the hard limit untouched, the destructor can raise it
    // again without privileges.
    rlimit small = before;
    small.rlim_cur = bytes;
    set = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (set) ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler_before);
}

int64_t Bitmap::dark_count() const {
    int64_t n = 0;
    for (uint8_t p : pixels) n += p != 0;
    return n;
}

bool read_bitmap(const std::string& path, Bitmap& out) {
    out = Bitmap{};
    if (read_png_bitmap(path, out.width, out.height, out.pixels)) return true;
    // Drops whatever a failed read left behind, so the caller gets an empty bitmap.
    out = Bitmap{};
    return false;
}

namespace {

using EnvList = std::vector<std::pair<std::string, std::string>>;

// The child's environment: ours without TESSARY_ settings, then the given ones.
std::vector<std::string> child_environment(const EnvList& set) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq == std::string::npos) continue;
        std::string name = kv.substr(0, eq);
        if (name.rfind("TESSARY_", 0) == 0) continue;
        env[name] = kv.substr(eq + 1);
    }
    // Entries are applied in order, so a later one for the same name wins. run_tessary relies on
    // this when it appends the caller's variables after its own defaults.
    for (const auto& [name, value] : set) {
        if (value.empty() && name != "TESSARY_KEYS") env.erase(name);
        else env[name] = value;
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

int64_t now_ms() {
    // The monotonic clock keeps a change of the system time from moving a run's deadline.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct Pipe {
    int fd[2] = {-1, -1};
    ~Pipe() { close_both(); }
    // The child's copies on 0, 1 and 2 come from dup2 and do not carry the close-on-exec flag; the
    // originals vanish at execve. Otherwise the child would hold the write end of its own input
    // and never see it end.
    bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
    // Setting -1 makes a second close harmless, and run_process reads -1 as "this stream is
    // finished".
    void close_end(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
    void close_both() { close_end(0); close_end(1); }
};

// Runs program with args in dir; stdin_text goes to its standard input.
RunResult run_process(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                      const EnvList& env, const std::string& stdin_text, int timeout_ms, int uid = -1,
                      int gid = -1) {
    RunResult result;
    result.dir = dir;
    std::vector<std::string> envs = child_environment(env);
    // envp and argv point into the strings of envs and argv_s, so neither vector may change from
    // here until execve.
    std::vector<char*> envp;
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    Pipe in, out, err;
    if (!in.open() || !out.open() || !err.open()) return result;
    pid_t pid = ::fork();
    if (pid < 0) return result;
    if (pid == 0) {
        ::dup2(in.fd[0], 0);
        ::dup2(out.fd[1], 1);
        ::dup2(err.fd[1], 2);
        // Groups go first, because after setuid the process may no longer change them; setgroups
        // also drops root's extra groups. Failures before the program starts show as exit status
        // 125 for the identity, 126 for the folder and 127 for execve.
        if (gid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(gid)) != 0)) ::_exit(125);
        if (uid >= 0 && ::setuid(uid_t(uid)) != 0) ::_exit(125);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent must give up its copies of the child's ends. If it kept a write end of out or
    // err, read would never report the end and the loop would last until the timeout.
    in.close_end(0);
    out.close_end(1);
    err.close_end(1);
    ::fcntl(in.fd[1], F_SETFL, O_NONBLOCK);
    // The input end is non-blocking, so a long text goes out in pieces between reads. A blocking
    // write could deadlock with a child that is itself stuck on a full output pipe.
    size_t written = 0;
    if (stdin_text.empty()) in.close_end(1);

    // A child may exit without reading its input; the write then fails with EPIPE instead of
    // killing the tests.
    std::signal(SIGPIPE, SIG_IGN);
    int64_t deadline = now_ms() + timeout_ms;
    // The loop ends when both outputs are closed, not when the child exits, so output still in the
    // pipes is collected.
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out.fd[0] >= 0) fds[n++] = {out.fd[0], POLLIN, 0};
        if (err.fd[0] >= 0) fds[n++] = {err.fd[0], POLLIN, 0};
        if (in.fd[1] >= 0) fds[n++] = {in.fd[1], POLLOUT, 0};
        int64_t left = deadline - now_ms();
        if (left <= 0) {
            result.timed_out = true;
            ::kill(pid, SIGKILL);
            // The waitpid below still reaps the killed child, whose status then reads 137 (128 +
            // 9).
            break;
        }
        if (::poll(fds, nfds_t(n), int(left)) < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the
            // read that follows returns 0 and closes our end.
            if (!fds[i].revents) continue;
            if (fds[i].fd == in.fd[1]) {
                ssize_t w = ::write(in.fd[1], stdin_text.data() + written, stdin_text.size() - written);
                if (w > 0) written += size_t(w);
                // Closing after the last byte is what lets the child see the end of its input.
                if (w < 0 || written == stdin_text.size()) in.close_end(1);
                continue;
            }
            char buf[65536];
            ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
            bool is_out = fds[i].fd == out.fd[0];
            if (r <= 0) {
                (is_out ? out : err).close_end(0);
                continue;
            }
            (is_out ? result.out : result.err).append(buf, size_t(r));
        }
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
    }
    return result;
}

}  // namespace

RunResult run_tessary(const RunOptions& options) {
    std::string dir = options.dir.empty() ? make_temp_dir() : options.dir;
    EnvList env = {
        {"TESSARY_DISPLAY", "headless"},
        {"TESSARY_PRINTER", dir + "/tessary.prn"},
    };
    // An earlier run's log in the same folder is deleted first, so a program that writes none does
    // not appear to have shown the old screens.
    std::string log = dir + "/screens.log";
    if (options.screen_log) {
        ::unlink(log.c_str());
        env.emplace_back("TESSARY_SCREEN_LOG", log);
    }
    if (!options.keys_on_stdin) env.emplace_back("TESSARY_KEYS", options.keys);
    env.insert(env.end(), options.env.begin(), options.env.end());
    std::string program = options.program.empty() ? std::string(TESSARY_BIN) : options.program;
    RunResult r = run_process(program, options.args, dir, env, options.keys_on_stdin ? options.keys : std::string(),
                              options.timeout_ms, options.uid, options.gid);
    if (options.screen_log) r.screens = read_screen_log(log);
    return r;
}

RunResult run_tessary(const std::string& dir, const std::vector<std::string>& args, const std::string& keys) {
    RunOptions o;
    o.dir = dir;
    o.args = args;
    o.keys = keys;
    return run_tessary(o);
}

RunResult run_qxtool(const std::string& dir, const std::vector<std::string>& args, const EnvList& env) {
    return run_process(QXTOOL_BIN, args, dir, env, std::string(), 30000);
}

RunResult run_program(const std::string& dir, const std::string& program, const std::vector<std::string>& args) {
    return run_process(program, args, dir, EnvList(), std::string(), 30000);
}

bool limit_file_size(RunOptions& options, long bytes, bool signal_kills) {
    const char* prlimit = "/usr/bin/prlimit";
    if (::access(prlimit, X_OK) != 0) return false;
    std::string program = options.program.empty() ? std::string(TESSARY_BIN) : options.program;
    // The shell takes the program as $0 and its arguments as "$@", so names with blanks or quotes
    // pass unchanged. exec keeps the same process throughout, so the status and any killing signal
    // are the program's own. An ignored signal stays ignored across exec, which is how the trap
    // reaches the program.
    std::vector<std::string> args = {
        "-c",
        std::string(signal_kills ? "" : "trap '' XFSZ; ") + "exec " + prlimit + " --fsize=" + std::to_string(bytes) +
            " --core=0 \"$0\" \"$@\"",
        program};
    // The original arguments are copied here, before options.args is replaced.
    args.insert(args.end(), options.args.begin(), options.args.end());
    options.program = "/bin/sh";
    options.args = args;
    return true;
}

namespace {

// Whether a run as that user can start the programs and read their data:
// a checkout under a directory only root may enter (a fresh temporary
// directory, say) hides them from everybody else.
bool programs_reachable_by(uid_t uid, gid_t gid) {
    // Giving up root cannot be undone, so a child tries it and reports through its exit status
    // while the tests keep their privileges.
    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // setuid called by root changes the real user id too, and that is the one access() judges
        // by.
        bool reached = ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 &&
                       ::access(TESSARY_BIN, X_OK) == 0 && ::access(QXTOOL_BIN, X_OK) == 0 &&
                       ::access(TESSARY_TEST_DATA_DIR, R_OK | X_OK) == 0;
        ::_exit(reached ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TestUser unprivileged_user() {
    TestUser user;
    // uid and gid stay -1 here, so run_process skips the switch of user and give_to has nothing to
    // do.
    if (::geteuid() != 0) {
        user.usable = true;
        user.why_not = "the tests do not run as root, so they cannot act as another user";
        return user;
    }
    const passwd* nobody = ::getpwnam("nobody");
    // An account with id 0 would pass every permission check, so it does not serve as an
    // unprivileged user.
    if (!nobody || nobody->pw_uid == 0) {
        user.why_not = "there is no user nobody to run as";
        return user;
    }
    if (!programs_reachable_by(nobody->pw_uid, nobody->pw_gid)) {
        user.why_not = "user nobody cannot reach the build folder (" +
                       std::filesystem::path(TESSARY_BIN).parent_path().string() + ")";
        return user;
    }
    user.uid = int(nobody->pw_uid);
    user.gid = int(nobody->pw_gid);
    user.is_other = true;
    user.usable = true;
    return user;
}

bool give_to(const TestUser& user, const std::string& path) {
    if (!user.is_other) return true;
    return ::chown(path.c_str(), uid_t(user.uid), gid_t(user.gid)) == 0;
}

TestUser another_unprivileged_user() {
    constexpr int stranger = 4242;
    TestUser nobody = unprivileged_user();
    // Setting only why_not leaves usable false, even without root, where unprivileged_user itself
    // reports a usable user.
    if (!nobody.is_other) return TestUser{.why_not = nobody.why_not};
    if (::getpwuid(uid_t(stranger))) return TestUser{.why_not = "user id 4242 has an account here"};
    // chown and setuid work on bare numbers, so the id needs no account. The values fill uid, gid,
    // is_other and usable in that order.
    return {stranger, stranger, true, true};
}

std::string test_data_dir() { return TESSARY_TEST_DATA_DIR; }
std::string source_dir() { return TESSARY_SOURCE_DIR; }
