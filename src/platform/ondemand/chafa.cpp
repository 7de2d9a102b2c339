// The chafa functions (and the one glib function for what they return) the
// terminal backend calls for its scaled pictures, loaded on first use.
#include <chafa.h>
#include "platform/ondemand/ondemand.h"

// Looks a function up through the chafa library's handle; g_string_free at the end names another
// library, so it uses TX_ONDEMAND directly. The library is opened with RTLD_NOW, so an unresolved
// function inside it shows at the first chafa call. A name in this list that the installed library
// lacks shows only when that function is first called, and ends the program there, perhaps with a
// picture half made.
#define CHAFA_CALL(result, name, params, args) TX_ONDEMAND(TESSARY_CHAFA_LIBRARY, result, name, params, args)

// A function without parameters is written with (void) for its type and () for its call. Ownership
// is the library's own: the configuration, the canvas and the terminal information are each given
// back with their unref function, and the string from chafa_canvas_print with g_string_free. The
// default terminal database is shared and is not given back, so the list has no unref for it.
CHAFA_CALL(ChafaCanvasConfig*, chafa_canvas_config_new, (void), ())
CHAFA_CALL(void, chafa_canvas_config_set_bg_color, (ChafaCanvasConfig * config, guint32 bg_color_packed_rgb),
           (config, bg_color_packed_rgb))
CHAFA_CALL(void, chafa_canvas_config_set_canvas_mode, (ChafaCanvasConfig * config, ChafaCanvasMode mode),
           (config, mode))
CHAFA_CALL(void, chafa_canvas_config_set_cell_geometry, (ChafaCanvasConfig * config, gint cell_width, gint cell_height),
           (config, cell_width, cell_height))
CHAFA_CALL(void, chafa_canvas_config_set_dither_mode, (ChafaCanvasConfig * config, ChafaDitherMode dither_mode),
           (config, dither_mode))
CHAFA_CALL(void, chafa_canvas_config_set_fg_color, (ChafaCanvasConfig * config, guint32 fg_color_packed_rgb),
           (config, fg_color_packed_rgb))
CHAFA_CALL(void, chafa_canvas_config_set_geometry, (ChafaCanvasConfig * config, gint width, gint height),
           (config, width, height))
CHAFA_CALL(void, chafa_canvas_config_set_pixel_mode, (ChafaCanvasConfig * config, ChafaPixelMode pixel_mode),
           (config, pixel_mode))
CHAFA_CALL(void, chafa_canvas_config_set_preprocessing_enabled,
           (ChafaCanvasConfig * config, gboolean preprocessing_enabled), (config, preprocessing_enabled))
CHAFA_CALL(void, chafa_canvas_config_set_work_factor, (ChafaCanvasConfig * config, gfloat work_factor),
           (config, work_factor))
CHAFA_CALL(void, chafa_canvas_config_unref, (ChafaCanvasConfig * config), (config))
CHAFA_CALL(void, chafa_canvas_draw_all_pixels,
           (ChafaCanvas * canvas, ChafaPixelType src_pixel_type, const guint8* src_pixels, gint src_width,
            gint src_height, gint src_rowstride),
           (canvas, src_pixel_type, src_pixels, src_width, src_height, src_rowstride))
CHAFA_CALL(ChafaCanvas*, chafa_canvas_new, (const ChafaCanvasConfig* config), (config))
CHAFA_CALL(GString*, chafa_canvas_print, (ChafaCanvas * canvas, ChafaTermInfo* term_info), (canvas, term_info))
CHAFA_CALL(void, chafa_canvas_unref, (ChafaCanvas * canvas), (canvas))
CHAFA_CALL(void, chafa_set_n_threads, (gint n), (n))
CHAFA_CALL(ChafaTermDb*, chafa_term_db_get_default, (void), ())
CHAFA_CALL(ChafaTermInfo*, chafa_term_db_get_fallback_info, (ChafaTermDb * term_db), (term_db))
CHAFA_CALL(void, chafa_term_info_unref, (ChafaTermInfo * term_info), (term_info))

// The glib library is loaded with chafa, which needs it.
TX_ONDEMAND(TESSARY_GLIB_LIBRARY, gchar*, g_string_free, (GString * string, gboolean free_segment),
            (string, free_segment))
