// Graphics built-ins: drawing graphics into the background and into other
// graphics, single pixels, regions, block copies, screen copies, control
// points and the geometry between processes. Writes copia2, graphic pixels,
// `region`, the caller's idscan/typescan and the game variables it is given.
#include <cmath>
#include <cstring>

#include "core/builtin_decls.h"
#include "builtins/builtins.h"
#include "core/core.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {

// Radians to the game's thousandths of a degree: 180000 divided by π.
constexpr double RAD_A_ANGULO = 57295.77951;

// Keeps the low 32 bits, so a difference past the int32 range wraps as 32-bit arithmetic would.
int32_t envuelve(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Stores a result in a game variable given by its word address.
void guarda(int32_t dir, int32_t v) {
  if (palabras_desde(dir) <= 0) fallo_memoria("result outside memory", dir);
  mem[dir] = v;
}

// memcpy reads the two bytes at any alignment, and the int16_t sign-extends them.
int32_t lee16(const uint8_t *p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Control point n of a graphic record (signed 16-bit), n checked by the caller.
void punto(const uint8_t *rec, int32_t n, int32_t &px, int32_t &py) {
  px = lee16(rec + grf::points + 4 * n);
  py = lee16(rec + grf::points + 4 * n + 2);
}

// Point count as a 32-bit field of the record, bounding n for punto.
int32_t num_puntos(const uint8_t *rec) {
  int32_t n;
  std::memcpy(&n, rec + grf::num_points, 4);
  return n;
}

// The caller and another process: (dx, dy) with y pointing up, or false when
// the id lies outside the process table.
bool hacia(int32_t otro, int32_t &dx, int32_t &dy) {
  if (!en_tabla(otro)) return false;
  dx = envuelve(int64_t{mem[otro + loc::x]} - mem[id + loc::x]);
  // Caller's y minus the other's, so a process higher on screen gives a positive dy.
  dy = envuelve(int64_t{mem[id + loc::y]} - mem[otro + loc::y]);
  return true;
}

// False when there is no background buffer.
bool en_fondo(int32_t x, int32_t y) { return copia2 && x >= 0 && x < vga_an && y >= 0 && y < vga_al; }

}  // namespace

// ---------------------------------------------------------------- geometry --

int32_t bi_get_distx() { return get_distx(arg(0), arg(1)); }
int32_t bi_get_disty() { return get_disty(arg(0), arg(1)); }

int32_t bi_get_angle() {
  int32_t dx, dy;
  // An id outside the table gives 0, the same as a true angle of 0.
  return hacia(arg(0), dx, dy) ? angulo(dx, dy) : 0;
}

int32_t bi_get_dist() {
  int32_t otro = arg(0), dx, dy;
  // A nonzero even id gives 0 before the table check.
  if (otro != 0 && !(otro & 1)) return 0;
  return hacia(otro, dx, dy) ? distancia(dx, dy) : 0;
}

// Resumable scan: idscan holds where the next call goes on, typescan the
// negated type asked for; the frame statement clears both.
int32_t bi_get_id() {
  const int32_t tipo = arg(0);
  int32_t *yo = &mem[id];
  int32_t i = yo[loc::idscan];
  // A position the game overwrote with something that is no record of the
  // table starts the scan over.
  const bool valida = i >= id_init && (i - id_init) % iloc_len == 0;
  // Start over when no scan is running, when the type differs from the last call (stored negated,
  // so type 5 is kept as -5), or when the position is not a record inside the table. A position
  // past id_end with the same type means the scan has ended.
  if (i == 0 || yo[loc::typescan] != envuelve(-int64_t{tipo}) || (!valida && i <= id_end)) {
    yo[loc::typescan] = envuelve(-int64_t{tipo});
    i = id_init;
  } else if (i > id_end) {
    return 0;
  }
  for (; i <= id_end; i += iloc_len) {
    const int32_t st = mem[i + loc::status];
    // The caller is skipped, and only alive or frozen processes count.
    if (i != id && mem[i + loc::ptype] == tipo && (st == ST_ALIVE || st == ST_FROZEN)) {
      yo[loc::idscan] = i + iloc_len;
      return i;
    }
  }
  // i is past id_end here, so later calls return 0 at once until the frame clears idscan.
  yo[loc::idscan] = i;
  return 0;
}

// Maps control point n of the caller's graph through its x, y, size, angle and mirror flags. Every
// path returns arg(0).
int32_t bi_get_real_point() {
  const int32_t n = arg(0);
  const int32_t *yo = &mem[id];
  const int32_t file = yo[loc::file];
  if (file < 0 || file >= MAX_FILES) {
    e(109);
    return arg(0);
  }
  const uint8_t *rec = lookup_graphic(file, yo[loc::graph]);
  Sprite s;
  if (!rec || !lee_sprite(rec, 0, s)) return arg(0);
  if (n < 0 || n >= num_puntos(rec)) {
    e(133);
    return arg(0);
  }
  int32_t px, py;
  punto(rec, n, px, py);
  const int32_t res = yo[loc::resolution], flags = yo[loc::flags];
  const int32_t angle = yo[loc::angle], size = yo[loc::size];
  int64_t x = yo[loc::x], y = yo[loc::y];
  // Coordinates are in 1/res units. With res 10, x 1234 becomes 123, and the result is multiplied
  // by 10 again, so the last digit is lost.
  if (res > 0) {
    x /= res;
    y /= res;
  }
  const bool eh = flags & FLAG_ESPEJO_H, ev = flags & FLAG_ESPEJO_V;
  const int64_t cx = s.cx, cy = s.cy;
  int64_t rx, ry;
  if (angle == 0 && size == 100) {
    // The offset from the centre flips sign when mirrored: with cx 10, px 14 and x 100, the result
    // is 104, or 96 mirrored.
    rx = eh ? x + cx - px : x - cx + px;
    ry = ev ? y + cy - py : y - cy + py;
  } else if (angle == 0) {
    // Integer division truncates the scaled offset toward zero: an offset of 3 at size 150 gives
    // 4.
    rx = x + (eh ? cx - px : px - cx) * size / 100;
    ry = y + size * (ev ? cy - py : py - cy) / 100;
  } else {
    const int64_t dx = px - cx, dy = py - cy;
    if (dx == 0 && dy == 0) {
      rx = x;
      ry = y;
    } else {
      // Angle of the point around the centre with y pointing up. When dx is 0 it points straight
      // up or down.
      float a = dx != 0 ? static_cast<float>(std::atan2(static_cast<double>(-dy), static_cast<double>(dx)))
                : dy <= 0 ? 1.5708f
                          : -1.5708f;
      // Adds the process angle, converted from thousandths of a degree to radians.
      a = static_cast<float>(a + angle / RAD_A_ANGULO);
      const double r = size * std::sqrt(static_cast<double>(dx * dx + dy * dy)) / 100;
      // The offsets are truncated, as the painter truncates its corners, so
      // the point lies where the rotated graphic shows it.
      const int64_t ox = trunca(std::cos(a) * r), oy = trunca(std::sin(a) * r);
      // Mirroring negates the offset after rotation.
      rx = eh ? x - ox : x + ox;
      ry = ev ? y + oy : y - oy;
    }
  }
  if (res > 0) {
    rx *= res;
    ry *= res;
  }
  guarda(arg(1), envuelve(rx));
  guarda(arg(2), envuelve(ry));
  return arg(0);
}

int32_t bi_get_point() {
  const int32_t n = arg(2);
  const uint8_t *rec = lookup_graphic(arg(0), arg(1));
  // The raw point in the graph's own pixels. An unknown graph or a bad n returns 0 and writes
  // neither variable.
  if (!rec || n < 0 || n >= num_puntos(rec)) return 0;
  int32_t px, py;
  punto(rec, n, px, py);
  guarda(arg(3), px);
  guarda(arg(4), py);
  return 0;
}

// ---------------------------------------------------------------- regions --

int32_t bi_define_region() {
  const int32_t n = arg(0);
  int64_t x = arg(1), y = arg(2), w = arg(3), h = arg(4);
  // Clips to the screen: x -10 with w 50 becomes x 0 with w 40.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  if (x + w > vga_an) w = vga_an - x;
  if (y + h > vga_al) h = vga_al - y;
  // A rectangle entirely off screen gets a negative size. It is rejected before n is checked, and
  // returns arg(0).
  if (w < 0 || h < 0) {
    e(120);
    return arg(0);
  }
  if (n < 0 || n >= MAX_REGIONS) {
    e(108);
    return 0;
  }
  region[n] = Region{static_cast<int32_t>(x), static_cast<int32_t>(x + w), static_cast<int32_t>(y),
                     static_cast<int32_t>(y + h)};
  return 1;
}

// ------------------------------------------------------ drawing built-ins --

int32_t bi_xput() {
  put_sprite(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), copia2, vga_an,
             vga_al);
  return arg(0);
}

int32_t bi_put() {
  // put is xput with angle 0, size 100 and no flags.
  put_sprite(arg(0), arg(1), arg(2), arg(3), 0, 100, 0, 0, copia2, vga_an, vga_al);
  return arg(0);
}

void put_screen_fondo(int32_t file, int32_t graph) {
  const uint8_t *rec = lookup_graphic(file, graph);
  Sprite s;
  if (!rec || !lee_sprite(rec, 0, s) || !copia2) return;
  // The background is cleared only once a graph was found and the background buffer exists.
  std::memset(copia2, 0, static_cast<size_t>(vga_an) * vga_al);
  put_sprite(file, graph, s.cx, s.cy, 0, 100, 0, 0, copia2, vga_an, vga_al);
}

int32_t bi_put_screen() {
  put_screen_fondo(arg(0), arg(1));
  return arg(0);
}

namespace {
// map_xput and map_put: the source graph painted into the destination graph.
void en_mapa(int32_t file, int32_t destino, int32_t fuente, int32_t x, int32_t y, int32_t angle,
             int32_t size, int32_t flags) {
  uint8_t *rec = lookup_graphic(file, destino);
  Sprite d;
  if (!rec || !lee_sprite(rec, 0, d)) return;
  // The source is painted into the destination graph's own pixels, clipped to its width and
  // height.
  put_sprite(file, fuente, x, y, angle, size, flags, -1, const_cast<uint8_t *>(d.pixels), d.w, d.h);
}
}  // namespace

int32_t bi_map_xput() {
  en_mapa(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7));
  return arg(0);
}

int32_t bi_map_put() {
  en_mapa(arg(0), arg(1), arg(2), arg(3), arg(4), 0, 100, 0);
  return arg(0);
}

int32_t bi_put_pixel() {
  // Row-major index into the screen-sized background.
  if (en_fondo(arg(0), arg(1))) copia2[arg(1) * vga_an + arg(0)] = static_cast<uint8_t>(arg(2));
  return arg(0);
}

int32_t bi_get_pixel() { return en_fondo(arg(0), arg(1)) ? copia2[arg(1) * vga_an + arg(0)] : 0; }

int32_t bi_map_put_pixel() {
  const int32_t x = arg(2), y = arg(3);
  uint8_t *rec = lookup_graphic(arg(0), arg(1));
  Sprite s;
  if (rec && lee_sprite(rec, 0, s) && x >= 0 && x < s.w && y >= 0 && y < s.h)
    const_cast<uint8_t *>(s.pixels)[y * s.w + x] = static_cast<uint8_t>(arg(4));
  return arg(0);
}

int32_t bi_map_get_pixel() {
  const int32_t x = arg(2), y = arg(3);
  const uint8_t *rec = lookup_graphic(arg(0), arg(1));
  Sprite s;
  // A missing graph returns arg(0), but coordinates outside the graph return 0.
  if (!rec) return arg(0);
  if (lee_sprite(rec, 0, s) && x >= 0 && x < s.w && y >= 0 && y < s.h) return s.pixels[y * s.w + x];
  return 0;
}

int32_t bi_clear_screen() {
  if (copia2) std::memset(copia2, 0, static_cast<size_t>(vga_an) * vga_al);
  return 0;
}

int32_t bi_map_block_copy() {
  const int32_t file = arg(0), dgraph = arg(1), dx = arg(2), dy = arg(3), sgraph = arg(4),
                sx = arg(5), sy = arg(6), w = arg(7), h = arg(8);
  if (file < 0 || file >= MAX_FILES) {
    e(109);
    return arg(0);
  }
  // Library 0 accepts graph codes 1 to 1999, the others 1 to 999.
  const int32_t tope = file == 0 ? 2000 : 1000;
  if (dgraph <= 0 || dgraph >= tope || sgraph <= 0 || sgraph >= tope) {
    e(110);
    return arg(0);
  }
  if (!g[file].grf) {
    e(111);
    return arg(0);
  }
  uint8_t *drec = g[file].grf[dgraph], *srec = g[file].grf[sgraph];
  if (!drec || !srec) {
    e(121);
    return arg(0);
  }
  Sprite d, s;
  if (!lee_sprite(drec, 0, d) || !lee_sprite(srec, 0, s)) return arg(0);
  // Clips the destination rectangle to the destination graph: dx -5 with w 20 on a 100-wide graph
  // gives columns 0 to 15.
  const int64_t x0 = std::max(dx, 0), y0 = std::max(dy, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{dx} + w, d.w), y1 = std::min<int64_t>(int64_t{dy} + h, d.h);
  if (x0 >= x1 || y0 >= y1) return arg(0);
  // The offset dx-sx, dy-sy puts source pixel (sx, sy) at (dx, dy).
  pinta_bloque(s, int64_t{dx} - sx, int64_t{dy} - sy, const_cast<uint8_t *>(d.pixels), d.w, d.h,
               static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
               static_cast<int32_t>(y1));
  return arg(0);
}

int32_t bi_screen_copy() {
  const int32_t reg = arg(0), file = arg(1);
  if (reg < 0 || reg >= MAX_REGIONS) {
    e(108);
    return arg(0);
  }
  if (file < 0 || file >= MAX_FILES) {
    e(109);
    return arg(0);
  }
  uint8_t *rec = lookup_graphic(file, arg(2));
  Sprite s;
  if (!rec || !lee_sprite(rec, 0, s) || !copia) return arg(0);
  // A negative x or y is raised to 0 without shrinking w or h. The width is then cut to the graph:
  // x 90 with w 20 on a 100-wide graph gives w 10.
  int64_t x = std::max(arg(3), 0), y = std::max(arg(4), 0), w = arg(5), h = arg(6);
  if (x + w > s.w) w = s.w - x;
  if (y + h > s.h) h = s.h - y;
  // A region left larger than the screen by a change of mode is read only
  // where it lies on the screen.
  const Region &r = region[reg];
  const int32_t rx0 = std::max(r.x0, 0), ry0 = std::max(r.y0, 0);
  const int32_t rx1 = std::min(r.x1, vga_an), ry1 = std::min(r.y1, vga_al);
  // Nothing is copied when the target rectangle or the visible part of the region is empty.
  if (w <= 0 || h <= 0 || rx1 <= rx0 || ry1 <= ry0) return arg(0);
  copia_escalada(copia + ptrdiff_t{ry0} * vga_an + rx0, vga_an, rx1 - rx0, ry1 - ry0,
                 const_cast<uint8_t *>(s.pixels) + y * s.w + x, s.w, static_cast<int32_t>(w),
                 static_cast<int32_t>(h));
  return arg(0);
}
