// Path finding on a 254 x 254 obstacle map: a maze with one long winding
// route (corner to corner) and an open field (corner to corner). Times whole
// path_find calls (search and waypoints) in each mode against a plain
// breadth-first search over the same grid and moves (eight neighbours, no
// corner cutting, stopping when the goal is first reached), written here as
// the reference. Prints searches per second and the ratio (above 1: faster
// than the reference).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "collision/collision.h"
#include "core/core.h"
#include "resources/resources.h"

#include "core/builtin_decls.h"

namespace {

constexpr int LADO = 254;
constexpr int32_t TILE = 8;
constexpr int32_t BUFFER = 2000, LARGO = 2 * 4000;  // waypoint buffer in the game's words

// A perfect maze: rooms at even cells, passages knocked through the walls
// between them by a depth-first walk with a fixed seed.
std::vector<uint8_t> laberinto() {
  std::vector<uint8_t> m(LADO * LADO, 1);
  constexpr int SALAS = LADO / 2;  // 127 rooms a side; the last column and row stay walls
  std::vector<char> visto(SALAS * SALAS, 0);
  std::mt19937 r(2024);
  std::vector<std::pair<int, int>> pila_salas = {{0, 0}};
  visto[0] = 1;
  m[0] = 0;
  const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
  while (!pila_salas.empty()) {
    auto [x, y] = pila_salas.back();
    int libres[4], n = 0;
    for (int k = 0; k < 4; k++) {
      const int nx = x + dx[k], ny = y + dy[k];
      if (nx >= 0 && ny >= 0 && nx < SALAS && ny < SALAS && !visto[ny * SALAS + nx]) libres[n++] = k;
    }
    if (n == 0) {
      pila_salas.pop_back();
      continue;
    }
    const int k = libres[r() % n];
    const int nx = x + dx[k], ny = y + dy[k];
    visto[ny * SALAS + nx] = 1;
    m[(2 * y + dy[k]) * LADO + 2 * x + dx[k]] = 0;
    m[(2 * ny) * LADO + 2 * nx] = 0;
    pila_salas.push_back({nx, ny});
  }
  return m;
}

// The reference: breadth-first over the same cells and moves. Returns the
// number of steps of the way found, 0 when none.
struct Anchura {
  std::vector<uint8_t> visto = std::vector<uint8_t>(LADO * LADO);
  std::vector<uint16_t> cola = std::vector<uint16_t>(LADO * LADO);
  std::vector<uint16_t> pasos = std::vector<uint16_t>(LADO * LADO);

  int busca(const uint8_t *m, int sx, int sy, int gx, int gy) {
    std::memset(visto.data(), 0, visto.size());
    int cabeza = 0, cola_fin = 0;
    const int meta = gy * LADO + gx;
    cola[cola_fin++] = static_cast<uint16_t>(sy * LADO + sx);
    visto[sy * LADO + sx] = 1;
    pasos[sy * LADO + sx] = 0;
    auto libre = [&](int x, int y) { return x >= 0 && y >= 0 && x < LADO && y < LADO && m[y * LADO + x] == 0; };
    while (cabeza < cola_fin) {
      const int n = cola[cabeza++], x = n % LADO, y = n / LADO;
      const bool l = libre(x - 1, y), rr = libre(x + 1, y), u = libre(x, y - 1), d = libre(x, y + 1);
      const int vx[8] = {-1, 1, 0, 0, -1, -1, 1, 1}, vy[8] = {0, 0, -1, 1, -1, 1, -1, 1};
      const bool ok[8] = {l, rr, u, d, l && u && libre(x - 1, y - 1), l && d && libre(x - 1, y + 1),
                          rr && u && libre(x + 1, y - 1), rr && d && libre(x + 1, y + 1)};
      for (int k = 0; k < 8; k++) {
        if (!ok[k]) continue;
        const int v = (y + vy[k]) * LADO + x + vx[k];
        if (visto[v]) continue;
        visto[v] = 1;
        pasos[v] = static_cast<uint16_t>(pasos[n] + 1);
        if (v == meta) return pasos[v];
        cola[cola_fin++] = static_cast<uint16_t>(v);
      }
    }
    return 0;
  }
};

int32_t path_find(int32_t modo, int32_t dest_x, int32_t dest_y) {
  sp = 0;
  for (int32_t a : {modo, 1, 1, TILE, dest_x, dest_y, BUFFER, LARGO}) pila[++sp] = a;
  builtin_argc = 8;
  return bi_path_find();
}

// Runs of f for at least 40 ms: runs per second.
template <class F>
double ronda(F &&f) {
  long n = 0;
  const auto t0 = std::chrono::steady_clock::now();
  double s = 0;
  do {
    f();
    n++;
    s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  } while (s < 0.04);
  return n / s;
}

// Ours against the reference in alternating rounds, so that other work on
// the machine falls on both alike: the best rate of each and the median of
// the per-round ratios.
struct Medida {
  double nuestro, referencia, razon;
};
template <class F, class R>
Medida compara(F &&f, R &&ref) {
  constexpr int RONDAS = 7;
  double razones[RONDAS];
  Medida m{0, 0, 0};
  for (int i = 0; i < RONDAS; i++) {
    const double a = ronda(f), b = ronda(ref);
    m.nuestro = std::max(m.nuestro, a);
    m.referencia = std::max(m.referencia, b);
    razones[i] = a / b;
  }
  std::sort(razones, razones + RONDAS);
  m.razon = razones[RONDAS / 2];
  return m;
}

}  // namespace

int main() {
  constexpr int32_t TEMPLATE = 1600, CODE = 1700, IMAGE_END = 12000;
  MemSizes ms = calcula_tamanos(0, 0, loc::count, IMAGE_END);
  if (!ms.ok || !mem_alloc(ms.imem_max)) return 1;
  mem[1] = CODE;
  mem[2] = TEMPLATE;
  mem[6] = loc::count;
  mem[8] = IMAGE_END;
  mem[TEMPLATE + loc::status] = ST_ALIVE;
  mem[TEMPLATE + loc::size] = 100;
  opt.headless = true;
  inicializacion();
  id = id_start;

  std::vector<uint8_t> registro(GRF_HEADER + LADO * LADO, 0);
  const int32_t lado = LADO;
  std::memcpy(&registro[grf::width], &lado, 4);
  std::memcpy(&registro[grf::height], &lado, 4);
  static uint8_t *codigos[1000];
  codigos[1] = registro.data();
  g[1].grf = codigos;
  uint8_t *pix = registro.data() + GRF_HEADER;

  struct Escena {
    const char *nombre;
    std::vector<uint8_t> mapa;
    int sx, sy, gx, gy;
  };
  const Escena escenas[] = {
      {"maze, long winding route", laberinto(), 0, 0, 252, 252},
      {"open field", std::vector<uint8_t>(LADO * LADO, 0), 0, 0, 253, 253},
  };
  std::printf("== path finding: 254x254 map, tile %d, corner to corner, vs breadth-first ==\n", TILE);
  std::printf("%-26s %-8s %12s %12s %8s   %s\n", "map", "mode", "searches/s", "bfs/s", "ratio",
              "waypoints, bfs steps (best rates, median ratio of 7 rounds)");
  Anchura bfs;
  for (const auto &e : escenas) {
    std::memcpy(pix, e.mapa.data(), e.mapa.size());
    mem[id + loc::x] = e.sx * TILE + TILE / 2;
    mem[id + loc::y] = e.sy * TILE + TILE / 2;
    const int32_t dx = e.gx * TILE + TILE / 2, dy = e.gy * TILE + TILE / 2;
    int pasos = 0;
    auto referencia = [&] { pasos = bfs.busca(pix, e.sx, e.sy, e.gx, e.gy); };
    for (int32_t modo : {0, 1}) {
      int32_t puntos = 0;
      const Medida m = compara([&] { puntos = path_find(modo, dx, dy); }, referencia);
      std::printf("%-26s %-8s %12.1f %12.1f %8.2f   %d, %d\n", e.nombre, modo == 0 ? "greedy" : "uniform",
                  m.nuestro, m.referencia, m.razon, puntos, pasos);
    }
    // The grid search alone, without the waypoints, on the map path_find
    // left in camino.
    for (int32_t modo : {0, 1}) {
      const Medida m = compara(
          [&] {
            camino::modo = modo;
            camino::ax = e.sx;
            camino::ay = e.sy;
            camino::bx = e.gx;
            camino::by = e.gy;
            busca_camino();
          },
          referencia);
      std::printf("%-26s %-8s %12.1f %12.1f %8.2f   search only\n", e.nombre, modo == 0 ? "greedy" : "uniform",
                  m.nuestro, m.referencia, m.razon);
    }
  }
  g[1].grf = nullptr;
  mem_free();
  return 0;
}
