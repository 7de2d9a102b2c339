// The virtual printer's pages as PNG pictures, each written as soon as its
// page leaves the printer, so that it can be looked at while the program
// runs.
#include <cerrno>
#include <cstring>
#include "platform/host/handles.h"
#include "platform/host/wholefile.h"
#include "platform/pages/pagesink.h"
#include "platform/pages/png.h"

// A page goes to a temporary file beside its name, which it takes once the
// picture is complete: a kill on the way leaves the earlier picture whole.
// It is not synced first: a page is output the program can make again, the
// rename alone keeps the old picture or the new one whole against a kill,
// and a sync of every page would have the printing wait on the disk page
// after page.
bool escp_write_page_file(const std::string& prefix, const EscpPage& page) {
    WholeFileWay way;
    way.fixed_name = true;
    way.synced = false;
    WholeFile file;
    if (!whole_file_open(file, png_page_file(prefix, page.number), way)) {
        errno = file.error;
        return false;
    }
    FilePtr out = whole_file_stream(file);
    bool written = out && write_png_bits_to(out.get(), page.width, page.height, page.bits.data(), page.stride);
    // The picture library's own failure (out of memory) is told by errno.
    int reason = errno;
    written = close_file(out) && written;
    if (written && whole_file_commit(file)) return true;
    errno = file.error ? file.error : reason;
    return false;
}

namespace {

struct PngPageSink final : PageSink {
    std::string prefix;

    explicit PngPageSink(std::string p) : prefix(std::move(p)) {}

    bool take_page(const EscpPage& page, const EscpPaper&) override {
        errno = 0;
        if (escp_write_page_file(prefix, page)) return true;
        int reason = errno;
        failure = "cannot write the page picture " + png_page_file(prefix, page.number) + ": " +
                  (reason == EFBIG ? std::string("too large for the file size limit")
                                   : std::string(std::strerror(reason ? reason : EIO)));
        errno = reason;
        return false;
    }

    // Each page is out as it comes: nothing is left to finish.
    bool finish(bool) override { return true; }
};

}  // namespace

std::string png_page_file(const std::string& prefix, int number) {
    return prefix + "-" + std::to_string(number) + ".png";
}

std::unique_ptr<PageSink> make_png_page_sink(const std::string& prefix) {
    return std::make_unique<PngPageSink>(prefix);
}
