// Texts and drawings: the text table `texto` and the drawing table `drawing`
// that the game fills through its built-ins and the painters read every
// frame, the drawing state, and the painters of both layers.
#pragma once
#include <cstdint>

constexpr int MAX_TEXTOS = 257;       // text slots; 0 never handed out, 256 the demo text
constexpr int TEXTO_DEMO = 256;       // slot of the player's own blinking text
constexpr int MAX_TEXTOS_JUEGO = 255; // slots 1..255 belong to the game
constexpr int MAX_DRAWINGS = 16384;   // drawing slots; the game's handle for slot k is 2k + 1

// One text slot. The game never addresses the table, so `font` is a pointer.
struct Texto {
  int32_t kind;     // 0 a string, 1 an integer variable
  uint8_t *font;    // image of the font (an entry of `fonts`), null = slot free
  int32_t x, y;     // anchor point on the screen
  int32_t value;    // word offset in mem of the string or of the integer variable
  int32_t align;    // anchor code 0..8
  int32_t unused;
  int32_t box_x, box_y;  // top-left corner of the box painted last frame
  int32_t box_w, box_h;  // its size; box_w 0 = nothing painted
};
inline Texto texto[MAX_TEXTOS];

// One drawing slot.
struct Drawing {
  int32_t type;     // 0 free, 1 line, 2 box outline, 3 filled box, 4 ellipse outline, 5 filled ellipse
  int32_t color;    // palette index 0..255
  int32_t opacity;  // 0..15, level of line_pixel
  int32_t region;   // clipping region 0..31
  int32_t x0, y0, x1, y1;  // two corners (end points of a line)
};
static_assert(sizeof(Drawing) == 32, "a drawing slot is eight words");
inline Drawing drawing[MAX_DRAWINGS];

inline int32_t color;    // current drawing colour
inline int32_t line_fx;  // current opacity level, 0..15 (above 15 draws nothing)
// Message text shown in slot 256 in demo mode; null paints nothing.
inline const char *mensaje_demo;

// Clears both tables (start-up).
void reset_textos();
// Slot 256 on (system font, centred on the screen) or off; the screen calls
// it whenever it opens, with the image's demo flag.
void prepara_texto_demo(bool activo);

// Glyph painters into copia: unclipped, and clipped to the screen. Colour 0
// is transparent.
void texn(const uint8_t *pixels, int32_t x, int32_t y, int32_t w, int32_t h);
void texc(const uint8_t *pixels, int32_t x, int32_t y, int32_t w, int32_t h);
// Copies a glyph into a buffer of row_length x rows bytes at (x, y), skipping
// zero bytes; the width is an 8-bit count. Parts outside the buffer are cut.
void texn2(uint8_t *pixels, int32_t row_length, int32_t rows, const uint8_t *glyph, int32_t x,
           int32_t y, int32_t width, int32_t height);

// Primitive painters into copia, clipped to the clip rectangle, with colour
// `color` at opacity `line_fx`.
void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void caja(int32_t x, int32_t y, int64_t w, int64_t h);
void caja_rellena(int32_t x, int32_t y, int64_t w, int64_t h);
void circulo(int fill, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void line_pixel(int32_t x, int32_t y);

// Font helpers shared by the painter and write_in_map. A glyph is drawn
// only when its pixels lie wholly inside the font image.
int32_t numero_fuente(const uint8_t *font);  // index in fonts, -1 when not loaded
int32_t largo_fuente(int32_t n);             // usable bytes of font n's image
