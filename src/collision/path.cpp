// Path finding over obstacle graphics: path_find (grid search, then a back
// walk that reduces the cell chain to waypoints), path_line and path_free.
// Writes the search state of collision.h, the caller's waypoint buffer, and
// the start cell of the obstacle graphic, made walkable only while a search runs.
#include "core/builtin_decls.h"
#include "collision/collision.h"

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
constexpr int ADELANTE = 8;           // cells of the look-ahead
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

void vacia_lista() {
  std::memset(cubos, 0xFF, sizeof cubos);
  clave_min = UINT32_MAX;
  abiertos = 0;
}

inline void anade(int32_t x, int32_t y, uint32_t coste) {
  const uint16_t n = nodo(x, y);
  distancias[n] = coste;
  const uint32_t clave = modo == 0 ? heuristica(x, y) : coste;
  uint16_t &cabeza = cubos[clave & (CAMINO_CUBOS - 1)];
  siguientes[n] = cabeza;
  cabeza = n;
  abiertos++;
  if (clave < clave_min) clave_min = clave;
  if (n == b) fin = 1;
}

inline uint16_t saca() {
  if (abiertos == 0) return FIN_LISTA;
  while (cubos[clave_min & (CAMINO_CUBOS - 1)] == FIN_LISTA) clave_min++;
  uint16_t &cabeza = cubos[clave_min & (CAMINO_CUBOS - 1)];
  const uint16_t n = cabeza;
  cabeza = siguientes[n];
  abiertos--;
  return n;
}

// Adds every walkable neighbour of c not reached yet. A diagonal needs both
// straight neighbours it passes between to be walkable: no corner cutting.
void expande() {
  cy = c / CAMINO_LADO;
  cx = c - cy * CAMINO_LADO;
  const uint32_t d = distancias[c];
  bool paso[4];
  for (int k = 0; k < 4; k++) {
    const int32_t x = cx + vecinos[k].dx, y = cy + vecinos[k].dy;
    paso[k] = en_rejilla(x, y) && libre(x, y);
    if (paso[k] && distancias[nodo(x, y)] == 0) anade(x, y, d + PASO_RECTO);
  }
  for (int k = 4; k < 8; k++) {
    if (!paso[vecinos[k].r1] || !paso[vecinos[k].r2]) continue;
    const int32_t x = cx + vecinos[k].dx, y = cy + vecinos[k].dy;
    if (libre(x, y) && distancias[nodo(x, y)] == 0) anade(x, y, d + PASO_DIAGONAL);
  }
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

// The waypoint buffer must lie in the game's words: its first word and the
// word just past its end both within 1..imem_max.
bool buffer_valido(int32_t buffer, int32_t len) {
  const int64_t fin_buffer = int64_t{buffer} + len;
  return buffer > 0 && buffer <= imem_max && fin_buffer > 0 && fin_buffer <= imem_max;
}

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
  if (distancias == nullptr || siguientes == nullptr) {
    delete[] distancias;
    delete[] siguientes;
    distancias = nullptr;
    siguientes = nullptr;
    return false;
  }
  find_status = 1;
  return true;
}

// Bresenham at world resolution along the longer axis (x on a tie). The
// point i steps along it lies round(i * minor / major) across, exact halves
// rounded away from (x0, y0). Points are on the map: the callers check them.
void puede_ir(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  choque_linea = 0;
  if (x0 == x1 && y0 == y1) return;
  const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int32_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const bool eje_x = dx >= dy;
  const int32_t largo = eje_x ? dx : dy, corto = eje_x ? dy : dx;
  // acc = (2 i corto + largo) mod 2 largo: the across step falls due at 2 largo.
  int64_t acc = largo;
  int32_t x = x0, y = y0;
  for (int32_t i = 0; i < largo; i++) {
    acc += 2 * int64_t{corto};
    const bool cruza = acc >= 2 * int64_t{largo};
    if (cruza) acc -= 2 * int64_t{largo};
    if (eje_x) {
      x += sx;
      if (cruza) y += sy;
    } else {
      y += sy;
      if (cruza) x += sx;
    }
    assert(en_mapa(x, y));
    // The result is all a caller sees, so the first wall ends the trace.
    if (map[(y / tile) * an + x / tile] != 0) {
      choque_linea = 1;
      return;
    }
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
  fin = 0;
  while (!fin) {
    int32_t nx = bx, ny = by;
    if (distancias[nodo(bx, by)] < MIRA_LEJOS) {
      if (!paso_atras(bx, by, nx, ny)) return 0;
      puede_ir(vista_x, vista_y, centro(nx), centro(ny));
    } else {
      // Eight cells ahead, stopping at the start (a greedy search's costs
      // can drop by more than a step, and the walk would run past it).
      int32_t celda_x[ADELANTE], celda_y[ADELANTE];
      int32_t sx = bx, sy = by;
      for (int i = 0; i < ADELANTE; i++) {
        if ((sx != ax || sy != ay) && !paso_atras(sx, sy, sx, sy)) return 0;
        celda_x[i] = sx;
        celda_y[i] = sy;
      }
      bool salta = false;
      for (int i : {ADELANTE - 1, ADELANTE / 2 - 1, ADELANTE / 4 - 1}) {
        puede_ir(vista_x, vista_y, centro(celda_x[i]), centro(celda_y[i]));
        if (!choque_linea) {
          nx = celda_x[i];
          ny = celda_y[i];
          salta = true;
          break;
        }
      }
      // Nothing clear so far ahead: one cell, with its own line test, so
      // that a waypoint is only written where the view is really lost.
      if (!salta) {
        nx = celda_x[0];
        ny = celda_y[0];
        puede_ir(vista_x, vista_y, centro(nx), centro(ny));
      }
    }
    if (choque_linea) {
      if (!escribe(px, py)) return 0;
      vista_x = px;
      vista_y = py;
    }
    px = centro(nx);
    py = centro(ny);
    bx = nx;
    by = ny;
    if (bx == ax && by == ay) fin = 1;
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
