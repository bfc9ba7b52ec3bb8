// Collision built-ins: collision (pixel-exact, through a mask holding the
// caller's graphic), out_region and graphic_info. Writes the mask, the
// caller's idscan/typescan and the flags of direction-table processes; the
// renderer's target, clip and painted box are restored after every use.
#include "core/builtin_decls.h"
#include "collision/collision.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "resources/resources.h"
#include "video/video.h"

// No scroll plane is active until the scroll planes are linked in.

namespace {

constexpr int32_t VUELTA = 360000;      // a full turn in thousandths of a degree
constexpr int32_t MAX_SECTORES = 256;   // entries of a direction table
constexpr int NUM_PLANOS = 10;          // scroll planes
constexpr int32_t CTYPE_PANTALLA = 0, CTYPE_SCROLL = 1, CTYPE_M7 = 2;

int32_t satura(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Process q (cnumber) is shown in plane n.
bool se_ve_en(int32_t q, int n) {
  const int32_t cn = mem[q + loc::cnumber];
  return cn == 0 || (static_cast<uint32_t>(cn) >> n & 1);
}

// First active plane showing q, -1 when none.
int primer_plano(int32_t q, PlanoScroll &pl) {
  for (int n = 0; n < NUM_PLANOS; n++)
    if (se_ve_en(q, n) && plano_scroll(n, pl)) return n;
  return -1;
}

void mueve(Grafico &gr, const PlanoScroll &pl) {
  gr.x = satura(int64_t{gr.x} + pl.x - pl.scroll_x);
  gr.y = satura(int64_t{gr.y} + pl.y - pl.scroll_y);
}

bool se_cortan(const Caja &a, const Caja &b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Runs f with the renderer's target pointed at the mask and its clip the
// whole mask; the target, clip, painted box and paint mark are restored.
template <class F>
void en_mascara(F &&f) {
  const int32_t c0 = clipx0, c1 = clipy0, c2 = clipx1, c3 = clipy1;
  const int32_t b0 = x0s, b1 = y0s, b2 = x1s, b3 = y1s;
  const bool pintado = sprite_pintado;
  {
    DestinoTemporal destino(buffer, buffer_an, buffer_al);
    clipx0 = clipy0 = 0;
    clipx1 = buffer_an;
    clipy1 = buffer_al;
    f();
  }
  clipx0 = c0;
  clipy0 = c1;
  clipx1 = c2;
  clipy1 = c3;
  x0s = b0;
  y0s = b1;
  x1s = b2;
  y1s = b3;
  sprite_pintado = pintado;
}

// Walks the graphic in mask coordinates with the painter (or its twin) the
// renderer would choose.
template <class Rotado, class Escalado, class SinEscala>
void en_la_mascara(const Grafico &gr, Rotado &&rotado, Escalado &&escalado, SinEscala &&sin_escala) {
  en_mascara([&] {
    const int32_t x = satura(gr.x - caja_mascara.x0), y = satura(gr.y - caja_mascara.y0);
    if (gr.angle != 0) {
      Cuadro q = p;
      for (Esquina &c : q.c) {
        c.x -= caja_mascara.x0;
        c.y -= caja_mascara.y0;
      }
      rotado(q);
    } else if (gr.size != 100) {
      escalado(x, y);
    } else {
      sin_escala(x, y);
    }
  });
}

// Grows the mask to hold n bytes; false when the memory is not there.
bool reserva_mascara(int64_t n) {
  if (n <= buffer_cap) return true;
  void *nuevo = std::realloc(buffer, static_cast<size_t>(n));
  if (!nuevo) return false;
  buffer = static_cast<uint8_t *>(nuevo);
  buffer_cap = n;
  return true;
}

int32_t raiz(double v) { return static_cast<int32_t>(std::sqrt(v)); }

}  // namespace

// ------------------------------------------------------- graphic of a process --

bool grafico_de(int32_t q, bool errores, Grafico &gr) {
  int32_t *r = &mem[q];
  int32_t graph = r[loc::graph];
  int32_t angle = r[loc::angle];
  const int32_t xg = r[loc::xgraph];
  if (xg > 0) {
    // A direction table: the angle picks the graph; a negative code is the
    // graph mirrored, a mark that stays in the flags as the renderer leaves it.
    if (palabras_desde(xg) < 1) return false;
    const int32_t n = mem[xg];
    if (n < 1 || n > MAX_SECTORES || palabras_desde(xg) <= n) return false;
    int32_t ang = angle % VUELTA;
    if (ang < 0) ang += VUELTA;
    int32_t sector = ((VUELTA / (2 * n) + ang) * n) / VUELTA;
    if (sector >= n) sector = 0;
    r[loc::flags] &= 254;
    graph = mem[xg + 1 + sector];
    if (graph < 0) {
      graph = static_cast<int32_t>(0u - static_cast<uint32_t>(graph));
      r[loc::flags] |= FLAG_ESPEJO_H;
    }
    angle = 0;
  }
  const int32_t file = r[loc::file];
  const uint8_t *rec = errores ? lookup_graphic(file, graph) : busca_grafico(file, graph);
  if (!rec || !lee_sprite(rec, r[loc::flags], gr.s)) return false;
  gr.angle = angle;
  gr.size = r[loc::size];
  gr.x = r[loc::x];
  gr.y = r[loc::y];
  if (const int32_t res = r[loc::resolution]; res > 0) {
    gr.x /= res;
    gr.y /= res;
  }
  return true;
}

// --------------------------------------------------------------- geometry --

void sp_size(const Grafico &gr, Caja &c) {
  // The corners the rotated painter itself starts from, so the box holds
  // every pixel it paints.
  p = cuadro_rotado(gr.s, gr.x, gr.y, gr.angle, gr.size);
  c = Caja{p.c[0].x, p.c[0].y, p.c[0].x, p.c[0].y};
  for (const Esquina &e : p.c) {
    c.x0 = std::min(c.x0, e.x);
    c.y0 = std::min(c.y0, e.y);
    c.x1 = std::max(c.x1, e.x);
    c.y1 = std::max(c.y1, e.y);
  }
}

void sp_size_scaled(const Grafico &gr, Caja &c) {
  caja_escalada(gr.s, gr.x, gr.y, gr.size, c.x0, c.y0, c.x1, c.y1);
  c.x1 = std::max(c.x0, c.x1);
  c.y1 = std::max(c.y0, c.y1);
}

void caja_grafico(const Grafico &gr, Caja &c) {
  if (gr.angle != 0) return sp_size(gr, c);
  if (gr.size != 100) return sp_size_scaled(gr, c);
  const Sprite &s = gr.s;
  c.x0 = gr.x - int64_t{s.flags & FLAG_ESPEJO_H ? s.w - 1 - s.cx : s.cx};
  c.y0 = gr.y - int64_t{s.flags & FLAG_ESPEJO_V ? s.h - 1 - s.cy : s.cy};
  c.x1 = c.x0 + s.w - 1;
  c.y1 = c.y0 + s.h - 1;
}

// ------------------------------------------------------------ mask drawing --

void put_collision(const Grafico &gr) {
  en_la_mascara(
      gr, [&](const Cuadro &q) { sp_rotado_p(gr.s, q); },
      [&](int32_t x, int32_t y) { sp_escalado(gr.s, x, y, gr.size); },
      [&](int32_t x, int32_t y) { sp_sin_escala(gr.s, x, y); });
}

void test_collision(const Grafico &gr) {
  bool toca = false;
  en_la_mascara(
      gr, [&](const Cuadro &q) { toca = test_rotado(gr.s, q); },
      [&](int32_t x, int32_t y) { toca = test_escalado(gr.s, x, y, gr.size); },
      [&](int32_t x, int32_t y) { toca = test_sin_escala(gr.s, x, y); });
  if (toca) colisiona = 1;
}

// ---------------------------------------------------------- candidate scan --

int32_t comprobar_colisiones(int32_t inicio, int32_t tipo, int32_t plane) {
  int32_t *yo = &mem[id];
  if (tipo == 0) {
    // The mouse pointer: its hot spot over an opaque pixel of the caller.
    const int64_t mx = mem[glob::mouse + mouse_f::x], my = mem[glob::mouse + mouse_f::y];
    const Caja &c = caja_mascara;
    if (mx < c.x0 || mx > c.x1 || my < c.y0 || my > c.y1) return 0;
    return buffer[(my - c.y0) * buffer_an + (mx - c.x0)] ? id : 0;
  }
  int32_t radio = -1;  // the mask's half-diagonal, once per call
  const int64_t mcx = (caja_mascara.x0 + caja_mascara.x1) / 2;
  const int64_t mcy = (caja_mascara.y0 + caja_mascara.y1) / 2;
  int32_t i = inicio;
  for (; i <= id_end; i += iloc_len) {
    const int32_t *r = &mem[i];
    if (i == id || r[loc::ptype] != tipo) continue;
    if (r[loc::status] != ST_ALIVE && r[loc::status] != ST_FROZEN) continue;
    const int32_t ctype = r[loc::ctype];
    if (ctype != CTYPE_PANTALLA && ctype != CTYPE_SCROLL) continue;
    PlanoScroll pl{};
    if (ctype == CTYPE_SCROLL) {
      if (plane < 0) {
        if (primer_plano(i, pl) < 0) continue;
      } else if (!se_ve_en(i, plane) || !plano_scroll(plane, pl)) {
        continue;
      }
    }
    Grafico gr;
    if (!grafico_de(i, false, gr)) continue;
    if (ctype == CTYPE_SCROLL) mueve(gr, pl);

    Caja c;
    if (gr.angle != 0) {
      // Bounding circles first: the candidate's whole diagonal around its
      // hot spot against the mask's half-diagonal around its centre.
      if (radio < 0)
        radio = raiz(static_cast<double>((int64_t{buffer_an} * buffer_an + int64_t{buffer_al} * buffer_al) / 4));
      const int64_t w = gr.s.w, h = gr.s.h;
      const int64_t limite = raiz(static_cast<double>(w * w + h * h)) * std::abs(int64_t{gr.size}) / 100 + radio;
      const double dx = static_cast<double>(mcx - gr.x), dy = static_cast<double>(mcy - gr.y);
      if (static_cast<int64_t>(std::sqrt(dx * dx + dy * dy)) > limite) continue;
    }
    caja_grafico(gr, c);
    if (!se_cortan(c, caja_mascara)) continue;
    colisiona = 0;
    test_collision(gr);
    if (colisiona) {
      yo[loc::idscan] = i + iloc_len;
      return i;
    }
  }
  yo[loc::idscan] = i;
  return 0;
}

// ---------------------------------------------------------------- built-ins --

// Resumable: idscan holds where the next call goes on and typescan the type
// asked for (get_id keeps its type negated there, so the two restart each
// other); the frame statement clears both.
int32_t bi_collision() {
  const int32_t tipo = arg(0);
  int32_t *yo = &mem[id];
  const int32_t ctype = yo[loc::ctype];
  if (ctype == CTYPE_M7) {
    e(139);
    return 0;
  }
  int32_t inicio = id_start;
  const int32_t i = yo[loc::idscan];
  // A position the game overwrote with something that is no record of the
  // table starts the search over.
  const bool valida = i >= id_start && (i - id_start) % iloc_len == 0;
  if (i != 0 && yo[loc::typescan] == tipo && (valida || i > id_end)) {
    if (i > id_end) return 0;
    inicio = i;
  } else {
    yo[loc::typescan] = tipo;
  }

  Grafico gr;
  if (!grafico_de(id, true, gr)) return 0;
  int plane = -1;
  if (ctype == CTYPE_SCROLL) {
    PlanoScroll pl;
    plane = primer_plano(id, pl);
    if (plane < 0) return 0;
    mueve(gr, pl);
  }
  Caja c;
  caja_grafico(gr, c);  // and, rotated, its corners in p for put_collision
  int64_t an = c.x1 - c.x0 + 1, al = c.y1 - c.y0 + 1;
  // Each side is checked before the product, which could leave 64 bits.
  auto grande = [&] { return an > MAX_MASCARA || al > MAX_MASCARA || an * al > MAX_MASCARA; };
  if (grande()) {
    // Only the part of a huge graphic on the screen can meet anything the
    // player shows.
    c.x0 = std::max<int64_t>(c.x0, 0);
    c.y0 = std::max<int64_t>(c.y0, 0);
    c.x1 = std::min<int64_t>(c.x1, int64_t{vga_an} - 1);
    c.y1 = std::min<int64_t>(c.y1, int64_t{vga_al} - 1);
    if (c.x1 < c.x0 || c.y1 < c.y0) return 0;
    an = c.x1 - c.x0 + 1;
    al = c.y1 - c.y0 + 1;
  }
  if (grande() || !reserva_mascara(an * al)) {
    e(100);
    return 0;
  }
  caja_mascara = c;
  buffer_an = static_cast<int32_t>(an);
  buffer_al = static_cast<int32_t>(al);
  std::memset(buffer, 0, static_cast<size_t>(an * al));
  put_collision(gr);
  return comprobar_colisiones(inicio, tipo, plane);
}

int32_t bi_out_region() {
  const int32_t q = arg(0), n = arg(1);
  if (!en_tabla(q)) return 1;
  const int32_t ctype = mem[q + loc::ctype];
  if (ctype == CTYPE_M7) {
    e(137);
    return 1;
  }
  if (n < 0 || n >= MAX_REGIONS) {
    e(108);
    return 1;
  }
  Grafico gr;
  if (!grafico_de(q, true, gr)) return 1;
  const Region &rg = region[n];
  auto toca_region = [&](const Caja &c) {
    return rg.x1 > c.x0 && rg.y1 > c.y0 && c.x1 + 1 > rg.x0 && c.y1 + 1 > rg.y0;
  };
  if (ctype == CTYPE_PANTALLA) {
    Caja c;
    caja_grafico(gr, c);
    return toca_region(c) ? 0 : 1;
  }
  if (ctype != CTYPE_SCROLL) return 1;
  for (int k = 0; k < NUM_PLANOS; k++) {
    PlanoScroll pl;
    if (!se_ve_en(q, k) || !plano_scroll(k, pl)) continue;
    Grafico en_plano = gr;
    mueve(en_plano, pl);
    Caja c;
    caja_grafico(en_plano, c);
    c.x0 = std::max<int64_t>(c.x0, pl.x);
    c.y0 = std::max<int64_t>(c.y0, pl.y);
    c.x1 = std::min<int64_t>(c.x1, int64_t{pl.x} + pl.an - 1);
    c.y1 = std::min<int64_t>(c.y1, int64_t{pl.y} + pl.al - 1);
    if (c.x1 >= c.x0 && c.y1 >= c.y0 && toca_region(c)) return 0;
  }
  return 1;
}

int32_t bi_graphic_info() {
  const uint8_t *rec = lookup_graphic(arg(0), arg(1));
  if (!rec) return 0;
  const int32_t info = arg(2);
  if (info < 0 || info > 3) {
    e(138);
    return 0;
  }
  Sprite s;
  if (!lee_sprite(rec, 0, s)) return 0;
  const int32_t valores[4] = {s.w, s.h, s.cx, s.cy};
  return valores[info];
}
