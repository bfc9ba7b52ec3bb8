// Sprite renderer: the painters of unscaled, scaled and rotated graphics,
// put_sprite, the process painter and the per-frame paint order of the
// screen layers. Writes the current target (copia, vga_an, vga_al while a
// put_sprite lasts), the clip rectangle, the painted box, the processes'
// boxes, executed marks and angle-table choices, and the mouse pointer box.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/core.h"
#include "input/input.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {

constexpr double RAD_A_ANGULO = 57295.77951;  // thousandths of a degree per radian
constexpr int32_t VUELTA = 360000;
constexpr int32_t MAX_SECTORES = 256;  // entries of an angle-to-graph table
constexpr int32_t MAX_PUNTOS = 0xFFFF;
constexpr uint16_t SIN_CENTRO = 0xFFFF;  // point 0's x when the graphic has no centre
// Corner offsets from the centre are kept far inside 64-bit 16.16 arithmetic.
constexpr int64_t MAX_DESPLAZAMIENTO = int64_t{1} << 30;

int32_t satura(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A corner offset to whole pixels, truncating toward zero. On exact quarter
// turns (`recto`) single precision leaves offsets like 7.9999995 where the
// exact value is 8: there values that close to a whole number are taken as
// it, so quarter and half turns land on the same pixels as the unturned
// graphic. At every other angle the offset is truncated as it stands.
constexpr double CASI_ENTERO = 1.0 / 1024;
int64_t trunca_esquina(float f, bool recto) {
  if (std::isnan(f)) return 0;
  double v = std::clamp<double>(f, -MAX_DESPLAZAMIENTO, MAX_DESPLAZAMIENTO);
  if (recto) {
    double n = std::round(v);
    if (std::fabs(v - n) < CASI_ENTERO) return static_cast<int64_t>(n);
  }
  return static_cast<int64_t>(v);
}

void pon_caja(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  x0s = satura(x0);
  y0s = satura(y0);
  x1s = satura(x1);
  y1s = satura(y1);
}

// The clip rectangle, never larger than the current target.
void pon_clip(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  clipx0 = std::max(x0, 0);
  clipy0 = std::max(y0, 0);
  clipx1 = std::min(x1, vga_an);
  clipy1 = std::min(y1, vga_al);
}

bool translucido(const Sprite &s) {
  if (!(s.flags & FLAG_TRANSLUCIDO) || !ghost) return false;
  asegura_ghost();
  return true;
}

// ------------------------------------------------------- per-texel actions --

// What a walker does with each texel c it visits and the target byte d under
// it. Painters and their testing twins walk the same texels and bytes with
// the same code and differ only here. An action returns true to end the walk.
struct Opaco {  // a non-zero texel replaces the byte
  bool operator()(uint8_t &d, uint8_t c) const {
    // Written every time, unchanged under a transparent texel: a select
    // instead of a branch that mispredicts at every edge of a shape.
    const uint8_t guarda = static_cast<uint8_t>(-static_cast<int>(c == 0));
    d = static_cast<uint8_t>(c | (d & guarda));
    return false;
  }
};
struct Ghost {  // a non-zero texel blends over the byte through the ghost table
  bool operator()(uint8_t &d, uint8_t c) const {
    if (c) d = ghost[c * 256 + d];
    return false;
  }
};
struct Prueba {  // the target is a collision mask: an opaque texel on a set byte hits
  bool operator()(uint8_t &d, uint8_t c) const { return c && d; }
};

// ------------------------------------------------------ unscaled row walker --

using v16 = uint8_t __attribute__((vector_size(16)));
using v8 = uint8_t __attribute__((vector_size(8)));

// The opaque action on a block of texels c over the bytes from d: a
// transparent texel keeps its byte through the mask. Laying a block twice
// leaves what laying it once leaves, so blocks may overlap.
template <class V>
void opacos(uint8_t *d, V c) {
  V b;
  std::memcpy(&b, d, sizeof b);
  b = (b & reinterpret_cast<V>(c == 0)) | c;
  std::memcpy(d, &b, sizeof b);
}
template <class V>
void bloque_opaco(uint8_t *d, const uint8_t *s) {
  V c;
  std::memcpy(&c, s, sizeof c);
  opacos(d, c);
}

// One row of n bytes from d; s points at the texel of the first byte and is
// read backward when mirrored.
template <bool ESPEJO, class A>
[[gnu::always_inline]] inline bool fila(uint8_t *d, const uint8_t *s, int32_t n, A a) {
  if constexpr (!ESPEJO && std::is_same_v<A, Opaco>) {
    // Sixteen texels at a time, the last block overlapping the one before;
    // rows under sixteen in one or two blocks of eight.
    if (n >= 16) {
      int32_t i = 0;
      for (; i + 16 <= n; i += 16) bloque_opaco<v16>(d + i, s + i);
      if (i < n) bloque_opaco<v16>(d + n - 16, s + n - 16);
      return false;
    }
    if (n >= 8) {
      bloque_opaco<v8>(d, s);
      bloque_opaco<v8>(d + n - 8, s + n - 8);
      return false;
    }
  }
  for (int32_t i = 0; i < n; i++)
    if (a(d[i], ESPEJO ? s[-i] : s[i])) return true;
  return false;
}

template <bool ESPEJO, class A>
bool filas(uint8_t *dst, const uint8_t *src, ptrdiff_t paso, int32_t n, int32_t alto, A a) {
  for (int32_t r = 0; r < alto; r++, dst += vga_an, src += paso)
    if (fila<ESPEJO>(dst, src, n, a)) return true;
  return false;
}

// Walks the part px0..px1-1, py0..py1-1 (target, already clipped) of an
// unscaled graphic whose top-left corner is at x0, y0.
template <class A>
bool bloque(const Sprite &s, int64_t x0, int64_t y0, int32_t px0, int32_t py0, int32_t px1,
            int32_t py1, A a) {
  if (px0 >= px1 || py0 >= py1) return false;
  int64_t col = px0 - x0, fil = py0 - y0;
  bool eh = s.flags & FLAG_ESPEJO_H, ev = s.flags & FLAG_ESPEJO_V;
  int64_t sc = eh ? s.w - 1 - col : col;
  int64_t sf = ev ? s.h - 1 - fil : fil;
  const uint8_t *src = s.pixels + sf * s.w + sc;
  ptrdiff_t paso = ev ? -ptrdiff_t{s.w} : ptrdiff_t{s.w};
  uint8_t *dst = copia + ptrdiff_t{py0} * vga_an + px0;
  const int32_t n = px1 - px0, alto = py1 - py0;
  sprite_pintado = true;
  return eh ? filas<true>(dst, src, paso, n, alto, a) : filas<false>(dst, src, paso, n, alto, a);
}

// Runs f with the painting action the graphic's flags ask for.
template <class F>
void con_accion(const Sprite &s, F &&f) {
  if (translucido(s))
    f(Ghost{});
  else
    f(Opaco{});
}

template <class A>
bool normal(const Sprite &s, int32_t x0, int32_t y0, A a) {
  return bloque(s, x0, y0, x0, y0, x0 + s.w, y0 + s.h, a);
}

template <class A>
bool cortado(const Sprite &s, int32_t x0, int32_t y0, A a) {
  int64_t x1 = int64_t{x0} + s.w, y1 = int64_t{y0} + s.h;
  return bloque(s, x0, y0, std::max(x0, clipx0), std::max(y0, clipy0),
                static_cast<int32_t>(std::min<int64_t>(x1, clipx1)),
                static_cast<int32_t>(std::min<int64_t>(y1, clipy1)), a);
}

// Top-left corner of an unscaled graphic centred at x, y.
void esquina_sin_escala(const Sprite &s, int32_t x, int32_t y, int64_t &x0, int64_t &y0) {
  x0 = x - int64_t{s.flags & FLAG_ESPEJO_H ? s.w - 1 - s.cx : s.cx};
  y0 = y - int64_t{s.flags & FLAG_ESPEJO_V ? s.h - 1 - s.cy : s.cy};
}

// Unscaled graphic centred at x, y: the unclipped walk when it lies wholly
// inside the clip, the clipped one when it overlaps it, nothing otherwise.
template <class A>
bool sin_escala(const Sprite &s, int32_t x, int32_t y, A a) {
  int64_t x0, y0;
  esquina_sin_escala(s, x, y, x0, y0);
  const int64_t x1 = x0 + s.w, y1 = y0 + s.h;
  if (x0 >= clipx0 && x1 <= clipx1 && y0 >= clipy0 && y1 <= clipy1)
    return normal(s, static_cast<int32_t>(x0), static_cast<int32_t>(y0), a);
  if (x0 < clipx1 && y0 < clipy1 && clipx0 < x1 && clipy0 < y1)
    return cortado(s, static_cast<int32_t>(x0), static_cast<int32_t>(y0), a);
  return false;
}

// ------------------------------------------------- gathered texel blocks --

// For the opaque action the scaled and rotated walkers gather their texels
// sixteen at a time into a register (a row of bytes stored one by one and
// read back whole would stall) and lay each block with one masked store.
constexpr int32_t TROZO = 256;  // texels a scaled or rotated walker prepares at a time
using v4u = uint32_t __attribute__((vector_size(16)));
using v2q = uint64_t __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little, "texels are packed low byte first");

// Sixteen texels t(0..15) packed low byte first.
template <class T>
[[gnu::always_inline]] inline v16 empaqueta(T t) {
  uint64_t lo = 0, hi = 0;
  for (int j = 0; j < 8; j++) {
    lo |= uint64_t{t(j)} << (8 * j);
    hi |= uint64_t{t(j + 8)} << (8 * j);
  }
  return reinterpret_cast<v16>(v2q{lo, hi});
}

// Lays the blocks bloque(i) (the sixteen texels from i) over the n >= 16
// bytes from d with the opaque action, the last block overlapping the one
// before. (The other actions go texel by texel: their work is per texel.)
template <class B>
[[gnu::always_inline]] inline void bloques(uint8_t *d, int64_t n, B bloque) {
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) opacos(d + i, bloque(i));
  if (i < n) opacos(d + n - 16, bloque(n - 16));
}

// ------------------------------------------------------- scaled walker --

template <class A>
bool escalado(const Sprite &s, int32_t x, int32_t y, int32_t size, A a) {
  int64_t x0, y0, x1, y1;
  caja_escalada(s, x, y, size, x0, y0, x1, y1);
  const int64_t w = s.w, h = s.h, dw = x1 - x0 + 1, dh = y1 - y0 + 1;
  if (dw <= 0 || dh <= 0) return false;
  if (x1 < clipx0 || x0 >= clipx1 || y1 < clipy0 || y0 >= clipy1) return false;
  int64_t izq = std::max<int64_t>(clipx0 - x0, 0), der = std::max<int64_t>(x1 - clipx1 + 1, 0);
  int64_t arr = std::max<int64_t>(clipy0 - y0, 0), aba = std::max<int64_t>(y1 - clipy1 + 1, 0);
  // 8.8 steps through the source; a mirrored walk starts on the last texel.
  int64_t sx = w * ESC_ONE / dw, sy = h * ESC_ONE / dh;
  int64_t u0 = izq * sx, v = arr * sy;
  if (s.flags & FLAG_ESPEJO_H) {
    u0 = w * ESC_ONE - izq * sx - 1;
    sx = -sx;
  }
  if (s.flags & FLAG_ESPEJO_V) {
    v = h * ESC_ONE - arr * sy - 1;
    sy = -sy;
  }
  const int64_t n = dw - izq - der, filas = dh - arr - aba;
  uint8_t *const d0 = copia + (y0 + arr) * vga_an + (x0 + izq);
  sprite_pintado = true;
  // A strip of at most TROZO columns at a time: its texel columns once, then
  // row after row.
  int32_t col[TROZO];
  for (int64_t k = 0; k < n; k += TROZO) {
    const int32_t m = static_cast<int32_t>(std::min<int64_t>(TROZO, n - k));
    int64_t u = u0 + k * sx;
    for (int32_t i = 0; i < m; i++, u += sx) col[i] = static_cast<int32_t>(esc_int(u));
    uint8_t *d = d0 + k;
    int64_t vf = v;
    for (int64_t r = 0; r < filas; r++, d += vga_an, vf += sy) {
      const uint8_t *fuente = s.pixels + esc_int(vf) * w;
      if constexpr (std::is_same_v<A, Opaco>) {
        if (m >= 16) {
          bloques(d, m, [&](int64_t desde) { return empaqueta([&](int j) { return fuente[col[desde + j]]; }); });
          continue;
        }
      }
      for (int32_t i = 0; i < m; i++)
        if (a(d[i], fuente[col[i]])) return true;
    }
  }
  return false;
}

// --------------------------------------------------------- rotated walker --

// True when every source position of the span lies in 0..2^31-1 and the
// graphic is narrower than 2^15: then the texel offsets can be worked out in
// 32-bit lanes, exactly (the row times the width stays below 2^30).
bool tramo_en_32(const Tramo &t) {
  constexpr int64_t LIMITE = INT32_MAX;
  const int64_t un = t.u + (t.n - 1) * t.du, vn = t.v + (t.n - 1) * t.dv;
  return t.w < (1 << 15) && std::min(t.u, un) >= 0 && std::max(t.u, un) <= LIMITE &&
         std::min(t.v, vn) >= 0 && std::max(t.v, vn) <= LIMITE;
}

// Texel offsets row * w + column of four source positions in 16.16, all in
// 0..2^31-1, w below 2^15. Row and column then fit 15 bits, and the SSE2
// multiply-add of 16-bit halves gives the offset from the column word packed
// under the row word.
[[gnu::always_inline]] inline v4u desplazamientos(v4u u, v4u v, uint32_t w) {
#ifdef __SSE2__
  using v8s = short __attribute__((vector_size(16)));
  using v4s = int __attribute__((vector_size(16)));
  const v4u filas_columnas = (u >> FIX_BITS) | (v & ~static_cast<uint32_t>(FIX_FRAC));
  const v4u factores = v4u{} + ((w << 16) | 1);
  return reinterpret_cast<v4u>(static_cast<v4s>(__builtin_ia32_pmaddwd128(
      reinterpret_cast<v8s>(filas_columnas), reinterpret_cast<v8s>(factores))));
#else
  return (v >> FIX_BITS) * w + (u >> FIX_BITS);
#endif
}

template <class A>
bool tramo(const Tramo &t, A a) {
  uint8_t *d = t.dst;
  const uint8_t *const src = t.src;
  if (t.n <= 0) return false;
  if (!tramo_en_32(t)) {
    int64_t u = t.u, v = t.v;
    for (int64_t i = 0; i < t.n; i++, u += t.du, v += t.dv)
      if (a(d[i], src[fix_int(v) * t.w + fix_int(u)])) return true;
    return false;
  }
  // Up to TROZO texels at a time: first their offsets, four to a vector,
  // into memory; then the texels. (Read back one by one, an offset costs a
  // load; taken out of the vector it costs two shuffles on the one port that
  // does them.)
  const uint32_t w = static_cast<uint32_t>(t.w);
  const uint32_t du = static_cast<uint32_t>(t.du), dv = static_cast<uint32_t>(t.dv);
  const v4u paso_u = v4u{0, 1, 2, 3} * du, paso_v = v4u{0, 1, 2, 3} * dv;
  alignas(16) uint32_t o[TROZO];
  for (int64_t i = 0, m; i < t.n; i += m) {
    m = std::min<int64_t>(TROZO, t.n - i);
    v4u u = paso_u + static_cast<uint32_t>(t.u + i * t.du);
    v4u v = paso_v + static_cast<uint32_t>(t.v + i * t.dv);
    for (int64_t j = 0; j < m; j += 4, u += 4 * du, v += 4 * dv) {
      const v4u k = desplazamientos(u, v, w);
      std::memcpy(&o[j], &k, sizeof k);
    }
    if constexpr (std::is_same_v<A, Opaco>) {
      if (m >= 16) {
        bloques(d + i, m, [&](int64_t desde) { return empaqueta([&](int j) { return src[o[desde + j]]; }); });
        continue;
      }
    }
    for (int64_t j = 0; j < m; j++)
      if (a(d[i + j], src[o[j]])) return true;
  }
  return false;
}

// a / n truncated toward zero, n > 0: in 32 bits when both fit, which is
// exact and much quicker than the 64-bit division.
int64_t cociente(int64_t a, int64_t n) {
  if (a >= INT32_MIN && a <= INT32_MAX && n <= INT32_MAX)
    return static_cast<int32_t>(a) / static_cast<int32_t>(n);
  return a / n;
}

// Cuts a span whose row starts at t.dst and whose first pixel is column xl to
// the clip columns.
bool corta_tramo(Tramo &t, int64_t xl) {
  int64_t salta = std::max<int64_t>(clipx0 - xl, 0);
  int64_t ultimo = std::min<int64_t>(xl + t.n - 1, clipx1 - 1);
  int64_t primero = xl + salta;
  if (ultimo < primero) return false;
  t.u += salta * t.du;
  t.v += salta * t.dv;
  t.dst += primero;
  t.n = ultimo - primero + 1;
  return true;
}

template <class A>
bool tramo_cortado(Tramo t, int64_t xl, A a) {
  return corta_tramo(t, xl) && tramo(t, a);
}

// The quadrilateral q of graphic s, line by line inside the clip; a span
// wholly inside the clip columns takes the unclipped span loop.
template <class A>
bool rotado(const Sprite &s, const Cuadro &q, A a) {
  int64_t bx0 = q.c[0].x, bx1 = q.c[0].x;
  for (const Esquina &e : q.c) {
    bx0 = std::min(bx0, e.x);
    bx1 = std::max(bx1, e.x);
  }
  if (bx1 < clipx0 || bx0 >= clipx1) return false;
  bool fin = false;
  recorre_cuadro(q, clipy0, int64_t{clipy1} - 1,
                 [&](int64_t y, int64_t xL, int64_t uL, int64_t vL, int64_t xR, int64_t uR,
                     int64_t vR) {
                   int64_t xl = fix_int(xL), xr = fix_int(xR);
                   if (!(xl < xr && xl < clipx1 && xr >= clipx0)) return false;
                   int64_t n = xr - xl;
                   uint8_t *fila = copia + y * vga_an;
                   Tramo t{fila, s.pixels, s.w, uL, vL, cociente(uR - uL, n), cociente(vR - vL, n), n + 1};
                   sprite_pintado = true;
                   if (xl >= clipx0 && xr < clipx1) {
                     t.dst = fila + xl;
                     fin = tramo(t, a);
                   } else {
                     fin = tramo_cortado(t, xl, a);
                   }
                   return fin;
                 });
  return fin;
}

}  // namespace

// ------------------------------------------------------------ graphic read --

bool lee_sprite(const uint8_t *rec, int32_t flags, Sprite &s) {
  int32_t w, h, np;
  std::memcpy(&w, rec + grf::width, 4);
  std::memcpy(&h, rec + grf::height, 4);
  std::memcpy(&np, rec + grf::num_points, 4);
  if (w <= 0 || h <= 0 || np < 0 || np > MAX_PUNTOS) return false;
  s.pixels = rec + grf::points + 4 * np;
  s.w = w;
  s.h = h;
  s.flags = flags;
  uint16_t px = SIN_CENTRO, py = 0;
  if (np > 0) {
    std::memcpy(&px, rec + grf::points, 2);
    std::memcpy(&py, rec + grf::points + 2, 2);
  }
  if (px == SIN_CENTRO) {
    s.cx = w / 2;
    s.cy = h / 2;
  } else {
    s.cx = px;
    s.cy = py;
  }
  return true;
}

// ------------------------------------------------------------------ painters --

// Flattened: with the walker inlined here rather than called, bench_painter
// measured this painter about 15% faster.
[[gnu::flatten]] void sp_normal(const Sprite &s, int32_t x0, int32_t y0) {
  con_accion(s, [&](auto a) { normal(s, x0, y0, a); });
}

void sp_cortado(const Sprite &s, int32_t x0, int32_t y0) {
  con_accion(s, [&](auto a) { cortado(s, x0, y0, a); });
}

void sp_sin_escala(const Sprite &s, int32_t x, int32_t y) {
  int64_t x0, y0;
  esquina_sin_escala(s, x, y, x0, y0);
  pon_caja(x0, y0, x0 + s.w - 1, y0 + s.h - 1);
  con_accion(s, [&](auto a) { sin_escala(s, x, y, a); });
}

void caja_escalada(const Sprite &s, int32_t x, int32_t y, int32_t size, int64_t &x0, int64_t &y0,
                   int64_t &x1, int64_t &y1) {
  const int64_t sz = size, w = s.w, h = s.h;
  x0 = x - (s.flags & FLAG_ESPEJO_H ? (w - 1 - s.cx) * sz : s.cx * sz) / 100;
  y0 = y - (s.flags & FLAG_ESPEJO_V ? (h - 1 - s.cy) * sz : s.cy * sz) / 100;
  x1 = x0 + w * sz / 100 - 1;
  y1 = y0 + h * sz / 100 - 1;
}

void sp_escalado(const Sprite &s, int32_t x, int32_t y, int32_t size) {
  int64_t x0, y0, x1, y1;
  caja_escalada(s, x, y, size, x0, y0, x1, y1);
  pon_caja(x0, y0, x1, y1);
  con_accion(s, [&](auto a) { escalado(s, x, y, size, a); });
}

void sp_scan(const Tramo &t) { tramo(t, Opaco{}); }
void sp_scang(const Tramo &t) { tramo(t, Ghost{}); }
void sp_scanc(Tramo t, int64_t xl) { tramo_cortado(t, xl, Opaco{}); }
void sp_scancg(Tramo t, int64_t xl) { tramo_cortado(t, xl, Ghost{}); }

// ------------------------------------------------------------ testing twins --

bool test_normal(const Sprite &s, int32_t x0, int32_t y0) { return normal(s, x0, y0, Prueba{}); }
bool test_cortado(const Sprite &s, int32_t x0, int32_t y0) { return cortado(s, x0, y0, Prueba{}); }
bool test_sin_escala(const Sprite &s, int32_t x, int32_t y) { return sin_escala(s, x, y, Prueba{}); }
bool test_escalado(const Sprite &s, int32_t x, int32_t y, int32_t size) {
  return escalado(s, x, y, size, Prueba{});
}
bool test_scan(const Tramo &t) { return tramo(t, Prueba{}); }
bool test_scanc(Tramo t, int64_t xl) { return tramo_cortado(t, xl, Prueba{}); }
bool test_rotado(const Sprite &s, const Cuadro &q) { return rotado(s, q, Prueba{}); }

namespace {

// The corners of a graphic about its centre in polar form (distance and
// angle in single precision), which depend on its size and centre alone: the
// last few forms are kept, since many processes share a graphic.
struct Polar {
  bool hecha = false;
  int32_t w = 0, h = 0, cx = 0, cy = 0;  // the graphic's
  float r[4] = {}, th[4] = {};          // r 0: the corner is the centre (th unused)
};

const Polar &polar(const Sprite &s) {
  static Polar guardadas[8];
  const uint32_t clave = static_cast<uint32_t>(s.w * 31 + s.h * 17 + s.cx * 7 + s.cy);
  Polar &p = guardadas[clave % 8];
  if (p.hecha && p.w == s.w && p.h == s.h && p.cx == s.cx && p.cy == s.cy) return p;
  const int32_t px[4] = {-s.cx, s.w - 1 - s.cx, s.w - 1 - s.cx, -s.cx};
  const int32_t py[4] = {s.cy, s.cy, -(s.h - 1 - s.cy), -(s.h - 1 - s.cy)};
  for (int i = 0; i < 4; i++) {
    double dx = px[i], dy = py[i];
    p.r[i] = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    p.th[i] = px[i] == 0 && py[i] == 0 ? 0.0f : static_cast<float>(std::atan2(dy, dx));
  }
  p.hecha = true, p.w = s.w, p.h = s.h, p.cx = s.cx, p.cy = s.cy;
  return p;
}

// Corner offsets from the centre, before mirroring, of one graphic shape at
// one angle and size.
struct Giro {
  bool hecho = false;
  int32_t w = 0, h = 0, cx = 0, cy = 0, angle = 0, size = 0;
  int64_t ox[4] = {}, oy[4] = {};
};

const Giro &giro(const Sprite &s, int32_t angle, int32_t size) {
  // The last one is kept: processes painted one after another alike (a
  // swarm turning together) share it.
  static Giro g;
  if (g.hecho && g.w == s.w && g.h == s.h && g.cx == s.cx && g.cy == s.cy && g.angle == angle && g.size == size)
    return g;
  const float a = static_cast<float>(angle / RAD_A_ANGULO);
  const float k = static_cast<float>(size) / 100.0f;
  const bool recto = angle % 90000 == 0;
  const Polar &p = polar(s);
  for (int i = 0; i < 4; i++) {
    float r = k * p.r[i];
    float th = p.r[i] == 0.0f ? a : p.th[i] + a;
    g.ox[i] = trunca_esquina(r * static_cast<float>(std::cos(static_cast<double>(th))), recto);
    g.oy[i] = trunca_esquina(-r * static_cast<float>(std::sin(static_cast<double>(th))), recto);
  }
  g.hecho = true, g.w = s.w, g.h = s.h, g.cx = s.cx, g.cy = s.cy, g.angle = angle, g.size = size;
  return g;
}

}  // namespace

Cuadro cuadro_rotado(const Sprite &s, int32_t x, int32_t y, int32_t angle, int32_t size) {
  const Giro &g = giro(s, angle, size);
  Cuadro q;
  q.ancho = int_fix(s.w);
  q.alto = int_fix(s.h);
  const int64_t um = q.ancho - 1, vm = q.alto - 1;
  const int64_t us[4] = {0, um, um, 0}, vs[4] = {0, 0, vm, vm};
  const bool eh = s.flags & FLAG_ESPEJO_H, ev = s.flags & FLAG_ESPEJO_V;
  for (int i = 0; i < 4; i++)
    q.c[i] = Esquina{eh ? x - g.ox[i] : x + g.ox[i], ev ? y - g.oy[i] : y + g.oy[i], us[i], vs[i]};
  q.cambia_lados = eh != ev;
  q.arriba = q.abajo = 0;
  for (int i = 1; i < 4; i++) {
    if (q.c[i].y < q.c[q.arriba].y) q.arriba = i;
    if (q.c[i].y > q.c[q.abajo].y) q.abajo = i;
  }
  return q;
}

void sp_rotado(const Sprite &s, int32_t x, int32_t y, int32_t angle, int32_t size) {
  Cuadro q = cuadro_rotado(s, x, y, angle, size);
  int64_t bx0 = q.c[0].x, bx1 = q.c[0].x;
  for (const Esquina &e : q.c) {
    bx0 = std::min(bx0, e.x);
    bx1 = std::max(bx1, e.x);
  }
  pon_caja(bx0, q.c[q.arriba].y, bx1, q.c[q.abajo].y);
  con_accion(s, [&](auto a) { rotado(s, q, a); });
}

void sp_rotado_p(const Sprite &s, const Cuadro &q) { rotado(s, q, Opaco{}); }

void pinta_bloque(const Sprite &s, int64_t x0, int64_t y0, uint8_t *buffer, int32_t bw,
                  int32_t bh, int32_t cx0, int32_t cy0, int32_t cx1, int32_t cy1) {
  DestinoTemporal destino(buffer, bw, bh);
  pon_clip(cx0, cy0, cx1, cy1);
  Sprite plano = s;
  plano.flags = 0;
  bloque(plano, x0, y0, static_cast<int32_t>(std::clamp<int64_t>(x0, clipx0, clipx1)),
         static_cast<int32_t>(std::clamp<int64_t>(y0, clipy0, clipy1)),
         static_cast<int32_t>(std::min<int64_t>(x0 + s.w, clipx1)),
         static_cast<int32_t>(std::min<int64_t>(y0 + s.h, clipy1)), Opaco{});
}

void copia_escalada(const uint8_t *src, int32_t pitch, int32_t sw, int32_t sh, uint8_t *dst,
                    int32_t dpitch, int32_t dw, int32_t dh) {
  const int32_t paso_x = sw * ESC_ONE / dw, paso_y = sh * ESC_ONE / dh;
  for (int32_t r = 0, v = 0; r < dh; r++, v += paso_y) {
    const uint8_t *fila = src + ptrdiff_t{esc_int(v)} * pitch;
    uint8_t *d = dst + ptrdiff_t{r} * dpitch;
    for (int32_t c = 0, u = 0; c < dw; c++, u += paso_x) d[c] = fila[esc_int(u)];
  }
}

// ------------------------------------------------------- process painting --

void save_region() {
  int32_t *p = &mem[ide];
  if (p[loc::ctype] != 0) return;
  int32_t bx0 = std::max(x0s, clipx0), bx1 = std::min(x1s, clipx1);
  int32_t by0 = std::max(y0s, clipy0), by1 = std::min(y1s, clipy1);
  if (bx1 < bx0 || by1 < by0) return;
  p[loc::box_x0] = bx0;
  p[loc::box_y0] = by0;
  p[loc::box_x1] = bx1;
  p[loc::box_y1] = by1;
}

void pinta_sprite() {
  sprite_pintado = false;
  int32_t *p = &mem[ide];
  const int32_t file = p[loc::file];
  if (file < 0 || file >= MAX_FILES) return;
  const int32_t xg = p[loc::xgraph];
  if (xg > 0) {
    // The angle picks one graph of the table; the choice stays in the record.
    if (palabras_desde(xg) < 1) return;
    const int32_t n = mem[xg];
    if (n < 1 || n > MAX_SECTORES || palabras_desde(xg) <= n) return;
    int32_t ang = p[loc::angle] % VUELTA;
    if (ang < 0) ang += VUELTA;
    p[loc::angle] = ang;
    p[loc::flags] &= 254;
    int32_t sector = ((VUELTA / (2 * n) + ang) * n) / VUELTA;
    if (sector >= n) sector = 0;
    int32_t gr = mem[xg + 1 + sector];
    if (gr < 0) {
      gr = static_cast<int32_t>(0u - static_cast<uint32_t>(gr));
      p[loc::flags] |= FLAG_ESPEJO_H;
    }
    p[loc::graph] = gr;
  }
  const int32_t graph = p[loc::graph];
  if (graph <= 0 || graph >= (file == 0 ? 2000 : 1000) || !g[file].grf) return;

  const bool en_scroll = p[loc::ctype] == 1 && ventana_scroll.activa;
  const int32_t reg = p[loc::region];
  if (en_scroll)
    pon_clip(ventana_scroll.x0, ventana_scroll.y0, ventana_scroll.x1, ventana_scroll.y1);
  else if (reg >= 0 && reg < MAX_REGIONS)
    pon_clip(region[reg].x0, region[reg].y0, region[reg].x1, region[reg].y1);
  else
    pon_clip(0, 0, vga_an, vga_al);

  const uint8_t *rec = g[file].grf[graph];
  Sprite s;
  if (!rec || !lee_sprite(rec, p[loc::flags], s)) return;

  int32_t x = p[loc::x], y = p[loc::y];
  if (const int32_t res = p[loc::resolution]; res > 0) {
    x /= res;
    y /= res;
  }
  if (en_scroll) {
    x = satura(int64_t{x} - ventana_scroll.cam_x + ventana_scroll.x);
    y = satura(int64_t{y} - ventana_scroll.cam_y + ventana_scroll.y);
  }
  if (p[loc::angle] != 0 && xg <= 0)
    sp_rotado(s, x, y, p[loc::angle], p[loc::size]);
  else if (p[loc::size] != 100)
    sp_escalado(s, x, y, p[loc::size]);
  else
    sp_sin_escala(s, x, y);
  save_region();
}

void put_sprite(int32_t file, int32_t graph, int32_t x, int32_t y, int32_t angle, int32_t size,
                int32_t flags, int32_t reg, uint8_t *buffer, int32_t bw, int32_t bh) {
  sprite_pintado = false;
  if (file < 0 || file >= MAX_FILES) return e(109);
  if (graph <= 0 || graph >= (file == 0 ? 2000 : 1000)) return e(110);
  if (!g[file].grf) return e(111);
  int32_t x0 = 0, y0 = 0, x1 = bw, y1 = bh;
  if (reg >= 0 && reg < MAX_REGIONS) {
    x0 = std::max(region[reg].x0, 0);
    y0 = std::max(region[reg].y0, 0);
    x1 = std::min(region[reg].x1, bw);
    y1 = std::min(region[reg].y1, bh);
    if (x0 >= x1 || y0 >= y1) return;
  }
  const uint8_t *rec = g[file].grf[graph];
  if (!rec) return e(121);
  Sprite s;
  if (!buffer || bw <= 0 || bh <= 0 || !lee_sprite(rec, flags, s)) return;

  DestinoTemporal destino(buffer, bw, bh);
  pon_clip(x0, y0, x1, y1);
  if (angle != 0)
    sp_rotado(s, x, y, angle, size);
  else if (size != 100)
    sp_escalado(s, x, y, size);
  else
    sp_sin_escala(s, x, y);
}

// ------------------------------------------------------------- paint order --

namespace {

enum class Capa { nada, proceso, m7, scroll, textos, raton, dibujos };

void pinta_raton() {
  readmouse();
  const int32_t *m = &mem[glob::mouse];
  // The pointer is drawn with runtime errors suppressed: a game without a
  // pointer graphic simply has none.
  const int32_t funcion = v_function;
  v_function = -1;
  put_sprite(m[mouse_f::file], m[mouse_f::graph], m[mouse_f::x], m[mouse_f::y],
             m[mouse_f::angle], m[mouse_f::size], m[mouse_f::flags], m[mouse_f::region], copia,
             vga_an, vga_al);
  v_function = funcion;
  if (!sprite_pintado) return;
  raton_x0s = std::max(x0s, clipx0);
  raton_y0s = std::max(y0s, clipy0);
  raton_x1s = std::min(x1s, clipx1 - 1);
  raton_y1s = std::min(y1s, clipy1 - 1);
  raton_pintado = raton_x1s >= raton_x0s && raton_y1s >= raton_y0s;
}

}  // namespace

void pinta_pantalla() {
  raton_pintado = false;
  if (!copia || !mem) return;
  // Painting changes no depth, so the processes' turn order is fixed up
  // front: deepest first, table order among equals.
  static std::vector<int32_t> orden;
  orden.clear();
  for (int32_t i = id_start; i <= id_end; i += iloc_len) {
    mem[i + loc::executed] = 0;
    mem[i + loc::box_x1] = -1;
    const int32_t st = mem[i + loc::status];
    // The lowest depth is never chosen: the choice is by strict greater-than
    // from the lowest 32-bit value.
    if ((st == ST_ALIVE || st == ST_FROZEN) && mem[i + loc::ctype] == 0 && mem[i + loc::z] != INT32_MIN)
      orden.push_back(i);
  }
  std::stable_sort(orden.begin(), orden.end(),
                   [](int32_t a, int32_t b) { return mem[a + loc::z] > mem[b + loc::z]; });

  // Painting turns no window on or off: the active ones are listed once, in
  // number order, and each is taken off its list when painted.
  int m7s[10], scrolls[10], n_m7 = 0, n_scrolls = 0;
  for (int i = 0; i < 10; i++) {
    if (m7_activo(i)) m7s[n_m7++] = i;
    if (scroll_activo(i)) scrolls[n_scrolls++] = i;
  }
  auto quita = [](int *lista, int &cuantos, int n) {
    int *fin = std::remove(lista, lista + cuantos, n);
    cuantos = static_cast<int>(fin - lista);
  };
  bool textos = false, raton = false, dibujos = false;
  size_t siguiente = 0;
  const int32_t ide_antes = ide;
  for (;;) {
    Capa capa = Capa::nada;
    int32_t mejor = 0, n = 0;
    // Each later kind wins ties against what was chosen so far.
    auto candidato = [&](Capa c, int32_t z, int32_t num = 0) {
      if (capa == Capa::nada || z >= mejor) {
        capa = c;
        mejor = z;
        n = num;
      }
    };
    if (siguiente < orden.size()) candidato(Capa::proceso, mem[orden[siguiente] + loc::z]);
    for (int k = 0; k < n_m7; k++) candidato(Capa::m7, m7_z(m7s[k]), m7s[k]);
    for (int k = 0; k < n_scrolls; k++) candidato(Capa::scroll, scroll_z(scrolls[k]), scrolls[k]);
    if (!textos) candidato(Capa::textos, mem[glob::text_z]);
    if (!raton) {
      const int32_t zr = mem[glob::mouse + mouse_f::z];
      candidato(Capa::raton, zr);
      if (capa == Capa::raton && !dibujos && mem[glob::draw_z] >= zr)
        candidato(Capa::dibujos, mem[glob::draw_z]);
    }
    if (!dibujos) candidato(Capa::dibujos, mem[glob::draw_z]);

    switch (capa) {
      case Capa::nada:
        ide = ide_antes;
        return;
      case Capa::proceso: {
        ide = orden[siguiente++];
        if (mem[ide + loc::graph] > 0 || mem[ide + loc::xgraph] > 0) pinta_sprite();
        mem[ide + loc::executed] = 1;
        break;
      }
      case Capa::m7:
        pinta_m7(n);
        quita(m7s, n_m7, n);
        break;
      case Capa::scroll:
        quita(scrolls, n_scrolls, n);
        pinta_scroll(n);
        break;
      case Capa::textos:
        if (hay_textos()) pinta_textos(0);
        textos = true;
        break;
      case Capa::raton:
        pinta_raton();
        raton = true;
        break;
      case Capa::dibujos:
        if (hay_drawings()) pinta_drawings();
        dibujos = true;
        break;
    }
  }
}

