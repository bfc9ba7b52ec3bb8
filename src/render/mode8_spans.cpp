// Span painters of the mode-8 engine: wall, floor, background and object
// columns and rows, plain, masked and translucent. Each takes a prepared
// span whose every pixel lies inside its view; the loops only step, look up
// and store. Fields are copied into locals first: a byte store could alias
// the span record and would make the compiler reload it every pixel.
#include "render/render.h"

namespace {

// One column walker shared by the column painters: `texel(v)` reads the
// source at 16.16 row v, `pinta(dst, t)` stores.
template <class Texel, class Pinta>
inline void columna(const M8Columna &s, Texel texel, Pinta pinta) {
  uint8_t *d = s.dst;
  const int32_t pitch = s.pitch;
  uint32_t v = s.v;
  const uint32_t dv = s.dv;
  for (int32_t i = s.n; i > 0; i--, d += pitch, v += dv) pinta(d, texel(v));
}

}  // namespace

void DrawWSpan(const M8Columna &s) {
  const uint8_t *src = s.src, *tabla = s.tabla;
  const uint32_t m = s.mascara;
  columna(s, [=](uint32_t v) { return src[(v >> FIX_BITS) & m]; }, [=](uint8_t *d, uint8_t t) { *d = tabla[t]; });
}

void DrawMaskWSpan(const M8Columna &s) {
  const uint8_t *src = s.src, *tabla = s.tabla;
  const uint32_t m = s.mascara;
  columna(s, [=](uint32_t v) { return src[(v >> FIX_BITS) & m]; },
          [=](uint8_t *d, uint8_t t) {
            if (t) *d = tabla[t];
          });
}

void DrawTransWSpan(const M8Columna &s) {
  const uint8_t *src = s.src, *g = ghost;
  const uint32_t m = s.mascara;
  columna(s, [=](uint32_t v) { return src[(v >> FIX_BITS) & m]; }, [=](uint8_t *d, uint8_t t) { *d = g[t * 256 + *d]; });
}

void DrawOSpan(const M8Columna &s) {
  const uint8_t *src = s.src, *tabla = s.tabla;
  const int32_t paso = s.paso_src;
  columna(s, [=](uint32_t v) { return src[(v >> FIX_BITS) * paso]; }, [=](uint8_t *d, uint8_t t) { *d = tabla[t]; });
}

void DrawMaskOSpan(const M8Columna &s) {
  const uint8_t *src = s.src, *tabla = s.tabla;
  const int32_t paso = s.paso_src;
  columna(s, [=](uint32_t v) { return src[(v >> FIX_BITS) * paso]; },
          [=](uint8_t *d, uint8_t t) {
            if (t) *d = tabla[t];
          });
}

void DrawTransOSpan(const M8Columna &s) {
  const uint8_t *src = s.src, *g = ghost;
  const int32_t paso = s.paso_src;
  columna(s, [=](uint32_t v) { return src[(v >> FIX_BITS) * paso]; }, [=](uint8_t *d, uint8_t t) { *d = g[t * 256 + *d]; });
}

void DrawBackCol(const M8Columna &s) {
  // The background reads its row signed and clamped to the picture.
  const uint8_t *src = s.src;
  const int32_t ultimo = static_cast<int32_t>(s.mascara);
  columna(
      s,
      [=](uint32_t v) {
        const int32_t f = static_cast<int32_t>(v) >> FIX_BITS;
        return src[f < 0 ? 0 : f > ultimo ? ultimo : f];
      },
      [](uint8_t *d, uint8_t t) { *d = t; });
}

void DrawFSpan(const M8Fila &s) {
  uint8_t *d = s.dst;
  const uint8_t *src = s.src, *tabla = s.tabla;
  const int32_t alto = s.alto;
  const uint32_t mu = s.mascara_u, mv = s.mascara_v, du = s.du, dv = s.dv;
  uint32_t u = s.u, v = s.v;
  for (int32_t i = s.n; i > 0; i--, u += du, v += dv)
    *d++ = tabla[src[((u >> FIX_BITS) & mu) * alto + ((v >> FIX_BITS) & mv)]];
}
