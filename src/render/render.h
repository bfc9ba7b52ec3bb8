// Render: the painters that write pixels into the current target (the frame
// buffer `copia` unless put_sprite points it elsewhere), the clip rectangle,
// the last painted box, and the per-frame paint order of the screen layers.
#pragma once
#include <cstdint>
#include <type_traits>

#include "render/fixed.h"
#include "render/planes.h"
#include "video/video.h"

inline int32_t clipx0, clipy0;   // clip rectangle, inclusive corner
inline int32_t clipx1, clipy1;   // clip rectangle, exclusive corner
inline int32_t x0s, y0s;         // last painted box, inclusive corners
inline int32_t x1s, y1s;

// Points the painters' target at another buffer for the life of the scope,
// then puts the previous target back.
struct DestinoTemporal {
  uint8_t *const copia_antes;
  const int32_t an_antes, al_antes;
  DestinoTemporal(uint8_t *buffer, int32_t an, int32_t al) : copia_antes(copia), an_antes(vga_an), al_antes(vga_al) {
    copia = buffer;
    vga_an = an;
    vga_al = al;
  }
  ~DestinoTemporal() {
    copia = copia_antes;
    vga_an = an_antes;
    vga_al = al_antes;
  }
  DestinoTemporal(const DestinoTemporal &) = delete;
  DestinoTemporal &operator=(const DestinoTemporal &) = delete;
};

// Sprites.
void pinta_sprite();             // paints process `ide` into copia
void put_sprite(int32_t file, int32_t graph, int32_t x, int32_t y, int32_t angle, int32_t size,
                int32_t flags, int32_t region, uint8_t *buffer, int32_t bw, int32_t bh);
void save_region();
// Paints every screen layer in depth order; run once per displayed frame.
void pinta_pantalla();

inline bool sprite_pintado;      // the last painter call wrote into its target's clip

// `flags` bits of a process or put_sprite call.
constexpr int32_t FLAG_ESPEJO_H = 1;    // horizontal mirror
constexpr int32_t FLAG_ESPEJO_V = 2;    // vertical mirror
constexpr int32_t FLAG_TRANSLUCIDO = 4; // drawn through the ghost table

// What a painter needs of one graphic.
struct Sprite {
  const uint8_t *pixels;  // w * h palette indices, row-major, 0 transparent
  int32_t w, h;           // size in pixels
  int32_t cx, cy;         // centre (hot spot) in graphic pixels
  int32_t flags;          // FLAG_* bits
};
// Reads a graphic record; false when it has no pixels to paint.
bool lee_sprite(const uint8_t *rec, int32_t flags, Sprite &s);

// Painters: draw into the current target (copia, vga_an x vga_al) clipped to
// clipx0..clipx1, clipy0..clipy1, and set the painted box x0s..y1s.
void sp_normal(const Sprite &s, int32_t x0, int32_t y0);   // top-left x0, y0; wholly inside
void sp_cortado(const Sprite &s, int32_t x0, int32_t y0);  // top-left x0, y0; partly inside
void sp_escalado(const Sprite &s, int32_t x, int32_t y, int32_t size);
void sp_rotado(const Sprite &s, int32_t x, int32_t y, int32_t angle, int32_t size);
// Unscaled graphic with its centre at x, y: picks sp_normal or sp_cortado.
void sp_sin_escala(const Sprite &s, int32_t x, int32_t y);
// Box of a scaled graphic centred at x, y, inclusive corners; empty (x1 < x0
// or y1 < y0) when the size leaves no pixel.
void caja_escalada(const Sprite &s, int32_t x, int32_t y, int32_t size, int64_t &x0, int64_t &y0,
                   int64_t &x1, int64_t &y1);

// Paints a graphic unscaled and unmirrored with its top-left corner at x0, y0
// into buffer (bw x bh), clipped to cx0..cx1-1, cy0..cy1-1.
void pinta_bloque(const Sprite &s, int64_t x0, int64_t y0, uint8_t *buffer, int32_t bw,
                  int32_t bh, int32_t cx0, int32_t cy0, int32_t cx1, int32_t cy1);
// Copies the sw x sh block at src (rows pitch bytes apart) into the dw x dh
// block at dst (rows dpitch apart), nearest pixel in 8.8 steps, every byte.
void copia_escalada(const uint8_t *src, int32_t pitch, int32_t sw, int32_t sh, uint8_t *dst,
                    int32_t dpitch, int32_t dw, int32_t dh);

// One span of a rotated graphic: n pixels from dst, the source moving from
// (u, v) by (du, dv) per pixel, 16.16 source pixels.
struct Tramo {
  uint8_t *dst;
  const uint8_t *src;  // graphic pixels
  int32_t w;           // graphic width (source row length)
  int64_t u, v, du, dv;
  int64_t n;
};
void sp_scan(const Tramo &t);    // plain
void sp_scang(const Tramo &t);   // translucent
// Spans that may cross the clip columns: dst is the start of the target row
// and xl the screen column of the span's first pixel.
void sp_scanc(Tramo t, int64_t xl);
void sp_scancg(Tramo t, int64_t xl);

// A rotated and scaled graphic as a screen quadrilateral: corners in the
// order top-left, top-right, bottom-right, bottom-left of the graphic, each
// with its source position in 16.16 (the right and bottom borders at
// w * 65536 - 1 and h * 65536 - 1).
struct Esquina {
  int64_t x, y;  // screen pixel
  int64_t u, v;  // source position, 16.16
};
struct Cuadro {
  Esquina c[4];
  int64_t ancho, alto;  // w and h of the graphic in 16.16
  bool cambia_lados;    // one mirror bit: the decreasing walker is the right edge
  int arriba, abajo;    // first corner with the smallest / largest y
};
Cuadro cuadro_rotado(const Sprite &s, int32_t x, int32_t y, int32_t angle, int32_t size);
// Paints a quadrilateral made by cuadro_rotado (and possibly moved), always
// opaque.
void sp_rotado_p(const Sprite &s, const Cuadro &q);

// Testing twins: each walks exactly the texels and target bytes of the
// painter of the same name, reading instead of writing, and returns true at
// the first opaque texel over a non-zero byte (the target is a collision
// mask). They share the painters' walkers, so the two cannot drift apart.
bool test_normal(const Sprite &s, int32_t x0, int32_t y0);
bool test_cortado(const Sprite &s, int32_t x0, int32_t y0);
bool test_sin_escala(const Sprite &s, int32_t x, int32_t y);
bool test_escalado(const Sprite &s, int32_t x, int32_t y, int32_t size);
bool test_scan(const Tramo &t);
bool test_scanc(Tramo t, int64_t xl);
bool test_rotado(const Sprite &s, const Cuadro &q);

// Walks the quadrilateral scan line by scan line from line y0 to y1 (both
// included, a part of its top..bottom) with two edge walkers in 16.16, and
// calls linea(y, xl, ul, vl, xr, ur, vr) with the left and right walkers'
// 16.16 screen x and source positions; a linea that returns true ends the
// walk. Painting and testing share it.
template <class F>
void recorre_cuadro(const Cuadro &q, int64_t y0, int64_t y1, F &&linea);

// Texts and drawings layers (render/texts.cpp, render/drawings.cpp).
// `first` is 0 for the text layer or 256 for the demo text alone.
void pinta_textos(int first);
void pinta_drawings();
bool hay_textos();               // any text slot 0..255 in use
bool hay_drawings();             // any drawing slot in use
// Records the painted box of every text slot in use (volcado_parcial).
void vuelca_cajas_textos();

// Box of the mouse pointer as painted this frame, for the dirty list.
inline bool raton_pintado;       // the pointer painted something this frame
inline int32_t raton_x0s, raton_y0s, raton_x1s, raton_y1s;  // inclusive corners

// Scroll window whose sprites (ctype 1) are being painted: the scroll painter
// fills it around its pinta_sprite calls.
struct VentanaSprites {
  bool activa;
  int32_t x0, y0, x1, y1;  // clip, x1 and y1 exclusive
  int32_t x, y;            // screen position of the window
  int32_t cam_x, cam_y;    // foreground camera position
};
inline VentanaSprites ventana_scroll;

// ------------------------------------------------------------ edge walkers --

namespace detail {
// One edge walker: moves through the corners in one direction (paso +1 or
// -1), on edge a -> b, from line ya to yb.
struct Borde {
  const Cuadro *q;
  int a, b, paso, pasos;
  int64_t ya, yb;
  int64_t x, dx, u, du, v, dv;  // 16.16, at line ya

  static int64_t signo(int64_t d) { return (d > 0) - (d < 0); }
  void empieza(int desde) {
    const Esquina *c = q->c;
    int64_t ymax = c[q->abajo].y;
    a = desde;
    b = (a + paso) & 3;
    // Corners on the same scan line are skipped, except on a single-line quad.
    while (c[b].y == c[a].y && c[a].y < ymax && pasos < 4) {
      a = b;
      b = (a + paso) & 3;
      pasos++;
    }
    pasos++;
    ya = c[a].y;
    yb = c[b].y;
    int64_t lineas = yb - ya;
    x = int_fix(c[a].x);
    u = c[a].u;
    v = c[a].v;
    if (lineas <= 0) {
      b = a;
      yb = ya;
      dx = du = dv = 0;
      return;
    }
    dx = int_fix(c[b].x - c[a].x) / lineas;
    if (dx < 0) x += FIX_FRAC;
    du = signo(c[b].u - c[a].u) * (q->ancho / lineas);
    dv = signo(c[b].v - c[a].v) * (q->alto / lineas);
  }
  // Moves on to the edge that holds line y (never past the bottom corner).
  void sigue(int64_t y) {
    int64_t ymax = q->c[q->abajo].y;
    while (y >= yb && yb < ymax && pasos < 8) empieza(b);
  }
  // Position on line y: exactly on corner b at its line, else stepped.
  void en(int64_t y, int64_t &px, int64_t &pu, int64_t &pv) const {
    if (y >= yb) {
      const Esquina &e = q->c[b];
      px = int_fix(e.x);
      pu = e.u;
      pv = e.v;
      return;
    }
    int64_t k = y - ya;
    px = x + k * dx;
    pu = u + k * du;
    pv = v + k * dv;
  }
};
}  // namespace detail

template <class F>
void recorre_cuadro(const Cuadro &q, int64_t y0, int64_t y1, F &&linea) {
  int64_t arriba = q.c[q.arriba].y, abajo = q.c[q.abajo].y;
  if (y0 < arriba) y0 = arriba;
  if (y1 > abajo) y1 = abajo;
  if (y0 > y1) return;
  detail::Borde dec{&q, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  detail::Borde inc{&q, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  dec.empieza(q.arriba);
  inc.empieza(q.arriba);
  detail::Borde &izq = q.cambia_lados ? inc : dec;
  detail::Borde &der = q.cambia_lados ? dec : inc;
  for (int64_t y = y0; y <= y1; y++) {
    izq.sigue(y);
    der.sigue(y);
    int64_t xl, ul, vl, xr, ur, vr;
    izq.en(y, xl, ul, vl);
    der.en(y, xr, ur, vr);
    if constexpr (std::is_same_v<decltype(linea(y, xl, ul, vl, xr, ur, vr)), bool>) {
      if (linea(y, xl, ul, vl, xr, ur, vr)) return;
    } else {
      linea(y, xl, ul, vl, xr, ur, vr);
    }
  }
}

// ------------------------------------------------------- mode-8 spans ---

// One screen column of a mode-8 wall, object or background: n pixels from
// dst downward (pitch bytes apart), the texel row moving from v by dv (16.16).
struct M8Columna {
  uint8_t *dst;
  int32_t pitch, n;
  const uint8_t *src;    // texel column (walls, background) or graphic column (objects)
  uint32_t v, dv;        // 16.16 texel row; the background reads it signed
  uint32_t mascara;      // walls: row mask; background: last row; objects: unused
  int32_t paso_src;      // objects: bytes between texel rows (graphic width)
  const uint8_t *tabla;  // fade level (not used by the translucent spans)
};
// One row of floor or ceiling: n pixels from dst rightward, the texture
// position (u, v) moving by (du, dv) per pixel (16.16 texels, wrapping).
struct M8Fila {
  uint8_t *dst;
  int32_t n;
  const uint8_t *src;    // column-major texture, alto texels a column
  int32_t alto;
  uint32_t mascara_u, mascara_v;
  uint32_t u, v, du, dv;
  const uint8_t *tabla;
};
void DrawWSpan(const M8Columna &s);       // wall column, wrapping rows
void DrawMaskWSpan(const M8Columna &s);   // wall column, texel 0 transparent
void DrawTransWSpan(const M8Columna &s);  // wall column through the translucency table
void DrawOSpan(const M8Columna &s);       // object column, every texel
void DrawMaskOSpan(const M8Columna &s);   // object column, texel 0 transparent
void DrawTransOSpan(const M8Columna &s);  // object column through the translucency table
void DrawBackCol(const M8Columna &s);     // background column, rows clamped to the picture
void DrawFSpan(const M8Fila &s);          // floor or ceiling row
