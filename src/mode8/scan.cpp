// The mode-8 view: from the camera's sector outward through the visible
// two-sided walls, walls and objects are scanned into one list ordered by
// first column, taken nearest first (FindVDraw) and drawn column by column
// into per-column windows; floors and ceilings gather into row spans,
// objects and see-through wall middles into masked spans drawn last, far to
// near. Pixels are written only through the span painters of src/render.
#include <algorithm>
#include <vector>

#include "core/core.h"
#include "mode8/mode8.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {

enum TipoVDraw : int8_t { VD_MURO, VD_OBJETO };

// One scan record: a wall clipped to the view, or an object.
struct VDraw {
  TipoVDraw tipo;
  int32_t x0, x1;        // first and last screen column
  int32_t indice;        // wall or object
  int32_t cerca, lejos;  // region on the camera's side and beyond (-1 none)
  int64_t ax, az, bx, bz;  // wall ends in view space as seen (a left), 16.16
  int64_t ua, ub;          // position along the wall at a and b, 16.16 units
  int64_t z;               // object depth, 16.16
  int64_t izq;             // object's left screen edge, 16.16 pixels
};

enum TipoMasked : int8_t { MK_MURO, MK_MURO_TRANS, MK_OBJETO, MK_OBJETO_TRANS };
struct Masked {
  TipoMasked tipo;
  M8Columna c;
};

// The view being drawn.
struct Camara {
  int32_t ancho, alto;   // view size in pixels
  uint8_t *base;         // view's top-left pixel in the screen buffer
  int32_t pitch;         // screen row length
  int64_t x, y;          // camera position, 16.16
  int32_t angulo;        // camera angle, 0..2047
  int64_t cos, sin;      // of the angle, 16.16
  int64_t ojo;           // absolute eye height, 16.16
  int64_t horizonte;     // horizon row, 16.16
  int64_t proj, vproj;   // projection distances in pixels, 16.16
  int64_t mitad;         // half the view width, 16.16
  int32_t vista;         // view number
  int32_t camara;        // camera object
};

Camara C;
std::vector<VDraw> lista;
std::vector<Masked> masked;
std::vector<int32_t> ventana_arriba, ventana_abajo;  // per column window, bottom exclusive
int32_t abiertas;                                    // columns still open
std::vector<int32_t> cola;                           // regions waiting to be scanned
std::vector<int32_t> sello_punto;
std::vector<int64_t> punto_x, punto_z;
std::vector<int32_t> primer_objeto, siguiente_objeto;  // objects by region
// Open floor and ceiling span of each row.
struct FilaAbierta {
  int32_t region;  // -1 none
  bool techo;
  int32_t x0, x1;
};
std::vector<FilaAbierta> filas;

constexpr int64_t Z_MAXIMA = int64_t{1} << 40;

int64_t fila_de(int64_t altura, int64_t z) {
  // Row (16.16) where height `altura` meets depth z.
  // Heights and the eye lie within +-2^32 and vproj below 2^27: 64 bits hold the product.
  return C.horizonte + (C.ojo - altura) * C.vproj / z;
}
// First pixel row whose centre lies at or below y (16.16).
int32_t primera_fila(int64_t y) {
  const int64_t r = (y - FIX_ONE / 2 + FIX_FRAC) >> FIX_BITS;
  return static_cast<int32_t>(std::clamp<int64_t>(r, -1, C.alto + 1));
}

const uint8_t *tabla_de(int32_t luz, int64_t z) {
  int64_t nivel = luz;
  if (m8_niebla.activa && m8_niebla.profundidad > 0 && z > m8_niebla.inicio)
    nivel += (z - m8_niebla.inicio) * M8_NIVELES_FADE / m8_niebla.profundidad;
  return m8_fade[std::clamp<int64_t>(nivel, 0, M8_NIVELES_FADE - 1)];
}

// Tangent of the ray through the centre of column c, 16.16.
int64_t rayo(int32_t c) { return ((int64_t{c} * FIX_ONE + FIX_ONE / 2) - C.mitad) * FIX_ONE / C.proj; }

void transforma(int32_t p) {
  if (sello_punto[p] == m8_sello) return;
  sello_punto[p] = m8_sello;
  const int64_t dx = m8_puntos[p].x - C.x, dy = m8_puntos[p].y - C.y;
  punto_z[p] = (dx * C.cos + dy * C.sin) >> FIX_BITS;
  punto_x[p] = (dx * C.sin - dy * C.cos) >> FIX_BITS;
}

void encola(int32_t r) {
  if (r < 0 || m8_sello_region[r] == m8_sello) return;
  m8_sello_region[r] = m8_sello;
  cola.push_back(r);
}

// InsertVDraw: before the first record with a larger first column.
void inserta(const VDraw &v) {
  if (static_cast<int32_t>(lista.size()) >= M8_MAX_VDRAW) return;
  auto it = std::upper_bound(lista.begin(), lista.end(), v.x0, [](int32_t x, const VDraw &r) { return x < r.x0; });
  lista.insert(it, v);
}

// Screen column range of [sa, sb) (16.16 screen x), clamped to the view.
bool columnas(int64_t sa, int64_t sb, int32_t &c0, int32_t &c1) {
  const int64_t a = (sa - FIX_ONE / 2 + FIX_FRAC) >> FIX_BITS;
  const int64_t b = ((sb - FIX_ONE / 2 + FIX_FRAC) >> FIX_BITS) - 1;
  if (b < a || b < 0 || a >= C.ancho) return false;
  c0 = static_cast<int32_t>(std::max<int64_t>(a, 0));
  c1 = static_cast<int32_t>(std::min<int64_t>(b, C.ancho - 1));
  return true;
}

// View-space x is within +-2^34 (16.16) and proj below 2^27.
int64_t pantalla_x(int64_t x, int64_t z) { return C.mitad + x * C.proj / z; }

void ScanWall(int32_t w) {
  if (m8_sello_muro[w] == m8_sello) return;
  m8_sello_muro[w] = m8_sello;
  const M8Muro &m = m8_muros[w];
  const M8Punto &p1 = m8_puntos[m.p1], &p2 = m8_puntos[m.p2];
  if (p1.x == p2.x && p1.y == p2.y) return;
  transforma(m.p1);
  transforma(m.p2);
  // Side of the camera: the front region lies to the right of p1 -> p2.
  const __int128 lado = static_cast<__int128>(int64_t{p2.x} - p1.x) * (C.y - p1.y) -
                        static_cast<__int128>(int64_t{p2.y} - p1.y) * (C.x - p1.x);
  VDraw v{};
  v.tipo = VD_MURO;
  v.indice = w;
  if (lado < 0) {
    v.cerca = m.delante, v.lejos = m.detras;
    v.ax = punto_x[m.p1], v.az = punto_z[m.p1], v.bx = punto_x[m.p2], v.bz = punto_z[m.p2];
    v.ua = 0, v.ub = m.largo;
  } else if (lado > 0 && m.detras >= 0) {
    v.cerca = m.detras, v.lejos = m.delante;
    v.ax = punto_x[m.p2], v.az = punto_z[m.p2], v.bx = punto_x[m.p1], v.bz = punto_z[m.p1];
    v.ua = m.largo, v.ub = 0;
  } else {
    // Edge-on or seen from behind: a two-sided one still leads somewhere.
    if (m.detras >= 0 && std::max(punto_z[m.p1], punto_z[m.p2]) > 0) encola(m.delante), encola(m.detras);
    return;
  }
  if (v.az < M8_CERCA && v.bz < M8_CERCA) {
    // Too near to draw; an opening the eye stands in still shows what is beyond.
    if (v.lejos >= 0 && std::max(v.az, v.bz) > 0) encola(v.lejos);
    return;
  }
  if (v.az < M8_CERCA) {
    const int64_t t = (M8_CERCA - v.az) * FIX_ONE / (v.bz - v.az);
    v.ax += FixMul(t, v.bx - v.ax), v.ua += FixMul(t, v.ub - v.ua), v.az = M8_CERCA;
  } else if (v.bz < M8_CERCA) {
    const int64_t t = (M8_CERCA - v.bz) * FIX_ONE / (v.az - v.bz);
    v.bx += FixMul(t, v.ax - v.bx), v.ub += FixMul(t, v.ua - v.ub), v.bz = M8_CERCA;
  }
  // A wall whose ends project to the same column has nothing to draw; the
  // column ranges of neighbouring walls meet without gaps.
  if (!columnas(pantalla_x(v.ax, v.az), pantalla_x(v.bx, v.bz), v.x0, v.x1)) return;
  inserta(v);
}

void ScanObject(int32_t i) {
  if (i == C.camara) return;
  const M8Objeto &o = m8_objetos[i];
  const uint8_t *rec = o.vista[C.vista].grafico;
  if (!rec) return;
  const int64_t dx = o.x - C.x, dy = o.y - C.y;
  int64_t z = (dx * C.cos + dy * C.sin) >> FIX_BITS;
  const int64_t x = (dx * C.sin - dy * C.cos) >> FIX_BITS;
  if (z < M8_CERCA || z > Z_MAXIMA) return;
  if (o.flags & OBJ_MAS_CERCA) z -= 16;
  if (o.flags & OBJ_MAS_LEJOS) z += 16;
  const int64_t w = res_lee32(rec + grf::width);
  const int64_t escala = C.proj * FIX_ONE / z;  // pixels per unit, 16.16
  VDraw v{};
  v.tipo = VD_OBJETO;
  v.indice = i;
  v.z = z;
  v.izq = pantalla_x(x, z) - (w / 2) * escala;
  if (!columnas(v.izq, v.izq + w * escala, v.x0, v.x1)) return;
  inserta(v);
}

void ScanRegion(int32_t r) {
  const M8Region &reg = m8_regiones[r];
  for (int32_t j = 0; j < reg.num_muros; j++) ScanWall(m8_muros_region[reg.primer_muro + j]);
  for (int32_t i = primer_objeto[r]; i >= 0; i = siguiente_objeto[i]) ScanObject(i);
}

void vacia_cola() {
  while (!cola.empty()) {
    const int32_t r = cola.back();
    cola.pop_back();
    ScanRegion(r);
  }
}

// Depth of a wall or object record at column c, 16.16; the wall's position
// along itself comes back in u.
int64_t profundidad(const VDraw &v, int32_t c, int64_t *u = nullptr) {
  if (v.tipo == VD_OBJETO) return v.z;
  const int64_t rx = rayo(c);
  const int64_t dx = v.bx - v.ax, dz = v.bz - v.az;
  const int64_t num = FixMul(rx, v.az) - v.ax, den = dx - FixMul(rx, dz);
  int64_t s = den == 0 ? 0 : num * FIX_ONE / den;
  s = std::clamp<int64_t>(s, 0, FIX_ONE);
  if (u) *u = v.ua + FixMul(s, v.ub - v.ua);
  return std::max(v.az + FixMul(s, dz), M8_CERCA);
}

// True when a lies nearer than b where their columns overlap.
bool mas_cerca(const VDraw &a, const VDraw &b) {
  const int32_t c = (std::max(a.x0, b.x0) + std::min(a.x1, b.x1)) / 2;
  return profundidad(a, c) < profundidad(b, c);
}

// FindVDraw: the record with no nearer record overlapping it.
size_t FindVDraw() {
  size_t cand = 0;
  for (size_t vueltas = 0; vueltas <= lista.size(); vueltas++) {
    bool cambio = false;
    for (size_t j = 0; j < lista.size() && lista[j].x0 <= lista[cand].x1; j++) {
      if (j == cand || lista[j].x1 < lista[cand].x0) continue;
      if (mas_cerca(lista[j], lista[cand])) {
        cand = j;
        cambio = true;
        break;
      }
    }
    if (!cambio) break;
  }
  return cand;
}

// ---------------------------------------------------------------- floors ---

void dibuja_fila(int32_t y) {
  FilaAbierta &f = filas[y];
  if (f.region < 0) return;
  const M8Region &r = m8_regiones[f.region];
  const int32_t t = f.techo ? r.tex_techo : r.tex_suelo;
  const int32_t region = f.region;
  f.region = -1;
  if (t < 0) return;
  const M8Textura &tex = m8_texturas[t];
  int64_t dy = int64_t{y} * FIX_ONE + FIX_ONE / 2 - C.horizonte;
  if (dy == 0) dy = 1;
  const int64_t plano = f.techo ? r.techo : r.suelo;
  const int64_t z = (C.ojo - plano) * C.vproj / dy;
  if (z <= 0) return;
  const int64_t zc = std::min(z, Z_MAXIMA);
  // World position of the ray through column x0 and its step per column.
  const int64_t rx = rayo(f.x0), paso = FIX_ONE * FIX_ONE / C.proj;
  const int64_t dirx = C.cos + FixMul(C.sin, rx), diry = C.sin - FixMul(C.cos, rx);
  int64_t px = C.x + FixMul(zc, dirx), py = C.y + FixMul(zc, diry);
  const int64_t ddx = FixMul(zc, FixMul(C.sin, paso)), ddy = FixMul(zc, -FixMul(C.cos, paso));
  if ((r.tipo & REGION_ANCLADA) && r.num_muros > 0) {
    const M8Punto &a = m8_puntos[m8_muros[m8_muros_region[r.primer_muro]].p1];
    px -= a.x, py -= a.y;
  }
  M8Fila s;
  s.dst = C.base + static_cast<int64_t>(y) * C.pitch + f.x0;
  s.n = f.x1 - f.x0 + 1;
  s.src = tex.pixeles.data();
  s.alto = tex.alto;
  s.mascara_u = static_cast<uint32_t>(tex.mascara_u);
  s.mascara_v = static_cast<uint32_t>(tex.mascara_v);
  s.u = static_cast<uint32_t>(px);
  s.v = static_cast<uint32_t>(-py);
  s.du = static_cast<uint32_t>(ddx);
  s.dv = static_cast<uint32_t>(-ddy);
  s.tabla = tabla_de(m8_regiones[region].luz, z);
  DrawFSpan(s);
}

// Rows y0..y1-1 of column x show the sky.
void UpdateBack(int32_t x, int32_t y0, int32_t y1) {
  if (y0 >= y1 || m8_fondo < 0) return;
  const M8Textura &t = m8_texturas[m8_fondo];
  const int64_t ang = ((-int64_t{C.angulo} - M8_MEDIO_CAMPO) * FIX_ONE + int64_t{x} * 2 * M8_MEDIO_CAMPO * FIX_ONE / C.ancho);
  int64_t col = (ang >> FIX_BITS) % M8_COLUMNAS_FONDO;
  if (col < 0) col += M8_COLUMNAS_FONDO;
  const int64_t tc = std::min<int64_t>(col * t.ancho / M8_COLUMNAS_FONDO, t.ancho - 1);
  const int64_t dv = int64_t{2 * M8_MEDIO_CAMPO} * t.ancho * FIX_ONE / (int64_t{M8_COLUMNAS_FONDO} * C.ancho);
  M8Columna s{};
  s.dst = C.base + static_cast<int64_t>(y0) * C.pitch + x;
  s.pitch = C.pitch;
  s.n = y1 - y0;
  s.src = t.pixeles.data() + tc * t.alto;
  s.v = static_cast<uint32_t>(int64_t{t.alto / 2} * FIX_ONE + ((int64_t{y0} * FIX_ONE + FIX_ONE / 2 - C.horizonte) * dv >> FIX_BITS));
  s.dv = static_cast<uint32_t>(dv);
  s.mascara = static_cast<uint32_t>(t.alto - 1);
  DrawBackCol(s);
}

// Rows y0..y1-1 of column x belong to the floor or ceiling of region r.
void UpdateFloor(int32_t r, bool techo, int32_t x, int32_t y0, int32_t y1) {
  const M8Region &reg = m8_regiones[r];
  if ((techo ? reg.tex_techo : reg.tex_suelo) < 0) return UpdateBack(x, y0, y1);
  for (int32_t y = y0; y < y1; y++) {
    FilaAbierta &f = filas[y];
    if (f.region == r && f.techo == techo && f.x1 == x - 1) {
      f.x1 = x;
      continue;
    }
    dibuja_fila(y);
    f = {r, techo, x, x};
  }
}

// ----------------------------------------------------------------- walls ---

// Rows y0..y1-1 of column x from texture t; v is the texel row at the
// centre of row y0.
void columna_muro(int32_t t, int64_t u, int32_t x, int32_t y0, int32_t y1, int64_t v, int64_t dv, const uint8_t *tabla,
                  TipoMasked masked_como = MK_MURO, bool diferido = false) {
  if (t < 0 || y0 >= y1) return;
  const M8Textura &tex = m8_texturas[t];
  M8Columna s{};
  s.dst = C.base + static_cast<int64_t>(y0) * C.pitch + x;
  s.pitch = C.pitch;
  s.n = y1 - y0;
  s.src = tex.pixeles.data() + static_cast<int64_t>((u >> FIX_BITS) & tex.mascara_u) * tex.alto;
  s.v = static_cast<uint32_t>(v);
  s.dv = static_cast<uint32_t>(dv);
  s.mascara = static_cast<uint32_t>(tex.mascara_v);
  s.tabla = tabla;
  if (!diferido) return DrawWSpan(s);
  if (static_cast<int32_t>(masked.size()) < M8_MAX_MLINES) masked.push_back({masked_como, s});
}

void cierra(int32_t c) {
  ventana_abajo[c] = ventana_arriba[c];
  abiertas--;
}

void dibuja_muro(const VDraw &v) {
  const M8Muro &m = m8_muros[v.indice];
  const M8Region &cerca = m8_regiones[v.cerca];
  const M8Region *lejos = v.lejos >= 0 ? &m8_regiones[v.lejos] : nullptr;
  bool queda_abierta = false;
  const int32_t tex_alta = lejos && (m.tipo & MURO_TEX_1_3) ? m.tex[0] : m.tex[1];
  const int32_t tex_baja = lejos && (m.tipo & MURO_TEX_1_3) ? m.tex[2] : m.tex[1];
  const bool medio = lejos && (m.tipo & (MURO_TEX_1_3 | MURO_TRANSLUCIDO)) && m.tex[1] >= 0;
  for (int32_t c = v.x0; c <= v.x1; c++) {
    int32_t wt = ventana_arriba[c], wb = ventana_abajo[c];
    if (wt >= wb) continue;
    int64_t u;
    const int64_t z = profundidad(v, c, &u);
    u += int64_t{m.desp_x} * FIX_ONE;
    const int64_t dv = z * FIX_ONE / C.vproj;
    // Texel row at the centre of row y for a texture anchored at height h.
    auto v_en = [&](int32_t y, int64_t h) {
      return h - C.ojo + ((int64_t{y} * FIX_ONE + FIX_ONE / 2 - C.horizonte) * dv >> FIX_BITS) +
             int64_t{m.desp_y} * FIX_ONE;
    };
    const uint8_t *tabla = tabla_de(m.luz, z);
    const int32_t yc = primera_fila(fila_de(cerca.techo, z));
    const int32_t yf = std::max(yc, primera_fila(fila_de(cerca.suelo, z)));
    if (yc > wt) UpdateFloor(v.cerca, true, c, wt, std::min(yc, wb));
    if (yf < wb) UpdateFloor(v.cerca, false, c, std::max(yf, wt), wb);
    if (!lejos) {
      const int32_t a = std::max(yc, wt), b = std::min(yf, wb);
      columna_muro(m.tex[1], u, c, a, b, v_en(a, cerca.techo), dv, tabla);
      cierra(c);
      continue;
    }
    const int32_t ycb = primera_fila(fila_de(lejos->techo, z));
    const int32_t yfb = primera_fila(fila_de(lejos->suelo, z));
    if (ycb > yc) {
      const int32_t a = std::max(yc, wt), b = std::min({ycb, yf, wb});
      columna_muro(tex_alta, u, c, a, b, v_en(a, cerca.techo), dv, tabla);
    }
    if (yfb < yf) {
      const int32_t a = std::max({yfb, yc, wt}), b = std::min(yf, wb);
      columna_muro(tex_baja, u, c, a, b, v_en(a, lejos->suelo), dv, tabla);
    }
    const int32_t nt = std::max({wt, yc, ycb}), nb = std::min({wb, yf, yfb});
    if (nt >= nb) {
      cierra(c);
      continue;
    }
    if (medio)
      columna_muro(m.tex[1], u, c, nt, nb, v_en(nt, std::min(cerca.techo, lejos->techo)), dv, tabla,
                   (m.tipo & MURO_TRANSLUCIDO) && ghost ? MK_MURO_TRANS : MK_MURO, true);
    ventana_arriba[c] = nt;
    ventana_abajo[c] = nb;
    queda_abierta = true;
  }
  if (queda_abierta) {
    encola(v.lejos);
    vacia_cola();
  }
}

// --------------------------------------------------------------- objects ---

void dibuja_objeto(const VDraw &v) {
  const M8Objeto &o = m8_objetos[v.indice];
  const uint8_t *rec = o.vista[C.vista].grafico;
  uint8_t *pix = grf_pixels(const_cast<uint8_t *>(rec));
  const int64_t w = res_lee32(rec + grf::width), h = res_lee32(rec + grf::height);
  if (w <= 0 || h <= 0) return;
  const int64_t z = std::max(v.z, M8_CERCA);
  const int64_t ytop = fila_de(o.z + h * FIX_ONE, z);
  const int64_t dv = z * FIX_ONE / C.vproj;
  const int32_t r0 = primera_fila(ytop), r1 = primera_fila(fila_de(o.z, z));
  const uint8_t *tabla = tabla_de(o.luz, z);
  const bool trans = (o.flags & OBJ_TRANSLUCIDO) && ghost;  // no table yet: drawn masked
  const bool espejo = o.vista[C.vista].espejo;
  for (int32_t c = v.x0; c <= v.x1; c++) {
    const int32_t a = std::max(r0, ventana_arriba[c]), b = std::min(r1, ventana_abajo[c]);
    if (a >= b) continue;
    int64_t tc = (int64_t{c} * FIX_ONE + FIX_ONE / 2 - v.izq) * z / C.proj >> FIX_BITS;
    tc = std::clamp<int64_t>(tc, 0, w - 1);
    if (espejo) tc = w - 1 - tc;
    int64_t v0 = (int64_t{a} * FIX_ONE + FIX_ONE / 2 - ytop) * dv >> FIX_BITS;
    v0 = std::clamp<int64_t>(v0, 0, h * FIX_ONE - 1);
    int64_t n = b - a;
    if (dv > 0) n = std::min<int64_t>(n, (h * FIX_ONE - 1 - v0) / dv + 1);
    if (n <= 0) continue;
    M8Columna s{};
    s.dst = C.base + static_cast<int64_t>(a) * C.pitch + c;
    s.pitch = C.pitch;
    s.n = static_cast<int32_t>(n);
    s.src = pix + tc;
    s.paso_src = static_cast<int32_t>(w);
    s.v = static_cast<uint32_t>(v0);
    s.dv = static_cast<uint32_t>(dv);
    s.tabla = tabla;
    if (static_cast<int32_t>(masked.size()) < M8_MAX_MLINES)
      masked.push_back({trans ? MK_OBJETO_TRANS : MK_OBJETO, s});
  }
}

void DrawMasked() {
  for (size_t i = masked.size(); i-- > 0;) {
    const Masked &m = masked[i];
    switch (m.tipo) {
      case MK_MURO: DrawMaskWSpan(m.c); break;
      case MK_MURO_TRANS: DrawTransWSpan(m.c); break;
      case MK_OBJETO: DrawMaskOSpan(m.c); break;
      case MK_OBJETO_TRANS: DrawTransOSpan(m.c); break;
    }
  }
}

}  // namespace

void KOB_Render_vista(int32_t n, int32_t objeto, int32_t eye, int32_t look, int32_t reg) {
  if (!copia || objeto < 0 || objeto >= static_cast<int32_t>(m8_objetos.size())) return;
  const M8Objeto &cam = m8_objetos[objeto];
  if (cam.region < 0 || cam.region >= static_cast<int32_t>(m8_regiones.size())) return;
  const Region &r = region[reg];
  const int32_t x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0);
  const int32_t x1 = std::min(r.x1, vga_an), y1 = std::min(r.y1, vga_al);
  if (x1 - x0 < 1 || y1 - y0 < 1) return;
  C.vista = n;
  C.camara = objeto;
  C.ancho = x1 - x0;
  C.alto = y1 - y0;
  C.base = copia + static_cast<int64_t>(y0) * vga_an + x0;
  C.pitch = vga_an;
  C.x = cam.x, C.y = cam.y;
  C.angulo = cam.angulo;
  C.cos = FixCos(C.angulo), C.sin = FixSin(C.angulo);
  // The eye stays within the heights a world can hold, so products with the
  // projection keep to 64 bits.
  C.ojo = std::clamp<int64_t>(int64_t{cam.z} + (int64_t{eye} + 16) * FIX_ONE, -2 * M8_MAX_COORD * FIX_ONE,
                              2 * M8_MAX_COORD * FIX_ONE);
  const int32_t mirada = std::clamp(look, -127, 128);
  C.horizonte = int64_t{(mirada + 127) * C.alto / 256} * FIX_ONE;
  C.mitad = int64_t{C.ancho} * FIX_ONE / 2;
  C.proj = int64_t{C.ancho} * M8_PROYECCION / 2;
  // Aspect (320 / 240) / (screen width / height): square-looking worlds on a 4:3 screen.
  C.vproj = C.proj * 4 * vga_al / (3 * int64_t{vga_an});

  // One stamp per render; the marks are cleared when the count comes round.
  if (sello_punto.size() != m8_puntos.size()) {
    sello_punto.assign(m8_puntos.size(), -1);
    punto_x.assign(m8_puntos.size(), 0);
    punto_z.assign(m8_puntos.size(), 0);
  }
  if (++m8_sello >= INT32_MAX - 1 || m8_sello <= 0) {
    m8_sello = 1;
    std::fill(sello_punto.begin(), sello_punto.end(), -1);
    std::fill(m8_sello_muro.begin(), m8_sello_muro.end(), -1);
    std::fill(m8_sello_region.begin(), m8_sello_region.end(), -1);
  }
  primer_objeto.assign(m8_regiones.size(), -1);
  siguiente_objeto.assign(m8_objetos.size(), -1);
  for (int32_t i = static_cast<int32_t>(m8_objetos.size()) - 1; i >= 0; i--) {
    const int32_t rg = m8_objetos[i].region;
    if (rg < 0 || rg >= static_cast<int32_t>(m8_regiones.size())) continue;
    siguiente_objeto[i] = primer_objeto[rg];
    primer_objeto[rg] = i;
  }
  ventana_arriba.assign(C.ancho, 0);
  ventana_abajo.assign(C.ancho, C.alto);
  filas.assign(C.alto, FilaAbierta{-1, false, 0, 0});
  abiertas = C.ancho;
  lista.clear();
  masked.clear();
  cola.clear();

  encola(cam.region);
  vacia_cola();
  while (abiertas > 0 && !lista.empty()) {
    const size_t i = FindVDraw();
    const VDraw v = lista[i];
    lista.erase(lista.begin() + static_cast<std::ptrdiff_t>(i));
    if (v.tipo == VD_OBJETO)
      dibuja_objeto(v);
    else
      dibuja_muro(v);
  }
  for (int32_t y = 0; y < C.alto; y++) dibuja_fila(y);
  DrawMasked();
}
