// Scroll windows: start_scroll, stop_scroll, move_scroll, refresh_scroll,
// the circular window image of each plane, the foreground runs of two-plane
// windows, the camera logic, and the painting of a window with its own
// processes. Writes iscroll, snum, the scroll blocks, ventana_scroll and the
// painted marks and status of ctype 1 processes.
#include "core/builtin_decls.h"
#include "render/planes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "collision/collision.h"
#include "core/core.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {

constexpr int32_t CTYPE_SCROLL = 1, CTYPE_M7 = 2;

using v16 = uint8_t __attribute__((vector_size(16)));

int32_t *bloque(int n) { return &mem[glob::scroll + scroll_f::size * n]; }

// p modulo m into 0..m-1, negative p included.
int64_t modulo(int64_t p, int64_t m) {
  const int64_t r = p % m;
  return r < 0 ? r + m : r;
}

// A position that left the 32-bit range, as a 32-bit game word keeps it.
int32_t envuelve32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
int32_t satura32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int64_t tam_imagen(const IScroll &s) { return int64_t{s.an} * (s.al + 1); }

bool envuelve_x(const IScroll &s, int plane) { return s.flags & (plane ? WRAP_X1 : WRAP_X0); }
bool envuelve_y(const IScroll &s, int plane) { return s.flags & (plane ? WRAP_Y1 : WRAP_Y0); }

// The plane position rule on one axis: a non-wrapping axis keeps the window
// inside the graphic; a wrapping one keeps any value.
int64_t regla(int64_t p, int64_t ventana, int64_t grafico, bool envuelve) {
  if (envuelve) return p;
  if (p < 0) p = 0;
  if (p + ventana >= grafico) p = grafico - ventana;
  return p;
}

// Copies n bytes of a graphic row (width w, from column c, wrapping) into
// the circular image img of b bytes from index pos.
void copia_fila(uint8_t *img, int64_t b, int64_t pos, const uint8_t *fila, int64_t w, int64_t c,
                int64_t n) {
  while (n > 0) {
    const int64_t k = std::min({n, w - c, b - pos});
    std::memcpy(img + pos, fila + c, static_cast<size_t>(k));
    n -= k;
    c += k;
    if (c == w) c = 0;
    pos += k;
    if (pos == b) pos = 0;
  }
}

// Window columns wx0 .. wx0+n-1 of every line of plane p, from the graphic.
void dibuja_columnas(const IScroll &s, const PlanoVentana &p, int64_t wx0, int64_t n) {
  const int64_t b = tam_imagen(s), c = modulo(int64_t{p.x} + wx0, p.w);
  for (int64_t wy = 0; wy < s.al; wy++) {
    const uint8_t *fila = p.pixels + modulo(int64_t{p.y} + wy, p.h) * p.w;
    copia_fila(p.img, b, modulo(p.base + wy * s.an + wx0, b), fila, p.w, c, n);
  }
}

// Window lines wy0 .. wy0+n-1 of plane p, from the graphic.
void dibuja_filas(const IScroll &s, const PlanoVentana &p, int64_t wy0, int64_t n) {
  const int64_t b = tam_imagen(s), c = modulo(p.x, p.w);
  for (int64_t wy = wy0; wy < wy0 + n; wy++) {
    const uint8_t *fila = p.pixels + modulo(int64_t{p.y} + wy, p.h) * p.w;
    copia_fila(p.img, b, modulo(p.base + wy * s.an, b), fila, p.w, c, s.an);
  }
}

// Window line wy of plane p as one run of an bytes: in the image itself, or
// in tmp when the line crosses the end of the circular image.
const uint8_t *linea(const IScroll &s, const PlanoVentana &p, int64_t wy, uint8_t *tmp) {
  const int64_t b = tam_imagen(s), pos = modulo(p.base + wy * s.an, b);
  if (pos + s.an <= b) return p.img + pos;
  const int64_t k = b - pos;
  std::memcpy(tmp, p.img + pos, static_cast<size_t>(k));
  std::memcpy(tmp + k, p.img, static_cast<size_t>(s.an - k));
  return tmp;
}

std::vector<uint8_t> tmp_f, tmp_b;  // lines that cross the end of an image

void prepara_tmp(const IScroll &s) {
  if (tmp_f.size() < static_cast<size_t>(s.an)) {
    tmp_f.resize(static_cast<size_t>(s.an));
    tmp_b.resize(static_cast<size_t>(s.an));
  }
}

// Runs of n bytes: alternating transparent and opaque lengths, the first
// transparent. Sixteen bytes of one kind are skipped at a time.
void hace_runs(Runs &r, const uint8_t *l, int64_t n) {
  r.n = 0;
  if (n > UINT16_MAX) {
    r.n = MAX_RUNS;
    return;
  }
  bool opaco = false;
  int64_t desde = 0, i = 0;
  while (i < n) {
    if (i + 16 <= n) {
      v16 c;
      std::memcpy(&c, l + i, 16);
      const v16 cero = reinterpret_cast<v16>(c == 0);
      uint64_t m[2];
      std::memcpy(m, &cero, 16);
      const uint64_t igual = opaco ? 0 : ~uint64_t{0};
      if (m[0] == igual && m[1] == igual) {
        i += 16;
        continue;
      }
    }
    if ((l[i] != 0) != opaco) {
      if (r.n == MAX_RUNS - 1) {
        r.n = MAX_RUNS;
        return;
      }
      r.len[r.n++] = static_cast<uint16_t>(i - desde);
      desde = i;
      opaco = !opaco;
    }
    i++;
  }
  r.len[r.n++] = static_cast<uint16_t>(n - desde);
}

void runs_de_linea(const IScroll &s, int64_t wy) {
  prepara_tmp(s);
  hace_runs(s.runs[modulo(s.run0 + wy, s.al)], linea(s, s.plano[0], wy, tmp_f.data()), s.an);
}

void a_bloque(int n) {
  const IScroll &s = iscroll[n];
  int32_t *b = bloque(n);
  b[scroll_f::x0] = s.plano[0].x;
  b[scroll_f::y0] = s.plano[0].y;
  b[scroll_f::x1] = s.plano[1].x;
  b[scroll_f::y1] = s.plano[1].y;
}

void libera(IScroll &s) {
  std::free(s.plano[0].img);
  std::free(s.plano[1].img);
  std::free(s.runs);
  s = IScroll{};
}

// The graphic `code` of the file when it exists with pixels to show.
const uint8_t *grafico_valido(int32_t file, int32_t code, Sprite &sp) {
  if (code <= 0) return nullptr;
  const uint8_t *rec = g[file].grf[code];
  if (!rec || !lee_sprite(rec, 0, sp)) return nullptr;
  return rec;
}

bool muestra(int32_t proceso, int n) {
  const uint32_t cn = static_cast<uint32_t>(mem[proceso + loc::cnumber]);
  return cn == 0 || (cn >> n & 1);
}

// A process id naming a record of the table whose id word is itself.
bool camara_viva(int32_t cam) {
  return cam >= id_start && cam <= id_end && mem[cam + loc::id] == cam;
}

// Screen-side offset of an axis towards a region: 0 inside it.
int64_t fuera_de(int64_t s, int32_t r0, int32_t r1) {
  if (s < r0) return s - r0;
  if (s >= r1) return s - r1 + 1;
  return 0;
}

}  // namespace

// ------------------------------------------------------------ the planes --

void set_scroll(int plane, int64_t x, int64_t y) {
  IScroll &s = iscroll[snum];
  PlanoVentana &p = s.plano[plane];
  p.x = envuelve32(regla(x, s.an, p.w, envuelve_x(s, plane)));
  p.y = envuelve32(regla(y, s.al, p.h, envuelve_y(s, plane)));
  p.base = 0;
  dibuja_filas(s, p, 0, s.al);
  if (plane == 0 && s.runs) {
    s.run0 = 0;
    for (int64_t wy = 0; wy < s.al; wy++) runs_de_linea(s, wy);
  }
  a_bloque(snum);
}

void move_scroll(int plane, int64_t dx, int64_t dy) {
  IScroll &s = iscroll[snum];
  PlanoVentana &p = s.plano[plane];
  const int64_t nx = regla(p.x + dx, s.an, p.w, envuelve_x(s, plane));
  const int64_t ny = regla(p.y + dy, s.al, p.h, envuelve_y(s, plane));
  const int64_t mx = nx - p.x, my = ny - p.y;
  // A position leaving the 32-bit range is kept wrapped, as the game word
  // holds it, and drawn afresh there.
  if (nx != envuelve32(nx) || ny != envuelve32(ny) || std::abs(mx) > s.an / 2 ||
      std::abs(my) > s.al / 2) {
    set_scroll(plane, envuelve32(nx), envuelve32(ny));
    return;
  }
  const int64_t b = tam_imagen(s);
  // The image moves under the window; only what the move exposes is drawn.
  if (mx != 0) {
    p.base = modulo(p.base + mx, b);
    p.x = static_cast<int32_t>(nx);
    if (mx > 0)
      dibuja_columnas(s, p, s.an - mx, mx);
    else
      dibuja_columnas(s, p, 0, -mx);
  }
  if (my != 0) {
    p.base = modulo(p.base + my * s.an, b);
    p.y = static_cast<int32_t>(ny);
    if (my > 0)
      dibuja_filas(s, p, s.al - my, my);
    else
      dibuja_filas(s, p, 0, -my);
  }
  if (plane == 0 && s.runs && (mx != 0 || my != 0)) {
    s.run0 = static_cast<int32_t>(modulo(s.run0 + my, s.al));
    if (mx != 0) {
      for (int64_t wy = 0; wy < s.al; wy++) runs_de_linea(s, wy);
    } else {
      const int64_t desde = my > 0 ? s.al - my : 0;
      for (int64_t wy = desde; wy < desde + std::abs(my); wy++) runs_de_linea(s, wy);
    }
  }
  int32_t *bl = bloque(snum);
  bl[plane ? scroll_f::x1 : scroll_f::x0] = p.x;
  bl[plane ? scroll_f::y1 : scroll_f::y0] = p.y;
}

void mover_scroll(bool both) {
  IScroll &s = iscroll[snum];
  const int32_t *bl = bloque(snum);
  const int32_t cam = bl[scroll_f::camera];
  PlanoVentana &p0 = s.plano[0], &p1 = s.plano[1];
  // The background follows the game's block unless the camera drives it.
  auto fondo_del_bloque = [&] {
    if (both && (bl[scroll_f::x1] != p1.x || bl[scroll_f::y1] != p1.y))
      move_scroll(1, int64_t{bl[scroll_f::x1]} - p1.x, int64_t{bl[scroll_f::y1]} - p1.y);
  };
  if (cam == 0) {
    if (bl[scroll_f::x0] != p0.x || bl[scroll_f::y0] != p0.y)
      move_scroll(0, int64_t{bl[scroll_f::x0]} - p0.x, int64_t{bl[scroll_f::y0]} - p0.y);
    fondo_del_bloque();
    return;
  }
  if (!camara_viva(cam)) return;
  const int32_t *c = &mem[cam];
  int64_t px = c[loc::x], py = c[loc::y];
  if (const int64_t res = c[loc::resolution]; res != 0) {
    px /= res;
    py /= res;
  }
  const int64_t sx = s.x + px - p0.x, sy = s.y + py - p0.y;
  int64_t dx, dy;
  const int32_t r1 = bl[scroll_f::region1], r2 = bl[scroll_f::region2];
  if (r1 < 0 || r1 >= MAX_REGIONS) {
    dx = px - s.an / 2 - p0.x;
    dy = py - s.al / 2 - p0.y;
  } else {
    dx = fuera_de(sx, region[r1].x0, region[r1].x1);
    dy = fuera_de(sy, region[r1].y0, region[r1].y1);
  }
  if (r2 >= 0 && r2 < MAX_REGIONS) {
    const Region &r = region[r2];
    const int64_t v = bl[scroll_f::speed];
    auto limita = [&](int64_t d, int64_t s_, int32_t a, int32_t b) {
      const int64_t f = fuera_de(s_, a, b);
      if (f != 0) return f;
      return v > 0 ? std::clamp(d, -v, v) : d;
    };
    dx = limita(dx, sx, r.x0, r.x1);
    dy = limita(dy, sy, r.y0, r.y1);
  }
  const int64_t ox = p0.x, oy = p0.y;
  move_scroll(0, dx, dy);
  const int64_t ratio = bl[scroll_f::ratio];
  if (!both) return;
  if (ratio != 0)
    move_scroll(1, (p0.x - ox) * 100 / ratio, (p0.y - oy) * 100 / ratio);
  else
    fondo_del_bloque();
}

// ------------------------------------------------------------- painting --

void scroll_simple() {
  const IScroll &s = iscroll[snum];
  const int64_t cx0 = std::max<int64_t>(s.x, 0), cx1 = std::min<int64_t>(int64_t{s.x} + s.an, vga_an);
  const int64_t cy0 = std::max<int64_t>(s.y, 0), cy1 = std::min<int64_t>(int64_t{s.y} + s.al, vga_al);
  if (cx0 >= cx1 || cy0 >= cy1) return;
  prepara_tmp(s);
  for (int64_t y = cy0; y < cy1; y++) {
    const uint8_t *f = linea(s, s.plano[0], y - s.y, tmp_f.data());
    std::memcpy(copia + y * vga_an + cx0, f + (cx0 - s.x), static_cast<size_t>(cx1 - cx0));
  }
}

void scroll_parallax() {
  const IScroll &s = iscroll[snum];
  const int64_t cx0 = std::max<int64_t>(s.x, 0), cx1 = std::min<int64_t>(int64_t{s.x} + s.an, vga_an);
  const int64_t cy0 = std::max<int64_t>(s.y, 0), cy1 = std::min<int64_t>(int64_t{s.y} + s.al, vga_al);
  if (cx0 >= cx1 || cy0 >= cy1) return;
  prepara_tmp(s);
  const bool entera = cx0 == s.x && cx1 == int64_t{s.x} + s.an;  // no column cut by the screen
  for (int64_t y = cy0; y < cy1; y++) {
    const int64_t wy = y - s.y;
    const uint8_t *f = linea(s, s.plano[0], wy, tmp_f.data());
    const uint8_t *b = linea(s, s.plano[1], wy, tmp_b.data());
    uint8_t *d = copia + y * vga_an + cx0;
    const Runs &r = s.runs[modulo(s.run0 + wy, s.al)];
    if (entera && r.n < MAX_RUNS) {
      // Whole stretches: transparent ones from the background, opaque ones
      // from the foreground.
      int64_t a = 0;
      for (int32_t i = 0; i < r.n; i++) {
        const int64_t k = r.len[i];
        std::memcpy(d + a, (i & 1 ? f : b) + a, static_cast<size_t>(k));
        a += k;
      }
      continue;
    }
    f += cx0 - s.x;
    b += cx0 - s.x;
    const int64_t n = cx1 - cx0;
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
      v16 cf, cb;
      std::memcpy(&cf, f + i, 16);
      std::memcpy(&cb, b + i, 16);
      cb = (cb & reinterpret_cast<v16>(cf == 0)) | cf;
      std::memcpy(d + i, &cb, 16);
    }
    for (; i < n; i++) d[i] = f[i] ? f[i] : b[i];
  }
}

void pinta_sprites_scroll() {
  const IScroll &s = iscroll[snum];
  static std::vector<int32_t> orden;
  orden.clear();
  for (int32_t i = id_start; i <= id_end; i += iloc_len) {
    mem[i + loc::painted] = 0;
    const int32_t st = mem[i + loc::status];
    if ((st == ST_ALIVE || st == ST_FROZEN) && mem[i + loc::ctype] == CTYPE_SCROLL && muestra(i, snum))
      orden.push_back(i);
  }
  std::stable_sort(orden.begin(), orden.end(),
                   [](int32_t a, int32_t b) { return mem[a + loc::z] > mem[b + loc::z]; });
  ventana_scroll = VentanaSprites{true, s.x, s.y, satura32(int64_t{s.x} + s.an), satura32(int64_t{s.y} + s.al),
                                  s.x, s.y, s.plano[0].x, s.plano[0].y};
  for (int32_t i : orden) {
    ide = i;
    pinta_sprite();
    mem[i + loc::painted] = 1;
  }
  ventana_scroll.activa = false;
}

int32_t error_ventana(int32_t reg, int32_t file, int32_t graph, int32_t otro) {
  if (reg < 0 || reg >= MAX_REGIONS) return 108;
  const Region &r = region[reg];
  const int64_t an = int64_t{r.x1} - r.x0, al = int64_t{r.y1} - r.y0;
  if (an <= 0 || al <= 0 || an > INT32_MAX / 2 || al > INT32_MAX / 2) return 146;
  if (file < 0 || file >= MAX_FILES) return 109;
  const int32_t tope = file == 0 ? 2000 : 1000;
  if (graph < 0 || graph >= tope || otro < 0 || otro >= tope) return 110;
  if (!g[file].grf) return 111;
  return 0;
}

bool scroll_activo(int n) { return n >= 0 && n < MAX_VENTANAS && iscroll[n].on != 0; }
int32_t scroll_z(int n) { return bloque(n)[scroll_f::z]; }

void pinta_scroll(int n) {
  if (!scroll_activo(n)) return;
  snum = n;
  IScroll &s = iscroll[n];
  s.painted = true;
  mover_scroll(s.on == 2);
  if (s.on == 1)
    scroll_simple();
  else
    scroll_parallax();
  pinta_sprites_scroll();
}

bool plano_scroll(int n, PlanoScroll &pl) {
  if (!scroll_activo(n)) return false;
  const IScroll &s = iscroll[n];
  pl = PlanoScroll{s.x, s.y, s.an, s.al, s.plano[0].x, s.plano[0].y};
  return true;
}

// --------------------------------------------------------- stopping --

void kill_invisible() {
  for (int32_t i = id_start; i <= id_end; i += iloc_len) {
    int32_t *p = &mem[i];
    if (p[loc::status] == ST_FREE) continue;
    const int32_t ct = p[loc::ctype];
    if (ct != CTYPE_SCROLL && ct != CTYPE_M7) continue;
    bool visto = false;
    for (int k = 0; k < MAX_VENTANAS && !visto; k++)
      visto = (ct == CTYPE_SCROLL ? iscroll[k].on != 0 : im7[k].on != 0) && muestra(i, k);
    // Marked killed: the scheduler frees the record at the next frame start,
    // so a process stopping its own window is not freed under its own turn.
    if (!visto) p[loc::status] = ST_KILLED;
  }
}

void para_scroll(int n) {
  libera(iscroll[n]);
  kill_invisible();
  int32_t *b = bloque(n);
  b[scroll_f::x0] = b[scroll_f::y0] = b[scroll_f::x1] = b[scroll_f::y1] = 0;
}

bool scroll0_cubre_pantalla() {
  const IScroll &s = iscroll[0];
  return s.on && s.x == 0 && s.y == 0 && s.an == vga_an && s.al == vga_al;
}

void para_ventanas() {
  for (int n = 0; n < MAX_VENTANAS; n++) {
    if (iscroll[n].on) para_scroll(n);
    if (im7[n].on) para_m7(n);
  }
}

void vuelca_ventanas() {
  for (int n = 0; n < MAX_VENTANAS; n++) {
    if (im7[n].on) volcado_parcial(im7[n].x, im7[n].y, im7[n].an, im7[n].al);
    if (iscroll[n].on) volcado_parcial(iscroll[n].x, iscroll[n].y, iscroll[n].an, iscroll[n].al);
  }
}

void revisa_ventanas() {
  auto sigue = [](int32_t file, int32_t graph, const uint8_t *rec) {
    return g[file].grf && g[file].grf[graph] == rec;
  };
  for (int n = 0; n < MAX_VENTANAS; n++) {
    const IScroll &s = iscroll[n];
    if (s.on && (!sigue(s.plano[0].file, s.plano[0].graph, s.plano[0].rec) ||
                 (s.on == 2 && !sigue(s.plano[1].file, s.plano[1].graph, s.plano[1].rec))))
      para_scroll(n);
    const IM7 &m = im7[n];
    if (m.on && (!sigue(m.file, m.graph[0], m.rec[0]) || (m.rec[1] && !sigue(m.file, m.graph[1], m.rec[1]))))
      para_m7(n);
  }
}

void reinicia_ventanas() {
  for (IScroll &s : iscroll) libera(s);
  for (IM7 &m : im7) m = IM7{};
}

// ------------------------------------------------------------ built-ins --

int32_t bi_start_scroll() {
  const int32_t n = arg(0), file = arg(1), reg = arg(4);
  int32_t graph = arg(2), back = arg(3);
  if (n < 0 || n >= MAX_VENTANAS) return e(107), 0;
  IScroll &s = iscroll[n];
  if (s.on) para_scroll(n);
  if (const int32_t err = error_ventana(reg, file, graph, back)) return e(err), 0;
  const Region &r = region[reg];
  const int64_t an = int64_t{r.x1} - r.x0, al = int64_t{r.y1} - r.y0;
  Sprite sf, sb;
  const uint8_t *rf = grafico_valido(file, graph, sf), *rb = grafico_valido(file, back, sb);
  if (!rf && !rb) return e(112), 0;
  if (!rf) {
    rf = rb, sf = sb, graph = back;
    rb = nullptr;
  }
  const int planos = rb ? 2 : 1;
  const size_t bytes = static_cast<size_t>(an * (al + 1));
  IScroll w{};
  w.x = r.x0;
  w.y = r.y0;
  w.an = static_cast<int32_t>(an);
  w.al = static_cast<int32_t>(al);
  w.flags = arg(5);
  for (int k = 0; k < planos; k++) {
    w.plano[k].img = static_cast<uint8_t *>(std::malloc(bytes));
    if (!w.plano[k].img) return libera(w), e(100), 0;
  }
  if (planos == 2) {
    w.runs = static_cast<Runs *>(std::calloc(static_cast<size_t>(al), sizeof(Runs)));
    if (!w.runs) return libera(w), e(100), 0;
  }
  const uint8_t *recs[2] = {rf, rb};
  const Sprite *sps[2] = {&sf, &sb};
  const int32_t codes[2] = {graph, back};
  int64_t inicio[2][2] = {};
  for (int k = 0; k < planos; k++) {
    PlanoVentana &p = w.plano[k];
    p.rec = recs[k];
    p.file = file;
    p.graph = codes[k];
    p.pixels = sps[k]->pixels;
    p.w = sps[k]->w;
    p.h = sps[k]->h;
    if (an > p.w) w.flags |= k ? WRAP_X1 : WRAP_X0;
    if (al > p.h) w.flags |= k ? WRAP_Y1 : WRAP_Y0;
    // The start position is the graphic's control point 0, when it has points.
    if (res_lee32(p.rec + grf::num_points) > 0) {
      inicio[k][0] = res_lee16(p.rec + grf::points);
      inicio[k][1] = res_lee16(p.rec + grf::points + 2);
    }
  }
  w.on = planos;
  s = w;
  snum = n;
  for (int k = 0; k < planos; k++) set_scroll(k, inicio[k][0], inicio[k][1]);
  a_bloque(n);
  return 0;
}

int32_t bi_stop_scroll() {
  const int32_t n = arg(0);
  if (n < 0 || n >= MAX_VENTANAS) return e(107), n;
  para_scroll(n);
  return n;
}

int32_t bi_move_scroll() {
  const int32_t n = arg(0);
  if (n < 0 || n >= MAX_VENTANAS) return e(107), n;
  if (!iscroll[n].on) return n;
  snum = n;
  mover_scroll(iscroll[n].on == 2);
  return n;
}

int32_t bi_refresh_scroll() {
  const int32_t n = arg(0);
  if (!scroll_activo(n)) return n;
  snum = n;
  const IScroll &s = iscroll[n];
  set_scroll(0, s.plano[0].x, s.plano[0].y);
  if (s.on == 2) set_scroll(1, s.plano[1].x, s.plano[1].y);
  return n;
}
