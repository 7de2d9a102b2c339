// Placeholder bodies until the fonts are built.
#include "tokens/fonts.h"
FontState font;
void reset(FontState& f) { f = FontState{}; }
void locate_fonts() {}
void load_font(double) {}
const char* font_file_for(double) { return "qxfont8.dvc"; }
int32_t text_width(int32_t count) { return 10 * count; }
