// The choice of a page sink by the printer's name.
#include "platform/pages/pagesink.h"
#include <cstring>
#include <strings.h>
#include "platform/host/modules.h"

namespace {

// The extension in any case: "x.PDF" is as much a PDF's name as "x.pdf",
// and must never receive the printer's raw bytes.
bool ends_with(const std::string& name, const char* tail) {
    size_t n = std::strlen(tail);
    return name.size() > n && ::strcasecmp(name.c_str() + name.size() - n, tail) == 0;
}

}  // namespace

bool names_page_sink(const std::string& path) { return ends_with(path, ".png") || ends_with(path, ".pdf"); }

std::unique_ptr<PageSink> make_page_sink(const std::string& path, std::string& why) {
    if (ends_with(path, ".png")) return make_png_page_sink(path.substr(0, path.size() - 4));
    if (!ends_with(path, ".pdf")) return nullptr;
    auto entry = reinterpret_cast<PdfSinkEntry>(module_entry(pdf_module_file, pdf_module_entry, why));
    if (!entry) return nullptr;
    return std::unique_ptr<PageSink>(entry(path));
}
