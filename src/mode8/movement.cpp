// Movement of objects through the world: displacement in steps of at most
// 8 units, floor and ceiling limits, walls that stop or let pass (step
// height, opening), sector changes. Writes the objects' position, region,
// base height, wall touched and next region.
#include <algorithm>
#include <cstdlib>

#include "mode8/mode8.h"

namespace {

constexpr int64_t PASO_MAXIMO = 8 * FIX_ONE;  // longest displacement of one step
constexpr int MAX_REGIONES_BUSCADAS = 4;
constexpr int64_t HOLGURA = FIX_ONE / 256;    // a pushed object ends this far beyond its radius

// The object's base within its region's floor and ceiling.
void ajusta_altura(M8Objeto &o) {
  if (o.region < 0) return;
  const M8Region &r = m8_regiones[o.region];
  if (o.z < r.suelo) o.z = r.suelo;
  if (int64_t{o.z} + o.altura > r.techo) o.z = static_cast<int32_t>(int64_t{r.techo} - o.altura);
}

// True when the object may cross the two-sided wall m.
bool se_puede_pasar(const M8Objeto &o, const M8Muro &m) {
  if (m.detras < 0 || (m.tipo & MURO_SOLIDO)) return false;
  const M8Region &a = m8_regiones[m.delante], &b = m8_regiones[m.detras];
  const int64_t suelo = std::max(a.suelo, b.suelo), techo = std::min(a.techo, b.techo);
  return suelo - o.paso <= o.z && techo >= int64_t{o.z} + o.altura && techo - suelo >= o.altura;
}

// Closest point of segment a-b to p, all 16.16; returns the squared distance (units^2 x 2^32 scaled down).
void mas_cercano(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py, int64_t &cx, int64_t &cy) {
  const int64_t dx = bx - ax, dy = by - ay;
  // Work in 1/256 units so that the products stay well inside 64 bits.
  const int64_t l2 = (dx >> 8) * (dx >> 8) + (dy >> 8) * (dy >> 8);
  if (l2 == 0) {
    cx = ax, cy = ay;
    return;
  }
  int64_t t = ((px - ax) >> 8) * (dx >> 8) + ((py - ay) >> 8) * (dy >> 8);
  t = std::clamp<int64_t>(t, 0, l2);
  // t / l2 of the way, without overflowing: split the quotient.
  cx = ax + static_cast<int64_t>(static_cast<__int128>(dx) * t / l2);
  cy = ay + static_cast<int64_t>(static_cast<__int128>(dy) * t / l2);
}

// Length of (x, y), 16.16, exact while both are below 2^30.
uint64_t longitud(int64_t x, int64_t y) {
  int s = 0;
  while ((std::llabs(x) >> s) >= (int64_t{1} << 30) || (std::llabs(y) >> s) >= (int64_t{1} << 30)) s++;
  const uint64_t a = static_cast<uint64_t>(std::llabs(x) >> s), b = static_cast<uint64_t>(std::llabs(y) >> s);
  return LongSqrt(a * a + b * b) << s;
}

// Side of p relative to a->b: < 0 right (front side), > 0 left.
int64_t lado(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
  return ((bx - ax) >> 4) * ((py - ay) >> 4) - ((by - ay) >> 4) * ((px - ax) >> 4);
}

// Segments p-q and a-b cross (strictly on both).
bool se_cruzan(int64_t px, int64_t py, int64_t qx, int64_t qy, int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  auto sg = [](int64_t v) { return (v > 0) - (v < 0); };
  const int s1 = sg(lado(ax, ay, bx, by, px, py)), s2 = sg(lado(ax, ay, bx, by, qx, qy));
  const int s3 = sg(lado(px, py, qx, qy, ax, ay)), s4 = sg(lado(px, py, qx, qy, bx, by));
  return s1 * s2 < 0 && s3 * s4 < 0;
}

// Longest side of a walk through regions: the regions to test this step.
int regiones_cercanas(const M8Objeto &o, int64_t x, int64_t y, int32_t (&lista)[MAX_REGIONES_BUSCADAS]) {
  int n = 0;
  lista[n++] = o.region;
  const int64_t alcance = int64_t{o.radio} + 16 * FIX_ONE;
  for (int k = 0; k < n && n < MAX_REGIONES_BUSCADAS; k++) {
    const M8Region &r = m8_regiones[lista[k]];
    for (int32_t j = 0; j < r.num_muros && n < MAX_REGIONES_BUSCADAS; j++) {
      const M8Muro &m = m8_muros[m8_muros_region[r.primer_muro + j]];
      if (m.detras < 0 || !se_puede_pasar(o, m)) continue;
      const int32_t otra = m.delante == lista[k] ? m.detras : m.delante;
      if (std::find(lista, lista + n, otra) != lista + n) continue;
      const M8Punto &a = m8_puntos[m.p1], &b = m8_puntos[m.p2];
      int64_t cx, cy;
      mas_cercano(a.x, a.y, b.x, b.y, x, y, cx, cy);
      if (FixDist(cx, cy, x, y) <= alcance) lista[n++] = otra;
    }
  }
  return n;
}

// One step from the object's position by (dx, dy).
void un_paso(M8Objeto &o, int64_t dx, int64_t dy) {
  ajusta_altura(o);
  int64_t nx = o.x + dx, ny = o.y + dy;
  int32_t regiones[MAX_REGIONES_BUSCADAS];
  const int nreg = regiones_cercanas(o, nx, ny, regiones);
  for (int k = 0; k < nreg; k++) {
    const M8Region &r = m8_regiones[regiones[k]];
    for (int32_t j = 0; j < r.num_muros; j++) {
      const int32_t w = m8_muros_region[r.primer_muro + j];
      const M8Muro &m = m8_muros[w];
      if (se_puede_pasar(o, m)) continue;
      const M8Punto &a = m8_puntos[m.p1], &b = m8_puntos[m.p2];
      if (a.x == b.x && a.y == b.y) continue;
      // The step may not carry the centre through the wall.
      if (se_cruzan(o.x, o.y, nx, ny, a.x, a.y, b.x, b.y)) nx = o.x, ny = o.y;
      int64_t cx, cy;
      mas_cercano(a.x, a.y, b.x, b.y, nx, ny, cx, cy);
      const int64_t ex = nx - cx, ey = ny - cy;
      const uint64_t d = longitud(ex, ey);
      if (static_cast<int64_t>(d) >= o.radio) continue;
      // Pushed back to its radius on the side it came from: straight away
      // from the nearest point while still on that side, else along the
      // wall's normal.
      const int64_t lo = lado(a.x, a.y, b.x, b.y, o.x, o.y), ln = lado(a.x, a.y, b.x, b.y, nx, ny);
      int64_t ux, uy, largo;
      if (d > 0 && ((lo > 0 && ln > 0) || (lo < 0 && ln < 0))) {
        ux = ex, uy = ey, largo = static_cast<int64_t>(d);
      } else {
        ux = -(int64_t{b.y} - a.y), uy = int64_t{b.x} - a.x;  // toward the left side
        if (lo < 0) ux = -ux, uy = -uy;
        largo = static_cast<int64_t>(longitud(ux, uy));
      }
      nx = cx + static_cast<int64_t>(static_cast<__int128>(ux) * (o.radio + HOLGURA) / largo);
      ny = cy + static_cast<int64_t>(static_cast<__int128>(uy) * (o.radio + HOLGURA) / largo);
      o.muro = w;
      o.sig_region = m.detras < 0 ? -1 : (m.delante == o.region ? m.detras : m.delante);
    }
  }
  nx = std::clamp<int64_t>(nx, -int64_t{M8_MAX_COORD} * FIX_ONE, int64_t{M8_MAX_COORD} * FIX_ONE);
  ny = std::clamp<int64_t>(ny, -int64_t{M8_MAX_COORD} * FIX_ONE, int64_t{M8_MAX_COORD} * FIX_ONE);
  if (nx == o.x && ny == o.y) return;
  const int32_t region = FindRegion(static_cast<int32_t>(nx), static_cast<int32_t>(ny), o.flags);
  if (region < 0) return;  // outside every sector: the step ends where it began
  o.x = static_cast<int32_t>(nx);
  o.y = static_cast<int32_t>(ny);
  o.region = region;
  ajusta_altura(o);
}

}  // namespace

void DoObjectUpdate(int32_t i) {
  if (i < 0 || i >= static_cast<int32_t>(m8_objetos.size())) return;
  M8Objeto &o = m8_objetos[i];
  const int32_t r = FindRegion(o.x, o.y, o.flags);
  if (r >= 0) o.region = r;
  if (o.region < 0 || o.region >= static_cast<int32_t>(m8_regiones.size())) return;
  const int64_t dx = FixMul(o.velocidad, FixCos(o.angulo)), dy = FixMul(o.velocidad, FixSin(o.angulo));
  const int64_t mayor = std::max(std::llabs(dx), std::llabs(dy));
  const int64_t pasos = mayor > PASO_MAXIMO ? mayor / PASO_MAXIMO + 1 : 1;
  for (int64_t k = 0; k < pasos; k++) {
    // Equal steps whose sum is the whole displacement.
    const int64_t sx = dx * (k + 1) / pasos - dx * k / pasos, sy = dy * (k + 1) / pasos - dy * k / pasos;
    un_paso(o, sx, sy);
  }
  o.velocidad = 0;
}

void KOB_Update() {
  for (int32_t i = 0; i < static_cast<int32_t>(m8_objetos.size()); i++) DoObjectUpdate(i);
}
