// Sprite renderer and graphics built-ins, pixel for pixel: processes painted
// into a small frame buffer with graphic records built here, put_sprite's
// errors, the paint order, and the built-ins that draw into the background
// and into graphics.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "builtins/builtins.h"
#include "core/builtin_list.h"
#include "core/core.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

#include "support.h"

#include "core/builtin_decls.h"

namespace {

// Buffers here are indexed y * AN + x, so AN is also the row stride of pantalla and fondo.
constexpr int32_t AN = 200, AL = 160;  // test screen
// proceso gives every test process this file, and SetUp points g[FICHERO].grf at codigos[FICHERO],
// the table pixeles reads graphics back from.
constexpr int32_t FICHERO = 1;         // file slot of the test graphics

// Kept at namespace level so pintado, the tests and Referencia::pon can all reach them; SetUp
// resizes and zeroes all three for each test.
std::vector<uint8_t> pantalla, fondo, tabla_ghost;

// Game memory with a main process, a 200x160 screen and background, a ghost
// table (a over b gives a + b, row 0 the identity) and file 1 loaded.
class Render : public testing::Test {
 protected:
  void SetUp() override {
    vga_an = AN;
    vga_al = AL;
    juego_de_prueba();
    // The start-up's own buffers stay referenced until TearDown gives them back.
    copia_arranque = copia;
    copia2_arranque = copia2;
    ghost_arranque = ghost;
    grf_arranque = g[0].grf;
    pantalla.assign(AN * AL, 0);
    fondo.assign(AN * AL, 0);
    // From here the renderer paints into pantalla through copia, and the background built-ins
    // write into fondo through copia2. That is why tests check that one buffer stays empty while
    // the other changes.
    copia = pantalla.data();
    copia2 = fondo.data();
    tabla_ghost.resize(65536);
    for (int a = 0; a < 256; a++)
      for (int b = 0; b < 256; b++) tabla_ghost[a * 256 + b] = static_cast<uint8_t>(a ? a + b : b);
    ghost = tabla_ghost.data();
    ghost_pendiente = false;  // the test's own table stands
    // Every graphic pointer is cleared, so a graph not built in this test has no record.
    std::memset(codigos, 0, sizeof codigos);
    registros.clear();
    // Slot 0 and FICHERO both look up in the test's own tables; slot 0's start-up table was saved
    // in grf_arranque for TearDown.
    g[FICHERO].grf = codigos[FICHERO];
    g[0].grf = codigos[0];
    mem[glob::mouse + mouse_f::z] = -512;
  }
  // Puts back the start-up buffers and resets every file slot, so nothing keeps pointing into this
  // test's vectors or codigos once they are reused.
  void TearDown() override {
    copia = copia_arranque;
    copia2 = copia2_arranque;
    ghost = ghost_arranque;
    for (auto &slot : g) slot = FileSlot{};
    g[0].grf = grf_arranque;
  }
  // Start-up values of copia, copia2, ghost and g[0].grf, held between SetUp and TearDown.
  uint8_t *copia_arranque = nullptr, *copia2_arranque = nullptr, *ghost_arranque = nullptr;
  uint8_t **grf_arranque = nullptr;
};

// The record's 32-bit count at grf::num_points says how many 4-byte control points sit at
// grf::points before the pixels: with 2 points the pixels start 8 bytes past grf::points. memcpy
// reads the count whatever its alignment.
const uint8_t *pixeles(int32_t code, int32_t f = FICHERO) {
  int32_t np;
  std::memcpy(&np, codigos[f][code] + grf::num_points, 4);
  return codigos[f][code] + grf::points + 4 * np;
}

// Every pixel distinct and non-zero: its colour tells which source pixel it is.
uint8_t patron(int x, int y) { return static_cast<uint8_t>(1 + x + 16 * y); }

struct Caja {
  // These start values make Caja{} the box of a buffer with no painted pixel: any painted pixel
  // lowers x0 and y0 and raises x1 and y1, so tests compare with Caja{} to mean nothing was
  // painted.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool operator==(const Caja &) const = default;
};
// Lets gtest print a box in failure messages.
std::ostream &operator<<(std::ostream &o, const Caja &c) {
  return o << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")";
}

// Box of the non-zero pixels of a buffer.
Caja pintado(const std::vector<uint8_t> &b, int an = AN, int al = AL) {
  Caja c;
  for (int y = 0; y < al; y++)
    for (int x = 0; x < an; x++)
      if (b[y * an + x]) {
        c.x0 = std::min(c.x0, x);
        c.y0 = std::min(c.y0, y);
        c.x1 = std::max(c.x1, x);
        c.y1 = std::max(c.y1, y);
      }
  return c;
}

// The process is linked under id_start and gets file FICHERO, a graph, a position and a depth;
// tests set size, angle, flags or region themselves afterwards. The result is its offset in mem.
int32_t proceso(int32_t graph, int32_t x, int32_t y, int32_t z = 0) {
  int32_t n = nuevo_proceso_call();
  enlaza_proceso(n, id_start, true);
  int32_t *p = &mem[n];
  p[loc::file] = FICHERO;
  p[loc::graph] = graph;
  p[loc::x] = x;
  p[loc::y] = y;
  p[loc::z] = z;
  return n;
}

// pinta_sprite works on the process in ide, so ide is set first.
void pinta(int32_t p) {
  ide = p;
  pinta_sprite();
}

TEST_F(Render, UnscaledGraphicCoversItsBoxAndMirrorsAboutItsCentreColumn) {
  grafico(1, 16, 16, patron);
  int32_t p = proceso(1, 100, 100);
  pinta(p);
  // With no control point the 16x16 graphic's hot spot is (8, 8), so it spans 100 - 8 = 92 to 92 +
  // 15 = 107 each way; box_x0 and box_y1 record those edges inclusive.
  EXPECT_EQ(pintado(pantalla), (Caja{92, 92, 107, 107}));
  EXPECT_EQ(pantalla[92 * AN + 92], patron(0, 0));
  EXPECT_EQ(pantalla[107 * AN + 107], patron(15, 15));
  EXPECT_EQ(mem[p + loc::box_x0], 92);
  EXPECT_EQ(mem[p + loc::box_y1], 107);

  // Flag 1 mirrors across, 2 down, 3 both. A mirrored hot spot counts from the far edge, 15 - 8 =
  // 7, so on a mirrored axis the box starts at 93 and source (8, 8) still lands on (100, 100).
  struct {
    int32_t flags;
    Caja caja;
    int sx, sy;  // source pixel drawn at the box's top-left corner
  } casos[] = {{1, {93, 92, 108, 107}, 15, 0}, {2, {92, 93, 107, 108}, 0, 15}, {3, {93, 93, 108, 108}, 15, 15}};
  for (auto c : casos) {
    pantalla.assign(AN * AL, 0);
    mem[p + loc::flags] = c.flags;
    pinta(p);
    EXPECT_EQ(pintado(pantalla), c.caja) << "flags " << c.flags;
    EXPECT_EQ(pantalla[c.caja.y0 * AN + c.caja.x0], patron(c.sx, c.sy)) << "flags " << c.flags;
    EXPECT_EQ(pantalla[100 * AN + 100], patron(8, 8))
        << "the centre pixel stays on the position";
  }
}

TEST_F(Render, ControlPointZeroIsTheCentreUnlessItsXIsFFFF) {
  grafico(1, 16, 16, patron, {{3, 4}});
  grafico(2, 16, 16, patron, {{0xFFFF, 4}, {1, 1}});
  // Point 0 at (3, 4) is the hot spot, so the box corner is (100 - 3, 100 - 4) = (97, 96).
  pinta(proceso(1, 100, 100));
  EXPECT_EQ(pintado(pantalla), (Caja{97, 96, 112, 111}));
  pantalla.assign(AN * AL, 0);
  // Graph 2's point 0 has x 0xFFFF, so the centre (8, 8) is used and the box is the plain 92..107.
  pinta(proceso(2, 100, 100));
  EXPECT_EQ(pintado(pantalla), (Caja{92, 92, 107, 107}));
}

TEST_F(Render, ScaledGraphicSamplesEverySecondPixelAtHalfSize) {
  grafico(1, 16, 16, patron);
  grafico(2, 3, 1, [](int x, int) { return static_cast<uint8_t>(10 + x); });
  int32_t p = proceso(1, 100, 100);
  mem[p + loc::size] = 50;
  pinta(p);
  // At 50% the graphic is 8x8 with hot spot 4, so the box is 96..103 and target column x takes
  // source column 2 * x.
  ASSERT_EQ(pintado(pantalla), (Caja{96, 96, 103, 103}));
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      ASSERT_EQ(pantalla[(96 + y) * AN + 96 + x], patron(2 * x, 2 * y)) << x << "," << y;

  pantalla.assign(AN * AL, 0);
  mem[p + loc::size] = 0;
  pinta(p);
  EXPECT_EQ(pintado(pantalla), Caja{}) << "size 0 paints nothing";

  int32_t q = proceso(2, 50, 50);
  mem[q + loc::size] = 150;
  pinta(q);
  // 3 columns at 150% are 4.5, painted as 4 with a step of 3/4 texel. Positions 0, 0.75, 1.5 and
  // 2.25 read columns 0, 0, 1 and 2, giving 10, 10, 11, 12.
  EXPECT_EQ(pintado(pantalla), (Caja{49, 50, 52, 50})) << "3 columns at 150% are 4";
  const uint8_t fila[] = {10, 10, 11, 12};
  EXPECT_EQ(std::memcmp(&pantalla[50 * AN + 49], fila, 4), 0);

  pantalla.assign(AN * AL, 0);
  mem[q + loc::flags] = 1;
  pinta(q);
  // Mirrored, each position counts back from just under 3: just under 3, 2.25, 1.5 and 0.75 read
  // columns 2, 2, 1 and 0.
  const uint8_t espejo[] = {12, 12, 11, 10};
  EXPECT_EQ(pintado(pantalla), (Caja{49, 50, 52, 50}));
  EXPECT_EQ(std::memcmp(&pantalla[50 * AN + 49], espejo, 4), 0) << "mirrored from the last texel";
}

TEST_F(Render, QuarterTurnMatchesAQuarterTurnedGraphic) {
  grafico(1, 16, 16, patron);
  // The same graphic turned a quarter counter-clockwise: its top-right pixel
  // becomes the top-left.
  grafico(2, 16, 16, [](int c, int r) { return patron(15 - r, c); });
  int32_t p = proceso(1, 100, 100);
  // Angles are in thousandths of a degree, so 90000 is a quarter turn; the expected graphic puts
  // source (15 - r, c) at column c, row r.
  mem[p + loc::angle] = 90000;
  pinta(p);
  std::vector<uint8_t> girado = pantalla;
  pantalla.assign(AN * AL, 0);
  Sprite s;
  ASSERT_TRUE(lee_sprite(codigos[FICHERO][2], 0, s));
  // The pre-turned graphic, painted straight with its corner at (92, 93), must give exactly the
  // rotated paint's bytes over the whole screen.
  sp_cortado(s, 92, 93);
  EXPECT_EQ(pintado(girado), (Caja{92, 93, 107, 108}));
  EXPECT_EQ(girado, pantalla);

  // Mirrors apply to the turned picture, about the position.
  struct {
    int32_t flags, x0, y0;
  } casos[] = {{1, 93, 93}, {2, 92, 92}, {3, 93, 92}};
  for (auto c : casos) {
    pantalla.assign(AN * AL, 0);
    mem[p + loc::flags] = c.flags;
    pinta(p);
    girado = pantalla;
    pantalla.assign(AN * AL, 0);
    // m is the pre-turned graphic carrying the same mirror flags, painted at the corner where the
    // rotated, mirrored paint is expected to start.
    Sprite m = s;
    m.flags = c.flags;
    sp_cortado(m, c.x0, c.y0);
    EXPECT_EQ(girado, pantalla) << "flags " << c.flags;
  }
}

// Away from quarter turns a corner offset is truncated as it stands: this
// graphic's top-right corner lies 14.99946 above the hot spot at angle -31, so
// it lands 14 rows up, not 15.
TEST_F(Render, CornersOffQuarterTurnsAreTruncatedNotSnapped) {
  const uint8_t pixeles[29 * 21] = {};
  // A 29x21 sprite with hot spot (27, 15). Its pixels are all 0 because only the corners
  // cuadro_rotado computes are checked.
  const Sprite s{pixeles, 29, 21, 27, 15, 0};
  // -31 is a turn of 0.031 degree; y 86 is 100 - 14.
  EXPECT_EQ(cuadro_rotado(s, 100, 100, -31, 100).c[1].y, 86);
  EXPECT_EQ(cuadro_rotado(s, 100, 100, 90000, 100).c[0].x, 85) << "quarter turns still snap";
}

// The lowest depth is never chosen by the strict comparison: such a process
// is not painted, while the next depth up is.
TEST_F(Render, AProcessAtTheLowestDepthIsNeverPainted) {
  grafico(1, 4, 4, [](int, int) { return uint8_t{1}; });
  grafico(2, 4, 4, [](int, int) { return uint8_t{2}; });
  const int32_t hondo = proceso(1, 20, 20, -2147483647 - 1);
  const int32_t casi = proceso(2, 40, 40, -2147483647);
  pinta_pantalla();
  EXPECT_EQ(pantalla[20 * AN + 20], 0);
  EXPECT_EQ(pantalla[40 * AN + 40], 2);
  // executed marks the processes this pass painted, which tells the skipped lowest-depth process
  // apart from the painted one.
  EXPECT_EQ(mem[hondo + loc::executed], 0);
  EXPECT_EQ(mem[casi + loc::executed], 1);
}

TEST_F(Render, AngleTableSelectsTheSectorAndWritesItBack) {
  for (int32_t c : {10, 11, 12, 13}) grafico(c, 4, 4, [c](int, int) { return static_cast<uint8_t>(c); });
  // The table is a count followed by that many graph codes: here 4 entries, one per quarter turn,
  // where -12 means graph 12 mirrored across (flag 1).
  const int32_t tabla = glob::first_free + 10;
  const int32_t entradas[] = {4, 10, 11, -12, 13};
  for (int i = 0; i < 5; i++) mem[tabla + i] = entradas[i];
  int32_t p = proceso(0, 50, 50);
  mem[p + loc::xgraph] = tabla;
  struct {
    // guardado is the angle the process holds after painting, reduced into 0..359999: 360000
    // becomes 0 and -90000 becomes 270000.
    int32_t angle, graph, flags, guardado;
  } casos[] = {{180000, 12, 1, 180000}, {350000, 10, 0, 350000}, {360000, 10, 0, 0},
               {-90000, 13, 0, 270000},  {44999, 10, 0, 44999},   {45000, 11, 0, 45000}};
  // With 4 entries each covers 90000 centred on its quarter. 44999 still picks entry 0 and 45000
  // entry 1, 350000 wraps back to entry 0, and 180000 picks entry 2.
  for (auto c : casos) {
    pantalla.assign(AN * AL, 0);
    mem[p + loc::angle] = c.angle;
    mem[p + loc::flags] = 0x101;  // bit 0 and bits above 7 are cleared
    pinta(p);
    EXPECT_EQ(mem[p + loc::graph], c.graph) << c.angle;
    EXPECT_EQ(mem[p + loc::flags], c.flags) << c.angle;
    EXPECT_EQ(mem[p + loc::angle], c.guardado) << c.angle;
    // Each graph is filled with its own code, so the colour at the position shows which entry was
    // picked.
    EXPECT_EQ(pantalla[50 * AN + 50], c.graph) << "painted unrotated, angle " << c.angle;
  }
  // Tables that cannot be read paint nothing and change nothing.
  for (int32_t dir : {static_cast<int32_t>(mem_words), static_cast<int32_t>(mem_words) - 2, 0x7FFFFFFF}) {
    pantalla.assign(AN * AL, 0);
    mem[p + loc::graph] = 10;
    mem[p + loc::xgraph] = dir;
    if (dir == static_cast<int32_t>(mem_words) - 2) mem[dir] = 4;  // runs past the end
    pinta(p);
    EXPECT_EQ(pintado(pantalla), Caja{}) << dir;
    EXPECT_EQ(mem[p + loc::graph], 10);
  }
  mem[tabla] = 0;
  mem[p + loc::xgraph] = tabla;
  pinta(p);
  EXPECT_EQ(pintado(pantalla), Caja{}) << "a count of 0";
}

TEST_F(Render, TranslucentPixelsGoThroughTheGhostTable) {
  grafico(1, 4, 1, [](int x, int) { return static_cast<uint8_t>(x == 1 ? 0 : 5); });
  for (int x = 0; x < AN; x++) pantalla[10 * AN + x] = 7;
  int32_t p = proceso(1, 12, 10);
  mem[p + loc::flags] = 4;
  pinta(p);
  // Hot spot (2, 0) puts the four pixels at x 10..13. Each opaque 5 lands on 7 and reads
  // tabla_ghost[5 * 256 + 7], which SetUp made 12.
  const uint8_t esperado[] = {12, 7, 12, 12};
  EXPECT_EQ(std::memcmp(&pantalla[10 * AN + 10], esperado, 4), 0) << "source 0 leaves colour 7";
  // The same through every painter: scaled and rotated.
  mem[p + loc::size] = 200;
  for (int x = 0; x < AN; x++) pantalla[10 * AN + x] = 7;
  pinta(p);
  // At 200% the row is 8 pixels at x 8..15, reading 5 5 0 0 5 5 5 5. The transparent texel leaves
  // 7 at x 10 and 11, and x 7 and 16 lie outside.
  const uint8_t doble[] = {7, 12, 12, 7, 7, 12, 12, 12, 12, 7};
  EXPECT_EQ(std::memcmp(&pantalla[10 * AN + 7], doble, 10), 0) << "at 200%";
  mem[p + loc::size] = 100;
  mem[p + loc::angle] = 180000;
  grafico(2, 4, 4, [](int x, int) { return static_cast<uint8_t>(x == 1 ? 0 : 5); });
  mem[p + loc::graph] = 2;
  // The whole screen is 7, so every translucent pixel of the rotated graphic becomes 12 and any 7
  // left inside the box comes from the transparent column. The last loop checks that no other
  // colour appears.
  std::fill(pantalla.begin(), pantalla.end(), 7);
  pinta(p);
  int cambiados = 0, intactos_en_caja = 0;
  for (uint8_t c : pantalla) cambiados += c == 12;
  for (int y = 0; y < AL; y++)
    for (int x = 0; x < AN; x++)
      if (x >= mem[p + loc::box_x0] && x <= mem[p + loc::box_x1] && y >= mem[p + loc::box_y0] &&
          y <= mem[p + loc::box_y1])
        intactos_en_caja += pantalla[y * AN + x] == 7;
  EXPECT_GT(cambiados, 0);
  EXPECT_GT(intactos_en_caja, 0) << "the transparent column shows the colour under it";
  for (uint8_t c : pantalla) ASSERT_TRUE(c == 7 || c == 12);
}

// Painting near the edges shows exactly the part that an unclipped painting
// shows there: each painter, each mirror, through the clip.
TEST_F(Render, ClippedPaintingIsTheVisiblePartOfTheWholePainting) {
  grafico(1, 13, 9, patron, {{3, 2}});
  // Each screen row is compared with the matching row of the big buffer, offset by M both ways.
  const int32_t M = 40;  // margin of the big buffer around the screen
  std::vector<uint8_t> grande((AN + 2 * M) * (AL + 2 * M));
  int casos = 0;
  for (int32_t angle : {0, 30000, 90000, 200000})
    for (int32_t size : {100, 75, 230})
      for (int32_t flags : {0, 1, 2, 3})
        for (auto [x, y] : {std::pair{2, 3}, {AN - 3, AL - 1}, {-4, 80}, {100, -5}, {AN + 6, 10}}) {
          pantalla.assign(AN * AL, 0);
          std::fill(grande.begin(), grande.end(), 0);
          // Region -1 clips to the whole target, so the screen call is cut at its edges while the
          // shifted call into the big buffer has room round it.
          put_sprite(FICHERO, 1, x, y, angle, size, flags, -1, pantalla.data(), AN, AL);
          put_sprite(FICHERO, 1, x + M, y + M, angle, size, flags, -1, grande.data(), AN + 2 * M,
                     AL + 2 * M);
          for (int r = 0; r < AL; r++)
            ASSERT_EQ(std::memcmp(&pantalla[r * AN], &grande[(r + M) * (AN + 2 * M) + M], AN), 0)
                << "angle " << angle << " size " << size << " flags " << flags << " at " << x << ","
                << y << " row " << r;
          casos++;
        }
  // 4 angles, 3 sizes, 4 flag values and 5 positions make 240 cases.
  EXPECT_EQ(casos, 240);
}

// The painting rule restated plainly, one target pixel at a time: where each
// pixel of an unscaled, scaled or rotated graphic takes its texel from, for
// the randomized comparison below. `toca` marks the pixels an opaque texel
// lands on.
struct Referencia {
  // Held by reference: pinta paints into the caller's vector, which is then compared with
  // put_sprite's screen.
  std::vector<uint8_t> &buf;
  std::vector<uint8_t> toca;
  // Clip rectangle, with left and top inclusive and right and bottom exclusive, as pon and the
  // loops test them.
  int32_t cx0, cy0, cx1, cy1;
  bool translucido;
  // Colour 0 is a hole and pixels outside the clip are dropped. A translucent write reads the
  // ghost table at source * 256 + current pixel, and toca records that an opaque texel landed
  // there.
  void pon(int64_t x, int64_t y, uint8_t c) {
    if (!c || x < cx0 || x >= cx1 || y < cy0 || y >= cy1) return;
    uint8_t &d = buf[y * AN + x];
    d = translucido ? tabla_ghost[c * 256 + d] : c;
    toca[y * AN + x] = 1;
  }
  // Picks the painter in the same order as the twin check in the random test: any non-zero angle
  // rotates, otherwise a size other than 100 scales, otherwise it copies straight.
  void pinta(const Sprite &s, int32_t x, int32_t y, int32_t angle, int32_t size) {
    const bool eh = s.flags & FLAG_ESPEJO_H, ev = s.flags & FLAG_ESPEJO_V;
    if (angle != 0) {
      const Cuadro q = cuadro_rotado(s, x, y, angle, size);
      // recorre_cuadro visits each row fy inside the clip. For each row it gives the span's left
      // and right ends in fixed point: screen x, plus texel coordinates (u, v) at each end.
      recorre_cuadro(q, cy0, cy1 - 1, [&](int64_t fy, int64_t xL, int64_t uL, int64_t vL, int64_t xR,
                                          int64_t uR, int64_t vR) {
        // n is the span in whole pixels, and a span whose ends fall on one pixel column paints
        // nothing. The texel steps are (end - start) / n, so pixel i of the span reads the texel i
        // steps along.
        const int64_t xl = fix_int(xL), n = fix_int(xR) - xl;
        if (n <= 0) return;
        for (int64_t i = 0; i <= n; i++)
          if (xl + i >= cx0 && xl + i < cx1)
            pon(xl + i, fy, s.pixels[fix_int(vL + i * ((vR - vL) / n)) * s.w + fix_int(uL + i * ((uR - uL) / n))]);
      });
    } else if (size != 100) {
      int64_t x0, y0, x1, y1;
      caja_escalada(s, x, y, size, x0, y0, x1, y1);
      const int64_t dw = x1 - x0 + 1, dh = y1 - y0 + 1;
      if (dw <= 0 || dh <= 0) return;
      // sx and sy are the texel step per target pixel in ESC_ONE units: 3 columns over 4 pixels
      // step 3/4 texel, as in the 150% case.
      const int64_t sx = s.w * ESC_ONE / dw, sy = s.h * ESC_ONE / dh;
      // The loops start at the first row and column inside the clip and stop at its far edge, so a
      // huge box costs only its visible part.
      for (int64_t j = std::max<int64_t>(0, cy0 - y0); j < dh && y0 + j < cy1; j++)
        for (int64_t i = std::max<int64_t>(0, cx0 - x0); i < dw && x0 + i < cx1; i++) {
          // A mirrored axis counts back from one unit below the far edge, so i = 0 reads the last
          // texel and not one past it.
          const int64_t u = eh ? s.w * ESC_ONE - 1 - i * sx : i * sx;
          const int64_t v = ev ? s.h * ESC_ONE - 1 - j * sy : j * sy;
          pon(x0 + i, y0 + j, s.pixels[esc_int(v) * s.w + esc_int(u)]);
        }
    } else {
      // The corner is the position minus the hot spot, with the hot spot measured from the far
      // edge on a mirrored axis: 16 wide with hot spot 8 gives x - 8 plain and x - 7 mirrored.
      const int64_t x0 = x - int64_t{eh ? s.w - 1 - s.cx : s.cx}, y0 = y - int64_t{ev ? s.h - 1 - s.cy : s.cy};
      for (int32_t j = 0; j < s.h; j++)
        for (int32_t i = 0; i < s.w; i++)
          pon(x0 + i, y0 + j, s.pixels[(ev ? s.h - 1 - j : j) * s.w + (eh ? s.w - 1 - i : i)]);
    }
  }
};

// Many random graphics (sizes, hot spots, holes), sizes, angles (quarter
// turns, negative ones), mirrors, translucency, positions across every edge
// and clip regions: put_sprite paints exactly what the plain rule paints, the
// testing twins hit exactly where it puts an opaque texel, and the whole run
// paints the pictures it painted when this test was written.
TEST_F(Render, RandomGraphicsPaintAsThePlainRuleSays) {
  // A fixed seed makes every run draw the same cases, which the final hash check depends on.
  uint32_t r = 2024;
  // A linear congruential step; the low 8 bits are dropped before reducing into 0..n-1.
  auto azar = [&](uint32_t n) {
    r = r * 1103515245u + 12345u;
    return static_cast<int32_t>((r >> 8) % n);
  };
  // Region 1 gets x0 in 0..59, x1 in 140..199, y0 in 0..49 and y1 in 110..159, so it always lies
  // inside the 200x160 screen.
  region[1].x0 = azar(60);
  region[1].x1 = 140 + azar(60);
  region[1].y0 = azar(50);
  region[1].y1 = 110 + azar(50);
  std::vector<uint8_t> esperado, mascara(AN * AL);
  // Each case's screen is folded into this 64-bit hash byte by byte, xor then multiply.
  uint64_t huella = 1469598103934665603u;
  for (int caso = 0; caso < 600; caso++) {
    // When caso is a multiple of 5 the width is 1..3, and when it is a multiple of 7 the height
    // is; otherwise each is 1..40. This makes the thinnest graphics come up often.
    const int32_t w = 1 + azar(caso % 5 ? 40 : 3), h = 1 + azar(caso % 7 ? 40 : 3);
    const int32_t hueco = azar(4);  // 0: no holes; else about hueco/4 of the texels transparent
    std::vector<std::pair<int, int>> centro;
    // Half the graphics get control point 0 at a random pixel; the rest keep the centre.
    if (azar(2)) centro.push_back({azar(w), azar(h)});
    grafico(1, w, h, [&](int, int) { return static_cast<uint8_t>(azar(4) < hueco ? 0 : 1 + azar(255)); },
            centro);
    int32_t angle = 0;
    // Case 0 gives a quarter turn from -360000 to 360000, case 1 any angle in that range, and case
    // 2 a small one within 1000; case 3 leaves 0.
    switch (azar(4)) {
      case 0: angle = (azar(9) - 4) * 90000; break;
      case 1: angle = azar(720001) - 360000; break;
      case 2: angle = azar(2001) - 1000; break;
    }
    // Two cases in three are at 100%; the rest are anywhere from 0 to 400.
    const int32_t size = azar(3) ? 100 : azar(401);
    const int32_t flags = azar(8);
    // -1 paints to the whole screen; region 1 is used in one case in three.
    const int32_t reg = azar(3) ? -1 : 1;
    // Positions run from 40 pixels before each edge to 39 past the far one.
    const int32_t x = azar(AN + 80) - 40, y = azar(AL + 80) - 40;
    // The background differs per pixel and per case, so translucent writes read varied destination
    // colours.
    for (size_t i = 0; i < pantalla.size(); i++) pantalla[i] = static_cast<uint8_t>(i * 7 + caso);
    Sprite s;
    // lee_sprite reads the graphic with these flags, so the reference sees the same mirrors as
    // put_sprite.
    ASSERT_TRUE(lee_sprite(codigos[FICHERO][1], flags, s));
    esperado = pantalla;
    // The clip starts as the whole screen; region 1's rectangle replaces it when the case uses
    // that region.
    Referencia ref{esperado, std::vector<uint8_t>(AN * AL), 0, 0, AN, AL, (flags & FLAG_TRANSLUCIDO) != 0};
    if (reg == 1) {
      ref.cx0 = region[1].x0, ref.cy0 = region[1].y0, ref.cx1 = region[1].x1, ref.cy1 = region[1].y1;
    }
    ref.pinta(s, x, y, angle, size);
    put_sprite(FICHERO, 1, x, y, angle, size, flags, reg, pantalla.data(), AN, AL);
    const std::string que = "case " + std::to_string(caso) + ": " + std::to_string(w) + "x" +
                            std::to_string(h) + " angle " + std::to_string(angle) + " size " +
                            std::to_string(size) + " flags " + std::to_string(flags) + " region " +
                            std::to_string(reg) + " at " + std::to_string(x) + "," + std::to_string(y);
    ASSERT_EQ(pantalla, esperado) << que;
    for (uint8_t c : pantalla) huella = (huella ^ c) * 1099511628211u;

    // The testing twin over a mask with one set byte.
    const int32_t mx = azar(AN), my = azar(AL);
    std::fill(mascara.begin(), mascara.end(), 0);
    mascara[my * AN + mx] = 1;
    DestinoTemporal destino(mascara.data(), AN, AL);
    // The clip globals take the reference's rectangle, so the twins clip as the paint did.
    clipx0 = ref.cx0, clipy0 = ref.cy0, clipx1 = ref.cx1, clipy1 = ref.cy1;
    const bool choca = angle != 0   ? test_rotado(s, cuadro_rotado(s, x, y, angle, size))
                       : size != 100 ? test_escalado(s, x, y, size)
                                     : test_sin_escala(s, x, y);
    ASSERT_EQ(choca, ref.toca[my * AN + mx] != 0) << que << " mask at " << mx << "," << my;
  }
  // Any change to any pixel painted in any of the 600 cases changes this value.
  EXPECT_EQ(huella, 3895927231214891063u);
}

TEST_F(Render, HugeSizesAndFarPositionsCostOnlyTheirVisiblePart) {
  grafico(1, 16, 16, patron);
  // Every call is either far off the screen or at a size far beyond it. The 27 combinations times
  // two calls must finish within 2 seconds, which needs the work to follow only the visible part.
  const auto t0 = std::chrono::steady_clock::now();
  for (int32_t angle : {0, 1, 45000})
    for (int32_t size : {2147483647, 100000000, -2147483647 - 1})
      for (int32_t x : {-2147483647 - 1, 100, 2147483647}) {
        put_sprite(FICHERO, 1, x, 50, angle, size, 0, -1, pantalla.data(), AN, AL);
        // A tripled, doubly mirrored graphic at y -2147483648, far above the screen.
        put_sprite(FICHERO, 1, x, -2147483647 - 1, angle, 300, 3, -1, pantalla.data(), AN, AL);
      }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(s, 2.0);
}

TEST_F(Render, PutSpriteChecksInOrderAndRestoresTheTarget) {
  grafico(1, 4, 4, patron);
  // The cases follow put_sprite's check order: file number (109), graph number range (110),
  // whether the file is loaded (111), and whether the graph exists (121).
  struct {
    int32_t file, graph, region, error;
  } casos[] = {{64, 0, 0, 109}, {-1, 1, 0, 109}, {1, 0, 0, 110},  {1, 1000, 0, 110},
               {0, 1999, 0, 111}, {2, 1, 0, 111}, {1, 5, 0, 121},  {1, 1, 0, 0}};
  // Slot 0 has no table here, so file 0 with graph 1999, within file 0's code range, passes the
  // number checks and fails as unloaded with 111.
  g[0].grf = nullptr;
  for (auto c : casos)
    EXPECT_EQ(error_de([&] {
                put_sprite(c.file, c.graph, 10, 10, 0, 100, 0, c.region, fondo.data(), AN, AL);
              }),
              c.error)
        << c.file << "," << c.graph;
  // The drawing went to fondo, yet afterwards copia and vga_an are the screen's again, after
  // failing calls as well.
  EXPECT_EQ(copia, pantalla.data());
  EXPECT_EQ(vga_an, AN);
  EXPECT_EQ(fondo[10 * AN + 10], patron(2, 2)) << "drawn into the given buffer";
  EXPECT_EQ(pintado(pantalla), Caja{});
  region[5] = Region{AN + 10, AN + 20, 0, 10};
  EXPECT_EQ(error_de([&] { put_sprite(1, 5, 10, 10, 0, 100, 0, 5, fondo.data(), AN, AL); }), 0)
      << "a region outside the buffer: silently nothing, before the missing graphic";
}

TEST_F(Render, EqualDepthsPaintInTableOrderAndThePointerInFront) {
  grafico(1, 8, 8, [](int, int) { return uint8_t{1}; });
  grafico(2, 8, 8, [](int, int) { return uint8_t{2}; });
  grafico(3, 8, 8, [](int, int) { return uint8_t{3}; });
  // The boxes are a 46..53, b 48..55, c 50..57 and the pointer 52..59; the higher depth is painted
  // first, so lower depths show in front.
  int32_t a = proceso(1, 50, 50, 5), b = proceso(2, 52, 52, 5), c = proceso(3, 54, 54, 6);
  int32_t invisible = proceso(1, 20, 20, 0);
  mem[invisible + loc::ctype] = 1;  // belongs to a scroll window
  int32_t *m = &mem[glob::mouse];
  m[mouse_f::file] = FICHERO;
  m[mouse_f::graph] = 1;
  m[mouse_f::x] = 56;
  m[mouse_f::y] = 56;
  m[mouse_f::z] = 5;
  m[mouse_f::size] = 100;
  pinta_pantalla();
  EXPECT_EQ(pantalla[49 * AN + 49], 2) << "z 6 lies behind z 5";
  EXPECT_EQ(pantalla[52 * AN + 52], 2) << "the pointer wins the tie: painted first, behind";
  EXPECT_EQ(pantalla[56 * AN + 56], 1);
  EXPECT_EQ(pantalla[48 * AN + 48], 2) << "b after a at the same depth";
  EXPECT_EQ(pantalla[20 * AN + 20], 0);
  for (int32_t p : {a, b, c}) EXPECT_EQ(mem[p + loc::executed], 1);
  EXPECT_EQ(mem[invisible + loc::executed], 0);
  // A process that was not painted has box_x1 -1.
  EXPECT_EQ(mem[invisible + loc::box_x1], -1);
  EXPECT_TRUE(raton_pintado);
  // The pointer at (56, 56) with hot spot 4 gives 52..59, stored inclusive.
  EXPECT_EQ((Caja{raton_x0s, raton_y0s, raton_x1s, raton_y1s}), (Caja{52, 52, 59, 59}));

  // No pointer graphic: the error stays silent and there is no box.
  m[mouse_f::graph] = 0;
  pinta_pantalla();
  EXPECT_FALSE(raton_pintado);
}

// ------------------------------------------------------- graphics built-ins --

TEST_F(Render, PixelsOfTheBackgroundAndOfGraphics) {
  // Each of these is one pixel off the background, so none is written.
  llama(bi_put_pixel, {-1, 0, 5});
  llama(bi_put_pixel, {AN, 0, 5});
  llama(bi_put_pixel, {0, AL, 5});
  EXPECT_EQ(pintado(fondo), Caja{});
  // Only the colour's low byte is stored, so 0x1FF writes 0xFF.
  EXPECT_EQ(llama(bi_put_pixel, {3, 4, 0x1FF}), 3);
  EXPECT_EQ(fondo[4 * AN + 3], 0xFF);
  EXPECT_EQ(llama(bi_get_pixel, {3, 4}), 255);
  EXPECT_EQ(llama(bi_get_pixel, {AN, 0}), 0);
  EXPECT_EQ(pintado(pantalla), Caja{}) << "the frame buffer is not touched";

  grafico(1, 4, 3, patron);
  EXPECT_EQ(llama(bi_map_get_pixel, {FICHERO, 1, 3, 2}), patron(3, 2));
  // Column 4 is past the 4-wide graphic and reads 0 with no error; the put at x -1 that follows is
  // dropped the same way.
  EXPECT_EQ(llama(bi_map_get_pixel, {FICHERO, 1, 4, 0}), 0);
  llama(bi_map_put_pixel, {FICHERO, 1, 1, 1, 99});
  llama(bi_map_put_pixel, {FICHERO, 1, -1, 1, 99});
  EXPECT_EQ(pixeles(1)[1 * 4 + 1], 99);
  // A missing graph is error 121 rather than a 0 read.
  EXPECT_EQ(error_de([] { llama(bi_map_get_pixel, {FICHERO, 7, 0, 0}); }), 121);
  // clear_screen empties the background.
  EXPECT_EQ(llama(bi_clear_screen, {}), 0);
  EXPECT_EQ(pintado(fondo), Caja{});
}

TEST_F(Render, DefineRegionClipsToTheScreenThenChecks) {
  // The arguments are region, x, y, width and height. The end is -10 + 20 = 10, and the start is
  // then clipped to 0.
  EXPECT_EQ(llama(bi_define_region, {1, -10, -10, 20, 20}), 1);
  EXPECT_EQ(region[1].x0, 0);
  EXPECT_EQ(region[1].x1, 10);
  EXPECT_EQ(region[1].y0, 0);
  EXPECT_EQ(region[1].y1, 10);
  // 150 + 100 and 100 + 100 run past the screen and are cut to its width and height.
  EXPECT_EQ(llama(bi_define_region, {2, 150, 100, 100, 100}), 1);
  EXPECT_EQ(region[2].x1, AN);
  EXPECT_EQ(region[2].y1, AL);
  // A region starting past the screen's right edge fails with 120; region numbers 32 and -1 fail
  // with 108.
  EXPECT_EQ(error_de([] { llama(bi_define_region, {1, AN + 200, 0, 10, 10}); }), 120);
  EXPECT_EQ(error_de([] { llama(bi_define_region, {32, 0, 0, 10, 10}); }), 108);
  EXPECT_EQ(error_de([] { llama(bi_define_region, {-1, 0, 0, 2147483647, 10}); }), 108);
  EXPECT_EQ(region[1].x1, 10) << "a failed call leaves the region";
  // A width of 2147483647 is cut to the screen width.
  EXPECT_EQ(llama(bi_define_region, {0, 0, 0, 2147483647, 2147483647}), 1);
  EXPECT_EQ(region[0].x1, AN);

  // Sprites clip to their region.
  grafico(1, 16, 16, patron);
  int32_t p = proceso(1, 5, 5);
  mem[p + loc::region] = 1;
  pinta(p);
  // At (5, 5) with hot spot 8 the graphic spans -3..12, and region 1 cuts it to 0..9.
  EXPECT_EQ(pintado(pantalla), (Caja{0, 0, 9, 9}));
  EXPECT_EQ(mem[p + loc::box_x0], 0);
  EXPECT_EQ(mem[p + loc::box_x1], 10) << "box clamped to the region's exclusive end";
}

TEST_F(Render, PutAndXputDrawIntoTheBackground) {
  grafico(1, 4, 4, patron, {{0, 0}});
  // Point 0 at (0, 0) puts the graphic's top-left corner on the position, so it covers 10..13 by
  // 20..23.
  EXPECT_EQ(llama(bi_put, {FICHERO, 1, 10, 20}), FICHERO);
  EXPECT_EQ(pintado(fondo), (Caja{10, 20, 13, 23}));
  EXPECT_EQ(pintado(pantalla), Caja{});
  region[3] = Region{0, 8, 0, AL};
  llama(bi_xput, {FICHERO, 1, 10, 40, 0, 200, 1, 3});  // mirrored and doubled: x 4..11
  // Doubled, the mirrored hot spot is (4 - 1 - 0) * 2 = 6, so the box starts at 10 - 6 = 4. x 4
  // and 5 show source column 3, and x 6 and 7 show column 2.
  EXPECT_EQ(fondo[40 * AN + 4], patron(3, 0));
  EXPECT_EQ(fondo[40 * AN + 7], patron(2, 0));
  EXPECT_EQ(fondo[40 * AN + 8], 0) << "cut at the region";
  // Graph 0 fails with 110.
  EXPECT_EQ(error_de([] { llama(bi_xput, {FICHERO, 0, 0, 0, 0, 100, 0, 0}); }), 110);
}

TEST_F(Render, PutScreenClearsAndDrawsFromTheTopLeftCorner) {
  // The background starts as 9, so only the picture's pixels being non-zero afterwards shows that
  // put_screen cleared the rest.
  fondo.assign(AN * AL, 9);
  grafico(1, 30, 20, patron, {{0, 0}});
  llama(bi_put_screen, {FICHERO, 1});
  EXPECT_EQ(pintado(fondo), (Caja{0, 0, 29, 19}));
  EXPECT_EQ(fondo[0], patron(0, 0));
  // Graph 2 has its hot spot at the centre, yet it is still drawn from the top-left corner.
  grafico(2, 30, 20, patron);
  llama(bi_put_screen, {FICHERO, 2});
  EXPECT_EQ(pintado(fondo), (Caja{0, 0, 29, 19}));
  EXPECT_EQ(fondo[0], patron(0, 0));
}

TEST_F(Render, MapPutDrawsIntoAnotherGraphic) {
  grafico(1, 10, 10, [](int, int) { return uint8_t{0}; });
  grafico(2, 4, 4, [](int x, int) { return static_cast<uint8_t>(x == 0 ? 0 : 3); });
  // The arguments are file, destination graph, source graph, x and y. The source hot spot (2, 2)
  // at (9, 9) puts its corner at (7, 7).
  llama(bi_map_put, {FICHERO, 1, 2, 9, 9});
  const uint8_t *d = pixeles(1);
  EXPECT_EQ(d[9 * 10 + 9], 3) << "centre (2,2): the top-left 3x3 quarter lands at 7..9";
  EXPECT_EQ(d[7 * 10 + 7], 0) << "colour 0 transparent";
  EXPECT_EQ(d[7 * 10 + 8], 3);
  EXPECT_EQ(d[6 * 10 + 8], 0);
  EXPECT_EQ(error_de([] { llama(bi_map_put, {FICHERO, 3, 2, 0, 0}); }), 121) << "destination first";
  EXPECT_EQ(error_de([] { llama(bi_map_xput, {FICHERO, 1, 3, 0, 0, 0, 100, 0}); }), 121);
}

TEST_F(Render, MapBlockCopyMovesABlockAndIgnoresBoxesOutside) {
  grafico(1, 8, 8, [](int, int) { return uint8_t{0}; });
  grafico(2, 8, 8, patron, {{7, 7}});
  // The arguments are file, destination graph and its x and y, source graph and its x and y, then
  // width and height: the 2x2 block at (3, 3) of graph 2 goes to (1, 2) of graph 1.
  llama(bi_map_block_copy, {FICHERO, 1, 1, 2, 2, 3, 3, 2, 2});
  const uint8_t *d = pixeles(1);
  // The source control point (7, 7) plays no part: source (3, 3) lands at (1, 2) as given.
  EXPECT_EQ(d[2 * 8 + 1], patron(3, 3));
  EXPECT_EQ(d[3 * 8 + 2], patron(4, 4));
  EXPECT_EQ(d[2 * 8 + 3], 0) << "only the w x h block";
  EXPECT_EQ(d[4 * 8 + 1], 0);
  std::vector<uint8_t> antes(d, d + 64);
  // A destination box outside graph 1, even at x -2147483647, copies nothing and raises no error.
  EXPECT_EQ(error_de([] { llama(bi_map_block_copy, {FICHERO, 1, 20, 0, 2, 0, 0, 4, 4}); }), 0);
  EXPECT_EQ(error_de([] { llama(bi_map_block_copy, {FICHERO, 1, -2147483647, 0, 2, 0, 0, 4, 4}); }), 0);
  EXPECT_TRUE(std::equal(antes.begin(), antes.end(), d));
  // Error order: file 64 (109), graph 0 or 1000 (110), unloaded file 3 (111), then a missing graph
  // 9 as destination or as source (121).
  struct {
    std::initializer_list<int32_t> args;
    int32_t error;
  } casos[] = {{{64, 1, 0, 0, 2, 0, 0, 1, 1}, 109}, {{FICHERO, 0, 0, 0, 2, 0, 0, 1, 1}, 110},
               {{FICHERO, 1, 0, 0, 1000, 0, 0, 1, 1}, 110}, {{3, 1, 0, 0, 2, 0, 0, 1, 1}, 111},
               {{FICHERO, 9, 0, 0, 2, 0, 0, 1, 1}, 121}, {{FICHERO, 1, 0, 0, 9, 0, 0, 1, 1}, 121}};
  for (auto &c : casos) EXPECT_EQ(error_de([&] { llama(bi_map_block_copy, c.args); }), c.error);
}

TEST_F(Render, ScreenCopyHalvesByDroppingEveryOtherRowAndColumn) {
  for (int y = 0; y < AL; y++)
    for (int x = 0; x < AN; x++) pantalla[y * AN + x] = static_cast<uint8_t>(x + 3 * y);
  grafico(1, AN / 2, AL / 2, [](int, int) { return uint8_t{1}; });
  // The arguments are region, file, graph, x, y, width and height: region 0, the whole screen,
  // goes into the half-size graphic.
  EXPECT_EQ(llama(bi_screen_copy, {0, FICHERO, 1, 0, 0, AN / 2, AL / 2}), 0);
  const uint8_t *d = pixeles(1);
  for (int y = 0; y < AL / 2; y++)
    for (int x = 0; x < AN / 2; x++)
      ASSERT_EQ(d[y * (AN / 2) + x], static_cast<uint8_t>(2 * x + 6 * y)) << x << "," << y;
  // Clamped to the graphic: a block past its corner copies only what fits.
  grafico(2, 4, 4, [](int, int) { return uint8_t{1}; });
  llama(bi_screen_copy, {0, FICHERO, 2, 2, -5, 100, 100});
  EXPECT_EQ(pixeles(2)[0 * 4 + 1], 1);
  EXPECT_EQ(pixeles(2)[0 * 4 + 2], 0) << "colour 0 copied too";
  // Region 32 fails with 108, file 64 with 109, and a missing graph 5 with 121.
  EXPECT_EQ(error_de([] { llama(bi_screen_copy, {32, FICHERO, 1, 0, 0, 1, 1}); }), 108);
  EXPECT_EQ(error_de([] { llama(bi_screen_copy, {0, 64, 1, 0, 0, 1, 1}); }), 109);
  EXPECT_EQ(error_de([] { llama(bi_screen_copy, {0, FICHERO, 5, 0, 0, 1, 1}); }), 121);
}

TEST_F(Render, ControlPointsAndTheirScreenPositions) {
  // Point 0 at (10, 5) is the hot spot, point 1 lies 5 pixels right of it, and point 2 at (-3, 2)
  // lies outside the graphic.
  grafico(1, 20, 10, patron, {{10, 5}, {15, 5}, {-3, 2}});
  const int32_t ox = glob::first_free + 20, oy = ox + 1;
  // get_point takes file, graph, point number and two memory addresses, and stores the point's raw
  // coordinates there.
  EXPECT_EQ(llama(bi_get_point, {FICHERO, 1, 2, ox, oy}), 0);
  EXPECT_EQ(mem[ox], -3);
  EXPECT_EQ(mem[oy], 2);
  mem[ox] = 77;
  llama(bi_get_point, {FICHERO, 1, 3, ox, oy});
  EXPECT_EQ(mem[ox], 77) << "no such point: nothing stored";

  // get_real_point works on the calling process, here the one at id, placed at (100, 50).
  int32_t *yo = &mem[id];
  yo[loc::file] = FICHERO;
  yo[loc::graph] = 1;
  yo[loc::x] = 100;
  yo[loc::y] = 50;
  // Unturned, point 1 lands at 100 + 5; mirrored at 100 - 5; doubled at 100 + 10. A quarter turn
  // moves it 5 up to (100, 45), and flag 2 then puts it 5 down. With resolution 10 the offset is
  // scaled: 100 + 5 * 10 = 150.
  struct {
    int32_t angle, size, flags, res, x, y;
  } casos[] = {{0, 100, 0, 0, 105, 50},     {0, 100, 1, 0, 95, 50},  {0, 200, 0, 0, 110, 50},
               {0, 200, 1, 0, 90, 50},      {90000, 100, 0, 0, 100, 45}, {180000, 100, 0, 0, 95, 50},
               {90000, 100, 2, 0, 100, 55}, {0, 100, 0, 10, 150, 50}};
  for (auto c : casos) {
    yo[loc::angle] = c.angle;
    yo[loc::size] = c.size;
    yo[loc::flags] = c.flags;
    yo[loc::resolution] = c.res;
    EXPECT_EQ(llama(bi_get_real_point, {1, ox, oy}), 1);
    EXPECT_EQ(mem[ox], c.x) << c.angle << " " << c.size << " " << c.flags << " " << c.res;
    EXPECT_EQ(mem[oy], c.y) << c.angle << " " << c.size << " " << c.flags << " " << c.res;
  }
  // Point 3 does not exist, giving 133.
  EXPECT_EQ(error_de([] { llama(bi_get_real_point, {3, glob::first_free, glob::first_free}); }), 133);
  yo[loc::file] = 64;
  // A process file of 64 fails with 109.
  EXPECT_EQ(error_de([] { llama(bi_get_real_point, {0, glob::first_free, glob::first_free}); }), 109);
}

}  // namespace
