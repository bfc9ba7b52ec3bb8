// Text layer: paints every text slot in use into copia with its font, and
// records the painted boxes for the next frame's partial restore.
// Writes the box fields of `texto`, `fnt` and the first byte of the four
// temporary string buffers.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "render/render.h"
#include "render/text_layer.h"
#include "resources/resources.h"
#include "video/video.h"

constexpr int32_t SYSFONT_LEN = FNT_PIXELS + 256 * 6 * 8;  // image of the built-in font
constexpr int32_t MAX_AVANCE = 0xFFFF;  // advance of one character, bounded for bad fonts

void reset_textos() {
  std::memset(texto, 0, sizeof texto);
  std::memset(drawing, 0, sizeof drawing);
}

void prepara_texto_demo(bool activo) {
  Texto &t = texto[TEXTO_DEMO];
  t = Texto{};
  if (!activo) return;
  t.font = fonts[0];
  t.x = vga_an / 2;
  t.y = vga_al / 2;
  t.align = 4;
}

int32_t numero_fuente(const uint8_t *font) {
  if (!font) return -1;
  for (int32_t n = 0; n < MAX_FONTS; n++)
    if (fonts[n] == font) return n;
  return -1;
}

int32_t largo_fuente(int32_t n) {
  if (n == 0 && f_i[0].file_len == 0) return SYSFONT_LEN;
  return f_i[n].file_len;
}

// Character table entry c of the font in use (`fnt`).
static inline FntChar caracter(uint8_t c) {
  FntChar ch;
  std::memcpy(&ch, fnt + 16 * c, sizeof ch);
  return ch;
}

// True when the glyph's pixels lie inside a font image of `largo` bytes.
static inline bool glifo_valido(const FntChar &ch, int32_t largo) {
  if (ch.width <= 0 || ch.height <= 0 || ch.offset < 0) return false;
  int64_t fin = ch.offset + static_cast<int64_t>(ch.width) * ch.height;
  return fin <= largo;
}

// Advance of character c: its width, or the font's space for an absent one.
static inline int32_t avance(const FntChar &ch, int32_t espacio) {
  int32_t a = ch.width == 0 ? espacio : ch.width;
  return a < 0 ? 0 : a > MAX_AVANCE ? MAX_AVANCE : a;
}

void texn(const uint8_t *pixels, int32_t x, int32_t y, int32_t w, int32_t h) {
  uint8_t *d = copia + static_cast<size_t>(y) * vga_an + x;
  // Every byte of the row is stored, colour 0 storing what was there: the
  // loop then has no branch.
  for (int32_t j = 0; j < h; j++, d += vga_an, pixels += w)
    for (int32_t i = 0; i < w; i++) {
      const uint8_t p = pixels[i];
      d[i] = p ? p : d[i];
    }
}

void texc(const uint8_t *pixels, int32_t x, int32_t y, int32_t w, int32_t h) {
  int32_t i0 = x < 0 ? -x : 0, j0 = y < 0 ? -y : 0;
  int32_t i1 = x + static_cast<int64_t>(w) > vga_an ? vga_an - x : w;
  int32_t j1 = y + static_cast<int64_t>(h) > vga_al ? vga_al - y : h;
  for (int32_t j = j0; j < j1; j++) {
    const uint8_t *s = pixels + static_cast<size_t>(j) * w;
    uint8_t *d = copia + static_cast<size_t>(y + j) * vga_an + x;
    for (int32_t i = i0; i < i1; i++)
      if (s[i]) d[i] = s[i];
  }
}

void texn2(uint8_t *pixels, int32_t row_length, int32_t rows, const uint8_t *glyph, int32_t x,
           int32_t y, int32_t width, int32_t height) {
  const int32_t w = width & 0xFF;
  for (int32_t j = 0; j < height; j++) {
    int64_t yy = static_cast<int64_t>(y) + j;
    if (yy < 0 || yy >= rows) continue;
    const uint8_t *s = glyph + static_cast<size_t>(j) * w;
    for (int32_t i = 0; i < w; i++) {
      int64_t xx = static_cast<int64_t>(x) + i;
      if (s[i] && xx >= 0 && xx < row_length) pixels[yy * row_length + xx] = s[i];
    }
  }
}

// The characters of slot t into buf (at most `cap` bytes); the count, or -1
// when the slot shows nothing (its string or variable lies outside memory).
static int32_t caracteres(int t, char *buf, int32_t cap, const char *&texto_out) {
  const Texto &s = texto[t];
  if (t == TEXTO_DEMO) {
    if (!mensaje_demo || (reloj & 64)) return -1;
    texto_out = mensaje_demo;
    return static_cast<int32_t>(std::strlen(mensaje_demo));
  }
  const int64_t palabras = memb ? palabras_desde(s.value) : 0;  // to the end of its area
  if (palabras <= 0) return -1;
  if (s.kind == 1) {
    texto_out = buf;
    return std::snprintf(buf, static_cast<size_t>(cap), "%d", mem[s.value]);
  }
  const char *p = reinterpret_cast<const char *>(memb) + static_cast<size_t>(s.value) * 4;
  size_t max = static_cast<size_t>(palabras) * 4;
  const void *z = std::memchr(p, 0, max);
  texto_out = p;
  return static_cast<int32_t>(z ? static_cast<const char *>(z) - p : max);
}

static void pinta_texto(int t) {
  Texto &s = texto[t];
  s.box_w = 0;
  int32_t n = numero_fuente(s.font);
  if (n < 0) return;
  char buf[16];
  const char *txt = nullptr;
  int32_t len = caracteres(t, buf, sizeof buf, txt);
  if (len < 0) return;
  checkpal_font(n);
  const int32_t largo = largo_fuente(n);
  if (largo < FNT_PIXELS || fonts[n] != s.font) return;  // too short for its character table
  fnt = s.font + FNT_TABLE;
  const auto *c = reinterpret_cast<const uint8_t *>(txt);

  const int32_t espacio = f_i[n].space_width;
  int64_t ancho = 0;
  for (int32_t i = 0; i < len; i++) ancho += avance(caracter(c[i]), espacio);
  if (ancho > MAX_AVANCE * 256) ancho = MAX_AVANCE * 256;
  const int32_t w = static_cast<int32_t>(ancho);
  int32_t h = f_i[n].line_height;
  h = h < 0 ? 0 : h > MAX_AVANCE ? MAX_AVANCE : h;

  // The anchor may move the box past the 32-bit range: a box that far off
  // the screen paints nothing, and its stored corner is kept in range.
  int64_t tx = s.x, ty = s.y;
  const int32_t a = s.align >= 0 && s.align <= 8 ? s.align : 0;
  if (a % 3 == 1) tx -= w >> 1;
  if (a % 3 == 2) tx -= w;
  if (a / 3 == 1) ty -= h >> 1;
  if (a / 3 == 2) ty -= h;
  if (ty >= vga_al || ty + h < 1) return;
  s.box_x = static_cast<int32_t>(tx < INT32_MIN ? INT32_MIN : tx);
  s.box_y = static_cast<int32_t>(ty);
  s.box_w = w;
  s.box_h = h;

  int64_t cx = tx;
  for (int32_t i = 0; i < len && cx < vga_an; i++) {
    const FntChar ch = caracter(c[i]);
    const int32_t adv = avance(ch, espacio);
    if (ch.width != 0 && cx + ch.width > 0 && glifo_valido(ch, largo)) {
      const int64_t gy = static_cast<int64_t>(ty) + ch.yoffset;
      const uint8_t *px = s.font + ch.offset;
      const int32_t x = static_cast<int32_t>(cx);
      if (cx >= 0 && cx + ch.width <= vga_an && gy >= 0 && gy + ch.height <= vga_al)
        texn(px, x, static_cast<int32_t>(gy), ch.width, ch.height);
      else if (gy < vga_al && gy + ch.height > 0)
        texc(px, x, static_cast<int32_t>(gy), ch.width, ch.height);
    }
    cx += adv;
  }
}

void pinta_textos(int first) {
  if (!copia) return;
  if (first == TEXTO_DEMO) {
    pinta_texto(TEXTO_DEMO);
    return;
  }
  // A text written from a temporary string shows nothing once that string is gone.
  if (memb)
    for (int k = 0; k < 4; k++)
      if (static_cast<uint32_t>(nullstring[k]) < mem_words) memb[static_cast<size_t>(nullstring[k]) * 4] = 0;
  for (int t = first < 0 ? 0 : first; t < TEXTO_DEMO; t++)
    if (texto[t].font) pinta_texto(t);
}

bool hay_textos() {
  for (int t = 0; t < TEXTO_DEMO; t++)
    if (texto[t].font) return true;
  return false;
}

void vuelca_cajas_textos() {
  // The demo slot too: the frame after it blinks off, its box is restored.
  for (int t = 0; t <= TEXTO_DEMO; t++) {
    const Texto &s = texto[t];
    if (!s.font || s.box_w == 0) continue;
    // Only the part on the screen is handed on.
    int64_t x0 = s.box_x < 0 ? 0 : s.box_x, y0 = s.box_y < 0 ? 0 : s.box_y;
    int64_t x1 = static_cast<int64_t>(s.box_x) + s.box_w, y1 = static_cast<int64_t>(s.box_y) + s.box_h;
    if (x1 > vga_an) x1 = vga_an;
    if (y1 > vga_al) y1 = vga_al;
    if (x1 <= x0 || y1 <= y0) continue;
    volcado_parcial(static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                    static_cast<int32_t>(x1 - x0), static_cast<int32_t>(y1 - y0));
  }
}
