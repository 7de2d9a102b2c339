// The choice of a page sink by the printer's name.
#include "platform/pages/pagesink.h"
#include "platform/host/modules.h"
#include "platform/host/paths.h"

bool names_page_sink(const std::string& path) { return has_extension(path, ".png") || has_extension(path, ".pdf"); }

std::unique_ptr<PageSink> make_page_sink(const std::string& path, std::string& why) {
    if (has_extension(path, ".png")) return make_png_page_sink(path.substr(0, path.size() - 4));
    // Null with why untouched: the name asks for no page sink, which is no failure.
    if (!has_extension(path, ".pdf")) return nullptr;
    auto entry = reinterpret_cast<PdfSinkEntry>(module_entry(pdf_module_file, pdf_module_entry, why));
    if (!entry) return nullptr;
    // The module's entry returns a bare pointer; ownership passes to the caller here, and
    // PageSink's virtual destructor lets it be deleted through the base.
    return std::unique_ptr<PageSink>(entry(path));
}
