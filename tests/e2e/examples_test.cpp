// The example designs that come with the program, each taken through what a
// new user does with it: check it, tidy it, print it.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

// The one example that is meant to fail, with the report it must give.
struct FaultyExample {
    std::string name;
    std::string report;      // what a batch run prints for it
    std::string position;    // what qxtool parse prints on standard output
};

const FaultyExample faulty_examples[] = {
    // "whlie": the error sits on the l, the first letter that does not fit "while".
    {"error.qx", "Syntax error on file error.qx line 3 .\nThe keyword \"while\" is misspelled.\n\f", "position 52\n"},
};

const FaultyExample* faulty(const std::string& name) {
    for (const FaultyExample& f : faulty_examples)
        if (f.name == name) return &f;
    return nullptr;
}

std::vector<std::string> example_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(source_dir() + "/examples"))
        if (entry.path().extension() == ".qx") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string example_text(const std::string& name) { return read_file(source_dir() + "/examples/" + name); }

// A directory of one test's own, removed with everything in it at the end.
struct ScratchDir {
    std::string path = make_temp_dir();
    ScratchDir() = default;
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Holds a copy of the example, so that runs never touch the sources and each
// finds its own printer file.
struct ExampleCopy : ScratchDir {
    explicit ExampleCopy(const std::string& name) {
        EXPECT_TRUE(write_file(path + "/" + name, example_text(name)));
    }
};

// Every stretch of white space outside the quoted texts replaced by another,
// untidy one: blank lines, tabs, odd indentation. The prettifier must bring
// the normal layout back from it.
std::string untidy(const std::string& text) {
    const std::string mess = "\n\n \t  \n   ";
    auto white = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
    std::string out = mess;
    bool quoted = false;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (!quoted && white(c)) {
            while (i < text.size() && white(text[i])) ++i;
            out += mess;
            continue;
        }
        if (c == '"') quoted = !quoted;
        out += c;
        ++i;
    }
    return out + mess;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Printer bytes: line spacing for bit-image bands first, a double-density
// band, and the spacing put back at the end of the chart.
const std::string band_spacing = "\x1b" "3" "\x18";
const std::string double_density_band = "\x1b" "L";
const std::string spacing_reset = "\x1b" "2";

class Example : public ::testing::TestWithParam<std::string> {};

TEST(Examples, ThereAreGoodOnesAndTheFaultyOne) {
    std::vector<std::string> names = example_names();
    for (const FaultyExample& f : faulty_examples)
        EXPECT_NE(std::find(names.begin(), names.end(), f.name), names.end()) << f.name;
    EXPECT_GT(names.size(), std::size(faulty_examples));
}

TEST_P(Example, ParsesOrGivesItsReport) {
    const std::string name = GetParam();
    ExampleCopy copy(name);
    const std::string& dir = copy.path;
    RunResult r = run_qxtool(dir, {"parse", name});
    if (const FaultyExample* f = faulty(name)) {
        EXPECT_EQ(r.status, 1);
        // The report batch mode prints is parse's output, a line end in place of its form feed.
        EXPECT_EQ(r.out, f->report.substr(0, f->report.size() - 1) + f->position);
        EXPECT_EQ(r.err.find('\f'), std::string::npos) << r.err;
        return;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
}

TEST_P(Example, IsKeptInTheNormalLayout) {
    const std::string name = GetParam();
    ExampleCopy copy(name);
    const std::string& dir = copy.path;
    RunResult r = run_qxtool(dir, {"prettify", name});
    if (faulty(name)) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        return;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, example_text(name)) << "tidy it with: qxtool prettify examples/" << name;
}

TEST_P(Example, BatchPrettifyRestoresItFromAnUntidyCopy) {
    const std::string name = GetParam();
    ScratchDir scratch;
    const std::string& dir = scratch.path;
    const std::string messy = untidy(example_text(name));
    ASSERT_TRUE(write_file(dir + "/" + name, messy));
    RunResult r = run_tessary({.dir = dir, .args = {"-P", name}, .keys = "\n", .keys_on_stdin = true});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.timed_out);
    const std::string after = read_file(dir + "/" + name);
    if (const FaultyExample* f = faulty(name)) {
        EXPECT_EQ(after, messy);   // a design with an error is never rewritten
        EXPECT_EQ(read_file(dir + "/tessary.prn"), f->report);
        return;
    }
    EXPECT_EQ(after, example_text(name));
}

TEST_P(Example, PrintsInABatchRun) {
    const std::string name = GetParam();
    ExampleCopy copy(name);
    const std::string& dir = copy.path;
    // printf '\n' | tessary FILE: the key answers the about screen.
    RunResult r = run_tessary({.dir = dir, .args = {name}, .keys = "\n", .keys_on_stdin = true});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.timed_out);
    const std::string printed = read_file(dir + "/tessary.prn");
    if (const FaultyExample* f = faulty(name)) {
        // The report ends its page, and the failed chart one more.
        EXPECT_EQ(printed, f->report + "\f");
        return;
    }
    EXPECT_TRUE(starts_with(printed, band_spacing));
    EXPECT_NE(printed.find(double_density_band), std::string::npos);
    EXPECT_TRUE(ends_with(printed, "\f" + spacing_reset)) << "the chart is not printed to its end";

    RunResult pages = run_qxtool(dir, {"prn2png", "tessary.prn", "page"});
    ASSERT_EQ(pages.status, 0) << pages.err;
    EXPECT_GE(std::stoi(pages.out), 1);
    Bitmap first;
    ASSERT_TRUE(read_bitmap(dir + "/page-1.png", first));
    EXPECT_GT(first.dark_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Designs, Example, ::testing::ValuesIn(example_names()),
                         [](const ::testing::TestParamInfo<std::string>& name_info) {
                             std::string id = name_info.param.substr(0, name_info.param.find('.'));
                             std::replace_if(id.begin(), id.end(), [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
                             return id;
                         });

TEST(Examples, TheLedgerNeedsSeveralPages) {
    ExampleCopy copy("ledger.qx");
    const std::string& dir = copy.path;
    RunResult r = run_tessary({.dir = dir, .args = {"ledger.qx"}, .keys = "\n", .keys_on_stdin = true,
                               .env = {{"TESSARY_PRINTER", "sheet.png"}}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(file_exists(dir + "/sheet-1.png"));
    EXPECT_TRUE(file_exists(dir + "/sheet-2.png"));
}

}  // namespace
