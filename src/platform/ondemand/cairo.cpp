// The cairo functions the PDF printer calls, loaded on first use.
#include <cairo-pdf.h>
#include <cairo.h>
#include "platform/ondemand/ondemand.h"

// Fixes the library argument of TX_ONDEMAND, so an entry gives only the result type, the name and
// two parenthesised lists. The parentheses keep the commas inside a list from splitting it into
// several macro arguments. The second list must name the parameters in the order of the first:
// width and height swapped there would still compile, both being int, and reach cairo the wrong
// way round.
#define CAIRO_CALL(result, name, params, args) TX_ONDEMAND(TESSARY_CAIRO_LIBRARY, result, name, params, args)

// Whichever of these runs first loads the library; the others reuse its handle and look up only
// their own function. In escp_write_pdf_file the first is cairo_pdf_surface_create_for_stream;
// cairo_create is looked up at page one, and page two uses the pointer kept then. cairo's own
// errors pass through unchanged, so callers still have to ask for the status.
CAIRO_CALL(cairo_t*, cairo_create, (cairo_surface_t * target), (target))
CAIRO_CALL(void, cairo_destroy, (cairo_t * cr), (cr))
CAIRO_CALL(cairo_surface_t*, cairo_image_surface_create, (cairo_format_t format, int width, int height),
           (format, width, height))
CAIRO_CALL(unsigned char*, cairo_image_surface_get_data, (cairo_surface_t * surface), (surface))
CAIRO_CALL(int, cairo_image_surface_get_stride, (cairo_surface_t * surface), (surface))
CAIRO_CALL(void, cairo_mask, (cairo_t * cr, cairo_pattern_t* pattern), (cr, pattern))
CAIRO_CALL(cairo_pattern_t*, cairo_pattern_create_for_surface, (cairo_surface_t * surface), (surface))
CAIRO_CALL(void, cairo_pattern_destroy, (cairo_pattern_t * pattern), (pattern))
CAIRO_CALL(void, cairo_pattern_set_filter, (cairo_pattern_t * pattern, cairo_filter_t filter), (pattern, filter))
CAIRO_CALL(cairo_surface_t*, cairo_pdf_surface_create_for_stream,
           (cairo_write_func_t write_func, void* closure, double width_in_points, double height_in_points),
           (write_func, closure, width_in_points, height_in_points))
CAIRO_CALL(void, cairo_pdf_surface_set_metadata,
           (cairo_surface_t * surface, cairo_pdf_metadata_t metadata, const char* utf8), (surface, metadata, utf8))
CAIRO_CALL(void, cairo_pdf_surface_set_size, (cairo_surface_t * surface, double width_in_points, double height_in_points),
           (surface, width_in_points, height_in_points))
CAIRO_CALL(void, cairo_scale, (cairo_t * cr, double sx, double sy), (cr, sx, sy))
CAIRO_CALL(void, cairo_set_source_rgb, (cairo_t * cr, double red, double green, double blue), (cr, red, green, blue))
CAIRO_CALL(void, cairo_show_page, (cairo_t * cr), (cr))
CAIRO_CALL(cairo_status_t, cairo_status, (cairo_t * cr), (cr))
CAIRO_CALL(void, cairo_surface_destroy, (cairo_surface_t * surface), (surface))
CAIRO_CALL(void, cairo_surface_finish, (cairo_surface_t * surface), (surface))
CAIRO_CALL(void, cairo_surface_flush, (cairo_surface_t * surface), (surface))
CAIRO_CALL(void, cairo_surface_mark_dirty, (cairo_surface_t * surface), (surface))
CAIRO_CALL(cairo_status_t, cairo_surface_status, (cairo_surface_t * surface), (surface))
