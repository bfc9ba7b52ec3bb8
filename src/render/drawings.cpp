// Drawing layer: lines, boxes and ellipses of the drawing table painted into
// copia with 16 opacity levels through the ghost table.
// Writes the clip rectangle, `color` and `line_fx`.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "render/render.h"
#include "render/text_layer.h"
#include "video/video.h"

void line_pixel(int32_t x, int32_t y) {
  if (x < clipx0 || x >= clipx1 || y < clipy0 || y >= clipy1) return;
  if (line_fx < 0 || line_fx > 15) return;
  uint8_t *p = copia + static_cast<size_t>(y) * vga_an + x;
  const uint8_t g = *p, c = static_cast<uint8_t>(color);
  if (line_fx == 15) {
    *p = c;
    return;
  }
  asegura_ghost();
  auto B = [](uint8_t a, uint8_t b) { return ghost[a * 256 + b]; };
  // The chain of the level, t[0] = t1 ...; the first one tried is the last.
  uint8_t t[4];
  int n;
  t[0] = B(g, c);
  switch (line_fx) {
    case 0: t[1] = B(g, t[0]); t[2] = B(g, t[1]); t[3] = B(g, t[2]); n = 4; break;
    case 1: t[1] = B(g, t[0]); t[2] = B(g, t[1]); n = 3; break;
    case 2: t[1] = B(g, t[0]); t[2] = B(g, t[1]); t[3] = B(t[2], t[1]); n = 4; break;
    case 3: t[1] = B(g, t[0]); n = 2; break;
    case 4: t[1] = B(g, t[0]); t[2] = B(t[1], t[0]); t[3] = B(t[2], t[1]); n = 4; break;
    case 5: t[1] = B(g, t[0]); t[2] = B(t[1], t[0]); n = 3; break;
    case 6: t[1] = B(g, t[0]); t[2] = B(t[1], t[0]); t[3] = B(t[2], t[0]); n = 4; break;
    case 7: n = 1; break;
    case 8: t[1] = B(c, t[0]); t[2] = B(t[1], t[0]); t[3] = B(t[2], t[0]); n = 4; break;
    case 9: t[1] = B(c, t[0]); t[2] = B(t[1], t[0]); n = 3; break;
    case 10: t[1] = B(c, t[0]); t[2] = B(t[1], t[0]); t[3] = B(t[2], t[1]); n = 4; break;
    case 11: t[1] = B(c, t[0]); n = 2; break;
    case 12: t[1] = B(c, t[0]); t[2] = B(c, t[1]); t[3] = B(t[2], t[1]); n = 4; break;
    case 13: t[1] = B(c, t[0]); t[2] = B(c, t[1]); n = 3; break;
    default: t[1] = B(c, t[0]); t[2] = B(c, t[1]); t[3] = B(c, t[2]); n = 4; break;  // 14
  }
  // A drawing always changes a pixel it covers, unless it already has colour c.
  for (int k = n - 1; k >= 0; k--)
    if (t[k] != g) {
      *p = t[k];
      return;
    }
  *p = c;
}

// Pixels xa..xb (either order) of row y; only the part inside the clip is visited,
// which is what line() would draw of a horizontal line.
static void linea_h(int64_t xa, int64_t xb, int64_t y) {
  if (y < clipy0 || y >= clipy1) return;
  if (xa > xb) std::swap(xa, xb);
  if (xa < clipx0) xa = clipx0;
  if (xb >= clipx1) xb = clipx1 - 1;
  for (int64_t x = xa; x <= xb; x++) line_pixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// Steps of a line along its major axis from (a0, b0): M steps of sa on the
// major axis, the minor one moving by sb when the error term is > 0. Only the
// steps whose major coordinate lies in [lo, hi) are visited; the state at the
// first of them is found in closed form, since after k steps the minor axis
// has moved ceil((2mk - M) / 2M) times, so a long line costs no more than the
// part of it inside the clip.
template <bool x_mayor>
static void recorre(int64_t a0, int64_t b0, int64_t M, int64_t m, int sa, int sb, int64_t lo,
                    int64_t hi) {
  int64_t j0 = sa > 0 ? lo - a0 : a0 - hi + 1;
  int64_t j1 = sa > 0 ? hi - 1 - a0 : a0 - lo;
  if (j0 < 1) j0 = 1;
  if (j1 > M) j1 = M;
  if (j0 > j1) return;
  const __int128 num = static_cast<__int128>(2) * m * (j0 - 1) - M, den = static_cast<__int128>(2) * M;
  const __int128 movidas = num >= 0 ? (num + den - 1) / den : -((-num) / den);
  int64_t err = static_cast<int64_t>(static_cast<__int128>(2) * m * j0 - M - den * movidas);
  int64_t a = a0 + sa * (j0 - 1), b = b0 + sb * static_cast<int64_t>(movidas);
  for (int64_t j = j0; j <= j1; j++) {
    a += sa;
    const bool paso = err > 0;
    if (paso) b += sb;
    if (x_mayor)
      line_pixel(static_cast<int32_t>(a), static_cast<int32_t>(b));
    else
      line_pixel(static_cast<int32_t>(b), static_cast<int32_t>(a));
    err += 2 * m;
    if (paso) err -= 2 * M;
  }
}

void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // A line wholly on one side of the clip has no pixel to draw.
  if ((x0 < clipx0 && x1 < clipx0) || (x0 >= clipx1 && x1 >= clipx1) ||
      (y0 < clipy0 && y1 < clipy0) || (y0 >= clipy1 && y1 >= clipy1))
    return;
  const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  line_pixel(x0, y0);
  if (adx >= ady)
    recorre<true>(x0, y0, adx, ady, sx, sy, clipx0, clipx1);
  else
    recorre<false>(y0, x0, ady, adx, sy, sx, clipy0, clipy1);
}

void caja(int32_t x, int32_t y, int64_t w, int64_t h) {
  const int64_t xr = x + w - 1, yb = y + h - 1;
  linea_h(x, xr, y);
  linea_h(x, xr, yb);
  if (h < 3) return;
  int64_t ya = static_cast<int64_t>(y) + 1, yz = yb - 1;
  if (ya < clipy0) ya = clipy0;
  if (yz >= clipy1) yz = clipy1 - 1;
  for (int64_t r = ya; r <= yz; r++) {
    line_pixel(x, static_cast<int32_t>(r));
    if (xr >= clipx0 && xr < clipx1) line_pixel(static_cast<int32_t>(xr), static_cast<int32_t>(r));
  }
}

void caja_rellena(int32_t x, int32_t y, int64_t w, int64_t h) {
  const int64_t xr = x + w - 1;
  int64_t ya = y, yz = y + h - 1;
  if (ya < clipy0) ya = clipy0;
  if (yz >= clipy1) yz = clipy1 - 1;
  for (int64_t r = ya; r <= yz; r++) linea_h(x, xr, r);
}

namespace {
struct Muestra {
  int64_t xl, xr;  // ends of the row
  int64_t r, rm;   // the row and its mirror row
};
}  // namespace

void circulo(int fill, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int64_t alto = static_cast<int64_t>(y1) - y0 + 1;
  if (alto > 1024 || alto < 1) return;
  const double rx = (static_cast<double>(x1) - x0) / 2;
  const double cy = (static_cast<double>(y0) + y1 + 1) / 2;
  std::vector<Muestra> m;
  m.reserve(static_cast<size_t>(alto) / 2 + 2);
  for (double yy = y0 + 0.5;; yy += 1) {
    const double t = 1 - (yy - y0) / (cy - y0);
    const int64_t xr = static_cast<int64_t>(std::cos(std::asin(t)) * rx + x0 + rx + 0.5);
    const int64_t r = static_cast<int64_t>(yy);
    if (m.empty() || m.back().r != r) m.push_back({static_cast<int64_t>(x0) + x1 - xr, xr, r, y1 - (r - y0)});
    if (yy >= cy) break;
  }
  if (m.size() >= 2 && m.back().rm == m[m.size() - 2].r) m.pop_back();
  const int64_t ancho = static_cast<int64_t>(x1) - x0 + 1;
  if (ancho > 2 && alto > 2 && m.size() >= 2 && m[0].xl == m[1].xl && m[0].xl + 1 < m[0].xr) {
    m[0].xl = m[1].xl + 1;
    m[0].xr = m[1].xr - 1;
  }
  if (alto == 2)
    for (Muestra &s : m) s.xl = x0, s.xr = x1;

  auto segmento = [](int64_t a, int64_t b, const Muestra &s) {
    linea_h(a, b, s.r);
    if (s.rm != s.r) linea_h(a, b, s.rm);
  };
  auto punto = [](int64_t x, const Muestra &s) {
    if (x < clipx0 || x >= clipx1) return;
    for (int64_t r : {s.r, s.rm}) {
      if (r >= clipy0 && r < clipy1) line_pixel(static_cast<int32_t>(x), static_cast<int32_t>(r));
      if (s.rm == s.r) break;
    }
  };
  if (fill) {
    for (const Muestra &s : m) segmento(s.xl, s.xr, s);
    return;
  }
  segmento(m[0].xl, m[0].xr, m[0]);
  for (size_t i = m.size() - 1; i >= 1; i--) {
    const Muestra &s = m[i], &a = m[i - 1];
    if (a.xl - s.xl > 1) {
      segmento(s.xl, a.xl, s);
      segmento(a.xr + 1, s.xr, s);
    } else {
      punto(s.xl, s);
      punto(s.xr, s);
    }
  }
}

void pinta_drawings() {
  if (!copia) return;
  for (const Drawing &d : drawing) {
    if (d.type == 0) continue;
    if (d.region < 0 || d.region >= MAX_REGIONS) continue;
    const Region &rg = region[d.region];
    // The region, kept inside the screen.
    clipx0 = rg.x0 < 0 ? 0 : rg.x0;
    clipy0 = rg.y0 < 0 ? 0 : rg.y0;
    clipx1 = rg.x1 > vga_an ? vga_an : rg.x1;
    clipy1 = rg.y1 > vga_al ? vga_al : rg.y1;
    const int64_t bx = std::min(d.x0, d.x1), by = std::min(d.y0, d.y1);
    const int64_t bw = std::llabs(static_cast<int64_t>(d.x1) - d.x0) + 1;
    const int64_t bh = std::llabs(static_cast<int64_t>(d.y1) - d.y0) + 1;
    if (bx >= clipx1 || bx + bw <= clipx0 || by >= clipy1 || by + bh <= clipy0) continue;
    line_fx = d.opacity;
    color = d.color;
    const int32_t x = static_cast<int32_t>(bx), y = static_cast<int32_t>(by);
    switch (d.type) {
      case 1: line(d.x0, d.y0, d.x1, d.y1); break;
      case 2: caja(x, y, bw, bh); break;
      case 3: caja_rellena(x, y, bw, bh); break;
      case 4: circulo(0, x, y, std::max(d.x0, d.x1), std::max(d.y0, d.y1)); break;
      case 5: circulo(1, x, y, std::max(d.x0, d.x1), std::max(d.y0, d.y1)); break;
      default: break;
    }
  }
}

bool hay_drawings() {
  for (const Drawing &d : drawing)
    if (d.type != 0) return true;
  return false;
}
