// Start and end of the program: settings, the equipment word, runs without a
// keyboard, and the printer sink.
#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/pc/settings.h"
#include "platform/backend/choose.h"
#include "platform/pc/backend.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/printer.h"
#include "platform/host/ownfiles.h"
#include "platform/pc/program.h"
#include "platform/pc/vpc.h"
#include "support/support.h"

namespace {

// Sets environment variables for one test and puts the old values back.
struct Env {
    // One entry for each set call, in call order; nullopt records that the variable was unset,
    // which is not the same as set to an empty string.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    void set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        // The old value is copied into a string before the change, because setenv or unsetenv may
        // invalidate the pointer getenv returned.
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) ::setenv(name.c_str(), value, 1);
        else ::unsetenv(name.c_str());
    }
    ~Env() {
        // Undone newest first, so a name set twice ends with its first saved value. If
        // TESSARY_KEYS was unset, then set to "" and then removed, the entries are nullopt and "";
        // going backwards puts "" back first and then unsets it.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }
};

struct Program : ::testing::Test {
    Env env;
    std::string dir = make_temp_dir();
    void TearDown() override {
        // TearDown also runs after a failed ASSERT has left the test body, so a backend or printer
        // still open does not reach the next test.
        platform_shutdown();
        reset(vpc);
        vpc.monochrome = false;
        read_settings();
    }
};

TEST_F(Program, EquipmentWordTellsTheAdapter) {
    struct Case {
        const char* adapter;
        uint16_t video_bits;
        bool mono;
    };
    const Case cases[] = {{nullptr, 0x20, false}, {"colour", 0x20, false}, {"mono", 0x30, true}};
    for (const Case& c : cases) {
        env.set("TESSARY_ADAPTER", c.adapter);
        // The start must follow env.set, since it takes the adapter from the environment; each
        // pass starts again in the same process and must replace the previous adapter.
        platform_start_batch();
        // The mask keeps bits 4 and 5, the initial video mode: 0x20 is 80-column colour, 0x30 is
        // monochrome. An unset variable must give the same bits as "colour".
        EXPECT_EQ(bios_equipment_word() & 0x30, c.video_bits) << (c.adapter ? c.adapter : "unset");
        EXPECT_EQ(vpc.monochrome, c.mono);
    }
}

TEST_F(Program, SettingsAreReadFromTheEnvironment) {
    env.set("TESSARY_DISPLAY", "headless");
    env.set("TESSARY_PRINTER", "/tmp/p.prn");
    env.set("TESSARY_GRAPHICS", "symbols");
    env.set("TESSARY_KEYS", "");
    env.set("TESSARY_SCREEN_LOG", "/tmp/log");
    read_settings();
    EXPECT_EQ(settings.display, "headless");
    EXPECT_EQ(settings.printer, "/tmp/p.prn");
    EXPECT_EQ(settings.graphics, "symbols");
    EXPECT_TRUE(settings.keys_set);   // set but empty: an empty script, not standard input
    EXPECT_EQ(settings.keys, "");
    EXPECT_EQ(settings.screen_log, "/tmp/log");
    env.set("TESSARY_KEYS", nullptr);
    read_settings();
    // The second read must clear the flag left by the first; only a variable that is really absent
    // counts as no script.
    EXPECT_FALSE(settings.keys_set);
}

TEST_F(Program, BatchRunWithoutKeyboardEndsWithStatus3) {
    platform_start_batch();
    EXPECT_FALSE(backend);
    EXPECT_FALSE(key_waiting());
    testing::internal::CaptureStderr();
    // Starts at 0 so that a read_key that returns instead of throwing fails the check for 3 below.
    int status = 0;
    try {
        read_key();
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 3);
    EXPECT_NE(err.find("key"), std::string::npos) << err;
}

TEST_F(Program, UnknownDisplayIsRefused) {
    env.set("TESSARY_DISPLAY", "braille");
    env.set("TESSARY_PRINTER", (dir + "/p.prn").c_str());
    testing::internal::CaptureStderr();
    int status = 0;
    // Both calls stand inside the try, so the test holds whichever of them refuses the name; the
    // message must name the variable to correct.
    try {
        platform_start();
        choose_backend();
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("TESSARY_DISPLAY"), std::string::npos);
}

// The printer file is made when the printer is first asked whether it is
// ready: a run that prints nothing leaves none, and empties no old one.
TEST_F(Program, HeadlessStartSetsUpThePrinterAndTheFileComesWithTheFirstAsk) {
    env.set("TESSARY_DISPLAY", "headless");
    env.set("TESSARY_KEYS", "a");
    env.set("TESSARY_PRINTER", (dir + "/p.prn").c_str());
    platform_start();
    choose_backend();
    ASSERT_TRUE(backend);
    // Open means only that the sink is set up; the file itself appears with the printer_ready call
    // below.
    EXPECT_TRUE(printer_is_open());
    EXPECT_FALSE(file_exists(dir + "/p.prn"));
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(printer_ready(), 1);
    EXPECT_TRUE(file_exists(dir + "/p.prn"));
    platform_shutdown();
    EXPECT_FALSE(backend);
    EXPECT_FALSE(printer_is_open());
    EXPECT_TRUE(file_exists(dir + "/p.prn"));
}

TEST_F(Program, APrinterThatCannotBeOpenedIsNotReadyUntilItCanBe) {
    const std::string missing = dir + "/later/p.prn";
    env.set("TESSARY_PRINTER", missing.c_str());
    read_settings();
    printer_open();
    // The directory "later" does not exist yet, so the file cannot be made. The failure must not
    // stick: once mkdir has run, the next ask tries again and gives 1.
    EXPECT_EQ(printer_ready(), 0);
    ASSERT_EQ(::mkdir((dir + "/later").c_str(), 0755), 0);
    EXPECT_EQ(printer_ready(), 1);
    printer_puts("x");
    EXPECT_EQ(printer_close(), PrinterTrouble::none);
    EXPECT_EQ(read_file(missing), "x");
}

TEST_F(Program, APrinterThatIsNeverUsedLeavesTheOldFileAsItWas) {
    const std::string path = dir + "/old.prn";
    write_file(path, "kept");
    env.set("TESSARY_PRINTER", path.c_str());
    read_settings();
    printer_open();
    EXPECT_EQ(printer_close(), PrinterTrouble::none);
    EXPECT_EQ(read_file(path), "kept");
}

TEST_F(Program, PrinterStreamIsWrittenByteForByteAndTruncatedOnce) {
    std::string path = dir + "/out.prn";
    write_file(path, "old contents that must go");
    env.set("TESSARY_PRINTER", path.c_str());
    read_settings();
    printer_open();
    // The length is given because the data holds zero bytes: without it the string would stop
    // after three bytes. CR LF and 0x1A are included to show that nothing is translated or taken
    // as an end of file.
    const std::string bytes("\x1bK\x02\x00\xff\x00\r\n\x1a\n\f", 11);
    // No printer_ready comes first, so the write itself must get the file opened and emptied.
    printer_write(bytes.data(), bytes.size());
    printer_printf("%s %d\n", "page", 2);
    printer_open();   // already open: nothing truncated
    printer_puts("end");
    printer_close();
    EXPECT_EQ(read_file(path), bytes + "page 2\nend");
}

TEST_F(Program, DefaultPrinterFileIsInTheCurrentDirectory) {
    env.set("TESSARY_PRINTER", nullptr);
    std::string old = dos_getcwd();
    // The current directory belongs to the whole process, so the test goes back to the old one
    // before it checks the file.
    ASSERT_EQ(dos_chdir(dir), 1);
    read_settings();
    printer_open();
    printer_puts("x");
    printer_close();
    ASSERT_EQ(dos_chdir(old), 1);
    EXPECT_EQ(read_file(dir + "/tessary.prn"), "x");
}

TEST_F(Program, PngPrinterCollectsTheStreamInsteadOfWritingIt) {
    std::string path = dir + "/pages.png";
    env.set("TESSARY_PRINTER", path.c_str());
    read_settings();
    printer_open();
    // The .png ending of the name is what selects page pictures over a raw stream.
    EXPECT_TRUE(printer.virtual_pages);
    printer_puts("text");
    printer_close();
    EXPECT_FALSE(file_exists(path));   // the pages are pages-1.png ..., never the raw bytes
}

TEST_F(Program, RelativePngPrinterNameIsFixedAtOpen) {
    env.set("TESSARY_PRINTER", "pages.png");
    std::string old = dos_getcwd();
    ASSERT_EQ(dos_chdir(dir), 1);
    read_settings();
    printer_open();
    ASSERT_EQ(dos_chdir(old), 1);
    // The pages are written at the end, when the current directory may have changed.
    EXPECT_EQ(printer.path, dir + "/pages.png");
}

TEST_F(Program, AProgramOfTheBuildTreeUsesTheBuildsData) {
    // The two are compared as text, so they must spell the path alike, not merely lead to the same
    // directory.
    EXPECT_EQ(builtin_data_dir(), test_data_dir());
}

}  // namespace
