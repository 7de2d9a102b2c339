// What a new user reads: the README's designs are real, correct designs in
// the normal layout, its links and pictures exist, and the manual pages
// cover every qxtool subcommand and format without complaints.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

// Holds the README and manual pages against the files and programs they describe. Small readers
// pull designs, link targets, heading anchors and subcommand names out of files, directories and
// the tool's own help, so a new construct picture source or subcommand is checked without changing
// a list here. The tests then compare these with the text of the README and manual, or run qxtool
// and groff on them.
std::string readme() { return read_file(source_dir() + "/README.md"); }

// The designs the README quotes, each shown in a fenced block as it stands
// in its file: the construct pictures' sources and the opening example.
std::vector<std::string> quoted_designs() {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(source_dir() + "/docs/constructs"))
        if (entry.path().extension() == ".qx") files.push_back("docs/constructs/" + entry.path().filename().string());
    // A directory is read in no fixed order; sorting makes the order of failures repeatable.
    std::sort(files.begin(), files.end());
    files.push_back("examples/login.qx");
    return files;
}

// Targets of the Markdown links and pictures: "](target)".
std::vector<std::string> link_targets(const std::string& text) {
    std::vector<std::string> targets;
    for (size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) {
        size_t end = text.find(')', at + 2);
        // Without a closing parenthesis no later link can be complete either, so the search ends.
        if (end == std::string::npos) break;
        targets.push_back(text.substr(at + 2, end - at - 2));
    }
    return targets;
}

// The anchor a heading gets: small letters, blanks as hyphens, no punctuation.
std::string anchor_of(const std::string& heading) {
    std::string a;
    for (char c : heading) {
        // std::isalnum and std::tolower are undefined for negative values, which a plain char can
        // have for bytes above 127.
        unsigned char u = uint8_t(c);
        if (std::isalnum(u)) a += char(std::tolower(u));
        else if (c == ' ' || c == '-') a += '-';
        else if (c == '_') a += '_';
    }
    return a;
}

std::set<std::string> heading_anchors(const std::string& text) {
    std::set<std::string> anchors;
    std::istringstream lines(text);
    bool fenced = false;
    for (std::string line; std::getline(lines, line);) {
        // Lines starting with # inside a fenced block, such as shell comments, are not headings.
        // The fence marks themselves switch the state.
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (fenced || line.empty() || line[0] != '#') continue;
        size_t start = line.find_first_not_of('#');
        // Skips the # signs and then the blanks, so "## Getting started" gives "getting-started".
        anchors.insert(anchor_of(line.substr(line.find_first_not_of(' ', start))));
    }
    return anchors;
}

// The subcommand names qxtool lists in its help.
std::vector<std::string> qxtool_subcommands() {
    std::string dir = make_temp_dir();
    RunResult r = run_qxtool(dir, {"--help"});
    fs::remove_all(dir);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> names;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, name;
        // A help line counts when its first word is qxtool and a second one follows: "qxtool parse
        // FILE" gives parse.
        if (words >> first >> name && first == "qxtool") names.push_back(name);
    }
    return names;
}

TEST(Readme, QuotesEachDesignAsItsFileHasIt) {
    const std::string text = readme();
    for (const std::string& file : quoted_designs()) {
        const std::string design = read_file(source_dir() + "/" + file);
        ASSERT_FALSE(design.empty()) << file;
        // The fences are part of the search, so a design with lines added or left out at either
        // end does not match. The file must end in a newline for the closing fence to start its
        // own line.
        EXPECT_NE(text.find("```\n" + design + "```\n"), std::string::npos) << file << " is not quoted as it stands";
    }
}

TEST(Readme, EveryQuotedDesignIsCorrectAndInTheNormalLayout) {
    for (const std::string& file : quoted_designs()) {
        std::string dir = make_temp_dir();
        const std::string path = source_dir() + "/" + file;
        RunResult parsed = run_qxtool(dir, {"parse", path});
        EXPECT_EQ(parsed.out, "ok\n") << file << ": " << parsed.err;
        RunResult tidy = run_qxtool(dir, {"prettify", path});
        // A design in the normal layout comes out of the prettifier unchanged, byte for byte.
        EXPECT_EQ(tidy.out, read_file(path)) << file;
        fs::remove_all(dir);
    }
}

TEST(Readme, EachConstructIsShownWithItsPicture) {
    const std::vector<std::string> targets = link_targets(readme());
    for (const std::string& file : quoted_designs()) {
        if (file.rfind("docs/constructs/", 0) != 0) continue;
        // Drops the three characters of ".qx"; the picture must lie beside its design under the
        // same name.
        const std::string picture = file.substr(0, file.size() - 3) + ".png";
        EXPECT_NE(std::find(targets.begin(), targets.end(), picture), targets.end()) << picture << " is not shown";
    }
}

TEST(Readme, LinksAndPicturesLeadSomewhere) {
    const std::string text = readme();
    const std::set<std::string> anchors = heading_anchors(text);
    for (const std::string& target : link_targets(text)) {
        // Web addresses are passed over, so the test needs no network.
        if (target.rfind("http", 0) == 0) continue;
        if (target[0] == '#') {
            EXPECT_TRUE(anchors.count(target.substr(1))) << "no heading for " << target;
            continue;
        }
        // Other targets are relative to the README, which lies at the top of the source tree.
        const std::string path = source_dir() + "/" + target;
        EXPECT_TRUE(file_exists(path)) << target;
        if (target.size() > 4 && target.compare(target.size() - 4, 4, ".png") == 0) {
            Bitmap picture;
            EXPECT_TRUE(read_bitmap(path, picture)) << target;
            EXPECT_GT(picture.dark_count(), 0) << target << " is blank";
        }
    }
}

TEST(Manual, DescribesEveryQxtoolSubcommand) {
    const std::string page = read_file(source_dir() + "/man/qxtool.1");
    const std::string guide = readme();
    const std::vector<std::string> names = qxtool_subcommands();
    // With no names the loop below would check nothing and the test would pass.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        // The blank after the name keeps a longer name that begins the same way from counting as a
        // match.
        EXPECT_NE(page.find(".BI " + name + " "), std::string::npos) << name << " missing from qxtool.1";
        EXPECT_NE(guide.find("`" + name + " "), std::string::npos) << name << " missing from the README";
    }
}

TEST(Manual, PagesFormatWithoutWarnings) {
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "no groff here";
    for (const char* page : {"tessary.1", "qxtool.1"}) {
        std::string dir = make_temp_dir();
        const std::string out = dir + "/warnings";
        const std::string command =
            "groff -man -Tutf8 -ww -z '" + source_dir() + "/man/" + page + "' >'" + out + "' 2>&1";
        // Warnings alone need not change groff's exit status, so both the status and the file of
        // collected messages are checked. The -z option leaves out the formatted page.
        EXPECT_EQ(std::system(command.c_str()), 0) << page;
        EXPECT_EQ(read_file(out), "") << page;
        fs::remove_all(dir);
    }
}

}  // namespace
