// A signal that ends the program at the moment its scratch directory has
// just been made still finds the directory noted and removes it. The system
// call that makes the directory is taken over for the test, so that the
// signal comes exactly there.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "platform/dos/dosfile.h"
#include "platform/pc/program.h"
#include "support/support.h"

namespace {
volatile sig_atomic_t signal_after_mkdtemp = 0;
}

extern "C" char* mkdtemp(char* name_template) {
    using Real = char* (*)(char*);
    static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "mkdtemp"));
    char* made = real(name_template);
    if (made && signal_after_mkdtemp) ::raise(SIGTERM);
    return made;
}

namespace {

size_t entries_in(const std::string& dir) {
    size_t n = 0;
    DIR* d = ::opendir(dir.c_str());
    while (dirent* e = d ? ::readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    if (d) ::closedir(d);
    return n;
}

TEST(ScratchSignals, ASignalJustAfterTheDirectoryIsMadeLeavesNothingBehind) {
    std::string tmp = make_temp_dir();
    std::string elsewhere = make_temp_dir();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        ::setenv("TESSARY_DISPLAY", "headless", 1);
        ::setenv("TESSARY_KEYS", "", 1);
        ::setenv("TESSARY_PRINTER", (elsewhere + "/p.prn").c_str(), 1);
        ::unsetenv("TESSARY_SCREEN_LOG");
        platform_start();
        signal_after_mkdtemp = 1;
        scratch_dir();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(entries_in(tmp), 0u) << "the scratch directory was left behind";
}

}  // namespace
