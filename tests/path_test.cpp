// Path finding: path_find, path_line and path_free on hand-made obstacle
// maps (whole waypoint lists worked out from the rules, in both modes), the
// edge cases and errors, the open list against a plain sorted chain, and
// properties of the waypoints on random maps.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "collision/collision.h"
#include "core/core.h"
#include "resources/resources.h"

#include "support.h"

#include "core/builtin_decls.h"

namespace {

constexpr int32_t FICHERO = 1;   // file slot of the obstacle maps
constexpr int32_t BUF = 2000;    // waypoint buffer in the game's words
constexpr int32_t MURO = 3;      // wall colour
constexpr int32_t GREEDY = 0, UNIFORME = 1;

using Puntos = std::vector<std::pair<int32_t, int32_t>>;

std::vector<uint8_t> mapa_al_azar(std::mt19937 &r, int w, int h, int muros);

class Path : public testing::Test {
 protected:
  void SetUp() override {
    vga_an = 320;
    vga_al = 200;
    juego_de_prueba();
    std::memset(codigos, 0, sizeof codigos);
    registros.clear();
    g[FICHERO].grf = codigos[FICHERO];
  }
  void TearDown() override { g[FICHERO] = FileSlot{}; }
};

// An obstacle map from rows of text: '.' walkable, anything else a wall.
void mapa(int32_t code, const std::vector<std::string> &filas) {
  grafico(code, static_cast<int32_t>(filas[0].size()), static_cast<int32_t>(filas.size()),
          [&](int x, int y) { return filas[y][x] == '.' ? uint8_t{0} : uint8_t{MURO}; }, {}, FICHERO);
}

uint8_t *pixeles(int32_t code) { return grf_pixels(codigos[FICHERO][code]); }

void en(int32_t x, int32_t y) {
  mem[id + loc::x] = x;
  mem[id + loc::y] = y;
}

// path_find from (x, y); the waypoints written when the count is not 0.
int32_t busca(int32_t modo, int32_t code, int32_t tile, int32_t x, int32_t y, int32_t dx, int32_t dy,
              int32_t largo, Puntos *puntos = nullptr) {
  en(x, y);
  for (int32_t i = 0; i < 64; i++) mem[BUF + i] = -7;
  const int32_t r = llama(bi_path_find, {modo, FICHERO, code, tile, dx, dy, BUF, largo});
  if (puntos) {
    puntos->clear();
    for (int32_t i = 0; i < r; i++) puntos->push_back({mem[BUF + 2 * i], mem[BUF + 2 * i + 1]});
  }
  return r;
}

std::string texto(const Puntos &p) {
  std::string s;
  for (auto [x, y] : p) {
    s += '(';
    s += std::to_string(x);
    s += ',';
    s += std::to_string(y);
    s += ')';
  }
  return s;
}

// -------------------------------------------------- hand-made mazes ---

// Whole waypoint lists, worked out by following the rules by hand. tile 10:
// cell centres lie at 10 k + 5.
struct Laberinto {
  const char *que;
  std::vector<std::string> filas;
  int32_t modo, x, y, dx, dy;
  Puntos esperado;
};

TEST_F(Path, WaypointsOnHandMadeMazes) {
  // Ring around a block: the top way is 8 steps, the bottom way 10.
  const std::vector<std::string> anillo = {".....", ".###.", ".###.", ".###.", ".###.", "....."};
  // One corridor bending twice.
  const std::vector<std::string> ese = {".....", "####.", "....."};
  const Laberinto casos[] = {
      // Uniform cost reaches the goal from above (cost 81 against 101). The
      // destination loses (35,5) at wall (3,1): (45,5) is written; from
      // there (5,15) is lost at (2,1): (5,5) is written.
      {"ring, uniform cost", anillo, UNIFORME, 5, 25, 45, 25, {{5, 5}, {45, 5}, {45, 25}}},
      // Greedy: both first steps have key 4, the later one (down) comes out
      // first and every key on the bottom way stays at or below 4, so the
      // goal is found from below: (35,55) is lost at (3,4), (5,45) at (2,4).
      {"ring, greedy", anillo, GREEDY, 5, 25, 45, 25, {{5, 55}, {45, 55}, {45, 25}}},
      {"bend, uniform cost", ese, UNIFORME, 5, 5, 5, 25, {{45, 5}, {45, 25}, {5, 25}}},
      {"bend, greedy", ese, GREEDY, 5, 5, 5, 25, {{45, 5}, {45, 25}, {5, 25}}},
  };
  int32_t code = 1;
  for (const auto &c : casos) {
    mapa(code, c.filas);
    Puntos p;
    const int32_t r = busca(c.modo, code, 10, c.x, c.y, c.dx, c.dy, 20, &p);
    EXPECT_EQ(r, static_cast<int32_t>(c.esperado.size())) << c.que;
    EXPECT_EQ(texto(p), texto(c.esperado)) << c.que;
    code++;
  }
}

// A map 254 cells wide: the goal at the left edge of the second row. A node
// number one less than the goal's is the last cell of the first row, where
// the start lies with the smallest cost: the back walk must not step there.
TEST_F(Path, BackWalkStaysOnTheMapAtItsEdges) {
  std::vector<std::string> filas = {std::string(254, '.'), std::string(254, '#')};
  filas[1][0] = '.';
  mapa(1, filas);
  for (int32_t modo : {GREEDY, UNIFORME}) {
    Puntos p;
    // From (253,0) along the first row; the goal's viewpoint loses (15,5)
    // at the wall corner (10,10), so the corner cell's centre is a waypoint.
    EXPECT_EQ(busca(modo, 1, 10, 2535, 5, 5, 15, 20, &p), 2) << modo;
    EXPECT_EQ(texto(p), "(5,5)(5,15)") << modo;
  }
}

// --------------------------------------------------------- edge cases ---

TEST_F(Path, OpenMapGivesTheDestinationAlone) {
  mapa(1, {".....", ".....", ".....", ".....", "....."});
  for (int32_t modo : {GREEDY, UNIFORME}) {
    Puntos p;
    EXPECT_EQ(busca(modo, 1, 10, 5, 5, 47, 43, 2, &p), 1);
    EXPECT_EQ(texto(p), "(47,43)");
  }
}

// The waypoint buffer may be a game memory block (malloc), like any range
// of the game's memory, but not run past the block's end.
TEST_F(Path, BufferInAGameBlock) {
  mapa(1, {".....", ".....", ".....", ".....", "....."});
  en(5, 5);
  const int32_t bloque = llama(bi_malloc, {4});
  ASSERT_GT(bloque, imem_max);
  EXPECT_EQ(llama(bi_path_find, {GREEDY, FICHERO, 1, 10, 47, 43, bloque, 2}), 1);
  EXPECT_EQ(mem[bloque], 47);
  EXPECT_EQ(mem[bloque + 1], 43);
  EXPECT_EQ(error_de([&] { llama(bi_path_find, {GREEDY, FICHERO, 1, 10, 47, 43, bloque, 64}); }), 122);
}

// A wall goal moves to the free neighbour the start's side picks first, the
// destination to the middle of that cell's side facing the old one.
TEST_F(Path, WalledGoalMovesToTheFacingSide) {
  struct Caso {
    const char *que;
    std::vector<std::string> filas;
    int32_t x, y, dx, dy;
  };
  // The goal is cell (2,2) of a 5 x 5 map; start cells in the four corners.
  const Caso casos[] = {
      {"left and above: L", {".....", ".....", "..#..", ".....", "....."}, 5, 5, 19, 25},
      {"left and above, L walled: U", {".....", ".....", ".##..", ".....", "....."}, 5, 5, 25, 19},
      {"left, not above: L", {".....", ".....", "..#..", ".....", "....."}, 5, 45, 19, 25},
      {"left, not above, L walled: D", {".....", ".....", ".##..", ".....", "....."}, 5, 45, 25, 30},
      {"not left, above: R", {".....", ".....", "..#..", ".....", "....."}, 45, 5, 30, 25},
      {"not left, above, R walled: U", {".....", ".....", "..##.", ".....", "....."}, 45, 5, 25, 19},
      {"not left, not above: R", {".....", ".....", "..#..", ".....", "....."}, 45, 45, 30, 25},
      {"not left, not above, R walled: D", {".....", ".....", "..##.", ".....", "....."}, 45, 45, 25, 30},
      // Same column as the goal counts as not left.
      {"same column, above: R", {".....", ".....", "..#..", ".....", "....."}, 25, 5, 30, 25},
  };
  int32_t code = 1;
  for (const auto &c : casos) {
    mapa(code, c.filas);
    for (int32_t modo : {GREEDY, UNIFORME}) {
      Puntos p;
      const int32_t r = busca(modo, code, 10, c.x, c.y, 22, 27, 20, &p);
      ASSERT_GE(r, 1) << c.que;
      EXPECT_EQ(p.back(), std::make_pair(c.dx, c.dy)) << c.que;
    }
    code++;
  }
  // Walled in on all four sides: nothing.
  mapa(code, {".....", "..#..", ".###.", "..#..", "....."});
  EXPECT_EQ(busca(UNIFORME, code, 10, 5, 5, 25, 25, 20), 0);
  EXPECT_EQ(busca(GREEDY, code, 10, 5, 5, 25, 25, 20), 0);
}

// The start cell is free while the search runs and keeps its colour after.
TEST_F(Path, StartOnAWallPixel) {
  mapa(1, {"#....", "#.##.", "#...."});
  Puntos p;
  EXPECT_EQ(busca(UNIFORME, 1, 10, 5, 5, 45, 25, 20, &p), 2);
  // The goal is found from (4,1); the line from the destination to (35,5)
  // meets (3,1), and (5,5) is seen from (45,5) across the freed start cell.
  EXPECT_EQ(texto(p), "(45,5)(45,25)");
  EXPECT_EQ(pixeles(1)[0], MURO);
  // A start walled in all round: no way out, and the pixel is still restored.
  mapa(2, {"#.#", "###", "..."});
  EXPECT_EQ(busca(GREEDY, 2, 10, 15, 5, 15, 25, 20), 0);
  EXPECT_EQ(pixeles(2)[1], 0);
  EXPECT_EQ(busca(GREEDY, 2, 10, 5, 5, 15, 25, 20), 0);
  EXPECT_EQ(pixeles(2)[0], MURO);
}

TEST_F(Path, BufferTooShort) {
  mapa(1, {".....", "####.", "....."});
  // Length 1: not even the destination in the caller's own cell fits.
  EXPECT_EQ(busca(UNIFORME, 1, 10, 5, 5, 7, 8, 1), 0);
  EXPECT_EQ(busca(UNIFORME, 1, 10, 5, 5, 7, 8, 2), 1);
  EXPECT_EQ(mem[BUF], 7);
  EXPECT_EQ(mem[BUF + 1], 8);
  // Three waypoints needed: room for two gives 0, for three (length 6 or 7) gives 3.
  EXPECT_EQ(busca(UNIFORME, 1, 10, 5, 5, 5, 25, 4), 0);
  EXPECT_EQ(busca(GREEDY, 1, 10, 5, 5, 5, 25, 5), 0);
  EXPECT_EQ(busca(UNIFORME, 1, 10, 5, 5, 5, 25, 6), 3);
  EXPECT_EQ(busca(GREEDY, 1, 10, 5, 5, 5, 25, 7), 3);
  EXPECT_EQ(mem[BUF + 6], -7);  // nothing written past the waypoints
  // A destination off the map, or the caller off it.
  EXPECT_EQ(busca(UNIFORME, 1, 10, 5, 5, 50, 25, 20), 0);
  EXPECT_EQ(busca(UNIFORME, 1, 10, 5, 5, 5, -1, 20), 0);
  EXPECT_EQ(busca(UNIFORME, 1, 10, -1, 5, 5, 25, 20), 0);
  EXPECT_EQ(busca(UNIFORME, 1, 10, 5, 30, 5, 25, 20), 0);
}

TEST_F(Path, CornerContactDoesNotConnect) {
  mapa(1, {".#", "#."});
  mapa(2, {"#.", ".#"});
  for (int32_t modo : {GREEDY, UNIFORME}) {
    EXPECT_EQ(busca(modo, 1, 4, 1, 1, 6, 6, 20), 0);
    EXPECT_EQ(busca(modo, 2, 4, 6, 1, 1, 6, 20), 0);
  }
}

TEST_F(Path, FreeAndLine) {
  mapa(1, {"..#", "...", "#.."});
  struct Caso {
    int32_t x, y, libre;
  };
  const Caso puntos[] = {{0, 0, 1}, {7, 7, 1}, {8, 0, 0}, {11, 3, 0}, {0, 8, 0}, {11, 11, 1},
                         {12, 0, 0}, {0, 12, 0}, {-1, 0, 0}, {0, -1, 0}};
  for (auto c : puntos)
    EXPECT_EQ(llama(bi_path_free, {FICHERO, 1, 4, c.x, c.y}), c.libre) << c.x << "," << c.y;
  struct Linea {
    int32_t x0, y0, x1, y1, clara;
  };
  const Linea lineas[] = {
      {0, 0, 7, 0, 1},   {0, 0, 8, 0, 0},  {0, 0, 0, 11, 0}, {5, 5, 5, 5, 1}, {1, 1, 11, 11, 1},
      {11, 0, 0, 11, 0}, {0, 4, 11, 6, 1}, {0, 0, 12, 0, 0}, {-1, 0, 3, 3, 0},
      // A wall at the start point itself is not looked at.
      {9, 3, 9, 5, 1},
  };
  for (auto c : lineas) {
    en(c.x0, c.y0);
    EXPECT_EQ(llama(bi_path_line, {FICHERO, 1, 4, c.x1, c.y1}), c.clara)
        << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
  }
}

// Bresenham's exact halves round away from the start point: from (0,0) to
// (2,1) the middle point is (1,1), from (2,1) back to (0,0) it is (1,0).
TEST_F(Path, LineHalvesRoundAwayFromTheStart) {
  mapa(1, {"...", ".#."});
  mapa(2, {".#.", "..."});
  en(0, 0);
  EXPECT_EQ(llama(bi_path_line, {FICHERO, 1, 1, 2, 1}), 0);
  EXPECT_EQ(llama(bi_path_line, {FICHERO, 2, 1, 2, 1}), 1);
  en(2, 1);
  EXPECT_EQ(llama(bi_path_line, {FICHERO, 1, 1, 0, 0}), 1);
  EXPECT_EQ(llama(bi_path_line, {FICHERO, 2, 1, 0, 0}), 0);
}

// The line test walks cells, not points: it must meet a wall exactly when
// some point of the plain Bresenham trace (each point after the first,
// stepping the longer axis, exact halves away from the start) lies in one.
TEST_F(Path, LineTestMatchesThePointByPointTrace) {
  std::mt19937 r(77);
  for (int caso = 0; caso < 3000; caso++) {
    const int w = 1 + r() % 30, h = 1 + r() % 30, tile = 1 + r() % (caso % 3 ? 9 : 40);
    std::vector<uint8_t> m = mapa_al_azar(r, w, h, r() % 30);
    camino::map = m.data();
    camino::an = w;
    camino::al = h;
    camino::tile = tile;
    const int32_t x0 = r() % (w * tile), y0 = r() % (h * tile), x1 = r() % (w * tile), y1 = r() % (h * tile);
    const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0), sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const int32_t largo = std::max(dx, dy), corto = std::min(dx, dy);
    int esperado = 0;
    for (int64_t i = 1; i <= largo && !esperado; i++) {
      const int32_t t = static_cast<int32_t>((2 * i * corto + largo) / (2 * largo));
      const int32_t x = dx >= dy ? x0 + sx * static_cast<int32_t>(i) : x0 + sx * t;
      const int32_t y = dx >= dy ? y0 + sy * t : y0 + sy * static_cast<int32_t>(i);
      esperado = m[(y / tile) * w + x / tile] != 0;
    }
    puede_ir(x0, y0, x1, y1);
    ASSERT_EQ(camino::choque_linea, esperado)
        << "case " << caso << ": " << x0 << "," << y0 << " to " << x1 << "," << y1 << " tile " << tile;
  }
}

TEST_F(Path, Errors) {
  mapa(1, {"...", "..."});
  grafico(2, 255, 1, [](int, int) { return uint8_t{0}; }, {}, FICHERO);
  grafico(3, 1, 255, [](int, int) { return uint8_t{0}; }, {}, FICHERO);
  struct Caso {
    int32_t file, graph, tile, buffer, largo, error;
  };
  const Caso casos[] = {
      {FICHERO, 1, 0, BUF, 4, 151},        {FICHERO, 1, 257, BUF, 4, 151},
      {-1, 1, 4, BUF, 4, 109},             {64, 1, 4, BUF, 4, 109},
      {FICHERO, 0, 4, BUF, 4, 110},        {FICHERO, 1000, 4, BUF, 4, 110},
      {0, 2000, 4, BUF, 4, 110},           {5, 1, 4, BUF, 4, 111},
      {FICHERO, 9, 4, BUF, 4, 121},        {FICHERO, 2, 4, BUF, 4, 152},
      {FICHERO, 3, 4, BUF, 4, 152},        {FICHERO, 1, 4, 0, 4, 122},
      {FICHERO, 1, 4, imem_max, 1, 122},   {FICHERO, 1, 4, imem_max - 3, 4, 122},
      {FICHERO, 1, 4, 0x7FFFFFF0, 100, 122}, {FICHERO, 1, 0, -5, 4, 122},  // the buffer is checked first
  };
  en(1, 1);
  for (const auto &c : casos) {
    EXPECT_EQ(error_de([&] { llama(bi_path_find, {0, c.file, c.graph, c.tile, 9, 5, c.buffer, c.largo}); }),
              c.error)
        << c.file << " " << c.graph << " " << c.tile << " " << c.buffer;
    if (c.error != 122) {
      EXPECT_EQ(error_de([&] { llama(bi_path_line, {c.file, c.graph, c.tile, 1, 1}); }), c.error);
      EXPECT_EQ(error_de([&] { llama(bi_path_free, {c.file, c.graph, c.tile, 1, 1}); }), c.error);
    }
  }
  // The last word of the game's memory is usable: the buffer may end there.
  EXPECT_EQ(error_de([&] { llama(bi_path_find, {0, FICHERO, 1, 4, 9, 5, imem_max - 4, 4}); }), 0);
  // Ignored, every error leaves 0.
  ignore_errors = true;
  EXPECT_EQ(llama(bi_path_find, {0, FICHERO, 1, 0, 9, 5, BUF, 4}), 0);
  EXPECT_EQ(llama(bi_path_find, {0, FICHERO, 1, 4, 9, 5, 0, 4}), 0);
  EXPECT_EQ(llama(bi_path_line, {FICHERO, 2, 4, 1, 1}), 0);
  EXPECT_EQ(llama(bi_path_free, {FICHERO, 9, 4, 1, 1}), 0);
  ignore_errors = false;
}

// --------------------------------------------- the search, literally ---

// The search as the rules state it: one chain through `sig` in key order,
// searched forward from the node being expanded, a new node going before the
// first one whose key is greater or equal. Leaves the costs in `dist`.
bool busqueda_literal(const std::vector<uint8_t> &m, int w, int h, int ax_, int ay_, int bx_, int by_,
                      int modo_, std::vector<uint32_t> &dist) {
  std::vector<uint16_t> sig(CAMINO_NODOS, 0xFFFF), clave(CAMINO_NODOS, 0);
  dist.assign(CAMINO_NODOS, 0);
  auto suelo = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && m[y * w + x] == 0; };
  const int goal = by_ * 254 + bx_;
  int c_ = ay_ * 254 + ax_;
  dist[c_] = 1;
  bool fin_ = false;
  const int dxs[8] = {-1, 1, 0, 0, -1, -1, 1, 1}, dys[8] = {0, 0, -1, 1, -1, 1, -1, 1};
  for (;;) {
    const int cx_ = c_ % 254, cy_ = c_ / 254;
    for (int k = 0; k < 8; k++) {
      const int x = cx_ + dxs[k], y = cy_ + dys[k];
      if (!suelo(x, y)) continue;
      if (k >= 4 && (!suelo(cx_ + dxs[k], cy_) || !suelo(cx_, cy_ + dys[k]))) continue;
      const int n = y * 254 + x;
      if (dist[n] != 0) continue;
      dist[n] = dist[c_] + (k < 4 ? 10 : 14);
      const int ddx = std::abs(x - bx_), ddy = std::abs(y - by_);
      const uint32_t key = modo_ == 0 ? uint32_t(ddx > ddy ? ddx + ddy / 4 : ddy + ddx / 4) : dist[n];
      clave[n] = static_cast<uint16_t>(key);
      auto k_of = [&](int i) { return modo_ == 0 ? uint32_t{clave[i]} : dist[i]; };
      int p = c_;
      while (sig[p] != 0xFFFF && k_of(sig[p]) < key) p = sig[p];
      sig[n] = sig[p];
      sig[p] = static_cast<uint16_t>(n);
      if (n == goal) fin_ = true;
    }
    c_ = sig[c_];
    if (c_ == 0xFFFF) return false;
    if (fin_) return true;
  }
}

std::vector<uint8_t> mapa_al_azar(std::mt19937 &r, int w, int h, int muros) {
  std::vector<uint8_t> m(w * h);
  for (auto &v : m) v = static_cast<int>(r() % 100) < muros ? MURO : 0;
  return m;
}

// The bucketed open list takes nodes out in exactly the order of the plain
// sorted chain: the costs it leaves are the same, cell by cell.
TEST_F(Path, OpenListMatchesTheSortedChain) {
  std::mt19937 r(1234);
  ASSERT_TRUE(init_find());
  int hallados = 0;
  for (int caso = 0; caso < 400; caso++) {
    const int w = 5 + r() % 40, h = 5 + r() % 30;
    std::vector<uint8_t> m = mapa_al_azar(r, w, h, caso % 2 ? 25 : 40);
    const int sx = r() % w, sy = r() % h, gx = r() % w, gy = r() % h;
    if ((sx == gx && sy == gy) || m[gy * w + gx] != 0) continue;
    m[sy * w + sx] = 0;
    for (int modo_ : {GREEDY, UNIFORME}) {
      std::vector<uint32_t> esperado;
      const bool ok = busqueda_literal(m, w, h, sx, sy, gx, gy, modo_, esperado);
      camino::map = m.data();
      camino::an = w;
      camino::al = h;
      camino::ax = sx;
      camino::ay = sy;
      camino::bx = gx;
      camino::by = gy;
      camino::modo = modo_;
      ASSERT_EQ(busca_camino(), ok) << caso;
      hallados += ok;
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
          ASSERT_EQ(camino::distancias[y * 254 + x], esperado[y * 254 + x])
              << "case " << caso << " mode " << modo_ << " cell " << x << "," << y;
    }
  }
  EXPECT_GT(hallados, 200);
}

// --------------------------------------------------- random mazes ---

bool alcanzable(const std::vector<uint8_t> &m, int w, int h, int sx, int sy, int gx, int gy) {
  std::vector<char> visto(w * h, 0);
  std::deque<std::pair<int, int>> cola = {{sx, sy}};
  visto[sy * w + sx] = 1;
  auto suelo = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && (m[y * w + x] == 0 || (x == sx && y == sy)); };
  while (!cola.empty()) {
    auto [x, y] = cola.front();
    cola.pop_front();
    if (x == gx && y == gy) return true;
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) {
        if (!suelo(x + dx, y + dy) || visto[(y + dy) * w + x + dx]) continue;
        if (dx && dy && (!suelo(x + dx, y) || !suelo(x, y + dy))) continue;
        visto[(y + dy) * w + x + dx] = 1;
        cola.push_back({x + dx, y + dy});
      }
  }
  return false;
}

// On random maps: a way is found exactly when the goal can be reached, the
// last waypoint is the destination, each waypoint is seen from the one after
// it and the caller's position from the first.
TEST_F(Path, WaypointsSeeEachOther) {
  std::mt19937 r(99);
  int hallados = 0;
  for (int caso = 0; caso < 300; caso++) {
    const int w = 4 + r() % 60, h = 4 + r() % 60, tile = 1 + r() % 12;
    std::vector<uint8_t> m = mapa_al_azar(r, w, h, 20 + caso % 25);
    grafico(1, w, h, [&](int x, int y) { return m[y * w + x]; }, {}, FICHERO);
    const int32_t x = r() % (w * tile), y = r() % (h * tile);
    const int32_t dx = r() % (w * tile), dy = r() % (h * tile);
    const int gx = dx / tile, gy = dy / tile;
    if (m[gy * w + gx] != 0 || (gx == x / tile && gy == y / tile)) continue;
    const bool hay = alcanzable(m, w, h, x / tile, y / tile, gx, gy);
    for (int32_t modo_ : {GREEDY, UNIFORME}) {
      en(x, y);
      const int32_t n = llama(bi_path_find, {modo_, FICHERO, 1, tile, dx, dy, BUF, 2 * 100});
      ASSERT_EQ(n > 0, hay) << "case " << caso;
      ASSERT_EQ(pixeles(1)[(y / tile) * w + x / tile], m[(y / tile) * w + x / tile]);
      if (n == 0) continue;
      hallados++;
      EXPECT_EQ(mem[BUF + 2 * n - 2], dx);
      EXPECT_EQ(mem[BUF + 2 * n - 1], dy);
      // The caller's own cell counts as free while the lines are tested.
      std::vector<uint8_t> vista = m;
      vista[(y / tile) * w + x / tile] = 0;
      camino::map = vista.data();
      for (int32_t i = 0; i + 1 < n; i++) {
        puede_ir(mem[BUF + 2 * i + 2], mem[BUF + 2 * i + 3], mem[BUF + 2 * i], mem[BUF + 2 * i + 1]);
        EXPECT_EQ(camino::choque_linea, 0) << "case " << caso << " waypoint " << i;
      }
      puede_ir(mem[BUF], mem[BUF + 1], x, y);
      EXPECT_EQ(camino::choque_linea, 0) << "case " << caso;
    }
  }
  EXPECT_GT(hallados, 150);
}

// A serpentine over the whole 254 x 254 map: the way costs far more than
// 65535 and is still followed to the start.
TEST_F(Path, CostsPastSixteenBits) {
  std::vector<std::string> filas;
  for (int y = 0; y < 254; y++) {
    if (y % 2 == 0)
      filas.push_back(std::string(254, '.'));
    else {
      filas.push_back(std::string(254, '#'));
      filas.back()[y % 4 == 1 ? 253 : 0] = '.';
    }
  }
  mapa(1, filas);
  for (int32_t modo_ : {GREEDY, UNIFORME}) {
    en(0, 0);
    const int32_t n = llama(bi_path_find, {modo_, FICHERO, 1, 1, 0, 252, BUF, 2 * 400});
    ASSERT_GT(n, 200) << modo_;
    EXPECT_EQ(mem[BUF + 2 * n - 2], 0);
    EXPECT_EQ(mem[BUF + 2 * n - 1], 252);
    EXPECT_GT(camino::distancias[252 * 254], 65535u * 4);
  }
}

}  // namespace
