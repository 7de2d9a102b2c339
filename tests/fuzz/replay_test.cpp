// Every input a fuzz target once failed on is kept under
// tests/fuzz_inputs/<target>/ and replayed here through the target's own
// entry point, so that a fault that was fixed stays fixed.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "../../fuzz/fuzz_entries.h"

namespace {

namespace fs = std::filesystem;

fs::path kept_inputs_dir() { return fs::path(TESSARY_SOURCE_DIR) / "tests" / "fuzz_inputs"; }

// A fault found in code still being written is kept in <target>/pending/
// until it is fixed; then its input moves up beside the others.
std::vector<fs::path> kept_inputs(const std::string& target, const char* subfolder = "") {
    std::vector<fs::path> files;
    fs::path dir = kept_inputs_dir() / target / subfolder;
    if (!fs::is_directory(dir)) return files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KeptInputs : public ::testing::TestWithParam<FuzzEntry> {
protected:
    void TearDown() override { fuzz_stop(); }
};

TEST_P(KeptInputs, RunCleanThroughTheirTarget) {
    const FuzzEntry& entry = GetParam();
    for (const fs::path& file : kept_inputs(entry.name)) {
        SCOPED_TRACE(file.string());
        std::vector<uint8_t> data = bytes_of(file);
        EXPECT_EQ(entry.run(data.data(), data.size()), "");
    }
}

// Run with --gtest_also_run_disabled_tests to see which are fixed by now.
TEST_P(KeptInputs, DISABLED_PendingOnesRunClean) {
    const FuzzEntry& entry = GetParam();
    for (const fs::path& file : kept_inputs(entry.name, "pending")) {
        SCOPED_TRACE(file.string());
        std::vector<uint8_t> data = bytes_of(file);
        EXPECT_EQ(entry.run(data.data(), data.size()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, KeptInputs, ::testing::ValuesIn(fuzz_entries),
                         [](const ::testing::TestParamInfo<FuzzEntry>& entry_info) { return std::string(entry_info.param.name); });

// An input kept under a name no target has would never be replayed.
TEST(KeptInputFolders, EachNamesATarget) {
    if (!fs::is_directory(kept_inputs_dir())) return;
    for (const fs::directory_entry& e : fs::directory_iterator(kept_inputs_dir())) {
        if (!e.is_directory()) continue;
        EXPECT_NE(find_fuzz_entry(e.path().filename().string()), nullptr) << e.path();
    }
}

}  // namespace

namespace {

// The designs that come with the program meet every check of the targets
// that read designs; the chart is built with the options of a fresh start.
TEST(ExampleDesigns, MeetEveryCheckOfTheDesignTargets) {
    const uint8_t fresh_defaults[] = {0xF8, 0x03, 0x18, 0x03, 0, 0, 0, 0, 0x75, 0x02, 0xB6, 0, 2, 0, 0, 0, 0, 0};
    fs::path examples = fs::path(TESSARY_SOURCE_DIR) / "examples";
    std::vector<fs::path> designs;
    for (const fs::directory_entry& e : fs::directory_iterator(examples))
        if (e.path().extension() == ".qx") designs.push_back(e.path());
    ASSERT_FALSE(designs.empty());
    for (const fs::path& design : designs) {
        SCOPED_TRACE(design.string());
        std::vector<uint8_t> text = bytes_of(design);
        EXPECT_EQ(fuzz_parse_design(text.data(), text.size()), "");
        EXPECT_EQ(fuzz_prettify(text.data(), text.size()), "");
        std::vector<uint8_t> chart(std::begin(fresh_defaults), std::end(fresh_defaults));
        chart.insert(chart.end(), text.begin(), text.end());
        EXPECT_EQ(fuzz_chart(chart.data(), chart.size()), "");
    }
    fuzz_stop();
}

}  // namespace
