// The PDF module: the virtual printer's pages as one PDF file, each page
// the paper's size, the printed dots on it as a one-bit image on the
// printer's own grid, 120 dots an inch across and one row for each 1/72-inch
// dot row of the pins (a stencil the PDF keeps losslessly, scaled to the page
// without smoothing), so that a PDF printer prints the same dots with the
// same page breaks, and a one-dot line stays one dot.
#include <cairo-pdf.h>
#include <cairo.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include "platform/pages/pagesink.h"
#include "platform/pdf/cairo_owners.h"
#include "platform/host/paths.h"
#include "platform/host/wholefile.h"

namespace {

constexpr double points_per_inch = 72.0;


// The rightmost inked column, plus one.
int inked_width(const EscpPage& page) {
    const size_t row_bytes = (size_t(page.width) + 7) / 8;
    int right = 0;
    for (int y = 0; y < page.height; ++y) {
        const uint8_t* row = page.bits.data() + size_t(y) * page.stride;
        for (size_t i = row_bytes; i-- > size_t(right) / 8;)
            if (row[i]) {
                right = std::max(right, int(i * 8) + 8 - std::countr_zero(unsigned(row[i])));
                break;
            }
    }
    return right;
}

// The paper's size in points; without a paper, the sheet the page came on.
// Ink beyond the paper's width widens the page to the carriage, so that
// nothing printed is lost.
void page_size(const EscpPage& page, const EscpPaper& paper, double& width, double& height) {
    width = double(page.width) / escp_page_dpi * points_per_inch;
    height = double(page.height) / page.rows_per_inch * points_per_inch;
    if (paper.width_inches > 0) {
        width = paper.width_inches * points_per_inch;
        if (inked_width(page) > int(paper.width_inches * escp_page_dpi))
            width = double(escp_carriage_width) / escp_page_dpi * points_per_inch;
    }
    if (paper.length_inches > 0) height = paper.length_inches * points_per_inch;
    // cairo keeps a page's extent in whole points and cuts the image there:
    // a paper of 969.6 points is given 970, so its last dot stays on it.
    width = std::ceil(width - 1e-6);
    height = std::ceil(height - 1e-6);
}

// Each byte of a word with its bits in the other order.
constexpr uint64_t bytes_reversed(uint64_t x) {
    x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
    x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
    return ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
}
static_assert(bytes_reversed(0x8001C0F0ull) == 0x0180030Full);

// n bytes, each with its bits in the other order, eight at a time.
void copy_reversed(const uint8_t* from, uint8_t* to, size_t n) {
    for (size_t i = 0; i < n; i += 8) {
        const size_t k = std::min<size_t>(8, n - i);
        uint64_t word = 0;
        std::memcpy(&word, from + i, k);
        word = bytes_reversed(word);
        std::memcpy(to + i, &word, k);
    }
}

// The page's dots as a one-bit alpha image: ink opaque. One-bit pixels are
// packed into 32-bit words, the first pixel in the lowest bit on a
// little-endian machine (so each byte of the page's rows goes in with its
// bits reversed), in the highest otherwise (the rows' own order).
SurfacePtr page_image(const EscpPage& page) {
    SurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_A1, page.width, page.height));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return image;
    cairo_surface_flush(image.get());
    uint8_t* data = cairo_image_surface_get_data(image.get());
    int stride = cairo_image_surface_get_stride(image.get());
    const size_t row_bytes = (size_t(page.width) + 7) / 8;
    for (int y = 0; y < page.height; ++y) {
        uint8_t* to = data + size_t(y) * size_t(stride);
        const uint8_t* from = page.bits.data() + size_t(y) * page.stride;
        if constexpr (std::endian::native == std::endian::little)
            copy_reversed(from, to, row_bytes);
        else
            std::memcpy(to, from, row_bytes);
    }
    cairo_surface_mark_dirty(image.get());
    return image;
}

bool draw_page(cairo_surface_t* pdf, const EscpPage& page, const EscpPaper& paper) {
    double width = 0, height = 0;
    page_size(page, paper, width, height);
    cairo_pdf_surface_set_size(pdf, width, height);
    SurfacePtr image = page_image(page);
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return false;
    ContextPtr cr(cairo_create(pdf));
    cairo_scale(cr.get(), points_per_inch / escp_page_dpi, points_per_inch / page.rows_per_inch);
    PatternPtr mask(cairo_pattern_create_for_surface(image.get()));
    cairo_pattern_set_filter(mask.get(), CAIRO_FILTER_NEAREST);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_mask(cr.get(), mask.get());
    cairo_show_page(cr.get());
    return cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
}

// SOURCE_DATE_EPOCH as the PDF metadata writes a date (ISO 8601, UTC);
// false when it is not set to a whole number of seconds.
bool source_date(std::string& date) {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (!epoch || *epoch < '0' || *epoch > '9') return false;
    char* end = nullptr;
    errno = 0;
    long long seconds = std::strtoll(epoch, &end, 10);
    time_t t = time_t(seconds);
    struct tm utc = {};
    char text[32];
    if (errno != 0 || *end != '\0' || !gmtime_r(&t, &utc) ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
        return false;
    date = text;
    return true;
}

// TESSARY_PAPER=a4 or letter: every page on that sheet, whatever the
// options' paper. false, with the reason, for another value.
bool sheet_asked(EscpPaper& paper, std::string& why) {
    const char* asked = std::getenv("TESSARY_PAPER");
    if (!asked || !*asked) return true;
    const std::string name = asked;
    if (name == "a4") {
        paper = {210 / 25.4, 297 / 25.4};
    } else if (name == "letter") {
        paper = {8.5, 11};
    } else {
        why = "TESSARY_PAPER " + name + ": takes a4 or letter";
        return false;
    }
    return true;
}

// The pages of one PDF file, each drawn as it comes. The file is begun at
// the first page, so that a stream with nothing printed leaves no file, and
// takes its name only once the stream has ended whole.
struct PdfPageSink final : PageSink {
    std::string path;
    WholeFile file;
    SurfacePtr pdf;
    int pages = 0;

    explicit PdfPageSink(std::string p) : path(std::move(p)) { rows_per_inch = escp_pin_rows_per_inch; }

    bool begin() {
        if (!whole_file_open(file, path)) {
            failure = "cannot write " + path + ": " + whole_file_failure(file);
            return false;
        }
        pdf.reset(cairo_pdf_surface_create_for_stream(write_to_whole_file, &file, escp_sheet_width,
                                                      escp_sheet_height));
        // The document's title is its file's name, not where it lies.
        cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_TITLE, base_of(path).c_str());
        // A build that must be reproducible names its date: the same
        // stream then gives the same bytes.
        std::string date;
        if (source_date(date)) {
            cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
            cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_MOD_DATE, date.c_str());
        }
        return true;
    }

    bool take_page(const EscpPage& page, const EscpPaper& options_paper) override {
        EscpPaper paper = options_paper;
        if (!sheet_asked(paper, failure)) return false;
        if (!pdf && !begin()) return false;
        if (!draw_page(pdf.get(), page, paper)) {
            failure = file.error ? "cannot write " + path + ": " + whole_file_failure(file)
                                 : "cannot make the pages of " + path;
            return false;
        }
        ++pages;
        return true;
    }

    bool finish(bool complete) override {
        if (!pdf) return true;
        cairo_surface_finish(pdf.get());
        bool finished = cairo_surface_status(pdf.get()) == CAIRO_STATUS_SUCCESS;
        pdf.reset();
        if (!complete) {
            whole_file_abandon(file);
            return true;
        }
        if (file.error) {
            failure = "cannot write " + path + ": " + whole_file_failure(file);
            return false;
        }
        if (!finished) {
            failure = "cannot make the pages of " + path;
            return false;
        }
        if (!whole_file_commit(file)) {
            failure = "cannot write " + path + ": " + whole_file_failure(file);
            return false;
        }
        return true;
    }
};

}  // namespace

// The module's one entry point.
extern "C" PageSink* tessary_pdf_page_sink(const std::string& path) { return new PdfPageSink(path); }
static_assert(std::is_same_v<decltype(&tessary_pdf_page_sink), PdfSinkEntry>);
