// The documents folder as user-dirs.dirs names it: the forms the file may
// hold, and what is no folder at all.
#include <gtest/gtest.h>
#include <string>
#include "platform/host/userdirs.h"
#include "support/support.h"

namespace {

TEST(UserDirs, TheDocumentsFolderIsReadAsTheShellWouldReadIt) {
    struct Case {
        const char* what;
        std::string file;      // the content of user-dirs.dirs; empty: no file
        std::string folder;    // what it names, "H" standing for the home folder
    };
    const Case cases[] = {
        {"the usual form", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "H/Documents"},
        {"a whole path", "XDG_DOCUMENTS_DIR=\"/srv/papers\"\n", "/srv/papers"},
        {"among others, indented", "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\r\n",
         "H/Dokumente"},
        {"the last one counts", "XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "H/b"},
        {"without quotes", "XDG_DOCUMENTS_DIR=$HOME/Documents\n", ""},
        {"a relative path", "XDG_DOCUMENTS_DIR=\"Documents\"\n", ""},
        {"commented out", "#XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", ""},
        {"another folder only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
        {"no file", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string config = make_temp_dir();
        if (!c.file.empty()) {
            ASSERT_TRUE(write_file(config + "/user-dirs.dirs", c.file));
        }
        std::string expected = c.folder;
        if (!expected.empty() && expected[0] == 'H') expected = "/home/someone" + expected.substr(1);
        EXPECT_EQ(documents_folder_named(config, "/home/someone"), expected);
    }
}

}  // namespace
