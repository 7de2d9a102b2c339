// Where the virtual printer's pages go: a sink takes each page as it
// leaves the printer. PNG pages are this floor's own; a PDF of all pages is
// made by the PDF module (tessary-pdf.so), which links the vector library.
#pragma once
#include <memory>
#include <string>
#include "platform/pages/page.h"

struct PageSink {
    virtual ~PageSink() = default;
    // One page, on the paper loaded when it left the printer. False when it
    // could not be kept: the printer then stops, and failure says why
    // (errno is ENOMEM when memory ran out).
    virtual bool take_page(const EscpPage& page, const EscpPaper& paper) = 0;
    // The stream has ended. complete is false when the printer stopped on
    // trouble (a page not kept, no memory): what is not yet out is dropped.
    // A stream that ran past the page limit is complete with the pages
    // taken. False when the output could not be finished, with failure
    // saying why.
    virtual bool finish(bool complete) = 0;
    std::string failure = {};
    // The rows per inch down the sink wants its pages at (page.h).
    int rows_per_inch = escp_square_rows_per_inch;
};

// The sink a printer name selects: NAME.png gives NAME-1.png, NAME-2.png,
// ...; NAME.pdf one PDF file. Null when the name selects neither, or when
// the PDF module is missing or broken (why says which).
std::unique_ptr<PageSink> make_page_sink(const std::string& path, std::string& why);

// Whether the printer name selects a sink of pages (a name ending in .png or
// .pdf, in any case).
bool names_page_sink(const std::string& path);

// The PNG sink alone: PREFIX-1.png, PREFIX-2.png, ...
std::unique_ptr<PageSink> make_png_page_sink(const std::string& prefix);
// One page picture, PREFIX-N.png, under a name the program made: it
// follows no other user's link, and replaces an earlier page whole (see
// wholefile.h). False when it could not be written (errno says why); the
// earlier page is then as it was.
[[nodiscard]] bool escp_write_page_file(const std::string& prefix, const EscpPage& page);
// The page picture's file: PREFIX-N.png.
std::string png_page_file(const std::string& prefix, int number);

// The entry point of the PDF module: a sink that writes PATH, whole, once
// the stream has ended (no file when nothing was printed). A module built
// for the program defines it with C linkage under this name.
using PdfSinkEntry = PageSink* (*)(const std::string& path);
constexpr const char* pdf_module_file = "tessary-pdf.so";
constexpr const char* pdf_module_entry = "tessary_pdf_page_sink";
