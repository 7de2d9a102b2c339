// Which display the program takes with no TESSARY_DISPLAY: the window when
// it is started from a desktop with no terminal at all, the key script when
// standard input carries one or there is no desktop; and the desktop's menu
// entry, which starts the window in ~/charts or the home directory.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include "e2e/window_spawn.h"

namespace window_e2e {
namespace {

std::vector<std::pair<std::string, std::string>> desktop_env(const std::string& dir) {
    ::mkdir((dir + "/tmp").c_str(), 0700);
    return {{"DISPLAY", ":97"}, {"SDL_VIDEODRIVER", "offscreen"}, {"TMPDIR", dir + "/tmp"},
            {"TESSARY_SCREEN_LOG", dir + "/screens.log"}, {"TESSARY_PRINTER", dir + "/tessary.prn"}};
}

TEST(WindowChoice, NoTerminalAtAllOnADesktopOpensTheWindow) {
    std::string dir = make_temp_dir();
    Spawned s = spawn(dir, {TESSARY_BIN}, desktop_env(dir));
    ASSERT_GT(s.pid, 0);
    // The window waits at the about screen for a person; its log says it is a window.
    bool shown = wait_for_text(dir + "/screens.log", "--- screen 1 window");
    ::kill(s.pid, SIGTERM);
    int status = wait_for_end(s);
    EXPECT_TRUE(shown) << read_file(dir + "/err.txt");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(directory_entries(dir + "/tmp"), std::set<std::string>{}) << "scratch files left behind";
}

TEST(WindowChoice, AScriptOnStandardInputOrNoDesktopKeepsTheHeadlessDisplay) {
    for (int way = 0; way < 2; ++way) {
        std::string dir = make_temp_dir();
        auto env = desktop_env(dir);
        if (way == 1) env.erase(env.begin());   // no DISPLAY
        Spawned s = spawn(dir, {TESSARY_BIN}, env, way == 0 ? "\ne" : "");
        int status = wait_for_end(s);
        ASSERT_TRUE(WIFEXITED(status)) << way;
        EXPECT_EQ(WEXITSTATUS(status), way == 0 ? 0 : 3) << way << read_file(dir + "/err.txt");
        EXPECT_NE(read_file(dir + "/screens.log").find("--- screen 1 text"), std::string::npos) << way;
    }
}

// The value of Exec as the desktop's launcher reads it: the string escapes
// of the file, then the quoting of the command line.
std::vector<std::string> exec_arguments(const std::string& desktop_file) {
    std::ifstream in(desktop_file);
    std::string line, value;
    while (std::getline(in, line))
        if (line.rfind("Exec=", 0) == 0) value = line.substr(5);
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            char c = value[++i];
            unescaped += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            unescaped += value[i];
        }
    }
    std::vector<std::string> args;
    std::string arg;
    bool quoted = false, any = false;
    for (size_t i = 0; i < unescaped.size(); ++i) {
        char c = unescaped[i];
        if (quoted && c == '\\' && i + 1 < unescaped.size()) {
            arg += unescaped[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any || !arg.empty()) args.push_back(arg);
            arg.clear();
            any = false;
        } else {
            arg += c;
        }
    }
    if (any || !arg.empty()) args.push_back(arg);
    return args;
}

std::string entry_value(const std::string& desktop_file, const std::string& key) {
    std::ifstream in(desktop_file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// The launcher hands a design over as "--view FILE" (and nothing after
// --view from the menu, where the program finds the charts folder itself);
// the entry is offered for the designs' own MIME type.
TEST(DesktopEntry, OpensADesignWithViewAndIsOfferedForItsType) {
    const std::string entry = source_dir() + "/data/desktop/tessary.desktop";
    EXPECT_EQ(exec_arguments(entry), (std::vector<std::string>{"tessary", "--view", "%f"}));
    EXPECT_EQ(entry_value(entry, "TryExec"), "tessary");
    const std::string mime = read_file(source_dir() + "/data/desktop/tessary-design.xml");
    const std::string type = entry_value(entry, "MimeType");
    ASSERT_FALSE(type.empty());
    ASSERT_EQ(type.back(), ';');
    EXPECT_NE(mime.find("<mime-type type=\"" + type.substr(0, type.size() - 1) + "\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.qx\"/>"), std::string::npos);
}

TEST(DesktopEntry, TheDescriptionsAreValid) {
    const std::string dir = source_dir() + "/data/desktop";
    if (std::system("command -v appstreamcli >/dev/null 2>&1") == 0) {
        const std::string check = "appstreamcli validate --no-net '" + dir + "/io.tessary.Tessary.metainfo.xml' >/dev/null 2>&1";
        EXPECT_EQ(std::system(check.c_str()), 0);
    }
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        const std::string check = "desktop-file-validate '" + dir + "/tessary.desktop' >/dev/null 2>&1";
        EXPECT_EQ(std::system(check.c_str()), 0);
    }
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        const std::string check = "xmllint --noout '" + dir + "/tessary-design.xml' >/dev/null 2>&1";
        EXPECT_EQ(std::system(check.c_str()), 0);
    }
}

}  // namespace
}  // namespace window_e2e
