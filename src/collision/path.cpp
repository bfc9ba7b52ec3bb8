// Path finding over obstacle graphics: path_find (grid search, then a back
// walk that reduces the cell chain to waypoints), path_line and path_free.
// Writes the search state of collision.h, the caller's waypoint buffer, and
// the start cell of the obstacle graphic, made walkable only while a search runs.
#include "core/builtin_decls.h"
#include "builtins/builtins.h"
#include "collision/collision.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/core.h"
#include "resources/resources.h"

using namespace camino;

namespace {

constexpr uint32_t PASO_RECTO = 10, PASO_DIAGONAL = 14;  // step costs
constexpr uint32_t MIRA_LEJOS = 113;  // from this cost on the back walk looks 8 cells ahead
constexpr int32_t ADELANTE = 8;       // cells of the look-ahead
constexpr int32_t MAX_TILE = 256;

// The eight neighbours in the order both the search and the back walk try
// them: left, right, up, down, up-left, down-left, up-right, down-right. A
// diagonal names the two straight neighbours it passes between.
struct Vecino {
  int32_t dx, dy;
  int r1, r2;
};
constexpr Vecino vecinos[8] = {{-1, 0, 0, 0},  {1, 0, 0, 0},  {0, -1, 0, 0}, {0, 1, 0, 0},
                               {-1, -1, 0, 2}, {-1, 1, 0, 3}, {1, -1, 1, 2}, {1, 1, 1, 3}};

inline uint16_t nodo(int32_t x, int32_t y) { return static_cast<uint16_t>(y * CAMINO_LADO + x); }
inline bool en_rejilla(int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < an && y < al; }
inline bool libre(int32_t x, int32_t y) { return map[y * an + x] == 0; }
inline int32_t centro(int32_t celda) { return celda * tile + tile / 2; }

// Distance estimate from a cell to the goal, in cells: long side plus a
// quarter of the short one.
inline uint32_t heuristica(int32_t x, int32_t y) {
  const int32_t dx = std::abs(x - bx), dy = std::abs(y - by);
  return static_cast<uint16_t>(dx > dy ? dx + dy / 4 : dy + dx / 4);
}

// ------------------------------------------------------------ open list ---
// The open list is kept in key order, and among equal keys the node added
// last comes out first. Nodes of one key form a chain through siguientes,
// newest at its head; clave_min only moves down when a smaller key arrives,
// so taking a node scans forward over at most one window of keys.

constexpr uint32_t MASCARA_CUBOS = CAMINO_CUBOS - 1;

void vacia_lista() {
  std::memset(cubos, 0xFF, sizeof cubos);
  std::memset(cubos_llenos, 0, sizeof cubos_llenos);
  clave_min = UINT32_MAX;
  abiertos = 0;
}

inline void anade(int32_t x, int32_t y, uint32_t coste) {
  const uint16_t n = nodo(x, y);
  distancias[n] = coste;
  const uint32_t clave = modo == 0 ? heuristica(x, y) : coste;
  const uint32_t k = clave & MASCARA_CUBOS;
  siguientes[n] = cubos[k];
  cubos[k] = n;
  cubos_llenos[k >> 6] |= uint64_t{1} << (k & 63);
  abiertos++;
  if (clave < clave_min) clave_min = clave;
  if (n == b) fin = 1;
}

inline uint16_t saca() {
  if (abiertos == 0) return FIN_LISTA;
  // The first non-empty bucket from clave_min on, going round the table.
  uint32_t k = clave_min & MASCARA_CUBOS;
  uint64_t bits = cubos_llenos[k >> 6] >> (k & 63);
  if (bits != 0) {
    clave_min += static_cast<uint32_t>(std::countr_zero(bits));
  } else {
    clave_min += 64 - (k & 63);
    for (;;) {
      k = clave_min & MASCARA_CUBOS;
      bits = cubos_llenos[k >> 6];
      if (bits != 0) break;
      clave_min += 64;
    }
    clave_min += static_cast<uint32_t>(std::countr_zero(bits));
  }
  k = clave_min & MASCARA_CUBOS;
  const uint16_t n = cubos[k];
  cubos[k] = siguientes[n];
  if (cubos[k] == FIN_LISTA) cubos_llenos[k >> 6] &= ~(uint64_t{1} << (k & 63));
  abiertos--;
  return n;
}

// Adds every walkable neighbour of c not reached yet. A diagonal needs both
// straight neighbours it passes between to be walkable: no corner cutting.
void expande() {
  cy = c / CAMINO_LADO;
  cx = c - cy * CAMINO_LADO;
  const uint32_t d = distancias[c];
  const uint8_t *m = map + cy * an + cx;
  constexpr int32_t N = CAMINO_LADO;
  const bool l = cx > 0 && !m[-1], r = cx + 1 < an && !m[1];
  const bool u = cy > 0 && !m[-an], dn = cy + 1 < al && !m[an];
  if (l && !distancias[c - 1]) anade(cx - 1, cy, d + PASO_RECTO);
  if (r && !distancias[c + 1]) anade(cx + 1, cy, d + PASO_RECTO);
  if (u && !distancias[c - N]) anade(cx, cy - 1, d + PASO_RECTO);
  if (dn && !distancias[c + N]) anade(cx, cy + 1, d + PASO_RECTO);
  if (l && u && !m[-an - 1] && !distancias[c - N - 1]) anade(cx - 1, cy - 1, d + PASO_DIAGONAL);
  if (l && dn && !m[an - 1] && !distancias[c + N - 1]) anade(cx - 1, cy + 1, d + PASO_DIAGONAL);
  if (r && u && !m[-an + 1] && !distancias[c - N + 1]) anade(cx + 1, cy - 1, d + PASO_DIAGONAL);
  if (r && dn && !m[an + 1] && !distancias[c + N + 1]) anade(cx + 1, cy + 1, d + PASO_DIAGONAL);
}

// One step of the back walk from (x, y): among the reached neighbours on the
// map (a diagonal only between two reached straight ones), the smallest cost
// not above this cell's, a later neighbour winning a tie. Neighbours off the
// map are never looked at: on a map 254 cells wide a bare node number would
// wrap onto the row above or below.
bool paso_atras(int32_t x, int32_t y, int32_t &nx, int32_t &ny) {
  uint32_t mejor = distancias[nodo(x, y)];
  bool hay = false;
  bool alcanzado[4];
  for (int k = 0; k < 8; k++) {
    const int32_t vx = x + vecinos[k].dx, vy = y + vecinos[k].dy;
    const bool dentro = en_rejilla(vx, vy);
    const uint32_t d = dentro ? distancias[nodo(vx, vy)] : 0;
    if (k < 4)
      alcanzado[k] = d != 0;
    else if (!alcanzado[vecinos[k].r1] || !alcanzado[vecinos[k].r2])
      continue;
    if (d != 0 && d <= mejor) {
      mejor = d;
      nx = vx;
      ny = vy;
      hay = true;
    }
  }
  return hay;
}

// Checks shared by the three built-ins, in their order; the map of the
// graphic goes into camino. False after a raised error.
bool prepara_mapa(int32_t file, int32_t graph, int32_t t) {
  if (t < 1 || t > MAX_TILE) {
    e(151);
    return false;
  }
  uint8_t *r = lookup_graphic(file, graph);
  if (r == nullptr) return false;
  const int32_t w = res_lee32(r + grf::width), h = res_lee32(r + grf::height);
  if (w < 1 || w > CAMINO_LADO || h < 1 || h > CAMINO_LADO) {
    e(152);
    return false;
  }
  map = grf_pixels(r);
  an = w;
  al = h;
  tile = t;
  return true;
}

// A world point on the map.
bool en_mapa(int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < an * tile && y < al * tile; }

// The waypoint buffer must be game memory: its first word and the word just
// past its end both in the game's words, or both in one game block.
bool buffer_valido(int32_t buffer, int32_t len) { return buffer > 0 && rango_juego(buffer, len); }

// The caller's position as path_line and path_find take it (no resolution).
int32_t proceso_x() { return mem[id + loc::x]; }
int32_t proceso_y() { return mem[id + loc::y]; }

// A goal cell in a wall moves to a walkable straight neighbour, tried in an
// order that favours the side the start lies on; the destination moves to
// the middle of the new cell's side facing the old one. False when none is free.
bool aparta_objetivo(int32_t &dest_x, int32_t &dest_y) {
  enum { L, R, U, D };
  static constexpr int orden[2][2][4] = {
      // [start left of the goal column][start above the goal row]
      {{R, D, L, U}, {R, U, D, L}},
      {{L, D, U, R}, {L, U, R, D}},
  };
  const int *o = orden[ax < bx][ay < by];
  for (int i = 0; i < 4; i++) {
    const int32_t nx = bx + vecinos[o[i]].dx, ny = by + vecinos[o[i]].dy;
    if (!en_rejilla(nx, ny) || !libre(nx, ny)) continue;
    switch (o[i]) {
      case L: dest_x = bx * tile - 1, dest_y = centro(by); break;
      case U: dest_x = centro(bx), dest_y = by * tile - 1; break;
      case R: dest_x = nx * tile, dest_y = centro(by); break;
      case D: dest_x = centro(bx), dest_y = ny * tile; break;
    }
    bx = nx;
    by = ny;
    return true;
  }
  return false;
}

}  // namespace

bool init_find() {
  if (find_status) return true;
  distancias = new (std::nothrow) uint32_t[CAMINO_NODOS];
  siguientes = new (std::nothrow) uint16_t[CAMINO_NODOS];
  cadena = new (std::nothrow) uint16_t[CAMINO_NODOS];
  if (distancias == nullptr || siguientes == nullptr || cadena == nullptr) {
    delete[] distancias;
    delete[] siguientes;
    delete[] cadena;
    distancias = nullptr;
    siguientes = nullptr;
    cadena = nullptr;
    return false;
  }
  find_status = 1;
  return true;
}

// Bresenham at world resolution along the longer axis (x on a tie): point
// i of the line (i = 1..long, the end point last) lies
// floor((2 i short + long) / (2 long)) across from (x0, y0), so exact halves
// round away from (x0, y0). Only the cells the points fall in matter: the
// walk goes one cell of the long axis at a time, and within it moves across
// by the units its points climb, visiting each cell they enter. Positions
// are counted from the edge a cell is entered by, in the direction of
// motion, so both directions share one loop. Points are on the map: the
// callers check them.
void puede_ir(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  choque_linea = 0;
  if (x0 == x1 && y0 == y1) return;
  // Coordinates are below 254 x 256, so every sum below fits in 32 bits.
  const bool eje_x = std::abs(x1 - x0) >= std::abs(y1 - y0);
  const int32_t a0 = eje_x ? x0 : y0, a1 = eje_x ? x1 : y1;  // along the long axis
  const int32_t t0 = eje_x ? y0 : x0, t1 = eje_x ? y1 : x1;  // across it
  const int32_t sa = a1 >= a0 ? 1 : -1, st = t1 >= t0 ? 1 : -1;
  const int32_t largo = std::abs(a1 - a0), dos_largo = 2 * largo, dos_corto = 2 * std::abs(t1 - t0);
  int32_t ca = a0 / tile, ct = t0 / tile;  // cell of the current point
  int32_t pa = sa > 0 ? a0 - ca * tile : (ca + 1) * tile - 1 - a0;
  int32_t pt = st > 0 ? t0 - ct * tile : (ct + 1) * tile - 1 - t0;
  int32_t resto = largo;  // (2 i short + long) mod 2 long, for the current point i
  // What the points of a whole cell of the long axis climb after its first
  // (worked out at the first such cell).
  int32_t sube_q = -1, sube_r = 0;
  auto pared = [&] {
    const int32_t cx_ = eje_x ? ca : ct, cy_ = eje_x ? ct : ca;
    assert(en_rejilla(cx_, cy_));
    return !libre(cx_, cy_);
  };
  for (int32_t i = 1; i <= largo;) {
    // Point i: one unit along, and across when it climbs.
    if (++pa == tile) {
      pa = 0;
      ca += sa;
    }
    resto += dos_corto;
    if (resto >= dos_largo) {
      resto -= dos_largo;
      if (++pt == tile) {
        pt = 0;
        ct += st;
      }
    }
    // The result is all a caller sees, so the first wall ends the trace.
    if (pared()) {
      choque_linea = 1;
      return;
    }
    // The rest of the points in this cell of the long axis.
    const int32_t n = std::min(tile - 1 - pa, largo - i);
    if (n > 0) {
      int32_t arriba;
      if (n == tile - 1) {
        if (sube_q < 0) {
          sube_q = dos_corto * (tile - 1) / dos_largo;
          sube_r = dos_corto * (tile - 1) % dos_largo;
        }
        arriba = sube_q;
        resto += sube_r;
        if (resto >= dos_largo) {
          resto -= dos_largo;
          arriba++;
        }
      } else {
        const int32_t total = resto + dos_corto * n;
        arriba = total / dos_largo;
        resto = total % dos_largo;
      }
      pa += n;
      pt += arriba;
      while (pt >= tile) {
        pt -= tile;
        ct += st;
        if (pared()) {
          choque_linea = 1;
          return;
        }
      }
    }
    i += n + 1;
  }
}

// The goal counts as reached as soon as it enters the open list: the node
// being expanded finishes its neighbours and the search stops.
bool busca_camino() {
  std::memset(distancias, 0, sizeof(uint32_t) * CAMINO_NODOS);
  vacia_lista();
  b = nodo(bx, by);
  c = nodo(ax, ay);
  siguientes[c] = FIN_LISTA;
  distancias[c] = 1;
  fin = 0;
  for (;;) {
    expande();
    c = saca();
    if (c == FIN_LISTA) return false;
    if (fin) return true;
  }
}

int32_t calcula_vertices(int32_t buffer, int32_t n, int32_t x, int32_t y, int32_t dest_x,
                         int32_t dest_y) {
  if (n < 1) return 0;
  // The cells of the back walk, goal first. Each step lands on a smaller
  // cost and only the start has no smaller neighbour, so the walk ends there
  // within the cells reached; the look-ahead reads ahead in this chain.
  int32_t largo = 0;
  {
    int32_t wx = bx, wy = by;
    cadena[largo++] = nodo(wx, wy);
    while (wx != ax || wy != ay) {
      const bool hay = paso_atras(wx, wy, wx, wy);
      assert(hay && largo < CAMINO_NODOS);
      if (!hay || largo == CAMINO_NODOS) return 0;
      cadena[largo++] = nodo(wx, wy);
    }
  }
  auto celda_x = [](int32_t k) { return cadena[k] % CAMINO_LADO; };
  auto celda_y = [](int32_t k) { return cadena[k] / CAMINO_LADO; };

  // Waypoints go in from the end of the buffer backwards.
  int32_t escritos = 0;
  auto escribe = [&](int32_t px, int32_t py) {
    if (escritos == n) return false;
    const int32_t k = buffer + 2 * (n - 1 - escritos);
    mem[k] = px;
    mem[k + 1] = py;
    escritos++;
    return true;
  };
  escribe(dest_x, dest_y);
  int32_t vista_x = dest_x, vista_y = dest_y;  // the last waypoint: lines are tested from it
  int32_t px = centro(bx), py = centro(by);    // the farthest point still seen from it
  auto prueba = [&](int32_t j) {  // puede_ir from the viewpoint to the centre of chain cell j
    puede_ir(vista_x, vista_y, centro(celda_x(j)), centro(celda_y(j)));
  };
  const int32_t ultimo = largo - 1;            // the start's place in the chain
  fin = ultimo == 0;
  for (int32_t k = 0; !fin;) {
    int32_t siguiente = k + 1;
    if (distancias[cadena[k]] < MIRA_LEJOS) {
      prueba(siguiente);
    } else {
      // Eight cells ahead, then four, then two, stopping at the start (a
      // greedy search's costs can drop by more than a step at a time).
      bool salta = false;
      for (int32_t paso : {ADELANTE, ADELANTE / 2, ADELANTE / 4}) {
        const int32_t j = std::min(k + paso, ultimo);
        prueba(j);
        if (!choque_linea) {
          siguiente = j;
          salta = true;
          break;
        }
      }
      // Nothing clear so far ahead: one cell, with its own line test, so
      // that a waypoint is only written where the view is really lost.
      if (!salta) prueba(siguiente);
    }
    if (choque_linea) {
      if (!escribe(px, py)) return 0;
      vista_x = px;
      vista_y = py;
    }
    k = siguiente;
    bx = celda_x(k);
    by = celda_y(k);
    px = centro(bx);
    py = centro(by);
    if (k == ultimo) fin = 1;
  }
  if (px != x || py != y) {
    puede_ir(vista_x, vista_y, x, y);
    if (choque_linea && !escribe(px, py)) return 0;
  }
  std::memmove(&mem[buffer], &mem[buffer + 2 * (n - escritos)], sizeof(int32_t) * 2 * escritos);
  return escritos;
}

// path_find(mode, file, graph, tile, destination x, destination y, buffer,
// buffer length): waypoints from the caller to the destination; their count.
int32_t bi_path_find() {
  const int32_t buffer = arg(6), largo = arg(7);
  int32_t dest_x = arg(4), dest_y = arg(5);
  if (!buffer_valido(buffer, largo)) {
    e(122);
    return 0;
  }
  if (!prepara_mapa(arg(1), arg(2), arg(3))) return 0;
  const int32_t x = proceso_x(), y = proceso_y();
  if (!en_mapa(dest_x, dest_y) || !en_mapa(x, y)) return 0;
  modo = arg(0);
  ax = x / tile;
  ay = y / tile;
  bx = dest_x / tile;
  by = dest_y / tile;
  if (!libre(bx, by) && !aparta_objetivo(dest_x, dest_y)) return 0;
  if (ax == bx && ay == by) {
    if (largo < 2) return 0;
    mem[buffer] = dest_x;
    mem[buffer + 1] = dest_y;
    return 1;
  }
  if (!init_find()) {
    e(100);
    return 0;
  }
  uint8_t &inicial = map[ay * an + ax];
  cas_inicial = inicial;
  inicial = 0;
  int32_t r = 0;
  if (busca_camino()) r = calcula_vertices(buffer, largo / 2, x, y, dest_x, dest_y);
  inicial = cas_inicial;
  return r;
}

// path_line(file, graph, tile, x, y): 1 when the straight line from the
// caller to (x, y) meets no wall.
int32_t bi_path_line() {
  if (!prepara_mapa(arg(0), arg(1), arg(2))) return 0;
  const int32_t x = arg(3), y = arg(4), px = proceso_x(), py = proceso_y();
  if (!en_mapa(x, y) || !en_mapa(px, py)) return 0;
  puede_ir(px, py, x, y);
  return choque_linea ? 0 : 1;
}

// path_free(file, graph, tile, x, y): 1 when (x, y) lies in a walkable cell.
int32_t bi_path_free() {
  if (!prepara_mapa(arg(0), arg(1), arg(2))) return 0;
  const int32_t x = arg(3), y = arg(4);
  if (!en_mapa(x, y)) return 0;
  return libre(x / tile, y / tile) ? 1 : 0;
}
