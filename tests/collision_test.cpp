// Collision: the collision built-in against hand-made scenes (transparent
// overlap, the mouse, the resumable search, direction tables, one-row
// contact), against a brute-force reference that paints both graphics with
// the sprite painters and intersects the pictures, and out_region and
// graphic_info with their errors. Graphic records are built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "collision/collision.h"
#include "core/builtin_list.h"
#include "core/core.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

#include "support.h"

#include "core/builtin_decls.h"

namespace {

constexpr int32_t AN = 400, AL = 400;  // test screen
constexpr int32_t FICHERO = 1;         // file slot of the test graphics
constexpr int32_t TIPO = 7;            // process type of the candidates

std::vector<uint8_t> pantalla;

class Collision : public testing::Test {
 protected:
  void SetUp() override {
    vga_an = AN;
    vga_al = AL;
    juego_de_prueba();
    // The start-up's own buffers stay referenced until TearDown gives them back.
    copia_arranque = copia;
    grf_arranque = g[0].grf;
    pantalla.assign(AN * AL, 0);
    copia = pantalla.data();
    ghost = nullptr;
    std::memset(codigos, 0, sizeof codigos);
    registros.clear();
    g[FICHERO].grf = codigos[FICHERO];
    g[0].grf = codigos[0];
    mem[glob::mouse + mouse_f::x] = -1000;
  }
  void TearDown() override {
    copia = copia_arranque;
    for (auto &slot : g) slot = FileSlot{};
    g[0].grf = grf_arranque;
  }
  uint8_t *copia_arranque = nullptr;
  uint8_t **grf_arranque = nullptr;
};

uint8_t lleno(int, int) { return 5; }

int32_t proceso(int32_t graph, int32_t x, int32_t y, int32_t tipo = TIPO) {
  int32_t n = nuevo_proceso_call();
  enlaza_proceso(n, id_start, true);
  int32_t *p = &mem[n];
  p[loc::file] = FICHERO;
  p[loc::graph] = graph;
  p[loc::x] = x;
  p[loc::y] = y;
  p[loc::ptype] = tipo;
  p[loc::status] = ST_ALIVE;
  p[loc::size] = 100;
  return n;
}

// collision(tipo) called by process `yo`.
int32_t colision(int32_t yo, int32_t tipo = TIPO) {
  id = yo;
  return llama(bi_collision, {tipo});
}

// What the frame statement does to a running search.
void nuevo_frame(int32_t yo) {
  mem[yo + loc::idscan] = 0;
  mem[yo + loc::typescan] = 0;
}

TEST_F(Collision, OnlyOpaquePixelsCollide) {
  // Left half opaque against right half opaque: the boxes overlap from the
  // start, the pixels only once the candidate has moved far enough left.
  grafico(1, 16, 16, [](int x, int) -> uint8_t { return x < 8 ? 3 : 0; });
  grafico(2, 16, 16, [](int x, int) -> uint8_t { return x >= 8 ? 4 : 0; });
  const int32_t yo = proceso(1, 100, 100, 1);
  const int32_t otro = proceso(2, 100, 100);
  // Opaque columns: the caller 92..99, the candidate x .. x + 7.
  struct {
    int32_t x;
    int32_t esperado;
  } casos[] = {{100, 0}, {106, 0}, {99, otro}, {92, otro}, {85, otro}, {84, 0}};
  for (auto c : casos) {
    nuevo_frame(yo);
    mem[otro + loc::x] = c.x;
    EXPECT_EQ(colision(yo), c.esperado) << "candidate at x " << c.x;
  }
}

TEST_F(Collision, MouseCollidesOnlyOverOpaquePixels) {
  grafico(1, 16, 16, [](int x, int y) -> uint8_t { return (x + y) % 2 ? 6 : 0; });
  const int32_t yo = proceso(1, 100, 100, 1);  // covers 92..107
  struct {
    int32_t mx, my, esperado;
  } casos[] = {{93, 92, yo}, {92, 92, 0}, {107, 106, yo}, {108, 107, 0}, {91, 93, 0}};
  for (auto c : casos) {
    nuevo_frame(yo);
    mem[glob::mouse + mouse_f::x] = c.mx;
    mem[glob::mouse + mouse_f::y] = c.my;
    EXPECT_EQ(colision(yo, 0), c.esperado) << "mouse at " << c.mx << "," << c.my;
    EXPECT_EQ(mem[yo + loc::idscan], 0) << "the mouse leaves the search alone";
  }
}

TEST_F(Collision, RepeatedCallsReturnEachCollisionOnceInRecordOrder) {
  grafico(1, 10, 10, lleno);
  const int32_t yo = proceso(1, 100, 100, 1);
  const int32_t a = proceso(1, 95, 100);
  proceso(1, 300, 300);  // same type, far away
  const int32_t b = proceso(1, 100, 105);
  const int32_t c = proceso(1, 104, 104);
  const int32_t d = proceso(1, 100, 100, TIPO + 1);  // another type
  EXPECT_EQ(colision(yo), a);
  EXPECT_EQ(colision(yo), b);
  EXPECT_EQ(colision(yo), c);
  EXPECT_EQ(colision(yo), 0);
  EXPECT_EQ(colision(yo), 0) << "the search stays finished until the next frame";
  nuevo_frame(yo);
  EXPECT_EQ(colision(yo), a);
  EXPECT_EQ(colision(yo, TIPO + 1), d) << "another type starts over";
  EXPECT_EQ(colision(yo), a) << "and so does going back";
  // get_id shares the search and keeps its type negated: it restarts too.
  id = yo;
  llama(bi_get_id, {TIPO});
  EXPECT_EQ(colision(yo), a);
  // Killed, sleeping and mode-7 processes never collide.
  nuevo_frame(yo);
  mem[a + loc::status] = ST_KILLED;
  mem[b + loc::status] = ST_ASLEEP;
  mem[c + loc::ctype] = 2;
  EXPECT_EQ(colision(yo), 0);
}

TEST_F(Collision, DirectionTableWithANegativeCodeCollidesMirrored) {
  // An L: a column on the left and a row along the bottom.
  grafico(1, 16, 16, [](int x, int y) -> uint8_t { return x < 2 || y >= 14 ? 9 : 0; });
  grafico(2, 4, 4, lleno);
  const int32_t yo = proceso(0, 100, 100, 1);  // covers 92..107
  constexpr int32_t TABLA = 1800;
  for (int32_t i = 0; i < 5; i++) mem[TABLA + i] = std::vector<int32_t>{4, 1, 1, -1, 1}[i];
  mem[yo + loc::xgraph] = TABLA;
  mem[yo + loc::angle] = 180000;  // sector 2: graph 1 mirrored
  mem[yo + loc::flags] = 0x100;   // bits above 7 are cleared by the selection
  const int32_t otro = proceso(2, 107, 95);  // over the right edge, top half
  EXPECT_EQ(colision(yo), otro) << "mirrored, the column is on the right";
  EXPECT_EQ(mem[yo + loc::flags], FLAG_ESPEJO_H);
  nuevo_frame(yo);
  mem[yo + loc::angle] = 0;
  EXPECT_EQ(colision(yo), 0) << "unmirrored, the column is on the left";
  EXPECT_EQ(mem[yo + loc::flags], 0);
  nuevo_frame(yo);
  mem[TABLA] = 0;  // a bad count: no graphic at all
  EXPECT_EQ(error_de([&] { EXPECT_EQ(colision(yo), 0); }), 0);
}

TEST_F(Collision, BoxesMeetingInOneRowOrColumnAreTestedPixelByPixel) {
  grafico(1, 10, 10, lleno);  // centre (5, 5): covers x - 5 .. x + 4
  const int32_t yo = proceso(1, 100, 100, 1);
  const int32_t otro = proceso(1, 0, 0);
  struct {
    int32_t x, y, esperado;
  } casos[] = {{100, 109, otro}, {109, 100, otro}, {100, 110, 0}, {110, 100, 0}, {91, 91, otro}, {90, 91, 0}};
  for (auto c : casos) {
    nuevo_frame(yo);
    mem[otro + loc::x] = c.x;
    mem[otro + loc::y] = c.y;
    EXPECT_EQ(colision(yo), c.esperado) << "candidate at " << c.x << "," << c.y;
  }
}

TEST_F(Collision, HugeSizesUseOnlyTheVisiblePartOfTheMask) {
  grafico(1, 100, 100, lleno);
  grafico(2, 4, 4, lleno);
  const int32_t yo = proceso(1, 200, 200, 1);
  mem[yo + loc::size] = 1000000;  // a 1,000,000-pixel square
  const int32_t otro = proceso(2, 10, 10);
  EXPECT_EQ(error_de([&] { EXPECT_EQ(colision(yo), otro); }), 0);
  EXPECT_LE(buffer_cap, MAX_MASCARA);
  nuevo_frame(yo);
  mem[yo + loc::angle] = 45000;
  EXPECT_EQ(colision(yo), otro) << "rotated";
  nuevo_frame(yo);
  mem[yo + loc::angle] = 0;
  mem[yo + loc::x] = -100000000;  // wholly off the screen
  EXPECT_EQ(colision(yo), 0);
  // Sides beyond 2^32 pixels: their product would not fit in 64 bits.
  grafico(3, 2000, 2000, lleno);
  for (int32_t angle : {0, 1000}) {
    nuevo_frame(yo);
    mem[yo + loc::graph] = 3;
    mem[yo + loc::x] = 200;
    mem[yo + loc::size] = INT32_MAX;
    mem[yo + loc::angle] = angle;
    EXPECT_EQ(colision(yo), otro) << "angle " << angle;
  }
}

TEST_F(Collision, ErrorsAndTheirResults) {
  grafico(1, 10, 10, lleno);
  const int32_t yo = proceso(1, 100, 100, 1);
  proceso(1, 100, 100);
  struct {
    const char *que;
    std::function<void()> prepara;
    int32_t error;
  } casos[] = {
      {"mode 7 caller", [&] { mem[yo + loc::ctype] = 2; }, 139},
      {"file out of range", [&] { mem[yo + loc::file] = 64; }, 109},
      {"graph out of range", [&] { mem[yo + loc::graph] = 1000; }, 110},
      {"file not loaded", [&] { mem[yo + loc::file] = 5; }, 111},
      {"no such graph", [&] { mem[yo + loc::graph] = 2; }, 121},
      {"mask too large even cut to the screen",
       [&] {
         mem[yo + loc::size] = 1000000;
         vga_an = vga_al = 3000;
       },
       100},
  };
  for (auto &c : casos) {
    nuevo_frame(yo);
    mem[yo + loc::ctype] = 0;
    mem[yo + loc::file] = FICHERO;
    mem[yo + loc::graph] = 1;
    mem[yo + loc::size] = 100;
    vga_an = AN;
    vga_al = AL;
    c.prepara();
    int32_t r = -1;
    EXPECT_EQ(error_de([&] { r = colision(yo); }), c.error) << c.que;
    ignore_errors = true;
    EXPECT_EQ(colision(yo), 0) << c.que << ", ignored";
    ignore_errors = false;
  }
  // A caller in a scroll plane finds nothing while no plane is active.
  vga_an = AN;
  vga_al = AL;
  mem[yo + loc::size] = 100;
  nuevo_frame(yo);
  mem[yo + loc::ctype] = 1;
  mem[yo + loc::file] = FICHERO;
  mem[yo + loc::graph] = 1;
  EXPECT_EQ(colision(yo), 0);
}

// ------------------------------------------------- brute-force reference --

constexpr int32_t REF = 160;  // side of the reference pictures, centred on (80, 80)

// What the painters draw for a process: the graphic alone in a clear picture
// large enough that nothing is clipped.
std::vector<uint8_t> dibujo(int32_t proc) {
  std::vector<uint8_t> b(REF * REF, 0);
  const int32_t *p = &mem[proc];
  put_sprite(p[loc::file], p[loc::graph], p[loc::x], p[loc::y], p[loc::angle], p[loc::size],
             p[loc::flags], -1, b.data(), REF, REF);
  return b;
}

bool se_pisan(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] && b[i]) return true;
  return false;
}

TEST_F(Collision, RotatedAndScaledCandidatesMatchPaintedPictures) {
  // A ring with a cross: holes everywhere, so near misses are common.
  auto forma = [](int x, int y) -> uint8_t {
    int dx = 2 * x - 19, dy = 2 * y - 13;
    int d = dx * dx + dy * dy;
    return (d <= 140 && d >= 60) || x == 10 || y == 3 ? static_cast<uint8_t>(1 + (x + y) % 200) : 0;
  };
  grafico(1, 20, 14, forma);
  grafico(2, 7, 11, forma, {{1, 9}});
  struct Pose {
    int32_t graph, angle, size, flags;
  };
  const Pose llamantes[] = {
      {1, 0, 100, 0}, {2, 0, 100, 3}, {1, 0, 170, 1}, {2, 0, 60, 2}, {1, 30000, 100, 0},
      {2, 250000, 140, 1}, {1, -90000, 80, 3},
  };
  const Pose candidatos[] = {
      {1, 15000, 100, 0}, {2, 90000, 100, 1}, {1, 200000, 130, 2}, {2, 333333, 70, 3},
      {1, 0, 150, 0},     {2, 0, 45, 1},      {1, 0, 230, 3},       {2, 123456, 250, 0},
  };
  const int32_t yo = proceso(1, REF / 2, REF / 2, 1);
  const int32_t otro = proceso(1, 0, 0);
  int si = 0, no = 0;
  for (const Pose &ll : llamantes)
    for (const Pose &ca : candidatos) {
      mem[yo + loc::graph] = ll.graph;
      mem[yo + loc::angle] = ll.angle;
      mem[yo + loc::size] = ll.size;
      mem[yo + loc::flags] = ll.flags;
      mem[otro + loc::graph] = ca.graph;
      mem[otro + loc::angle] = ca.angle;
      mem[otro + loc::size] = ca.size;
      mem[otro + loc::flags] = ca.flags;
      const std::vector<uint8_t> mio = dibujo(yo);
      for (int32_t dy = -27; dy <= 27; dy += 3)
        for (int32_t dx = -30; dx <= 30; dx += 4) {
          mem[otro + loc::x] = REF / 2 + dx;
          mem[otro + loc::y] = REF / 2 + dy;
          const bool esperado = se_pisan(mio, dibujo(otro));
          nuevo_frame(yo);
          const int32_t r = colision(yo);
          (esperado ? si : no)++;
          ASSERT_EQ(r, esperado ? otro : 0)
              << "caller graph " << ll.graph << " angle " << ll.angle << " size " << ll.size
              << " flags " << ll.flags << "; candidate graph " << ca.graph << " angle " << ca.angle
              << " size " << ca.size << " flags " << ca.flags << " at offset " << dx << "," << dy;
        }
    }
  EXPECT_GT(si, 1000);
  EXPECT_GT(no, 1000);
}

// Every twin against its painter: a byte of the target is painted opaque
// exactly when the twin, over a mask holding only that byte, hits. Clip
// rectangles cutting the graphic take the clipped walks (sp_cortado,
// sp_scanc) as well as the whole ones.
TEST_F(Collision, EachTwinHitsExactlyTheBytesItsPainterPaints) {
  constexpr int32_t T = 40;  // target side
  grafico(1, 13, 9, [](int x, int y) -> uint8_t { return (x * 3 + y * 5) % 4 ? 1 + x : 0; }, {{4, 2}});
  Sprite s;
  ASSERT_TRUE(lee_sprite(codigos[FICHERO][1], 0, s));
  struct {
    int32_t x, y, angle, size, flags;
  } poses[] = {{20, 20, 0, 100, 0},     {20, 20, 0, 100, 3},    {3, 36, 0, 100, 1},
               {20, 20, 0, 230, 2},     {38, 5, 0, 170, 1},     {20, 20, 0, 40, 3},
               {20, 20, 30000, 100, 0}, {20, 20, 200000, 180, 1}, {2, 30, 300000, 150, 2},
               {37, 37, 90000, 100, 3}};
  struct {
    int32_t x0, y0, x1, y1;
  } clips[] = {{0, 0, T, T}, {11, 7, 29, 33}};
  std::vector<uint8_t> pintado(T * T), mascara(T * T);
  uint8_t *const copia_antes = copia;
  const int32_t an = vga_an, al = vga_al;
  vga_an = vga_al = T;
  for (auto po : poses)
    for (auto cl : clips) {
      s.flags = po.flags;
      clipx0 = cl.x0, clipy0 = cl.y0, clipx1 = cl.x1, clipy1 = cl.y1;
      auto recorre = [&](bool pinta) {
        if (po.angle != 0) {
          Cuadro q = cuadro_rotado(s, po.x, po.y, po.angle, po.size);
          return pinta ? (sp_rotado_p(s, q), false) : test_rotado(s, q);
        }
        if (po.size != 100)
          return pinta ? (sp_escalado(s, po.x, po.y, po.size), false) : test_escalado(s, po.x, po.y, po.size);
        return pinta ? (sp_sin_escala(s, po.x, po.y), false) : test_sin_escala(s, po.x, po.y);
      };
      std::fill(pintado.begin(), pintado.end(), 0);
      copia = pintado.data();
      recorre(true);
      int opacos = 0;
      copia = mascara.data();
      for (int32_t i = 0; i < T * T; i++) {
        std::fill(mascara.begin(), mascara.end(), 0);
        mascara[i] = 1;
        opacos += pintado[i] != 0;
        ASSERT_EQ(recorre(false), pintado[i] != 0)
            << "byte " << i % T << "," << i / T << " pose " << po.x << "," << po.y << " angle "
            << po.angle << " size " << po.size << " flags " << po.flags << " clip " << cl.x0;
      }
      if (cl.x0 == 0) {
        EXPECT_GT(opacos, 0) << "every pose shows on the whole target";
      }
    }
  copia = copia_antes;
  vga_an = an;
  vga_al = al;
}

// ------------------------------------------------ out_region, graphic_info --

TEST_F(Collision, OutRegionMeetsHalfOpenRegions) {
  grafico(1, 10, 10, lleno);  // covers x - 5 .. x + 4
  region[3] = Region{50, 100, 50, 100};
  const int32_t q = proceso(1, 0, 75);
  struct {
    int32_t x, esperado;
  } casos[] = {{105, 1}, {104, 0}, {45, 1}, {46, 0}};
  for (auto c : casos) {
    mem[q + loc::x] = c.x;
    EXPECT_EQ(llama(bi_out_region, {q, 3}), c.esperado) << "box starting at " << c.x - 5;
  }
  mem[q + loc::x] = 75;
  mem[q + loc::size] = 50;  // 5 x 5, scaled box from y 73
  mem[q + loc::y] = 102;
  EXPECT_EQ(llama(bi_out_region, {q, 3}), 1);
  mem[q + loc::y] = 101;
  EXPECT_EQ(llama(bi_out_region, {q, 3}), 0);

  struct {
    std::function<void()> prepara;
    int32_t region, error;
  } errores[] = {{[] {}, 32, 108}, {[] {}, -1, 108}, {[&] { mem[q + loc::ctype] = 2; }, 3, 137},
                 {[&] { mem[q + loc::graph] = 9; }, 3, 121}};
  for (auto &c : errores) {
    mem[q + loc::ctype] = 0;
    mem[q + loc::graph] = 1;
    c.prepara();
    EXPECT_EQ(error_de([&] { llama(bi_out_region, {q, c.region}); }), c.error);
    ignore_errors = true;
    EXPECT_EQ(llama(bi_out_region, {q, c.region}), 1);
    ignore_errors = false;
  }
  mem[q + loc::ctype] = 3;
  mem[q + loc::graph] = 1;
  EXPECT_EQ(llama(bi_out_region, {q, 3}), 1) << "mode 8";
  EXPECT_EQ(llama(bi_out_region, {0, 3}), 1) << "no process";
}

TEST_F(Collision, GraphicInfoGivesSizeAndCentre) {
  grafico(1500, 15, 9, lleno, {}, 0);
  grafico(3, 15, 9, lleno, {{2, 7}});
  grafico(4, 15, 9, lleno, {{0xFFFF, 7}});
  struct {
    int32_t file, graph, info, valor;
  } casos[] = {{0, 1500, 0, 15}, {0, 1500, 1, 9}, {0, 1500, 2, 7}, {0, 1500, 3, 4},
               {1, 3, 2, 2},     {1, 3, 3, 7},    {1, 4, 2, 7},    {1, 4, 3, 4}};
  for (auto c : casos)
    EXPECT_EQ(llama(bi_graphic_info, {c.file, c.graph, c.info}), c.valor)
        << c.file << "," << c.graph << " info " << c.info;
  struct {
    int32_t file, graph, info, error;
  } errores[] = {{0, 1500, 4, 138}, {0, 1500, -1, 138}, {64, 1, 0, 109}, {1, 1000, 0, 110},
                 {2, 1, 0, 111},    {1, 5, 0, 121}};
  for (auto c : errores) {
    EXPECT_EQ(error_de([&] { llama(bi_graphic_info, {c.file, c.graph, c.info}); }), c.error);
    ignore_errors = true;
    EXPECT_EQ(llama(bi_graphic_info, {c.file, c.graph, c.info}), 0);
    ignore_errors = false;
  }
}

}  // namespace
