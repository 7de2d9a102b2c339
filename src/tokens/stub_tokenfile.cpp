// Placeholder bodies until the token file is built.
#include "tokens/tokenfile.h"
// Gives the token interface bodies that keep no records: a read_token loop ends at once, and
// write_token and copy_token report failure. Resetting the pen and filling a Rect do take effect.
Pen pen;
void reset(Pen& p) { p = Pen{}; }
int16_t token_kind(const Token&) { return 0; }
int16_t token_word(const Token&, size_t) { return 0; }
void set_token_word(Token&, size_t, int16_t) {}
int32_t token_text_ref(const Token&) { return 0; }
// Rect declares its fields as top, left, bottom, right, so the arguments change order here.
void set_rect(Rect& r, int16_t left, int16_t top, int16_t right, int16_t bottom) { r = Rect{top, left, bottom, right}; }
void tok_moveto(int16_t, int16_t) {}
void tok_lineto(int16_t, int16_t) {}
void tok_drawtext(int32_t, int16_t, int16_t) {}
void tok_framerect(const Rect&) {}
void tok_penpat(const uint8_t*) {}
void tok_pensize(int16_t, int16_t) {}
void tok_penstate(const PenState&) {}
void get_pen_state(PenState&) {}
bool read_token(DosFile&, Token&) { return false; }
bool write_token(DosFile&, const Token&) { return false; }
int16_t copy_token(const std::string&, const std::string&) { return 0; }
