// Printing through the whole program: batch printing and "Hard copy" send the
// same bytes, the pages show the chart as the renderer draws it, and the
// virtual printer turns a batch run into page pictures.
#include "e2e/output_e2e.h"
#include "output/print_stream.h"

namespace output_e2e {
namespace {

// The band byte of a chart column: eight dot rows from row 8b, the top one in
// bit 7. A byte 0x1A goes to the printer as 0x1E.
uint8_t printed_band_byte(const Bitmap& chart, int x, int band) {
    uint8_t byte = 0;
    for (int k = 0; k < 8; ++k)
        if (ink(chart, x, band * 8 + k)) byte |= uint8_t(0x80 >> k);
    return byte == 0x1A ? 0x1E : byte;
}

// Dot row y of a chart lies on page pixel rows 5y/3 to 5(y+1)/3: 72 dots an
// inch printed, 120 pixels an inch on the page; columns are 1/120 inch both.
void expect_page_shows_chart(const Bitmap& page, const Bitmap& chart) {
    int bands = (chart.height + 7) / 8;
    ASSERT_GT(page.height, bands * 8 * 5 / 3);
    ASSERT_GT(page.width, chart.width);
    int64_t wrong = 0;
    for (int b = 0; b < bands; ++b)
        for (int x = 0; x < page.width; ++x) {
            uint8_t byte = printed_band_byte(chart, x, b);
            for (int k = 0; k < 8; ++k) {
                int y = b * 8 + k;
                for (int row = y * 5 / 3; row < (y + 1) * 5 / 3; ++row)
                    if (ink(page, x, row) != bool(byte & (0x80 >> k)) && ++wrong < 10)
                        ADD_FAILURE() << "chart " << x << "," << y << " page row " << row;
            }
        }
    EXPECT_EQ(wrong, 0);
    for (int row = bands * 8 * 5 / 3; row < page.height; ++row)
        for (int x = 0; x < page.width; ++x) ASSERT_FALSE(ink(page, x, row)) << x << "," << row;
}

TEST(OutputPrint, BatchPrintingAndHardCopySendTheSameBandsOfTheChart) {
    std::string batch_dir = fresh_dir(), menu_dir = fresh_dir();
    for (const std::string& d : {batch_dir, menu_dir}) copy_example(d, "sequence.qx");
    RunResult batch = run_tessary({.dir = batch_dir, .args = {"sequence.qx"}, .keys = "\n"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    RunResult menu = run_tessary({.dir = menu_dir, .keys = "\ns\nhe"});
    EXPECT_EQ(menu.status, 0) << menu.err;

    std::string printed = read_file(batch_dir + "/tessary.prn");
    // 631 x 183 dots: one page of 23 bands.
    EXPECT_EQ(print_stream::outline(printed), "ESC3 L631x23 FF ESC2");
    EXPECT_EQ(read_file(menu_dir + "/tessary.prn"), printed);

    RunResult decoded = run_qxtool(batch_dir, {"prn2png", "tessary.prn", batch_dir + "/page"});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.out, "1\n");
    Bitmap page;
    ASSERT_TRUE(read_bitmap(batch_dir + "/page-1.png", page));
    EXPECT_FALSE(file_exists(batch_dir + "/page-2.png"));
    expect_page_shows_chart(page, rendered_chart(batch_dir, "sequence.qx"));
}

TEST(OutputPrint, VirtualPrinterTurnsABatchRunIntoThePagesOfEveryChart) {
    std::string dir = fresh_dir();
    copy_example(dir, "sequence.qx");
    copy_example(dir, "ledger.qx");
    RunResult to_file = run_tessary({.dir = dir, .args = {"sequence.qx", "ledger.qx"}, .keys = "\n"});
    EXPECT_EQ(to_file.status, 0) << to_file.err;
    RunResult to_pages = run_tessary({.dir = dir,
                                      .args = {"sequence.qx", "ledger.qx"},
                                      .keys = "\n",
                                      .env = {{"TESSARY_PRINTER", dir + "/out.png"}}});
    EXPECT_EQ(to_pages.status, 0) << to_pages.err;

    // The same pages as the decoder makes of the byte stream: the sequence on
    // one page, then the long ledger chart (one strip, 99 bands a page).
    std::string stream = read_file(dir + "/tessary.prn");
    std::vector<print_stream::Record> bands = print_stream::bands(print_stream::parse(stream));
    ASSERT_GT(bands.size(), 23u);
    int ledger_pages = int(bands.size() - 23 + 98) / 99;
    ASSERT_GT(ledger_pages, 1);
    RunResult decoded = run_qxtool(dir, {"prn2png", "tessary.prn", dir + "/decoded"});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.out, std::to_string(1 + ledger_pages) + "\n");
    for (int n = 1; n <= 1 + ledger_pages; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        Bitmap printed, expected;
        ASSERT_TRUE(read_bitmap(dir + "/out-" + std::to_string(n) + ".png", printed));
        ASSERT_TRUE(read_bitmap(dir + "/decoded-" + std::to_string(n) + ".png", expected));
        EXPECT_EQ(printed.pixels, expected.pixels);
    }
    // Each chart begins with ink on its first page (the ledger's last page may
    // carry only its blank last dot rows).
    for (int n : {1, 2}) {
        Bitmap page;
        ASSERT_TRUE(read_bitmap(dir + "/out-" + std::to_string(n) + ".png", page));
        EXPECT_GT(page.dark_count(), 0) << "page " << n;
    }
    EXPECT_FALSE(file_exists(dir + "/out-" + std::to_string(2 + ledger_pages) + ".png"));
    Bitmap first;
    ASSERT_TRUE(read_bitmap(dir + "/out-1.png", first));
    expect_page_shows_chart(first, rendered_chart(dir, "sequence.qx"));
}

TEST(OutputPrint, Prn2pngSaysWhenTheStreamCannotBeRead) {
    std::string dir = fresh_dir();
    RunResult r = run_qxtool(dir, {"prn2png", "absent.prn", dir + "/page"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read absent.prn"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(dir + "/page-1.png"));
}

}  // namespace
}  // namespace output_e2e
