// Span painters of the mode-8 engine: wall, floor, background and object
// columns and rows, plain, masked and translucent. Each takes a prepared
// span whose every pixel lies inside its view; the loops only step, look up
// and store.
#include "render/render.h"

void DrawWSpan(const M8Columna &s) {
  uint8_t *d = s.dst;
  uint32_t v = s.v;
  for (int32_t i = 0; i < s.n; i++, d += s.pitch, v += s.dv) *d = s.tabla[s.src[(v >> FIX_BITS) & s.mascara]];
}

void DrawMaskWSpan(const M8Columna &s) {
  uint8_t *d = s.dst;
  uint32_t v = s.v;
  for (int32_t i = 0; i < s.n; i++, d += s.pitch, v += s.dv)
    if (uint8_t t = s.src[(v >> FIX_BITS) & s.mascara]) *d = s.tabla[t];
}

void DrawTransWSpan(const M8Columna &s) {
  uint8_t *d = s.dst;
  uint32_t v = s.v;
  for (int32_t i = 0; i < s.n; i++, d += s.pitch, v += s.dv) *d = ghost[s.src[(v >> FIX_BITS) & s.mascara] * 256 + *d];
}

void DrawOSpan(const M8Columna &s) {
  uint8_t *d = s.dst;
  uint32_t v = s.v;
  for (int32_t i = 0; i < s.n; i++, d += s.pitch, v += s.dv) *d = s.tabla[s.src[(v >> FIX_BITS) * s.paso_src]];
}

void DrawMaskOSpan(const M8Columna &s) {
  uint8_t *d = s.dst;
  uint32_t v = s.v;
  for (int32_t i = 0; i < s.n; i++, d += s.pitch, v += s.dv)
    if (uint8_t t = s.src[(v >> FIX_BITS) * s.paso_src]) *d = s.tabla[t];
}

void DrawTransOSpan(const M8Columna &s) {
  uint8_t *d = s.dst;
  uint32_t v = s.v;
  for (int32_t i = 0; i < s.n; i++, d += s.pitch, v += s.dv) *d = ghost[s.src[(v >> FIX_BITS) * s.paso_src] * 256 + *d];
}

void DrawBackCol(const M8Columna &s) {
  uint8_t *d = s.dst;
  int64_t v = static_cast<int32_t>(s.v);
  const int64_t ultimo = s.mascara;
  for (int32_t i = 0; i < s.n; i++, d += s.pitch, v += static_cast<int32_t>(s.dv)) {
    int64_t f = v >> FIX_BITS;
    f = f < 0 ? 0 : f > ultimo ? ultimo : f;
    *d = s.src[f];
  }
}

void DrawFSpan(const M8Fila &s) {
  uint8_t *d = s.dst;
  uint32_t u = s.u, v = s.v;
  for (int32_t i = 0; i < s.n; i++, u += s.du, v += s.dv)
    *d++ = s.tabla[s.src[((u >> FIX_BITS) & s.mascara_u) * s.alto + ((v >> FIX_BITS) & s.mascara_v)]];
}
