// Mode-8 worlds: the WLD reader (LoadZone), the world tables and their
// textures, the fade and fog tables, the sector search and the world
// built-ins. Writes every table of mode8.h except the objects.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/builtin_decls.h"
#include "core/core.h"
#include "mode8/mode8.h"
#include "resources/resources.h"
#include "video/video.h"

// --------------------------------------------------------- fixed point ---

void m8_tablas_trigonometricas() {
  // The turn is taken as 6.283184051513672 (2 pi rounded through a float).
  const double vuelta = 6.283184051513672;
  // The loop runs M8_ANGULOS + 16 entries, so the tables go 16 steps past a full turn. Values are
  // 16.16: at i = M8_ANGULOS / 4 the sine comes out at about 65536.
  for (int i = 0; i < M8_ANGULOS + 16; i++) {
    m8_seno[i] = static_cast<int32_t>(std::lround(std::sin(i * vuelta / M8_ANGULOS) * 65536.0));
    m8_coseno[i] = static_cast<int32_t>(std::lround(std::cos(i * vuelta / M8_ANGULOS) * 65536.0));
  }
  // Entry k: the angle (engine units x 65536) whose tangent is (k - 512) / 512.
  for (int k = 0; k < 1024; k++)
    m8_arcotan[k] = static_cast<int32_t>(
        std::lround(std::atan((k - 512) / 512.0) * (M8_ANGULOS * 65536.0) / vuelta));
}

// Returns the angle of the vector (x, y) in engine units x 65536, in [0, M8_ANGULOS * 65536). It
// folds the vector into the first octant, reads m8_arcotan by the ratio of the smaller magnitude
// to the larger, then unfolds it by quadrant. The zero vector gives 0.
int32_t FixITan(int32_t x, int32_t y) {
  // Taking the magnitudes in 64 bits keeps INT32_MIN from overflowing.
  const int64_t ax = std::llabs(int64_t{x}), ay = std::llabs(int64_t{y});
  if (ax == 0 && ay == 0) return 0;
  constexpr int64_t CUARTO = int64_t{M8_ANGULOS / 4} * 65536, MEDIA = 2 * CUARTO;
  auto indice = [](int64_t menor, int64_t mayor) {
    // k = 512 + round(512 * menor / mayor), which lies in 512..1024 because menor <= mayor. The
    // clamp sends k = 1024 (equal magnitudes) to the last entry. For example, x = 100 and y = 50
    // give 512 + 25650 / 100 = 768, the entry for tangent 0.5.
    int64_t k = 512 + (512 * menor + mayor / 2) / mayor;
    return m8_arcotan[std::min<int64_t>(k, 1023)];
  };
  // Angle in the first quadrant, folded by octant.
  int64_t a = ay <= ax ? indice(ay, ax) : CUARTO - indice(ax, ay);
  if (x < 0) a = MEDIA - a;
  if (y < 0) a = 2 * MEDIA - a;
  // The modulo brings a full turn back to 0. For x = 10000, y = -1, k rounds to 512, so a = 0,
  // then 2 * MEDIA, and the result is 0.
  return static_cast<int32_t>(a % (2 * MEDIA));
}

// --------------------------------------------------------------- errors ---

void error_m8(int32_t n) {
  // Only the first error code is kept while error_kob is nonzero; later codes are dropped.
  if (!error_kob) error_kob = n;
}

// -------------------------------------------------------------- textures ---

namespace {

// 2x2 stand-in for a texture that cannot be used, so that drawing never
// needs a special case.
int32_t textura_sustituta(int32_t codigo) {
  M8Textura t{};
  t.codigo = codigo;
  t.fichero = -1;
  t.ancho = t.alto = 2;
  t.log2_ancho = 1;
  t.mascara_u = t.mascara_v = 1;
  t.cx = 1, t.cy = 1;
  t.pixeles.assign(4, 0);
  m8_texturas.push_back(std::move(t));
  return static_cast<int32_t>(m8_texturas.size() - 1);
}

// Gives the exponent for widths 2..2048 that are exact powers of two: 64 gives 6. Any other width
// gives -1, including 1 and 48.
int32_t log2_exacto(int32_t v) {
  for (int s = 1; s <= 11; s++)
    if (v == (1 << s)) return s;
  return -1;
}

// The graphic record as a texture: a column-major copy of the whole
// rectangle (the loaded file itself is left as it is).
void toma_pixeles(M8Textura &t, const uint8_t *rec) {
  const int32_t w = res_lee32(rec + grf::width), h = res_lee32(rec + grf::height);
  const uint8_t *src = grf_pixels(const_cast<uint8_t *>(rec));
  t.ancho = w;
  t.alto = h;
  int32_t pv = 1;
  while (pv * 2 <= h) pv *= 2;
  t.mascara_v = pv - 1;
  t.pixeles.resize(static_cast<size_t>(w) * h);
  // Copies the rectangle column by column, so column c starts at c * h and a column is read with
  // one stride-1 walk. mascara_v is the largest power of two not above h, minus one: h = 100 gives
  // pv = 64 and a mask of 63. The caller must fill log2_ancho and mascara_u.
  for (int32_t c = 0; c < w; c++)
    for (int32_t r = 0; r < h; r++) t.pixeles[static_cast<size_t>(c) * h + r] = src[static_cast<size_t>(r) * w + c];
  // A first control point that is present and not 0xFFFF gives the centre, with cx from the word
  // at points + 2 and cy from the word at points. Otherwise the centre falls back to the last
  // column at half height.
  if (res_lee32(rec + grf::num_points) > 0 && res_lee16(rec + grf::points) != 0xFFFF) {
    t.cx = res_lee16(rec + grf::points + 2);
    t.cy = res_lee16(rec + grf::points);
  } else {
    t.cx = w - 1;
    t.cy = h / 2;
  }
}

}  // namespace

int32_t TexAlloc(int32_t codigo) {
  if (codigo == 0) return M8_NO_TEXTURA;
  for (size_t i = 0; i < m8_texturas.size(); i++) {
    M8Textura &t = m8_texturas[i];
    if (t.codigo == codigo && t.fichero == num_fpg_aux) {
      t.usos++;
      return static_cast<int32_t>(i);
    }
  }
  if (m8_texturas.size() >= M8_MAX_REGISTROS) return M8_NO_TEXTURA;
  // Codes outside 1..FIRST_MAP-1 count as not found without a lookup.
  const uint8_t *rec = codigo > 0 && codigo < FIRST_MAP ? busca_grafico(num_fpg_aux, codigo) : nullptr;
  if (!rec) {
    std::snprintf(m8_mensaje, sizeof m8_mensaje, "%s %d %s %d", "texture", codigo, "file", num_fpg_aux);
    if (opt.diagnostics) std::fprintf(stderr, "deraz: mode 8: %s not found\n", m8_mensaje);
    error_m8(ERR_M8_CODIGO);
    return textura_sustituta(codigo);
  }
  const int32_t w = res_lee32(rec + grf::width);
  const int32_t s = log2_exacto(w);
  // The u coordinate is wrapped with mascara_u = w - 1, so the width must be a power of two. The
  // height only limits mascara_v.
  if (s < 0) {
    error_m8(ERR_M8_TEXTURA);
    return textura_sustituta(codigo);
  }
  M8Textura t{};
  t.codigo = codigo;
  t.fichero = num_fpg_aux;
  t.log2_ancho = s;
  t.mascara_u = w - 1;
  t.usos = 1;
  toma_pixeles(t, rec);
  m8_texturas.push_back(std::move(t));
  return static_cast<int32_t>(m8_texturas.size() - 1);
}

// ------------------------------------------------------------ fade tables ---

void set_fog_table(bool on, int32_t r, int32_t g, int32_t b) {
  // Every fade row first becomes the identity, and it stays that way when fog is off or there is
  // no translucency table. Otherwise, for each colour, row n holds roughly n/16 of the way from
  // the colour towards the fog colour f, built by halving blends. t[8] is 8/16, t[4] is 4/16,
  // t[12] = mix(f, t[8]) is 12/16, t[3] = mix(t[4], t[2]) is 3/16. Row 15 is f exactly.
  for (int n = 0; n < M8_NIVELES_FADE; n++)
    for (int c = 0; c < 256; c++) m8_fade[n][c] = static_cast<uint8_t>(c);
  if (!on || !ghost) return;
  asegura_ghost();
  // find_color leaves its result in find_col, which is read next.
  find_color(r, g, b);
  const uint8_t f = find_col;
  // Row 0 of the translucency table is the identity for drawing; the halving
  // here wants black over the colour, the row as first built.
  auto mezcla = [](uint8_t a, uint8_t c) -> uint8_t {
    return a == 0 && ghost_inicial ? ghost_inicial[c] : ghost[a * 256 + c];
  };
  for (int i = 0; i < 256; i++) {
    const uint8_t c = static_cast<uint8_t>(i);
    uint8_t t[16];
    t[0] = c;
    t[15] = f;
    t[8] = mezcla(c, f);
    t[4] = mezcla(c, t[8]);
    t[2] = mezcla(c, t[4]);
    t[1] = mezcla(c, t[2]);
    t[3] = mezcla(t[4], t[2]);
    t[6] = mezcla(t[4], t[8]);
    t[5] = mezcla(t[4], t[6]);
    t[7] = mezcla(t[6], t[8]);
    t[12] = mezcla(f, t[8]);
    t[14] = mezcla(f, t[12]);
    t[13] = mezcla(t[12], t[14]);
    t[10] = mezcla(t[8], t[12]);
    t[11] = mezcla(t[10], t[12]);
    t[9] = mezcla(t[8], t[10]);
    for (int n = 0; n < M8_NIVELES_FADE; n++) m8_fade[n][i] = t[n];
  }
}

// ---------------------------------------------------------------- loading ---

namespace {

// Reads a signed little-endian 16-bit word.
int32_t lee16s(const uint8_t *p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// A file coordinate (units) kept where 16.16 arithmetic cannot overflow.
int32_t coordenada(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -M8_MAX_COORD, M8_MAX_COORD)); }

// Clamps a stored light level to a valid fade row.
int32_t luz_guardada(int32_t v) { return std::clamp(v, 0, M8_NIVELES_FADE - 1); }

// Record sizes of the file.
constexpr int64_t WLD_PUNTO = 16, WLD_REGION = 36, WLD_MURO = 44, WLD_FLAG = 12;
// Compared against the first M8_WLD_CABECERA bytes of the file.
constexpr uint8_t WLD_MAGIA[M8_WLD_CABECERA] = {'w', 'l', 'd', 0x1A, 0x0D, 0x0A, 0x01, 0x00};

// Wall record (44 bytes): the fields end at byte 34 (the word at 24 is not
// read, the one at 32 read but unused); bytes 34..43 are editor data the
// player skips. deraz-kit wld writes the same layout; this is the only place
// that reads it.
namespace wld_muro {
constexpr int tipo = 0, p1 = 4, p2 = 6, delante = 8, detras = 10, tex1 = 12, tex2 = 16, tex3 = 20,
              luz = 26, desp_x = 28, desp_y = 30;  // the words from 32 on are unused
}
namespace wld_region {
constexpr int tipo = 0, suelo = 4, techo = 6, tex_suelo = 12, tex_techo = 16, luz = 30;
}
namespace wld_punto {
constexpr int tipo = 0, x = 4, y = 8, enlace = 14;
}
constexpr int WLD_FONDO = 40;  // background code in the general block

// Clears every world table, the objects included. Fog is left off, with start 0 and depth 100
// units in 16.16.
void vacia_mundo() {
  m8_texturas = {};
  m8_puntos = {};
  m8_regiones = {};
  m8_muros = {};
  m8_muros_region = {};
  m8_objetos = {};
  m8_flags = {};
  m8_titulo.clear();
  m8_fondo = M8_NO_TEXTURA;
  m8_sello_muro = {};
  m8_sello_region = {};
  m8_niebla = M8Niebla{false, 0, 100 * static_cast<int32_t>(FIX_ONE)};
}

}  // namespace

// It must walk m8_objetos before vacia_mundo clears them. Afterwards m8_activo is false, so every
// world built-in returns at once.
void kob_fin() {
  // Every process still naming an object loses it; it is made again in the
  // next world when its ctype is still 3.
  for (const M8Objeto &o : m8_objetos)
    if (es_id(o.proceso)) {
      mem[o.proceso + loc::m8object] = -1;
      mem[o.proceso + loc::oldctype] = 0;
    }
  vacia_mundo();
  m8_activo = false;
}

// The file starts with the magic bytes and a 32-bit length h at offset 8. At 16 + h come four
// signed 16-bit counts, then the points, regions, walls and flags records, then the general block.
// Any bad size, count or index empties the world, records ERR_M8_FORMATO and returns false.
// Textures are taken only after every wall has been checked.
bool LoadZone(const uint8_t *img, int64_t len) {
  vacia_mundo();
  auto rechaza = [] {
    vacia_mundo();
    error_m8(ERR_M8_FORMATO);
    return false;
  };
  if (len < 16 || std::memcmp(img, WLD_MAGIA, M8_WLD_CABECERA) != 0) return rechaza();
  const int64_t h = res_lee32(img + 8);
  // 24 + h covers the skipped block and the 8 bytes of counts, which are read next.
  if (h < 0 || 24 + h > len) return rechaza();
  const uint8_t *p = img + 16 + h;
  const int64_t np = lee16s(p), nr = lee16s(p + 2), nw = lee16s(p + 4), nf = lee16s(p + 6);
  // Counts are read signed, so a stored count above 32767 shows up as negative and is refused.
  if (np < 0 || nr < 0 || nw < 0 || nf < 0 || np > M8_MAX_REGISTROS || nr > M8_MAX_REGISTROS ||
      nw > M8_MAX_REGISTROS || nf > M8_MAX_FLAGS)
    return rechaza();
  // The counts are capped, so this 64-bit sum cannot overflow. Passing this check makes every
  // later record read fall inside len.
  const int64_t fin = 24 + h + np * WLD_PUNTO + nr * WLD_REGION + nw * WLD_MURO + nf * WLD_FLAG;
  if (fin > len) return rechaza();
  p += 8;

  m8_puntos.resize(np);
  for (auto &pt : m8_puntos) {
    pt.tipo = res_lee32(p + wld_punto::tipo);
    pt.x = coordenada(res_lee32(p + wld_punto::x)) * static_cast<int32_t>(FIX_ONE);
    // Y is flipped to M8_FLIP_Y minus the file value and clamped before it is scaled to 16.16. The
    // built-ins for points use the same flip.
    pt.y = coordenada(int64_t{M8_FLIP_Y} - res_lee32(p + wld_punto::y)) * static_cast<int32_t>(FIX_ONE);
    pt.enlace = lee16s(p + wld_punto::enlace);
    p += WLD_PUNTO;
  }
  const uint8_t *regiones = p;
  p += nr * WLD_REGION;
  const uint8_t *muros = p;
  p += nw * WLD_MURO;
  // Walls first: a wall naming a point or region outside the tables refuses the file.
  m8_muros.resize(nw);
  for (int64_t i = 0; i < nw; i++) {
    const uint8_t *q = muros + i * WLD_MURO;
    M8Muro &m = m8_muros[i];
    m.tipo = res_lee32(q + wld_muro::tipo);
    m.p1 = lee16s(q + wld_muro::p1);
    m.p2 = lee16s(q + wld_muro::p2);
    m.delante = lee16s(q + wld_muro::delante);
    m.detras = lee16s(q + wld_muro::detras);
    if (m.p1 < 0 || m.p1 >= np || m.p2 < 0 || m.p2 >= np || m.delante < 0 || m.delante >= nr ||
        m.detras < -1 || m.detras >= nr)
      return rechaza();
    // A wall with the same region on both sides is kept one-sided, so it is listed only once in
    // that region.
    if (m.detras == m.delante) m.detras = -1;
    m.cod[0] = res_lee32(q + wld_muro::tex1);
    m.cod[1] = res_lee32(q + wld_muro::tex2);
    m.cod[2] = res_lee32(q + wld_muro::tex3);
    m.luz = luz_guardada(lee16s(q + wld_muro::luz));
    m.desp_x = lee16s(q + wld_muro::desp_x);
    m.desp_y = lee16s(q + wld_muro::desp_y);
    const int64_t dx = (m8_puntos[m.p2].x - int64_t{m8_puntos[m.p1].x}) >> FIX_BITS;
    const int64_t dy = (m8_puntos[m.p2].y - int64_t{m8_puntos[m.p1].y}) >> FIX_BITS;
    // The length is taken in whole units, with fractions shifted away before the square root.
    // Points 3 and 4 units apart give largo = 5 << FIX_BITS.
    m.largo = static_cast<int32_t>(LongSqrt(static_cast<uint64_t>(dx * dx + dy * dy)) << FIX_BITS);
  }
  m8_regiones.resize(nr);
  for (int64_t i = 0; i < nr; i++) {
    const uint8_t *q = regiones + i * WLD_REGION;
    M8Region &r = m8_regiones[i];
    r.tipo = res_lee32(q + wld_region::tipo);
    r.suelo = lee16s(q + wld_region::suelo) * static_cast<int32_t>(FIX_ONE);
    r.techo = lee16s(q + wld_region::techo) * static_cast<int32_t>(FIX_ONE);
    r.cod_suelo = res_lee32(q + wld_region::tex_suelo);
    r.cod_techo = res_lee32(q + wld_region::tex_techo);
    r.luz = luz_guardada(lee16s(q + wld_region::luz));
  }
  for (int64_t i = 0; i < nf; i++) {
    const uint8_t *q = p + i * WLD_FLAG;
    // Unlike point y, flag y is kept as in the file; bi_go_to_flag flips it when it places an
    // object.
    m8_flags.push_back({coordenada(res_lee32(q)) * static_cast<int32_t>(FIX_ONE),
                        coordenada(res_lee32(q + 4)) * static_cast<int32_t>(FIX_ONE), res_lee32(q + 8)});
  }
  p += nf * WLD_FLAG;
  // General block: title, background code (either may be cut short by the file's end).
  const int64_t resto = img + len - p;
  m8_titulo.assign(reinterpret_cast<const char *>(p), strnlen(reinterpret_cast<const char *>(p),
                                                              static_cast<size_t>(std::min<int64_t>(resto, 40))));
  // A block too short to hold the word at offset 40 means no background.
  const int32_t cod_fondo = resto >= WLD_FONDO + 4 ? res_lee32(p + WLD_FONDO) : 0;

  // Per-region wall lists, in wall order.
  std::vector<int32_t> cuenta(nr, 0);
  // Builds the per-region lists in two passes. First it counts, then it assigns offsets as a
  // running sum, then it fills in wall order. With 3 walls in region 0 and 2 in region 1,
  // primer_muro is 0 and 3, and the list is 5 long. num_muros is counted again during the fill and
  // ends equal to cuenta.
  for (const M8Muro &m : m8_muros) {
    cuenta[m.delante]++;
    if (m.detras >= 0) cuenta[m.detras]++;
  }
  int32_t acumulado = 0;
  for (int64_t i = 0; i < nr; i++) {
    m8_regiones[i].primer_muro = acumulado;
    m8_regiones[i].num_muros = 0;
    acumulado += cuenta[i];
  }
  m8_muros_region.assign(acumulado, 0);
  for (int32_t i = 0; i < static_cast<int32_t>(nw); i++) {
    const M8Muro &m = m8_muros[i];
    M8Region &a = m8_regiones[m.delante];
    m8_muros_region[a.primer_muro + a.num_muros++] = i;
    if (m.detras >= 0) {
      M8Region &b = m8_regiones[m.detras];
      m8_muros_region[b.primer_muro + b.num_muros++] = i;
    }
  }
  // Textures.
  for (M8Region &r : m8_regiones) {
    // TexAlloc looks in num_fpg_aux, which the caller sets, and regions or walls with the same
    // code share one entry.
    r.tex_suelo = TexAlloc(r.cod_suelo);
    r.tex_techo = TexAlloc(r.cod_techo);
  }
  for (M8Muro &m : m8_muros)
    for (int k = 0; k < 3; k++) m.tex[k] = TexAlloc(m.cod[k]);
  if (cod_fondo != 0) {
    const uint8_t *rec = cod_fondo > 0 && cod_fondo < FIRST_MAP ? busca_grafico(num_fpg_aux, cod_fondo) : nullptr;
    if (rec) {
      M8Textura t{};
      t.codigo = cod_fondo;
      t.fichero = num_fpg_aux;
      t.usos = 1;
      toma_pixeles(t, rec);
      t.mascara_u = t.ancho - 1;  // the background is read by clamped index, never by mask
      m8_texturas.push_back(std::move(t));
      m8_fondo = static_cast<int32_t>(m8_texturas.size() - 1);
    } else {
      m8_fondo = textura_sustituta(cod_fondo);
    }
  }
  // One stamp per wall and per region, all -1 after loading.
  m8_sello_muro.assign(nw, -1);
  m8_sello_region.assign(nr, -1);
  return true;
}

// -------------------------------------------------------- sector search ---

int32_t FindRegion(int32_t x, int32_t y, int32_t mask) {
  // Casts a ray from (x, y) towards +x and keeps the nearest wall crossing strictly to the right.
  // A wall crossing upwards (a.y < y <= b.y) puts the point on its detras side, and one crossing
  // downwards on its delante side. No crossing, or a nearest wall with no back region, gives -1.
  int64_t mejor = INT64_MAX;
  int32_t region = -1;
  for (const M8Muro &m : m8_muros) {
    if ((mask & OBJ_SIN_OCULTOS) && (m.tipo & MURO_OCULTO_BUSQUEDA)) continue;
    const M8Punto &a = m8_puntos[m.p1], &b = m8_puntos[m.p2];
    int32_t lado;
    // A horizontal wall fails both tests, so the division below never has a zero divisor. The
    // half-open bounds count a shared vertex for only one of its two walls.
    if (a.y < y && b.y >= y)
      lado = m.detras;
    else if (b.y < y && a.y >= y)
      lado = m.delante;
    else
      continue;
    // Crossing x of the wall with the horizontal line through y (both
    // differences reach 2^32, so the product takes 128 bits).
    const int64_t cruce =
        a.x + static_cast<int64_t>(static_cast<__int128>(int64_t{b.x} - a.x) * (int64_t{y} - a.y) / (int64_t{b.y} - a.y));
    // A crossing exactly at x is ignored. On equal crossings the first wall in table order wins.
    if (cruce <= x || cruce >= mejor) continue;
    mejor = cruce;
    region = lado;
  }
  return region;
}

// ------------------------------------------------------------- built-ins ---

namespace {

// A world value written to a game variable by address.
void guarda(int32_t dir, int32_t v) {
  // The unsigned compare also catches negative addresses.
  if (static_cast<uint32_t>(dir) >= mem_words) fallo_memoria("result outside memory", dir);
  mem[dir] = v;
}

// Every index check also fails while no world is loaded.
bool region_valida(int32_t r) { return m8_activo && r >= 0 && r < static_cast<int32_t>(m8_regiones.size()); }
bool muro_valido(int32_t w) { return m8_activo && w >= 0 && w < static_cast<int32_t>(m8_muros.size()); }
bool punto_valido(int32_t p) { return m8_activo && p >= 0 && p < static_cast<int32_t>(m8_puntos.size()); }

// Clamps a height in units, then scales it to 16.16.
int32_t altura(int32_t v) { return std::clamp(v, -M8_MAX_COORD, M8_MAX_COORD) * static_cast<int32_t>(FIX_ONE); }

// Light l as stored: 15 - (l mod 16).
int32_t luz_de_juego(int32_t l) { return 15 - (((l % 16) + 16) % 16); }

// The code is stored even when TexAlloc gives M8_NO_TEXTURA; bi_get_sector_texture then leaves the
// variable untouched.
void cambia_textura(int32_t &tex, int32_t &cod, int32_t nuevo) {
  cod = nuevo;
  tex = TexAlloc(nuevo);
}

}  // namespace

// Reads a NUL-ended name from game memory, bounded by the memory's end and by the buffer. It
// unloads any current world, takes the texture file from arg(1), reads the resource, and builds
// the trigonometric tables. It clears every view and loads the zone. The world is marked active
// whatever LoadZone returns; a refused file leaves empty tables and an error in error_kob.
int32_t bi_load_wld() {
  // The name is counted from header word 7 of the image.
  const int64_t dir = int64_t{mem[hdr::wld_base]} + arg(0);
  char nombre[1100];
  nombre[0] = 0;
  if (dir >= 0 && dir < mem_words) {
    const char *t = reinterpret_cast<const char *>(memb) + dir * 4;
    const size_t n = strnlen(t, std::min<size_t>((mem_words - dir) * 4, sizeof nombre - 1));
    std::memcpy(nombre, t, n);
    nombre[n] = 0;
  }
  if (m8_activo) kob_fin();
  num_fpg_aux = arg(1);
  uint8_t *img = nullptr;
  int32_t len = 0;
  const int32_t antes = get_reloj();
  if (Lectura l = lee_recurso(nombre, img, len); l != LEIDO) {
    // A missing file gives ERR_M8_NO_WLD, no memory gives 100 and any other read failure 200; the
    // world stays unloaded.
    e(l == FALTA ? ERR_M8_NO_WLD : l == SIN_MEMORIA ? 100 : 200);
    return 0;
  }
  m8_tablas_trigonometricas();
  for (int32_t &v : mode8_list) v = -1;
  LoadZone(img, len);
  std::free(img);
  m8_activo = true;
  set_fog_table(true, m8_color[0], m8_color[1], m8_color[2]);
  // The clock is read before the resource read, so the file reading is counted in the time added.
  max_reloj += get_reloj() - antes;
  return 0;
}

int32_t bi_start_mode8() {
  const int32_t vista = arg(1), reg = arg(2);
  if (!m8_activo || vista < 0 || vista >= M8_VISTAS) return 0;
  // The camera process goes into the view's block of globals, and the region given goes into
  // mode8_list.
  mem[glob::m8 + vista * m8_f::size + m8_f::camera] = arg(0);
  mode8_list[vista] = reg;
  // Until set_env_color has run, each started view rebuilds the tables with black fog.
  if (!m8_color_fijado) set_fog_table(true, 0, 0, 0);
  return 0;
}

int32_t bi_stop_mode8() {
  if (m8_activo && arg(0) >= 0 && arg(0) < M8_VISTAS) mode8_list[arg(0)] = -1;
  return 0;
}

int32_t bi_set_sector_height() {
  if (!region_valida(arg(0))) return 0;
  M8Region &r = m8_regiones[arg(0)];
  // -1 means "leave unchanged", so a height of -1 cannot be set here.
  if (arg(1) != -1) r.suelo = altura(arg(1));
  if (arg(2) != -1) r.techo = altura(arg(2));
  return 0;
}

int32_t bi_get_sector_height() {
  if (!region_valida(arg(0))) return 0;
  const M8Region &r = m8_regiones[arg(0)];
  // The arithmetic shift rounds heights down to whole units.
  guarda(arg(1), r.suelo >> FIX_BITS);
  guarda(arg(2), r.techo >> FIX_BITS);
  return 0;
}

int32_t bi_set_point_m8() {
  if (!punto_valido(arg(0))) return 0;
  M8Punto &p = m8_puntos[arg(0)];
  p.x = coordenada(arg(1)) * static_cast<int32_t>(FIX_ONE);
  p.y = coordenada(int64_t{M8_FLIP_Y} - arg(2)) * static_cast<int32_t>(FIX_ONE);
  // Lengths of the walls that end there follow the point.
  for (M8Muro &m : m8_muros)
    if (m.p1 == arg(0) || m.p2 == arg(0)) {
      const int64_t dx = (int64_t{m8_puntos[m.p2].x} - m8_puntos[m.p1].x) >> FIX_BITS;
      const int64_t dy = (int64_t{m8_puntos[m.p2].y} - m8_puntos[m.p1].y) >> FIX_BITS;
      m.largo = static_cast<int32_t>(LongSqrt(static_cast<uint64_t>(dx * dx + dy * dy)) << FIX_BITS);
    }
  return 0;
}

int32_t bi_get_point_m8() {
  if (!punto_valido(arg(0))) return 0;
  const M8Punto &p = m8_puntos[arg(0)];
  guarda(arg(1), p.x >> FIX_BITS);
  // Undoes the flip of bi_set_point_m8, so a point reads back as it was set, within the clamp.
  guarda(arg(2), M8_FLIP_Y - (p.y >> FIX_BITS));
  return 0;
}

int32_t bi_set_sector_texture() {
  if (!region_valida(arg(0))) return 0;
  M8Region &r = m8_regiones[arg(0)];
  if (arg(1) != -1) cambia_textura(r.tex_suelo, r.cod_suelo, arg(1));
  if (arg(2) != -1) cambia_textura(r.tex_techo, r.cod_techo, arg(2));
  if (arg(3) != -1) r.luz = luz_de_juego(arg(3));
  return 0;
}

int32_t bi_get_sector_texture() {
  if (!region_valida(arg(0))) return 0;
  const M8Region &r = m8_regiones[arg(0)];
  // The variables for codes are written only for an existing texture. The light is written as
  // stored, so setting 3 reads back as 12.
  if (r.tex_suelo != M8_NO_TEXTURA) guarda(arg(1), r.cod_suelo);
  if (r.tex_techo != M8_NO_TEXTURA) guarda(arg(2), r.cod_techo);
  guarda(arg(3), r.luz);
  return 0;
}

int32_t bi_set_wall_texture() {
  if (!muro_valido(arg(0))) return 0;
  M8Muro &m = m8_muros[arg(0)];
  if (arg(1) != -1) {
    // A wall with MURO_TEX_1_3 takes the code in slots 0 and 2, and any other wall in slot 1;
    // bi_get_wall_texture reads from the same slot.
    if (m.tipo & MURO_TEX_1_3) {
      cambia_textura(m.tex[0], m.cod[0], arg(1));
      cambia_textura(m.tex[2], m.cod[2], arg(1));
    } else {
      cambia_textura(m.tex[1], m.cod[1], arg(1));
    }
  }
  if (arg(2) != -1) m.luz = luz_de_juego(arg(2));
  return 0;
}

int32_t bi_get_wall_texture() {
  if (!muro_valido(arg(0))) return 0;
  const M8Muro &m = m8_muros[arg(0)];
  guarda(arg(1), (m.tipo & MURO_TEX_1_3) ? m.cod[0] : m.cod[1]);
  guarda(arg(2), m.luz);
  return 0;
}

int32_t bi_go_to_flag() {
  // Works only for the calling process while its ctype is 3.
  if (!m8_activo || !en_tabla(id) || mem[id + loc::ctype] != 3) return 0;
  const M8Flag *f = nullptr;
  // The first flag with the number given wins.
  for (const M8Flag &c : m8_flags)
    if (c.numero == arg(0)) {
      f = &c;
      break;
    }
  if (!f) {
    e(ERR_M8_FLAG);
    return 0;
  }
  const int32_t res = mem[id + loc::resolution];
  const int32_t fx = f->x >> FIX_BITS, fy = f->y >> FIX_BITS;
  // From resolution 2 on, the whole-unit flag coordinates are multiplied by the resolution.
  mem[id + loc::x] = res >= 2 ? fx * res : fx;
  mem[id + loc::y] = res >= 2 ? fy * res : fy;
  const int32_t o = mem[id + loc::m8object];
  if (o < 0 || o >= static_cast<int32_t>(m8_objetos.size())) return 0;
  M8Objeto &ob = m8_objetos[o];
  ob.x = f->x;
  ob.y = coordenada(int64_t{M8_FLIP_Y} - fy) * static_cast<int32_t>(FIX_ONE);
  ob.ent_x = fx;
  ob.ent_y = fy;
  // A flag outside every region destroys the object, kills the process and records ERR_M8_FUERA.
  ob.region = FindRegion(ob.x, ob.y, ob.flags);
  if (ob.region < 0) {
    _object_destroy(o);
    mem[id + loc::m8object] = -1;
    mem[id + loc::status] = ST_KILLED;
    error_m8(ERR_M8_FUERA);
  }
  return 0;
}

int32_t bi_set_fog() {
  if (!m8_activo) return 0;
  const int64_t cerca = std::clamp<int64_t>(arg(0), -M8_MAX_COORD, M8_MAX_COORD);
  const int64_t lejos = std::clamp<int64_t>(arg(1), -M8_MAX_COORD, M8_MAX_COORD);
  // Clamped far not beyond near turns fog off.
  if (lejos <= cerca) {
    m8_niebla.activa = false;
    return 0;
  }
  m8_niebla.activa = true;
  m8_niebla.inicio = static_cast<int32_t>(cerca * FIX_ONE);
  // The depth is the larger of far - near and twice near, capped at 0x7FFF units. Near 100 and far
  // 150 give a depth of 200 units, not 50.
  m8_niebla.profundidad = static_cast<int32_t>(std::min<int64_t>(std::max(lejos - cerca, 2 * cerca), 0x7FFF) * FIX_ONE);
  return 0;
}

int32_t bi_set_env_color() {
  if (!m8_activo) return 0;
  int32_t c[3];
  // Percentages become palette levels 0..63: 50 gives 31.
  for (int k = 0; k < 3; k++) c[k] = std::clamp(arg(k), 0, 100) * 63 / 100;
  m8_color_fijado = true;
  // The flag is set even when the colour is unchanged, and an unchanged colour skips the rebuild.
  if (c[0] == m8_color[0] && c[1] == m8_color[1] && c[2] == m8_color[2]) return 0;
  for (int k = 0; k < 3; k++) m8_color[k] = c[k];
  set_fog_table(true, c[0], c[1], c[2]);
  return 0;
}
