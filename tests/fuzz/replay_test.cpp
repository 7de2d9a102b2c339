// Every fuzz target has inputs kept under tests/fuzz_inputs/<target>/: the
// ones each fuzz run starts from, and every input a target once failed on.
// They are replayed here through the target's own entry point, so that a
// fault that was fixed stays fixed, and a target with nothing kept fails
// instead of passing over an empty folder.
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

std::vector<fs::path> kept_inputs(const std::string& target) {
    std::vector<fs::path> files;
    fs::path dir = kept_inputs_dir() / target;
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
    const std::vector<fs::path> files = kept_inputs(entry.name);
    ASSERT_FALSE(files.empty()) << "nothing kept in " << (kept_inputs_dir() / entry.name)
                                << ": a replay of no input cannot fail";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::vector<uint8_t> data = bytes_of(file);
        EXPECT_EQ(entry.run(data.data(), data.size()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, KeptInputs, ::testing::ValuesIn(fuzz_entries),
                         [](const ::testing::TestParamInfo<FuzzEntry>& entry_info) { return std::string(entry_info.param.name); });

// An input kept under a name no target has, or in a folder below a
// target's, would never be replayed.
TEST(KeptInputFolders, EachNamesATargetAndHoldsOnlyInputs) {
    ASSERT_TRUE(fs::is_directory(kept_inputs_dir()));
    for (const fs::directory_entry& e : fs::directory_iterator(kept_inputs_dir())) {
        EXPECT_TRUE(e.is_directory()) << e.path();
        if (!e.is_directory()) continue;
        EXPECT_NE(find_fuzz_entry(e.path().filename().string()), nullptr) << e.path();
        for (const fs::directory_entry& input : fs::directory_iterator(e.path()))
            EXPECT_TRUE(input.is_regular_file()) << input.path();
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

// The sources of the guide's charts from code meet every check of the
// import's targets, as its designs meet those of the design targets.
TEST(ExampleSources, MeetEveryCheckOfTheImportTargets) {
    fs::path code = fs::path(TESSARY_SOURCE_DIR) / "examples" / "code";
    std::vector<fs::path> sources;
    for (const fs::directory_entry& e : fs::directory_iterator(code)) sources.push_back(e.path());
    ASSERT_FALSE(sources.empty());
    for (const fs::path& source : sources) {
        SCOPED_TRACE(source.string());
        std::vector<uint8_t> text = bytes_of(source);
        const std::string extension = source.extension().string();
        ASSERT_TRUE(extension == ".c" || extension == ".py") << "a source of neither language";
        EXPECT_EQ(extension == ".c" ? fuzz_import_c(text.data(), text.size())
                                    : fuzz_import_python(text.data(), text.size()),
                  "");
    }
    fuzz_stop();
}

}  // namespace
