// FLI/FLC decoding: the file and frame headers and every sub-chunk decoder,
// as a pure function of the bytes read and the canvas given. Every read is
// bounded by its sub-chunk and every write by the frame and the screen.
#include <cstring>

#include "resources/resources.h"

namespace {

// Reads little-endian values from one sub-chunk; a read past its end
// yields zeros and marks the chunk as lying.
struct Lector {
  const uint8_t *p, *fin;
  bool ok = true;
  bool quedan(size_t n) {
    if (static_cast<size_t>(fin - p) >= n) return true;
    ok = false;
    p = fin;
    return false;
  }
  uint8_t u8() { return quedan(1) ? *p++ : 0; }
  int8_t s8() { return static_cast<int8_t>(u8()); }
  uint16_t u16() {
    if (!quedan(2)) return 0;
    uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
    p += 2;
    return v;
  }
  const uint8_t *bytes(size_t n) {
    if (!quedan(n)) return nullptr;
    const uint8_t *r = p;
    p += n;
    return r;
  }
};

// Frame pixels of one row, clipped once per run to the frame's width and
// to the screen.
struct Fila {
  uint8_t *dst = nullptr;  // screen row, null when the row is hidden
  int32_t x = 0;           // screen column of frame column 0
  int32_t desde = 0, hasta = 0;  // visible frame columns [desde, hasta)

  Fila(FliLienzo &l, int64_t fy) {
    const int64_t sy = l.y + fy;
    if (fy < 0 || fy >= l.alto || sy < 0 || sy >= l.al) return;
    desde = l.x < 0 ? -l.x : 0;
    const int64_t h = static_cast<int64_t>(l.an) - l.x;
    hasta = static_cast<int32_t>(h < l.ancho ? (h < 0 ? 0 : h) : l.ancho);
    if (desde >= hasta) return;
    dst = l.pixels + static_cast<size_t>(sy) * l.an;
    x = l.x;
  }
  // Visible part of [fx, fx + n): false when none.
  bool recorta(int64_t fx, int64_t n, int32_t &a, int32_t &b) const {
    if (!dst) return false;
    const int64_t lo = fx > desde ? fx : desde, hi = fx + n < hasta ? fx + n : hasta;
    if (lo >= hi) return false;
    a = static_cast<int32_t>(lo), b = static_cast<int32_t>(hi);
    return true;
  }
  void copia(int64_t fx, const uint8_t *src, int64_t n) const {
    int32_t a, b;
    if (recorta(fx, n, a, b)) std::memcpy(dst + x + a, src + (a - fx), static_cast<size_t>(b - a));
  }
  void repite(int64_t fx, uint8_t v, int64_t n) const {
    int32_t a, b;
    if (recorta(fx, n, a, b)) std::memset(dst + x + a, v, static_cast<size_t>(b - a));
  }
  // n pixel pairs (v0, v1) from column fx.
  void pares(int64_t fx, uint8_t v0, uint8_t v1, int64_t n) const {
    int32_t a, b;
    if (!recorta(fx, 2 * n, a, b)) return;
    const uint8_t par[2] = {v0, v1};
    for (int32_t c = a; c < b; c++) dst[x + c] = par[(c - fx) & 1];
  }
};

// Palette packets: a skip over the running index, a count (0 = 256), then
// that many R, G, B triples. `escala` turns components into 8 bits.
void colores(Lector &r, FliLienzo &l, int escala) {
  const uint16_t paquetes = r.u16();
  int32_t indice = 0;
  for (uint16_t i = 0; i < paquetes && r.ok; i++) {
    indice += r.u8();
    int32_t n = r.u8();
    if (n == 0) n = 256;
    for (int32_t k = 0; k < n && r.ok; k++, indice++) {
      uint8_t c[3] = {r.u8(), r.u8(), r.u8()};
      if (!r.ok || indice >= 256) continue;
      for (int j = 0; j < 3; j++)
        l.paleta[3 * indice + j] = static_cast<uint8_t>(escala == 4 ? (c[j] > 63 ? 63 : c[j]) * 4 : c[j]);
      if (indice < l.pal_desde) l.pal_desde = indice;
      if (indice + 1 > l.pal_hasta) l.pal_hasta = indice + 1;
    }
  }
}

// Word delta: per line, optional line skips, then packets of a column skip
// and a signed count of pixel pairs copied (> 0) or one pair repeated (< 0).
void delta_palabras(Lector &r, FliLienzo &l) {
  const uint16_t lineas = r.u16();
  int64_t fy = 0;
  for (uint16_t i = 0; i < lineas && r.ok && fy < l.alto; i++) {
    uint16_t w;
    for (;;) {
      w = r.u16();
      if (!r.ok) return;
      if ((w & 0xC000) == 0xC000) {
        fy += 65536 - w;  // lines to skip
      } else if ((w & 0xC000) == 0x8000) {
        // The last pixel of an odd-width line.
        Fila(l, fy).repite(l.ancho - 1, static_cast<uint8_t>(w & 0xFF), 1);
      } else {
        break;  // the packet count
      }
    }
    const Fila f(l, fy);
    int64_t fx = 0;
    for (uint16_t k = 0; k < w && r.ok; k++) {
      fx += r.u8();
      const int8_t n = r.s8();
      if (n > 0) {
        if (const uint8_t *s = r.bytes(2 * static_cast<size_t>(n))) f.copia(fx, s, 2 * n);
        fx += 2 * n;
      } else if (n < 0) {
        const uint8_t v0 = r.u8(), v1 = r.u8();
        f.pares(fx, v0, v1, -n);
        fx += -2 * n;
      }
    }
    fy++;
  }
}

// Line-compressed byte delta: a first line and a line count; per line,
// packets of a column skip and a signed count of bytes copied (> 0) or one
// byte repeated (< 0).
void delta_lineas(Lector &r, FliLienzo &l) {
  const int64_t primera = r.u16();
  const uint16_t lineas = r.u16();
  for (int64_t fy = primera; fy < primera + lineas && r.ok && fy < l.alto; fy++) {
    const Fila f(l, fy);
    const uint8_t paquetes = r.u8();
    int64_t fx = 0;
    for (uint8_t k = 0; k < paquetes && r.ok; k++) {
      fx += r.u8();
      const int8_t n = r.s8();
      if (n > 0) {
        if (const uint8_t *s = r.bytes(static_cast<size_t>(n))) f.copia(fx, s, n);
        fx += n;
      } else if (n < 0) {
        f.repite(fx, r.u8(), -n);
        fx += -n;
      }
    }
  }
}

// Byte run of the whole frame: per row a packet count, then packets of a
// signed count: one byte repeated (> 0) or bytes copied (< 0).
void byte_run(Lector &r, FliLienzo &l) {
  for (int32_t fy = 0; fy < l.alto && r.ok; fy++) {
    const Fila f(l, fy);
    const uint8_t paquetes = r.u8();
    int64_t fx = 0;
    for (uint8_t k = 0; k < paquetes && r.ok; k++) {
      const int8_t n = r.s8();
      if (n > 0) {
        f.repite(fx, r.u8(), n);
        fx += n;
      } else if (n < 0) {
        if (const uint8_t *s = r.bytes(static_cast<size_t>(-n))) f.copia(fx, s, -n);
        fx += -n;
      }
    }
  }
}

void copia_frame(Lector &r, FliLienzo &l) {
  for (int32_t fy = 0; fy < l.alto && r.ok; fy++)
    if (const uint8_t *s = r.bytes(static_cast<size_t>(l.ancho))) Fila(l, fy).copia(0, s, l.ancho);
}

void negro(FliLienzo &l) {
  for (int32_t fy = 0; fy < l.alto; fy++) Fila(l, fy).repite(0, 0, l.ancho);
}

uint32_t lee32(const uint8_t *p) { return static_cast<uint32_t>(res_lee32(p)); }
uint16_t lee16(const uint8_t *p) { return static_cast<uint16_t>(res_lee16(p)); }

}  // namespace

bool fli_cabecera(const uint8_t *p, FliCabecera &c) {
  c.size = lee32(p);
  c.magic = lee16(p + 4);
  c.frames = lee16(p + 6);
  c.width = lee16(p + 8);
  c.height = lee16(p + 10);
  c.depth = lee16(p + 12);
  c.speed = lee16(p + 16);
  return c.magic == FLI_MAGIC || c.magic == FLC_MAGIC;
}

FliFrame fli_frame(const uint8_t *p) { return {lee32(p), lee16(p + 4), lee16(p + 6)}; }

bool fli_decodifica(const uint8_t *data, size_t len, int32_t chunks, FliLienzo &l) {
  size_t off = 0;
  for (int32_t i = 0; i < chunks; i++) {
    if (len - off < FLI_CAB_CHUNK) return false;
    const uint32_t size = lee32(data + off);
    const uint16_t type = lee16(data + off + 4);
    if (size < FLI_CAB_CHUNK || size > len - off) return false;
    Lector r{data + off + FLI_CAB_CHUNK, data + off + size};
    switch (type) {
      case FLI_COLOR256: colores(r, l, 1); break;
      case FLI_COLOR: colores(r, l, 4); break;
      case FLI_SS2: delta_palabras(r, l); break;
      case FLI_LC: delta_lineas(r, l); break;
      case FLI_BLACK: negro(l); break;
      case FLI_BRUN: byte_run(r, l); break;
      case FLI_COPY: copia_frame(r, l); break;
      default: break;  // other sub-chunks (stamps and the like) are skipped
    }
    if (!r.ok) return false;
    off += size;
  }
  return true;
}
