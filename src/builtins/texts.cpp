// Text and drawing built-ins: write, write_int, delete_text, move_text, draw,
// delete_draw, move_draw, and write_in_map, which renders a string once into
// a new map. Writes `texto`, `drawing`, slot 0's code table and next_map_code.
#include <cstdlib>
#include <cstring>

#include "core/builtin_decls.h"
#include "core/core.h"
#include "core/cadenas.h"
#include "render/text_layer.h"
#include "resources/resources.h"
#include "video/video.h"

// ------------------------------------------------------------------ texts --

// write and write_int: the font (error 116 falls back to the system font),
// the slot (a text at the same place and anchor in slots 2..255 is replaced),
// then the record, with `font` stored last since it marks the slot used.
static int32_t escribe(int32_t kind) {
  int32_t f = arg(0);
  const int32_t x = arg(1), y = arg(2), anchor = arg(3), value = arg(4);
  if (f < 0 || f >= MAX_FONTS || !fonts[f]) {
    e(116);
    f = 0;
  }
  int k = 1;
  while (texto[k].font) {
    if (++k == TEXTO_DEMO) {
      e(118);
      return 0;
    }
    if (texto[k].x == x && texto[k].y == y && texto[k].align == anchor) break;
  }
  Texto &t = texto[k];
  t.kind = kind;
  t.value = value;
  if (anchor < 0 || anchor > 8) {
    e(117);
    t.align = 0;
  } else {
    t.align = anchor;
  }
  t.y = y;
  t.x = x;
  t.font = fonts[f];
  return k;
}

int32_t bi_write() { return escribe(0); }
int32_t bi_write_int() { return escribe(1); }

int32_t bi_delete_text() {
  const int32_t t = arg(0);
  if (t >= 1 && t <= MAX_TEXTOS_JUEGO)
    texto[t].font = nullptr;
  else if (t == 0)
    for (int k = 1; k <= MAX_TEXTOS_JUEGO; k++) texto[k].font = nullptr;
  else
    e(119);
  return t;
}

int32_t bi_move_text() {
  const int32_t t = arg(0);
  if (t >= 1 && t <= MAX_TEXTOS_JUEGO) {
    texto[t].x = arg(1);
    texto[t].y = arg(2);
  } else {
    e(119);
  }
  return t;
}

// --------------------------------------------------------------- drawings --

// Colour and opacity checks shared by draw and move_draw: a failed one frees
// the slot.
static void comprueba_dibujo(Drawing &d) {
  if (d.color < 0 || d.color > 255) {
    d.type = 0;
    e(154);
  }
  if (d.opacity < 0 || d.opacity > 15) {
    d.type = 0;
    e(174);
  }
}

int32_t bi_draw() {
  int k = 0;
  while (k < MAX_DRAWINGS && drawing[k].type != 0) k++;
  if (k == MAX_DRAWINGS) {
    e(172);
    return 0;
  }
  Drawing &d = drawing[k];
  const int32_t kind = arg(0);
  d.color = arg(1);
  d.opacity = arg(2);
  d.region = arg(3);
  d.x0 = arg(4);
  d.y0 = arg(5);
  d.x1 = arg(6);
  d.y1 = arg(7);
  if (kind >= 1 && kind <= 5) {
    d.type = kind;
  } else {
    e(173);
  }
  comprueba_dibujo(d);
  if (d.region < 0 || d.region >= MAX_REGIONS) {
    d.type = 0;
    e(108);
  }
  return d.type != 0 ? 2 * k + 1 : 0;
}

// The slot of handle h, or null (error 175) when h names no drawing in use.
static Drawing *dibujo(int32_t h) {
  if ((h & 1) && h >= 1 && h <= 2 * MAX_DRAWINGS - 1 && drawing[(h - 1) / 2].type != 0)
    return &drawing[(h - 1) / 2];
  e(175);
  return nullptr;
}

int32_t bi_delete_draw() {
  const int32_t h = arg(0);
  if (h == -1) {
    for (Drawing &d : drawing) d.type = 0;
    return h;
  }
  Drawing *d = dibujo(h);
  if (!d) return 0;
  d->type = 0;
  return h;
}

int32_t bi_move_draw() {
  Drawing *d = dibujo(arg(0));
  if (!d) return 0;
  d->color = arg(1);
  d->opacity = arg(2);
  d->x0 = arg(3);
  d->y0 = arg(4);
  d->x1 = arg(5);
  d->y1 = arg(6);
  comprueba_dibujo(*d);
  return 0;
}

// ----------------------------------------------------------- write_in_map --

constexpr int32_t MAX_LADO_MAPA = 32768;  // widest and tallest map write_in_map makes
constexpr int32_t MAPA_CABECERA = MAP_PREFIX + GRF_HEADER + 4;  // prefix, record header, one point

int32_t bi_write_in_map() {
  const int32_t f = arg(0), s = arg(1), anchor = arg(2);
  if (f < 0 || f >= MAX_FONTS || !fonts[f]) {
    e(116);
    return 0;
  }
  if (anchor < 0 || anchor > 8) {
    e(117);
    return 0;
  }
  // The string: a character code, or text inside the game's memory.
  const TextoJuego cadena = texto_de(s);
  const uint8_t *txt = cadena.p;
  const size_t len = cadena.len;

  checkpal_font(f);
  const int32_t largo = largo_fuente(f);
  if (largo < FNT_PIXELS) {  // an image too short to hold its character table
    e(116);
    return 0;
  }
  fnt = fonts[f] + FNT_TABLE;
  auto caracter = [](uint8_t c) {
    FntChar ch;
    std::memcpy(&ch, fnt + 16 * c, sizeof ch);
    return ch;
  };
  const int32_t espacio = f_i[f].space_width;
  int64_t w = 0;
  for (size_t i = 0; i < len && w <= MAX_LADO_MAPA; i++) {
    const FntChar ch = caracter(txt[i]);
    w += ch.width == 0 ? espacio : ch.width;
  }
  const int64_t h = f_i[f].line_height;
  if (w < 0 || h < 0 || w > MAX_LADO_MAPA || h > MAX_LADO_MAPA) {
    e(100);
    return 0;
  }

  auto *bloque = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(w * h) + MAPA_CABECERA, 1));
  if (!bloque) {
    e(100);
    return 0;
  }
  uint8_t *rec = bloque + MAP_PREFIX;
  res_pon32(rec + grf::width, static_cast<int32_t>(w));
  res_pon32(rec + grf::height, static_cast<int32_t>(h));
  res_pon32(rec + grf::num_points, 1);
  const int16_t cx = static_cast<int16_t>(anchor % 3 == 0 ? 0 : anchor % 3 == 1 ? w / 2 : w - 1);
  const int16_t cy = static_cast<int16_t>(anchor / 3 == 0 ? 0 : anchor / 3 == 1 ? h / 2 : h - 1);
  std::memcpy(rec + grf::points, &cx, 2);
  std::memcpy(rec + grf::points + 2, &cy, 2);
  uint8_t *pixels = rec + grf::points + 4;

  int64_t x = 0;
  for (size_t i = 0; i < len; i++) {
    const FntChar ch = caracter(txt[i]);
    if (ch.width == 0) {
      x += espacio;
      continue;
    }
    if (x + ch.width > w) break;
    const int64_t fin = static_cast<int64_t>(ch.offset) + static_cast<int64_t>(ch.width & 0xFF) * ch.height;
    if (ch.offset >= 0 && ch.height > 0 && fin <= largo)
      texn2(pixels, static_cast<int32_t>(w), static_cast<int32_t>(h), fonts[f] + ch.offset,
            static_cast<int32_t>(x), ch.yoffset, ch.width, ch.height);
    x += ch.width;
  }
  const int32_t code = codigo_mapa(bloque);
  if (code == 0) {  // every map code is in use (or no code table yet)
    std::free(bloque);
    e(100);
  }
  return code;
}
