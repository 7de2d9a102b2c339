// Owners of the cairo objects the vector pictures are drawn with, and the
// stream callback that hands cairo's bytes to a file written whole.
#pragma once
#include <cairo.h>
#include <memory>
#include "platform/host/wholefile.h"

struct CairoSurfaceCloser {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoContextCloser {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct CairoPatternCloser {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceCloser>;
using ContextPtr = std::unique_ptr<cairo_t, CairoContextCloser>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, CairoPatternCloser>;

// A cairo write function whose closure is a WholeFile.
inline cairo_status_t write_to_whole_file(void* closure, const unsigned char* data, unsigned int length) {
    auto* file = static_cast<WholeFile*>(closure);
    return whole_file_write(*file, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}
