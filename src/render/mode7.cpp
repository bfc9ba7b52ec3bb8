// Mode-7 windows: start_mode7, stop_mode7, the sine tables, the ground drawn
// in perspective from a camera process and the window's processes standing
// on it, nearest last. Writes im7, seno, coseno, the m7 blocks' horizon, the
// camera's angle and the painted marks, graph and flags of ctype 2 processes.
#include "core/builtin_decls.h"
#include "render/planes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "builtins/builtins.h"
#include "core/core.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {

constexpr int32_t CTYPE_M7 = 2;
constexpr int32_t VUELTA = 360000;              // a full turn in thousandths of a degree
constexpr double RAD_A_ANGULO = 57295.77951;    // thousandths of a degree per radian
constexpr float DOS_PI = 6.2831853f;
constexpr int32_t MAX_LADO_EXT = 8192;          // largest outside graphic side
constexpr int32_t MAX_SECTORES = 256;           // entries of an angle-to-graph table
constexpr int64_t MAX_LEJOS = 44800;            // |dx| + |dy| beyond this: not a candidate
constexpr int32_t MIN_PROFUNDIDAD = 31;         // nearer than this (1/16 pixel) is not painted
constexpr uint16_t SIN_CENTRO = 0xFFFF;

int32_t *bloque(int n) { return &mem[glob::m7 + m7_f::size * n]; }

int32_t satura(__int128 v) {
  return static_cast<int32_t>(std::clamp<__int128>(v, INT32_MIN, INT32_MAX));
}
// A wide intermediate reduced to 64 bits as two's-complement arithmetic does.
int64_t envuelve64(__int128 v) { return static_cast<int64_t>(static_cast<uint64_t>(v)); }

// k taken into 0..4095.
int64_t modulo_vuelta(int64_t k) {
  const int64_t r = k % M7_VUELTA;
  return r < 0 ? r + M7_VUELTA : r;
}

bool potencia_de_dos(int32_t v) { return v >= 1 && v <= MAX_LADO_EXT && (v & (v - 1)) == 0; }

bool muestra(int32_t proceso, int n) {
  const uint32_t cn = static_cast<uint32_t>(mem[proceso + loc::cnumber]);
  return cn == 0 || (cn >> n & 1);
}

int64_t trunca_f(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(std::clamp(v, -9.0e15f, 9.0e15f));
}

__int128 div_abajo(__int128 x, __int128 y) {  // y > 0
  __int128 q = x / y;
  return (x % y != 0 && x < 0) ? q - 1 : q;
}
__int128 div_arriba(__int128 x, __int128 y) {  // y > 0
  __int128 q = x / y;
  return (x % y != 0 && x > 0) ? q + 1 : q;
}

// Pixels a..b-1 of 0..n whose coordinate c0 + i * d (16.16) lies in 0..lim-1.
void dentro(__int128 c0, __int128 d, __int128 lim, int64_t n, int64_t &a, int64_t &b) {
  __int128 lo, hi;
  if (d == 0) {
    lo = 0;
    hi = (c0 >= 0 && c0 < lim) ? n - 1 : -1;
  } else if (d > 0) {
    lo = div_arriba(-c0, d);
    hi = div_abajo(lim - 1 - c0, d);
  } else {
    lo = div_arriba(c0 - lim + 1, -d);
    hi = div_abajo(c0, -d);
  }
  a = static_cast<int64_t>(std::clamp<__int128>(lo, 0, n));
  b = static_cast<int64_t>(std::clamp<__int128>(hi + 1, a, n));
}

// The ground of window n seen from (vx, vy), 16.16 map pixels, looking at
// angle index ai (1/4096 of a turn).
void pinta_modo7(int n, int64_t vx, int64_t vy, int32_t ai) {
  const IM7 &m = im7[n];
  const int32_t *bl = bloque(n);
  const int64_t alto = bl[m7_f::height];
  if (alto == 0 || m.al <= 0) return;
  const int64_t an = m.an;
  const __int128 F = static_cast<__int128>(an * bl[m7_f::focus] / 320) * FIX_ONE;
  const __int128 HW = -static_cast<__int128>(an / 2) * FIX_ONE;
  const int64_t cx0 = std::max<int64_t>(m.x, 0), cx1 = std::min<int64_t>(int64_t{m.x} + an, vga_an);
  const int64_t cy0 = std::max<int64_t>(m.y, 0), cy1 = std::min<int64_t>(int64_t{m.y} + m.al, vga_al);
  if (cx0 >= cx1 || cy0 >= cy1) return;
  const uint64_t W = static_cast<uint64_t>(m.w), H = static_cast<uint64_t>(m.h);
  const uint8_t *const suelo = m.pixels, *const ext = m.ext;
  const int32_t mx_ext = m.ew - 1, my_ext = m.eh - 1, ew = m.ew;
  const uint8_t color = static_cast<uint8_t>(bl[m7_f::color]);
  const int64_t horizon = bl[m7_f::horizon];
  for (int64_t y = cy0; y < cy1; y++) {
    const int64_t E = horizon - 1 - (y - m.y);
    if (alto > 0 ? E >= 0 : E <= 0) continue;
    // Per line: how far the line lies, and the map steps per screen pixel.
    const __int128 dist = -(static_cast<__int128>(alto) * 16384) / E;
    const __int128 ds = (seno[ai] * dist) >> 24, dc = (coseno[ai] * dist) >> 24;
    const int64_t salta = cx0 - m.x;
    __int128 u = vx + ((dc * F) >> 16) + ((ds * HW) >> 16) + ds * salta;
    __int128 v = vy + ((dc * HW) >> 16) - ((ds * F) >> 16) + dc * salta;
    uint8_t *d = copia + y * vga_an + cx0;
    const int64_t cuenta = cx1 - cx0;
    const uint64_t du = static_cast<uint64_t>(envuelve64(ds)), dv = static_cast<uint64_t>(envuelve64(dc));
    // Any pixels i0..i1-1 by the whole rule; 64-bit stepping wraps as the
    // 32-bit original did on absurd blocks, and stays in the buffers all the same.
    auto general = [&](int64_t i0, int64_t i1) {
      uint64_t uu = static_cast<uint64_t>(envuelve64(u + ds * i0));
      uint64_t vv = static_cast<uint64_t>(envuelve64(v + dc * i0));
      for (int64_t i = i0; i < i1; i++, uu += du, vv += dv) {
        const int64_t mx = static_cast<int64_t>(uu) >> FIX_BITS, my = static_cast<int64_t>(vv) >> FIX_BITS;
        if (static_cast<uint64_t>(mx) < W && static_cast<uint64_t>(my) < H)
          d[i] = suelo[static_cast<uint64_t>(my) * W + static_cast<uint64_t>(mx)];
        else if (ext)
          d[i] = ext[(my & my_ext) * ew + (mx & mx_ext)];
        else
          d[i] = color;
      }
    };
    // The stretch of the line over the ground graphic, found exactly, takes
    // the loop without tests: one step, one lookup, one store a pixel.
    int64_t a0, b0, a1, b1;
    dentro(u, ds, static_cast<__int128>(W) << FIX_BITS, cuenta, a0, b0);
    dentro(v, dc, static_cast<__int128>(H) << FIX_BITS, cuenta, a1, b1);
    const int64_t a = std::max(a0, a1), b = std::max(a, std::min(b0, b1));
    general(0, a);
    uint64_t uu = static_cast<uint64_t>(envuelve64(u + ds * a)), vv = static_cast<uint64_t>(envuelve64(v + dc * a));
    for (int64_t i = a; i < b; i++, uu += du, vv += dv)
      d[i] = suelo[(vv >> FIX_BITS) * W + (uu >> FIX_BITS)];
    general(b, cuenta);
  }
}

// One process of window n at screen (x, y), size percent, facing index k.
void pinta_sprite_m7(int n, int32_t q, int32_t x, int32_t y, int32_t size, int64_t k) {
  int32_t *p = &mem[q];
  const int32_t file = p[loc::file];
  if (file < 0 || file >= MAX_FILES) return;
  const int32_t xg = p[loc::xgraph];
  if (xg > 0) {
    if (static_cast<uint32_t>(xg) >= mem_words) return;
    const int32_t cuantos = mem[xg];
    if (cuantos < 1 || cuantos > MAX_SECTORES || int64_t{xg} + cuantos >= mem_words) return;
    p[loc::flags] &= 254;
    int64_t sector = (cuantos * (k + M7_VUELTA / (2 * cuantos))) / M7_VUELTA;
    if (sector >= cuantos) sector = 0;
    int32_t gr = mem[xg + 1 + sector];
    if (gr < 0) {
      gr = static_cast<int32_t>(0u - static_cast<uint32_t>(gr));
      p[loc::flags] |= FLAG_ESPEJO_H;
    }
    p[loc::graph] = gr;
  }
  const int32_t graph = p[loc::graph];
  if (graph <= 0 || graph >= (file == 0 ? 2000 : 1000) || !g[file].grf) return;
  const uint8_t *rec = g[file].grf[graph];
  Sprite s;
  if (!rec || !lee_sprite(rec, p[loc::flags], s)) return;
  // Standing on the ground: without a usable point 0 the hot spot is the
  // bottom middle.
  if (res_lee32(rec + grf::num_points) == 0 || res_lee16(rec + grf::points) == SIN_CENTRO) {
    s.cx = s.w / 2;
    s.cy = s.h - 1;
  }
  const IM7 &m = im7[n];
  clipx0 = std::max(m.x, 0);
  clipy0 = std::max(m.y, 0);
  clipx1 = static_cast<int32_t>(std::min<int64_t>(int64_t{m.x} + m.an, vga_an));
  clipy1 = static_cast<int32_t>(std::min<int64_t>(int64_t{m.y} + m.al, vga_al));
  if (clipx0 >= clipx1 || clipy0 >= clipy1) return;
  sp_escalado(s, x, y, size);
}

struct EnSuelo {
  int32_t proceso;
  int64_t depth, lateral;
};

void pinta_sprites_m7(int n, int64_t vx, int64_t vy, float angulo) {
  const IM7 &m = im7[n];
  const int32_t *bl = bloque(n);
  const int64_t vx16 = vx / 4096, vy16 = vy / 4096;
  const int64_t F16 = int64_t{bl[m7_f::focus]} * m.an * 16 / 320;
  static std::vector<EnSuelo> orden;
  orden.clear();
  for (int32_t i = id_start; i <= id_end; i += iloc_len) {
    int32_t *p = &mem[i];
    p[loc::painted] = 0;
    const int32_t st = p[loc::status];
    if ((st != ST_ALIVE && st != ST_FROZEN) || p[loc::ctype] != CTYPE_M7 || !muestra(i, n)) continue;
    int64_t x = int64_t{p[loc::x]} * 16, y = int64_t{p[loc::y]} * 16;
    if (const int64_t res = p[loc::resolution]; res > 0) {
      x /= res;
      y /= res;
    }
    const int64_t dx = x - vx16, dy = vy16 - y;
    if ((dx == 0 && dy == 0) || std::abs(dx) + std::abs(dy) > MAX_LEJOS) continue;
    const double r = std::trunc(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    const float th = angulo - static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    const int64_t depth = trunca_f(static_cast<float>(std::cos(static_cast<double>(th))) * static_cast<float>(r));
    const int64_t lateral = trunca_f(static_cast<float>(std::sin(static_cast<double>(th))) * static_cast<float>(r));
    if (depth != 0) orden.push_back(EnSuelo{i, depth, lateral});
  }
  // Farthest first; on equal depth the larger z, then table order.
  std::stable_sort(orden.begin(), orden.end(), [](const EnSuelo &a, const EnSuelo &b) {
    if (a.depth != b.depth) return a.depth > b.depth;
    return mem[a.proceso + loc::z] > mem[b.proceso + loc::z];
  });
  for (const EnSuelo &e : orden) {
    int32_t *p = &mem[e.proceso];
    if (e.depth > MIN_PROFUNDIDAD) {
      const __int128 D = e.depth, hgt = int64_t{bl[m7_f::height]} - p[loc::height];
      const __int128 a = (hgt - ((D - F16) * hgt) / D) / 4;
      const __int128 b = ((hgt + 1000) - ((D - F16) * (hgt + 1000)) / D) / 4;
      const int32_t y = satura(__int128{m.y} + bl[m7_f::horizon] + a);
      const int32_t size = satura(((b - a) * p[loc::size]) / 1000);
      const int32_t x = satura(__int128{m.x} + m.an / 2 + (e.lateral * __int128{F16}) / (D * 16));
      const float giro = static_cast<float>(p[loc::angle] / RAD_A_ANGULO) - angulo;
      const int64_t k = modulo_vuelta(trunca_f(giro * M7_VUELTA / DOS_PI) + 1024);
      pinta_sprite_m7(n, e.proceso, x, y, size, k);
    }
    p[loc::painted] = 1;
  }
}

}  // namespace

void init_sin_cos() {
  for (int i = 0; i < 1024; i++) {
    const int32_t s = static_cast<int32_t>(std::sin(i * 1131.0 / 737280.0) * 256 * 65536);
    seno[i] = seno[2048 - i] = s;
    seno[2048 + i] = seno[4096 - i] = -s;
    coseno[1024 - i] = coseno[3072 + i] = s;
    coseno[1024 + i] = coseno[3072 - i] = -s;
  }
  const int32_t exactos_s[5] = {0, M7_UNO, 0, -M7_UNO, 0};
  const int32_t exactos_c[5] = {M7_UNO, 0, -M7_UNO, 0, M7_UNO};
  for (int q = 0; q < 5; q++) {
    seno[q * 1024] = exactos_s[q];
    coseno[q * 1024] = exactos_c[q];
  }
}

bool m7_activo(int n) { return n >= 0 && n < MAX_VENTANAS && im7[n].on != 0; }
int32_t m7_z(int n) { return bloque(n)[m7_f::z]; }

void pinta_m7(int n) {
  if (!m7_activo(n)) return;
  IM7 &m = im7[n];
  m.painted = true;
  const int32_t *bl = bloque(n);
  const int32_t cam = bl[m7_f::camera];
  if (cam == 0 || cam < id_start || cam > id_end || mem[cam + loc::id] != cam) return;
  int32_t *c = &mem[cam];
  // The camera's angle is kept in 0..360000 in its record.
  int32_t a = c[loc::angle];
  if (a > VUELTA) a = (a - 1) % VUELTA + 1;
  if (a < 0) a = a % VUELTA + (a % VUELTA ? VUELTA : 0);
  c[loc::angle] = a;
  const int32_t ai = static_cast<int32_t>(int64_t{a} * M7_VUELTA / VUELTA);
  int64_t px = int_fix(c[loc::x]), py = int_fix(c[loc::y]);
  if (const int64_t res = c[loc::resolution]; res > 0) {
    px = int64_t{c[loc::x]} * 256 / res * 256;
    py = int64_t{c[loc::y]} * 256 / res * 256;
  }
  const int32_t d = static_cast<int32_t>(std::clamp<int64_t>(int_fix(bl[m7_f::distance]), INT32_MIN, INT32_MAX));
  const int64_t vx = px - get_distx(a, d), vy = py - get_disty(a, d);
  pinta_modo7(n, vx, vy, ai);
  pinta_sprites_m7(n, vx, vy, static_cast<float>(a / RAD_A_ANGULO));
}

void para_m7(int n) {
  im7[n] = IM7{};
  kill_invisible();
}

// ------------------------------------------------------------ built-ins --

int32_t bi_start_mode7() {
  const int32_t n = arg(0), file = arg(1), graph = arg(2), fuera = arg(3), reg = arg(4);
  if (n < 0 || n >= MAX_VENTANAS) return e(131), 0;
  bloque(n)[m7_f::horizon] = arg(5);
  if (im7[n].on) para_m7(n);
  im7[n] = IM7{};
  if (const int32_t err = error_ventana(reg, file, graph, fuera)) return e(err), 0;
  const Region &r = region[reg];
  const int64_t an = int64_t{r.x1} - r.x0, al = int64_t{r.y1} - r.y0;
  Sprite s0, s1;
  const uint8_t *r0 = graph > 0 ? g[file].grf[graph] : nullptr;
  const uint8_t *r1 = fuera > 0 ? g[file].grf[fuera] : nullptr;
  if (r0 && !lee_sprite(r0, 0, s0)) r0 = nullptr;
  if (r1 && !lee_sprite(r1, 0, s1)) r1 = nullptr;
  if (!r0 && !r1) return e(132), 0;
  IM7 m{};
  m.x = r.x0;
  m.y = r.y0;
  m.an = static_cast<int32_t>(an);
  m.al = static_cast<int32_t>(al);
  m.file = file;
  if (r0) {
    m.rec[0] = r0;
    m.graph[0] = graph;
    m.pixels = s0.pixels;
    m.w = s0.w;
    m.h = s0.h;
    // The outside graphic wraps by masks, so only power-of-two sides serve.
    if (r1 && potencia_de_dos(s1.w) && potencia_de_dos(s1.h)) {
      m.rec[1] = r1;
      m.graph[1] = fuera;
      m.ext = s1.pixels;
      m.ew = s1.w;
      m.eh = s1.h;
    }
  } else {
    m.rec[0] = r1;
    m.graph[0] = fuera;
    m.pixels = s1.pixels;
    m.w = s1.w;
    m.h = s1.h;
  }
  m.on = 1;
  im7[n] = m;
  return 0;
}

int32_t bi_stop_mode7() {
  const int32_t n = arg(0);
  if (n < 0 || n >= MAX_VENTANAS) return e(131), n;
  para_m7(n);
  return n;
}
