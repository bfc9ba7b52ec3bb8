// Scroll and mode-7 windows pixel for pixel: tiling and clamping of planes,
// the camera logic, parallax, the shifted image against a full redraw,
// kill_invisible, errors, unloading a shown graphic, collision through a
// plane, hostile positions and sizes; the mode-7 ground, ceiling, outside
// graphic, its sprites by depth and the sine tables.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "builtins/builtins.h"
#include "collision/collision.h"
#include "core/builtin_list.h"
#include "core/core.h"
#include "render/planes.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"
#include "kit/png_io.h"

#include "support.h"

#include "core/builtin_decls.h"

namespace {

constexpr int32_t AN = 320, AL = 200;  // test screen
constexpr int32_t FICHERO = 1;
constexpr uint8_t FONDO = 77;          // what the screen holds before painting

std::vector<uint8_t> pantalla;

class Planos : public testing::Test {
 protected:
  // Each test gets a 320x200 screen filled with FONDO, whose painting goes into pantalla through
  // copia, zeroed code tables, and every region covering the whole screen, so nothing leaks in
  // from an earlier test.
  void SetUp() override {
    vga_an = AN;
    vga_al = AL;
    juego_de_prueba();
    suelta_pantalla_y_graficos();  // the test brings its own
    init_sin_cos();
    reinicia_ventanas();
    // px reads this buffer, so any pixel still equal to FONDO after painting is one that no plane
    // wrote.
    pantalla.assign(AN * AL, FONDO);
    copia = pantalla.data();
    std::memset(codigos, 0, sizeof codigos);
    registros.clear();
    g[FICHERO].grf = codigos[FICHERO];
    g[0].grf = codigos[0];
    for (Region &r : region) r = Region{0, AN, 0, AL};
  }
  // Windows are reset and copia cleared again, so a later paint cannot write into this test's
  // buffer.
  void TearDown() override {
    reinicia_ventanas();
    copia = nullptr;
    for (auto &slot : g) slot = FileSlot{};
  }
};

// A distinct colour for every pixel of a graphic up to 255 x 255 (never 0).
uint8_t patron(int x, int y) { return static_cast<uint8_t>(1 + (x * 7 + y * 13) % 251); }
// Stripes with holes: colour 0 where (x + y) % 5 == 0.
uint8_t agujereado(int x, int y) { return (x + y) % 5 == 0 ? 0 : patron(x, y); }

// Makes a live process linked under id_start, with file FICHERO and size 100, and returns its
// offset into mem. Callers set loc fields through that offset; a ctype of 1 puts the process on a
// plane, while 0 places it in screen coordinates.
int32_t proceso(int32_t ctype, int32_t graph, int32_t x, int32_t y, int32_t z = 0) {
  int32_t n = nuevo_proceso_call();
  enlaza_proceso(n, id_start, true);
  int32_t *p = &mem[n];
  p[loc::file] = FICHERO;
  p[loc::graph] = graph;
  p[loc::x] = x;
  p[loc::y] = y;
  p[loc::z] = z;
  p[loc::ctype] = ctype;
  p[loc::status] = ST_ALIVE;
  p[loc::size] = 100;
  return n;
}

// Scroll and mode-7 control blocks sit one after another in mem, each scroll_f::size or m7_f::size
// words long, so window n starts n blocks past its base.
int32_t *bloque_scroll(int n) { return &mem[glob::scroll + scroll_f::size * n]; }
int32_t *bloque_m7(int n) { return &mem[glob::m7 + m7_f::size * n]; }

// Returns the error start_scroll raised, or 0 when it started; the tests treat 0 as success.
int32_t arranca(std::initializer_list<int32_t> args) {
  return error_de([&] { llama(bi_start_scroll, args); });
}

uint8_t px(int x, int y) { return pantalla[y * AN + x]; }

// ------------------------------------------------------------ scroll ---

TEST_F(Planos, SmallGraphicIsTiledOnBothAxesEvenWithFlagsZero) {
  // A 100x100 graphic in a 320x200 window repeats every 100 pixels. Pixel (250, 130) therefore
  // shows agujereado(50, 30), and its holes stay colour 0 because there is no second plane.
  grafico(1, 100, 100, agujereado);
  ASSERT_EQ(arranca({0, FICHERO, 1, 0, 0, 0}), 0);
  EXPECT_EQ(iscroll[0].on, 1);
  // The wrap bits are set although flags was 0, because the graphic is smaller than the window on
  // both axes.
  EXPECT_EQ(iscroll[0].flags, WRAP_X0 | WRAP_Y0);
  pinta_scroll(0);
  for (int y = 0; y < AL; y++)
    for (int x = 0; x < AN; x++) ASSERT_EQ(px(x, y), agujereado(x % 100, y % 100)) << x << "," << y;
}

TEST_F(Planos, NonWrappingPlaneIsClampedAndWrappingPlaneTakesAnyPosition) {
  grafico(1, 640, 200, [](int x, int y) { return static_cast<uint8_t>(1 + (x + y) % 200); });
  grafico(2, 100, 100, patron);
  struct Caso {
    int32_t graph, pedido, queda;  // requested x0 and what the block holds after painting
    int col0;                      // graphic column at the window's left edge
  } casos[] = {{1, 500, 320, 320}, {1, -10, 0, 0}, {1, 200, 200, 200}, {2, -1, -1, 99}, {2, 1234, 1234, 34}};
  for (const Caso &c : casos) {
    ASSERT_EQ(arranca({0, FICHERO, c.graph, 0, 0, 0}), 0);
    bloque_scroll(0)[scroll_f::x0] = c.pedido;
    pinta_scroll(0);
    EXPECT_EQ(bloque_scroll(0)[scroll_f::x0], c.queda) << c.pedido;
    // Graphic 1's colour depends only on x + y, so at row 0 it is 1 + column % 200.
    const uint8_t esperado = c.graph == 1 ? static_cast<uint8_t>(1 + c.col0 % 200) : patron(c.col0, 0);
    EXPECT_EQ(px(0, 0), esperado) << c.pedido;
  }
}

TEST_F(Planos, OnlyTheBackgroundExistingMakesAOnePlaneWindow) {
  // Only the background exists (file 0, graphic 0, background 5). Its 50x40 image fills the window
  // by itself, so screen (60, 45) shows tile pixel (60 % 50, 45 % 40) = (10, 5).
  grafico(5, 50, 40, patron, {}, 0);
  ASSERT_EQ(arranca({0, 0, 0, 5, 0, 0}), 0);
  EXPECT_EQ(iscroll[0].on, 1);
  EXPECT_EQ(iscroll[0].plano[0].graph, 5);
  pinta_scroll(0);
  EXPECT_EQ(px(60, 45), patron(10, 5));
}

TEST_F(Planos, StartPositionIsControlPointZero) {
  grafico(1, 400, 300, patron, {{30, 20}});
  ASSERT_EQ(arranca({0, FICHERO, 1, 0, 0, 0}), 0);
  EXPECT_EQ(bloque_scroll(0)[scroll_f::x0], 30);
  EXPECT_EQ(bloque_scroll(0)[scroll_f::y0], 20);
}

// Region 1 is the zone inside which the camera moves without scrolling. Region 2 is the zone the
// camera is never let out of, and the step allowed inside it is limited.
TEST_F(Planos, CameraIsCentredOrHeldInItsRegions) {
  grafico(1, 1000, 800, patron);
  grafico(2, 8, 8, [](int, int) { return 9; });
  region[1] = Region{100, 220, 50, 150};  // free zone
  region[2] = Region{20, 300, 10, 190};   // never left
  ASSERT_EQ(arranca({0, FICHERO, 1, 0, 0, 0}), 0);
  int32_t cam = proceso(1, 2, 300, 250);
  int32_t *b = bloque_scroll(0);
  b[scroll_f::camera] = cam;
  pinta_scroll(0);
  // Centring puts the camera at the window's middle: 300 - 160 = 140 and 250 - 100 = 150.
  EXPECT_EQ(b[scroll_f::x0], 300 - AN / 2);
  EXPECT_EQ(b[scroll_f::y0], 250 - AL / 2);
  EXPECT_EQ(px(AN / 2, AL / 2), 9) << "the camera process is painted at the centre";
  mem[cam + loc::x] = 10;  // near the edge: the clamp wins over the centring
  pinta_scroll(0);
  // Centring on x = 10 asks for 10 - 160 = -150, and the non-wrapping plane clamps that to 0.
  EXPECT_EQ(b[scroll_f::x0], 0);

  // region1: the process moves freely inside it; outside, the plane follows.
  b[scroll_f::region1] = 1;
  // A camera of 0 leaves the position to the block, so this pass simply paints at (0, 0) before
  // the camera is set again.
  b[scroll_f::camera] = 0;  // back to the corner through the block
  b[scroll_f::x0] = 0;
  b[scroll_f::y0] = 0;
  pinta_scroll(0);
  b[scroll_f::camera] = cam;
  mem[cam + loc::x] = 150;
  mem[cam + loc::y] = 100;
  pinta_scroll(0);
  EXPECT_EQ(b[scroll_f::x0], 0);
  EXPECT_EQ(b[scroll_f::y0], 0);
  mem[cam + loc::x] = 250;  // screen x 250 is 31 past x1 - 1
  pinta_scroll(0);
  EXPECT_EQ(b[scroll_f::x0], 31);
  // region2 with speed: inside it the step is limited.
  b[scroll_f::region1] = -1;
  b[scroll_f::region2] = 2;
  b[scroll_f::speed] = 4;
  // With x0 = 31 the process sits at screen 400 - 31 = 369. That is 70 past region 2's right edge,
  // so the plane jumps by 70 to 101 with no speed limit.
  mem[cam + loc::x] = 400;  // screen 369, outside region 2: dx = 369 - 300 + 1
  pinta_scroll(0);
  EXPECT_EQ(b[scroll_f::x0], 31 + 70);
  // Now at screen 399 - 100 = 299. Centring wants 400 - 160 = 240, which is 139 more than 101, but
  // speed caps the step at 4, so 105.
  pinta_scroll(0);  // now at screen 299, inside: centring wants +139, limited to 4
  EXPECT_EQ(b[scroll_f::x0], 101 + 4);
  // A camera that dies leaves the window where it is.
  mem[cam + loc::id] = 0;
  pinta_scroll(0);
  EXPECT_EQ(b[scroll_f::x0], 105);
}

TEST_F(Planos, RatioMovesTheBackgroundByItsShareOfTheForegroundMove) {
  grafico(1, 2000, 400, agujereado);
  grafico(2, 2000, 400, patron);
  grafico(3, 4, 4, [](int, int) { return 9; });
  // The background moves by foreground move * 100 / ratio. A 40-pixel foreground move gives 20 at
  // ratio 200 and 80 at ratio 50. Ratio 0 leaves x1 at the 7 the game wrote.
  for (int32_t ratio : {200, 50, 0}) {
    ASSERT_EQ(arranca({0, FICHERO, 1, 2, 0, 0}), 0);
    EXPECT_EQ(iscroll[0].on, 2);
    int32_t *b = bloque_scroll(0);
    b[scroll_f::ratio] = ratio;
    b[scroll_f::x1] = 7;  // where the game put the background
    int32_t cam = proceso(1, 3, 160, 100);
    b[scroll_f::camera] = cam;
    pinta_scroll(0);
    mem[cam + loc::x] = 160 + 40;
    pinta_scroll(0);
    EXPECT_EQ(b[scroll_f::x0], 40);
    // The camera drives the background unless ratio is 0: then the block does.
    EXPECT_EQ(b[scroll_f::x1], ratio ? 40 * 100 / ratio : 7) << ratio;
    // The camera is freed so the next ratio starts with a new process and a fresh window.
    mem[cam + loc::status] = ST_FREE;
  }
}

// Composes window n into a fresh picture, without its camera logic.
std::vector<uint8_t> compuesta(int n) {
  // The window is painted into its own buffer by pointing copia at it for the call, with snum
  // choosing the window. copia is then pointed back at pantalla, because other painting writes
  // through that same pointer.
  std::vector<uint8_t> v(AN * AL, FONDO);
  copia = v.data();
  snum = n;
  if (iscroll[n].on == 1) scroll_simple();
  if (iscroll[n].on == 2) scroll_parallax();
  copia = pantalla.data();
  return v;
}

// Paints window 0 (its camera logic moving it), then compares its picture
// with the one refresh_scroll draws afresh at the same positions.
void compara_con_refresh(const char *que) {
  // The first picture comes from the shifted image left by pinta_scroll. The second comes from the
  // same positions after refresh_scroll, so any difference means the shift left stale or misplaced
  // pixels.
  pinta_scroll(0);
  std::vector<uint8_t> antes = compuesta(0);
  llama(bi_refresh_scroll, {0});
  ASSERT_EQ(antes, compuesta(0)) << que;
}

TEST_F(Planos, ShiftedImageEqualsAFullRedrawAtTheSamePosition) {
  // Foreground lines of every kind: holes, long runs, and lines too busy for runs.
  grafico(1, 333, 251, [](int x, int y) -> uint8_t {
    // x % 2 gives colour on odd columns only, and 333 columns hold 166 odd ones, so every coloured
    // pixel is a run of one.
    if (y % 3 == 0) return x % 2 ? patron(x, y) : 0;                  // 166 runs
    if (y % 3 == 1) return (x / 40) % 2 ? 0 : patron(x, y);           // a few runs
    return agujereado(x, y);
  });
  grafico(2, 97, 61, patron);
  region[3] = Region{10, 300, 5, 180};
  // A fixed linear congruential sequence, so every run takes the same walk of positions.
  uint32_t r = 99;
  for (int32_t flags : {0, WRAP_X0 | WRAP_Y0}) {
    ASSERT_EQ(arranca({0, FICHERO, 1, 2, 3, flags}), 0);
    int32_t *b = bloque_scroll(0);
    b[scroll_f::ratio] = 300;
    for (int paso = 0; paso < 60; paso++) {
      r = r * 1103515245u + 12345u;
      // Every 13th step may move up to 400 pixels, more than the 320-pixel window, so the old
      // image can't be shifted across and must be redrawn. The other steps move at most 7.
      const int32_t lejos = paso % 13 == 12 ? 400 : 7;  // now and then past half a window
      // (r >> 8) % 15 - 7 lies in -7..7. The y0 and x1 steps are likewise centred on zero, while
      // y1 only ever decreases by 0..4.
      b[scroll_f::x0] += static_cast<int32_t>((r >> 8) % (2 * lejos + 1)) - lejos;
      b[scroll_f::y0] += static_cast<int32_t>((r >> 16) % 11) - 5;
      b[scroll_f::x1] += static_cast<int32_t>((r >> 4) % 9) - 4;
      b[scroll_f::y1] -= static_cast<int32_t>((r >> 12) % 5);
      compara_con_refresh(("step " + std::to_string(paso)).c_str());
    }
    // Through the camera too.
    int32_t cam = proceso(1, 0, 300, 300);
    b[scroll_f::camera] = cam;
    for (int paso = 0; paso < 30; paso++) {
      mem[cam + loc::x] += 3;
      mem[cam + loc::y] += paso % 2 ? -2 : 5;
      compara_con_refresh(("camera step " + std::to_string(paso)).c_str());
    }
    mem[cam + loc::status] = ST_FREE;
  }
}

TEST_F(Planos, TwoPlanesShowTheBackgroundThroughColourZero) {
  grafico(1, 320, 200, agujereado);
  // The background is a single colour, so every colour-0 hole in the foreground must show 200 and
  // every other pixel keeps its foreground colour.
  grafico(2, 320, 200, [](int, int) { return 200; });
  ASSERT_EQ(arranca({0, FICHERO, 1, 2, 0, 0}), 0);
  pinta_scroll(0);
  for (int y = 0; y < AL; y++)
    for (int x = 0; x < AN; x++) ASSERT_EQ(px(x, y), agujereado(x, y) ? agujereado(x, y) : 200);
}

TEST_F(Planos, StoppingAWindowRemovesTheProcessesNoWindowShows) {
  grafico(1, 400, 400, patron);
  ASSERT_EQ(arranca({0, FICHERO, 1, 0, 0, 0}), 0);
  // A plane process with cnumber 0 is shown in every window. When window 0, the only open one,
  // stops, that process is killed, while the screen process (ctype 0) lives on.
  int32_t todos = proceso(1, 0, 0, 0);
  int32_t en_pantalla = proceso(0, 0, 0, 0);
  EXPECT_EQ(llama(bi_stop_scroll, {0}), 0);
  EXPECT_EQ(mem[todos + loc::status], ST_KILLED);
  EXPECT_EQ(mem[en_pantalla + loc::status], ST_ALIVE);
  EXPECT_EQ(bloque_scroll(0)[scroll_f::x0], 0);

  ASSERT_EQ(arranca({0, FICHERO, 1, 0, 0, 0}), 0);
  ASSERT_EQ(arranca({1, FICHERO, 1, 0, 0, 0}), 0);
  int32_t en_1 = proceso(1, 0, 0, 0);
  // cnumber is a bit mask of windows: bit 1 (value 2) means window 1 alone. Stopping window 0
  // leaves this process alive, and stopping window 1 kills it.
  mem[en_1 + loc::cnumber] = 2;  // window 1 only
  int32_t en_ambas = proceso(1, 0, 0, 0);
  llama(bi_stop_scroll, {0});
  EXPECT_EQ(mem[en_1 + loc::status], ST_ALIVE);
  // en_ambas has cnumber 0, so it survives until no window that shows it remains open.
  EXPECT_EQ(mem[en_ambas + loc::status], ST_ALIVE) << "window 1 still shows it";
  llama(bi_stop_scroll, {1});
  EXPECT_EQ(mem[en_1 + loc::status], ST_KILLED);
  EXPECT_EQ(mem[en_ambas + loc::status], ST_KILLED);
}

TEST_F(Planos, ScrollErrorsAndTheWindowStaysOff) {
  grafico(1, 40, 40, patron);
  // Region 4 has x0 == x1. The case that names it fails with 146, while the others fail on their
  // own argument: window 10 or -1 gives 107, region 32 or -1 gives 108, and so on.
  region[4] = Region{10, 10, 0, 100};  // no width
  struct Caso {
    std::vector<int32_t> args;
    int32_t error;
  } casos[] = {
      {{10, FICHERO, 1, 0, 0, 0}, 107}, {{-1, FICHERO, 1, 0, 0, 0}, 107},
      {{2, FICHERO, 1, 0, 32, 0}, 108}, {{2, FICHERO, 1, 0, -1, 0}, 108},
      {{2, FICHERO, 1, 0, 4, 0}, 146},  {{2, 64, 1, 0, 0, 0}, 109},
      {{2, FICHERO, 1000, 0, 0, 0}, 110}, {{2, FICHERO, 1, -1, 0, 0}, 110},
      {{2, 7, 1, 0, 0, 0}, 111},        {{2, FICHERO, 3, 4, 0, 0}, 112},
      {{2, FICHERO, 0, 0, 0, 0}, 112},
  };
  for (const Caso &c : casos) {
    int32_t got = error_de([&] {
      sp = 0;
      for (int32_t a : c.args) pila[++sp] = a;
      builtin_argc = 6;
      bi_start_scroll();
    });
    EXPECT_EQ(got, c.error) << c.args[0] << "," << c.args[2] << "," << c.args[4];
    // Window 2 stays off after every failed start, so a bad call leaves nothing half opened.
    EXPECT_EQ(iscroll[2].on, 0);
  }
  EXPECT_EQ(error_de([] { llama(bi_stop_scroll, {10}); }), 107);
  EXPECT_EQ(error_de([] { llama(bi_move_scroll, {-3}); }), 107);
  // refresh_scroll raises no error for window 99, and for window 5 it returns the number it was
  // given.
  EXPECT_EQ(error_de([] { llama(bi_refresh_scroll, {99}); }), 0);
  EXPECT_EQ(llama(bi_refresh_scroll, {5}), 5);
}

TEST_F(Planos, MoveScrollRunsTheCameraAtOnce) {
  grafico(1, 1000, 1000, patron);
  ASSERT_EQ(arranca({0, FICHERO, 1, 0, 0, 0}), 0);
  int32_t cam = proceso(1, 0, 500, 400);
  bloque_scroll(0)[scroll_f::camera] = cam;
  // move_scroll applies the camera at once, without a paint, so x0 is 500 - 160 and y0 is 400 -
  // 100.
  EXPECT_EQ(llama(bi_move_scroll, {0}), 0);
  EXPECT_EQ(bloque_scroll(0)[scroll_f::x0], 500 - AN / 2);
  EXPECT_EQ(bloque_scroll(0)[scroll_f::y0], 400 - AL / 2);
}

TEST_F(Planos, UnloadingAShownMapStopsTheWindow) {
  for (auto &slot : g) slot = FileSlot{};
  // The slots are cleared first, so maps made by nuevo_mapa take the codes of a fresh file 0.
  inicia_graficos();  // file 0's own code table, where new maps go
  const int32_t code = nuevo_mapa(64, 64, 0, 0, 5);
  ASSERT_GE(code, FIRST_MAP);
  const int32_t otro = nuevo_mapa(64, 64, 0, 0, 6);
  ASSERT_EQ(arranca({0, 0, code, 0, 0, 0}), 0);
  int32_t vive = proceso(1, 0, 0, 0);
  // Unloading a map no window shows leaves window 0 on. Unloading the shown map turns the window
  // off and kills its plane processes.
  descarga_mapa(otro);  // not shown: nothing happens
  EXPECT_EQ(iscroll[0].on, 1);
  descarga_mapa(code);
  EXPECT_EQ(iscroll[0].on, 0);
  EXPECT_EQ(mem[vive + loc::status], ST_KILLED);
  pinta_scroll(0);  // nothing left to read
  EXPECT_EQ(px(0, 0), FONDO);
  libera_recursos();
}

TEST_F(Planos, CollisionAndOutRegionSeeProcessesThroughTheirPlane) {
  grafico(1, 1000, 1000, patron);
  grafico(2, 10, 10, [](int, int) { return 3; });
  region[5] = Region{20, 300, 20, 180};
  ASSERT_EQ(arranca({0, FICHERO, 1, 0, 5, 0}), 0);
  bloque_scroll(0)[scroll_f::x0] = 400;
  bloque_scroll(0)[scroll_f::y0] = 300;
  pinta_scroll(0);
  PlanoScroll pl;
  ASSERT_TRUE(plano_scroll(0, pl));
  // plano_scroll reports the window's screen origin (region 5 begins at x 20) and its scroll
  // offset. It returns false for window 1, which is not open.
  EXPECT_EQ(pl.x, 20);
  EXPECT_EQ(pl.scroll_x, 400);
  EXPECT_FALSE(plano_scroll(1, pl));
  // Map (450, 350) is screen (70, 70).
  int32_t en_plano = proceso(1, 2, 450, 350);
  int32_t en_pantalla = proceso(0, 2, 72, 73);
  mem[en_pantalla + loc::ptype] = 7;
  // The collision calls are made as the plane process.
  id = en_plano;
  EXPECT_EQ(llama(bi_collision, {7}), en_pantalla);
  // Moved to 450 on screen, the screen process is far from the plane process's screen position
  // (70, 70), even though 450 is that process's map x. No hit is found.
  mem[en_pantalla + loc::x] = 450;  // its map position is nowhere near on screen
  mem[en_plano + loc::idscan] = 0;
  EXPECT_EQ(llama(bi_collision, {7}), 0);
  // The pointer over the plane process's screen position (70, 70) finds it.
  mem[glob::mouse + mouse_f::x] = 71;
  mem[glob::mouse + mouse_f::y] = 69;
  // collision with type 0 tests the mouse against the screen position of each process. The pointer
  // at (71, 69) is within the plane process's 10x10 graphic drawn around (70, 70).
  EXPECT_EQ(llama(bi_collision, {0}), en_plano);
  mem[glob::mouse + mouse_f::x] = 451;  // its map position is not the screen's
  EXPECT_EQ(llama(bi_collision, {0}), 0);
  region[6] = Region{60, 70, 60, 70};
  // out_region also uses the screen position. (70, 70) lies in region 6 at first, giving 0; moved
  // to x 100..110, the region no longer holds it, giving 1.
  EXPECT_EQ(llama(bi_out_region, {en_plano, 6}), 0);
  region[6] = Region{100, 110, 60, 70};
  EXPECT_EQ(llama(bi_out_region, {en_plano, 6}), 1);
}

TEST_F(Planos, ProcessAtTheWindowsDepthIsPaintedInFront) {
  grafico(1, 320, 200, [](int, int) { return 40; });
  grafico(2, 10, 10, [](int, int) { return 3; });
  ASSERT_EQ(arranca({0, FICHERO, 1, 0, 0, 0}), 0);
  // A sprite at the window's own z is painted over the window, while one at z + 1 is covered by
  // it. Colour 40 at (150, 50) shows the plane drawn over the second sprite.
  proceso(0, 2, 50, 50, bloque_scroll(0)[scroll_f::z]);
  int32_t atras = proceso(0, 2, 150, 50, bloque_scroll(0)[scroll_f::z] + 1);
  (void)atras;
  mem[glob::text_z] = mem[glob::draw_z] = -1000;
  mem[glob::mouse + mouse_f::z] = -1000;
  pinta_pantalla();
  EXPECT_EQ(px(50, 50), 3);
  EXPECT_EQ(px(150, 50), 40);
}

TEST_F(Planos, HostilePositionsAndSizesStayInsideTheBuffers) {
  grafico(1, 37, 23, agujereado);
  grafico(2, 300, 300, patron);
  grafico(3, 5, 5, patron);
  // The region reaches past every screen edge. Flags 15 and 0 are both tried, with two windows
  // open over it.
  region[7] = Region{-50, 400, -30, 260};  // larger than the screen
  for (int32_t flags : {0, 15}) {
    ASSERT_EQ(arranca({0, FICHERO, 1, 2, 7, flags}), 0);
    ASSERT_EQ(arranca({1, FICHERO, 2, 0, 7, flags}), 0);
    // The camera starts at the most extreme coordinates, to exercise overflow in the centring
    // arithmetic.
    int32_t cam = proceso(1, 3, INT32_MAX, INT32_MIN);
    int32_t *b = bloque_scroll(0);
    for (int32_t v : {INT32_MAX, INT32_MIN, -1, 0, 1 << 30}) {
      b[scroll_f::x0] = v;
      b[scroll_f::y0] = ~v;
      b[scroll_f::x1] = v;
      // Each value is tried as a plane position along with its complement and a third of it, so
      // the axes get different extremes in the same pass.
      b[scroll_f::y1] = v / 3;
      pinta_scroll(0);
      compara_con_refresh("block positions");
    }
    b[scroll_f::camera] = bloque_scroll(1)[scroll_f::camera] = cam;
    for (int32_t res : {0, -1, 1, 7}) {
      mem[cam + loc::resolution] = res;
      b[scroll_f::ratio] = res - 3;
      b[scroll_f::region1] = res == 7 ? 3 : -1;
      // Region 3 is given x1 < x0 and y1 < y0 after the window opened, with speed at INT32_MIN, to
      // test the region and speed logic on values no start call would accept.
      region[3] = Region{500, -500, 400, -400};  // redefined to nonsense while open
      b[scroll_f::speed] = INT32_MIN;
      b[scroll_f::region2] = 3;
      pinta_scroll(0);
      pinta_scroll(1);
      // The move is made in unsigned arithmetic, so it wraps around without signed overflow. The
      // camera ends up anywhere in the int32 range over the four passes.
      mem[cam + loc::x] = static_cast<int32_t>(static_cast<uint32_t>(mem[cam + loc::x]) + INT32_MAX / 3);
      compara_con_refresh("camera far away");
    }
    mem[cam + loc::status] = ST_FREE;
    b[scroll_f::camera] = bloque_scroll(1)[scroll_f::camera] = 0;
  }
}

// The player itself: the window shifted frame by frame (frame 20) against
// refresh_scroll's redraw (frame 21), as shots.
TEST(PlanosJugados, ShiftedWindowEqualsItsRefreshInShots) {
  const std::string dir = testing::TempDir(), res = std::string(DERAZ_BUILD_DIR) + "/resdata";
  // The player runs headless in the resource directory for 100 frames and saves frames 2, 20 and
  // 21 as PNGs in the temporary directory.
  const std::string cmd = "cd " + res + " && " + DERAZ_BUILD_DIR + "/deraz --headless --frames 100" +
                          " --shot 2:" + dir + "pl2.png --shot 20:" + dir + "pl20.png --shot 21:" + dir +
                          "pl21.png " + DERAZ_BUILD_DIR + "/programs/sprite_planes.img";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  ASSERT_EQ(WEXITSTATUS(rc), 0);
  kit::Picture a, b, c, front;
  std::string err;
  ASSERT_TRUE(kit::read_png(dir + "pl2.png", a, err)) << err;
  ASSERT_TRUE(kit::read_png(dir + "pl20.png", b, err)) << err;
  ASSERT_TRUE(kit::read_png(dir + "pl21.png", c, err)) << err;
  ASSERT_TRUE(kit::read_png(std::string(DERAZ_TEST_DIR) + "/data/plane_front.png", front, err)) << err;
  // With paletted pictures the pixels are palette indices, so they can be compared with the
  // graphic's colours.
  ASSERT_TRUE(b.paletted && c.paletted);
  EXPECT_EQ(b.pixels, c.pixels) << "shifted image differs from the redraw";
  // Frame 2 differing from frame 20 shows the window moved, so the shift code was exercised before
  // the comparison.
  EXPECT_NE(a.pixels, b.pixels) << "the window never moved";
  // The camera left the foreground at (64, 27); it wraps (300x180 in 320x200).
  ASSERT_EQ(b.width, AN);
  for (int y = 0; y < AL; y++)
    for (int x = 0; x < AN; x++) {
      // The 8x8 block at (215..222, 135..142) is the walker sprite, so it is left out of the plane
      // check.
      if (x >= 215 && x <= 222 && y >= 135 && y <= 142) continue;  // the walker
      // The 300x180 foreground wraps inside the 320x200 screen. Screen (x, y) is foreground pixel
      // ((64 + x) % 300, (27 + y) % 180), and a 0 there must show a background colour above 200.
      const uint8_t f = front.pixels[((27 + y) % 180) * 300 + (64 + x) % 300];
      if (f) ASSERT_EQ(b.pixels[y * AN + x], f) << x << "," << y;
      else ASSERT_GT(b.pixels[y * AN + x], 200) << x << "," << y;  // the background
    }
}

// The demo's window scene from its recorded keys, headless, played twice:
// the replays agree frame for frame, the arrow keys move the scroll window,
// and the mode-7 field fills the lines below its horizon.
TEST(PlanosJugados, DemoWindowSceneReplaysFromRecordedKeys) {
  const std::string dir = testing::TempDir(), demo = std::string(DERAZ_BUILD_DIR) + "/demo";
  kit::Picture f[2][3];
  // Shots are taken at 110, 159 and 220, inside the 230 frames played.
  const int frames[3] = {110, 159, 220};  // after the opening animation and Space at 80
  for (int vez = 0; vez < 2; vez++) {
    std::string cmd = "cd " + demo + " && ../deraz --headless --frames 230 --input keys.txt";
    for (int k = 0; k < 3; k++)
      cmd += " --shot " + std::to_string(frames[k]) + ":" + dir + "demo" + std::to_string(vez) + "_" +
             std::to_string(k) + ".png";
    const int rc = std::system((cmd + " demo.img").c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    // Reaching --frames ends the player with 26, the same status as a closed window; any other
    // status means it stopped for some other reason.
    ASSERT_EQ(WEXITSTATUS(rc), 26);  // ended by --frames, as a closed window
    std::string err;
    for (int k = 0; k < 3; k++)
      ASSERT_TRUE(kit::read_png(dir + "demo" + std::to_string(vez) + "_" + std::to_string(k) + ".png", f[vez][k], err))
          << err;
  }
  // Both plays read the same keys, so each shot must match byte for byte.
  for (int k = 0; k < 3; k++) EXPECT_EQ(f[0][k].pixels, f[1][k].pixels) << "frame " << frames[k];
  // The scroll window (lines 20..119, below the title) moved between the shots.
  auto ventana = [&](int k) {
    // Rows 20..119 of the first play are copied out, to compare the scroll window's area between
    // shots.
    return std::vector<uint8_t>(f[0][k].pixels.begin() + 20 * AN, f[0][k].pixels.begin() + 120 * AN);
  };
  EXPECT_NE(ventana(0), ventana(1));
  EXPECT_NE(ventana(1), ventana(2));
  // Mode-7 window at line 124, horizon 16: every pixel below it is ground.
  for (int k = 0; k < 3; k++)
    for (int i = (124 + 16) * AN; i < AN * AL; i++) ASSERT_NE(f[0][k].pixels[i], 0) << frames[k] << ":" << i;
}

// ------------------------------------------------------------ mode 7 ---

int32_t arranca_m7(std::initializer_list<int32_t> args) {
  // Returns the error start_mode7 raised, or 0 when the window started.
  return error_de([&] { llama(bi_start_mode7, args); });
}

// Camera process of mode-7 window 0 at (x, y) looking along angle.
int32_t camara_m7(int32_t x, int32_t y, int32_t angle) {
  // The camera process is a screen process with graph 0. The window follows it through
  // m7_f::camera.
  int32_t c = proceso(0, 0, x, y);
  mem[c + loc::angle] = angle;
  bloque_m7(0)[m7_f::camera] = c;
  return c;
}

TEST_F(Planos, SineTablesAsBuilt) {
  // The tables run over 4096 steps per turn at a scale of 2^24, so index 1024 is a quarter turn:
  // sin is 2^24 there and cos is 0.
  EXPECT_EQ(seno[0], 0);
  EXPECT_EQ(seno[1024], 1 << 24);
  EXPECT_EQ(seno[3072], -(1 << 24));
  EXPECT_EQ(coseno[0], 1 << 24);
  EXPECT_EQ(coseno[2048], -(1 << 24));
  EXPECT_EQ(coseno[4096], 1 << 24);
  // The step-1 value is truncated toward zero by the cast. The symmetries are checked against it:
  // sin at 2047 is sin at 1 reflected about the quarter turn at 1024, and cos at 1023 equals sin
  // at 1.
  const int32_t s1 = static_cast<int32_t>(std::sin(1131.0 / 737280.0) * 256 * 65536);
  EXPECT_EQ(seno[1], s1);
  EXPECT_EQ(seno[2047], s1);
  EXPECT_EQ(seno[4095], -s1);
  EXPECT_EQ(coseno[1023], s1);
  EXPECT_EQ(coseno[1025], -s1);
  EXPECT_EQ(coseno[3073], s1);
}

TEST_F(Planos, GroundBelowTheHorizonCeilingAboveIt) {
  grafico(1, 2048, 2048, [](int x, int y) { return static_cast<uint8_t>(1 + (x + y) % 3); });
  ASSERT_EQ(arranca_m7({0, FICHERO, 1, 0, 0, 100}), 0);
  EXPECT_EQ(bloque_m7(0)[m7_f::horizon], 100);
  bloque_m7(0)[m7_f::color] = 9;
  camara_m7(1024, 1024, 0);
  pinta_m7(0);
  // Positive height draws only below the horizon, so rows 0..99 keep FONDO.
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < AN; x++) ASSERT_EQ(px(x, y), FONDO) << x << "," << y;
  // Every line below is drawn; nearer lines change colour less often.
  auto cambios = [](int y) {
    int n = 0;
    for (int x = 1; x < AN; x++) {
      EXPECT_NE(px(x, y), FONDO);
      n += px(x, y) != px(x - 1, y);
    }
    return n;
  };
  // A row's map distance is inversely proportional to its distance below the horizon. Row 101 is 2
  // rows past it and row 199 is 100, so row 101 steps 50 times farther per pixel and changes
  // colour more often.
  EXPECT_GT(cambios(101), cambios(199));
  EXPECT_GT(cambios(199), 0);

  pantalla.assign(AN * AL, FONDO);
  // A negative height flips the picture. Rows 0..98 are drawn as a ceiling, and row 99 and below
  // keep FONDO.
  bloque_m7(0)[m7_f::height] = -32;  // a ceiling
  pinta_m7(0);
  for (int y = 99; y < AL; y++)
    for (int x = 0; x < AN; x++) ASSERT_EQ(px(x, y), FONDO) << x << "," << y;
  EXPECT_NE(px(0, 0), FONDO);
  EXPECT_NE(px(AN - 1, 98), FONDO);

  pantalla.assign(AN * AL, FONDO);
  // Height 0 paints nothing at all.
  bloque_m7(0)[m7_f::height] = 0;  // no ground at all
  pinta_m7(0);
  for (uint8_t p : pantalla) ASSERT_EQ(p, FONDO);
}

// The ground as the fixed-point rule draws it, pixel by pixel, for a camera
// at (x, y) with no resolution, into a full-screen window.
std::vector<uint8_t> suelo_de_referencia(int32_t x, int32_t y, int32_t angle, const std::vector<uint8_t> &g,
                                         int64_t W, int64_t H, const std::vector<uint8_t> &ext, int64_t EW, int64_t EH) {
  std::vector<uint8_t> v(AN * AL, FONDO);
  const int32_t *b = bloque_m7(0);
  // Angles are in thousandths of a degree, brought into 0..360000, then turned into a table index:
  // 90000 gives 1024.
  int64_t a = angle;
  while (a > 360000) a -= 360000;
  while (a < 0) a += 360000;
  const int64_t ai = a * 4096 / 360000;
  const int64_t d = int64_t{b[m7_f::distance]} * 65536;
  // The viewer stands distance pixels behind the camera along the view direction, with all
  // positions in 16.16 fixed point.
  const int64_t vx = int64_t{x} * 65536 - get_distx(static_cast<int32_t>(a), static_cast<int32_t>(d));
  const int64_t vy = int64_t{y} * 65536 - get_disty(static_cast<int32_t>(a), static_cast<int32_t>(d));
  // Focus is scaled from a 320-pixel-wide screen to AN. HW is minus half the screen width, the
  // leftmost column's offset from the centre.
  const int64_t F = (int64_t{AN} * b[m7_f::focus] / 320) * 65536, HW = -(int64_t{AN / 2} * 65536);
  const int64_t h = b[m7_f::height];
  for (int L = 0; L < AL; L++) {
    const int64_t E = b[m7_f::horizon] - 1 - L;
    // E is the row's signed distance from the horizon line. With positive height only rows with E
    // < 0 are drawn; with negative height only rows with E > 0.
    if (h > 0 ? E >= 0 : E <= 0) continue;
    // Example: height 32 on a row with E = -2 gives dist = 32 * 16384 / 2 = 262144.
    const int64_t dist = -(h * 16384) / E;
    const int64_t ds = (seno[ai] * dist) >> 24, dc = (coseno[ai] * dist) >> 24;
    // u and w are the map coordinates of the row's leftmost pixel. Each step right adds (ds, dc),
    // the sideways direction scaled by dist.
    int64_t u = vx + ((dc * F) >> 16) + ((ds * HW) >> 16), w = vy + ((dc * HW) >> 16) - ((ds * F) >> 16);
    for (int i = 0; i < AN; i++, u += ds, w += dc) {
      const int64_t mx = u >> 16, my = w >> 16;
      uint8_t c = static_cast<uint8_t>(b[m7_f::color]);
      // Inside the ground graphic its pixel is used. Otherwise the outside graphic is tiled by
      // masking with its power-of-two sides, or the block's colour is used when there is none.
      if (mx >= 0 && mx < W && my >= 0 && my < H)
        c = g[my * W + mx];
      else if (!ext.empty())
        c = ext[(my & (EH - 1)) * EW + (mx & (EW - 1))];
      v[L * AN + i] = c;
    }
  }
  return v;
}

TEST_F(Planos, GroundIsTheFixedPointRulePixelForPixel) {
  std::vector<uint8_t> suelo(97 * 61), fuera(16 * 8);
  for (int i = 0; i < 97 * 61; i++) suelo[i] = static_cast<uint8_t>(1 + i % 200);
  // Outside colours 201..250 never occur in the ground's 1..200, so a pixel taken from the wrong
  // graphic cannot match by chance.
  for (int i = 0; i < 16 * 8; i++) fuera[i] = static_cast<uint8_t>(201 + i % 50);
  grafico(1, 97, 61, [&](int x, int y) { return suelo[y * 97 + x]; });
  grafico(2, 16, 8, [&](int x, int y) { return fuera[y * 16 + x]; });
  uint32_t r = 4242;
  auto azar = [&](int32_t lo, int32_t hi) {
    r = r * 1103515245u + 12345u;
    return lo + static_cast<int32_t>((r >> 8) % static_cast<uint32_t>(hi - lo + 1));
  };
  for (int vez = 0; vez < 120; vez++) {
    const bool con_fuera = vez % 2;
    // The horizon is drawn from -20..220, which includes rows above and below the screen. Every
    // other trial adds the 16x8 outside graphic.
    ASSERT_EQ(arranca_m7({0, FICHERO, 1, con_fuera ? 2 : 0, 0, azar(-20, 220)}), 0);
    int32_t *b = bloque_m7(0);
    // Every third trial (vez % 3 == 0) gets a negative height, a ceiling.
    b[m7_f::height] = azar(1, 200) * (vez % 3 ? 1 : -1);
    b[m7_f::distance] = azar(0, 200);
    b[m7_f::focus] = azar(30, 700);
    b[m7_f::color] = azar(0, 255);
    const int32_t x = azar(-300, 400), y = azar(-300, 400), angle = azar(-720000, 720000);
    int32_t c = camara_m7(x, y, angle);
    pantalla.assign(AN * AL, FONDO);
    pinta_m7(0);
    ASSERT_EQ(pantalla, suelo_de_referencia(x, y, angle, suelo, 97, 61, con_fuera ? fuera : std::vector<uint8_t>{}, 16, 8))
        << "trial " << vez;
    mem[c + loc::status] = ST_FREE;
  }
}

TEST_F(Planos, OutsideGraphicOnlyWithPowerOfTwoSides) {
  grafico(1, 16, 16, [](int, int) { return 1; });
  grafico(2, 64, 48, [](int, int) { return 2; });
  grafico(3, 64, 64, [](int, int) { return 3; });
  for (int32_t fuera : {2, 3}) {
    ASSERT_EQ(arranca_m7({0, FICHERO, 1, fuera, 0, 100}), 0);
    // 64x48 has a side that is not a power of two, so only the 64x64 graphic is kept as the
    // outside graphic.
    EXPECT_EQ(im7[0].ext != nullptr, fuera == 3);
    bloque_m7(0)[m7_f::color] = 9;
    camara_m7(8, 8, 0);
    pantalla.assign(AN * AL, FONDO);
    pinta_m7(0);
    // Far from the 16x16 ground, at the horizon.
    EXPECT_EQ(px(0, 100), fuera == 3 ? 3 : 9) << fuera;
  }
  // Only the outside graphic exists: it becomes the ground.
  ASSERT_EQ(arranca_m7({1, FICHERO, 0, 3, 0, 100}), 0);
  EXPECT_EQ(im7[1].w, 64);
  EXPECT_EQ(im7[1].ext, nullptr);
}

TEST_F(Planos, CameraAngleIsNormalisedInItsRecord) {
  grafico(1, 16, 16, patron);
  ASSERT_EQ(arranca_m7({0, FICHERO, 1, 0, 0, 100}), 0);
  struct {
    int32_t angle, queda;
  } casos[] = {{-90000, 270000}, {360000, 360000}, {720000, 360000}, {360001, 1}, {-360000, 0},
               {INT32_MIN, INT32_MIN % 360000 + 360000}, {INT32_MAX, (INT32_MAX - 1) % 360000 + 1}};
  int32_t c = camara_m7(0, 0, 0);
  for (auto cs : casos) {
    mem[c + loc::angle] = cs.angle;
    pinta_m7(0);
    EXPECT_EQ(mem[c + loc::angle], cs.queda) << cs.angle;
  }
}

TEST_F(Planos, SpritesStandByDepthNearestLast) {
  grafico(1, 512, 512, [](int, int) { return 1; });
  grafico(2, 8, 8, [](int, int) { return 2; });
  grafico(3, 8, 8, [](int, int) { return 3; });
  ASSERT_EQ(arranca_m7({0, FICHERO, 1, 0, 0, 100}), 0);
  // Along +x the viewer stands at x 192. The sprite at x 400 lies 208 pixels ahead, on the centre
  // line.
  camara_m7(256, 256, 0);  // looking along +x; the viewer stands 64 pixels behind
  int32_t lejos = proceso(2, 2, 400, 256, 5);
  mem[lejos + loc::size] = 400;
  mem[lejos + loc::height] = 32;  // at the viewer's height: its foot on the horizon
  pinta_m7(0);
  // Straight ahead: centred, standing just below the horizon.
  EXPECT_EQ(mem[lejos + loc::painted], 1);
  int col = AN / 2;
  bool visto = false;
  for (int y = 0; y < AL; y++) visto |= px(col, y) == 2;
  EXPECT_TRUE(visto);

  // Equal depths: the larger z first, so the smaller one is in front.
  int32_t delante = proceso(2, 3, 400, 256, 1);
  mem[delante + loc::size] = 400;
  mem[delante + loc::height] = 32;
  pantalla.assign(AN * AL, FONDO);
  pinta_m7(0);
  int dos = 0, tres = 0;
  // Both sprites are the same size at the same spot. Only the one painted last shows, and z 1 < 5
  // makes graph 3 last.
  for (uint8_t p : pantalla) dos += p == 2, tres += p == 3;
  EXPECT_EQ(dos, 0);
  EXPECT_GT(tres, 0);
  mem[delante + loc::z] = 9;
  pantalla.assign(AN * AL, FONDO);
  pinta_m7(0);
  dos = tres = 0;
  for (uint8_t p : pantalla) dos += p == 2, tres += p == 3;
  EXPECT_GT(dos, 0);
  EXPECT_EQ(tres, 0);
  mem[delante + loc::status] = ST_FREE;

  // Too near (1 pixel ahead of the viewer: 16 sixteenths) or behind: not painted.
  mem[lejos + loc::x] = 256 - 64 + 1;
  pantalla.assign(AN * AL, FONDO);
  pinta_m7(0);
  for (uint8_t p : pantalla) ASSERT_NE(p, 2);
  mem[lejos + loc::x] = 100;
  pinta_m7(0);
  for (uint8_t p : pantalla) ASSERT_NE(p, 2);
  mem[lejos + loc::x] = 256 - 64 + 3;  // 3 pixels: 48 sixteenths, painted
  pinta_m7(0);
  dos = 0;
  for (uint8_t p : pantalla) dos += p == 2;
  EXPECT_GT(dos, 0);
}

TEST_F(Planos, FacingIndexPicksTheDirectionTableEntry) {
  grafico(1, 512, 512, [](int, int) { return 1; });
  for (int k = 0; k < 4; k++) grafico(10 + k, 4, 4, [k](int, int) { return static_cast<uint8_t>(10 + k); });
  // A direction table in mem: a count of 4, then one graph per sector. A negative entry names the
  // graph drawn mirrored, so -12 means graph 12 with FLAG_ESPEJO_H.
  const int32_t tabla = IMAGE_END - 50;
  mem[tabla] = 4;
  mem[tabla + 1] = 10;
  mem[tabla + 2] = 11;
  mem[tabla + 3] = -12;
  mem[tabla + 4] = 13;
  ASSERT_EQ(arranca_m7({0, FICHERO, 1, 0, 0, 100}), 0);
  camara_m7(256, 256, 0);
  int32_t p = proceso(2, 0, 400, 256);
  mem[p + loc::xgraph] = tabla;
  mem[p + loc::flags] = 0x100 | FLAG_ESPEJO_H;
  // k = (angle - camera) * 4096 / 2pi + 1024: facing the camera's own way gives
  // k = 1024, sector (4 * (1024 + 512)) / 4096 = 1.
  struct {
    int32_t angle, graph, flags;
  } casos[] = {{0, 11, 0}, {90000, 12, FLAG_ESPEJO_H}, {180000, 13, 0}, {-90000, 10, 0}};
  for (auto c : casos) {
    mem[p + loc::angle] = c.angle;
    pinta_m7(0);
    EXPECT_EQ(mem[p + loc::graph], c.graph) << c.angle;
    EXPECT_EQ(mem[p + loc::flags], c.flags) << c.angle;
  }
}

TEST_F(Planos, Mode7ErrorsAndStop) {
  grafico(1, 16, 16, patron);
  // Region 4 has y0 == y1, no height, hence 146. Windows 10 and -1 fail with 131 here, not
  // scroll's 107.
  region[4] = Region{10, 100, 50, 50};
  struct Caso {
    std::vector<int32_t> args;
    int32_t error;
  } casos[] = {
      {{10, FICHERO, 1, 0, 0, 100}, 131}, {{-1, FICHERO, 1, 0, 0, 100}, 131},
      {{3, FICHERO, 1, 0, 32, 100}, 108}, {{3, FICHERO, 1, 0, 4, 100}, 146},
      {{3, 64, 1, 0, 0, 100}, 109},       {{3, FICHERO, 2000, 0, 0, 100}, 110},
      {{3, FICHERO, 1, 1000, 0, 100}, 110}, {{3, 9, 1, 0, 0, 100}, 111},
      {{3, FICHERO, 5, 6, 0, 100}, 132},
  };
  for (const Caso &c : casos) {
    int32_t got = error_de([&] {
      sp = 0;
      for (int32_t a : c.args) pila[++sp] = a;
      builtin_argc = 6;
      bi_start_mode7();
    });
    EXPECT_EQ(got, c.error) << c.args[0] << "," << c.args[1] << "," << c.args[2];
    EXPECT_EQ(im7[3].on, 0);
  }
  EXPECT_EQ(error_de([] { llama(bi_stop_mode7, {10}); }), 131);
  ASSERT_EQ(arranca_m7({3, FICHERO, 1, 0, 0, 100}), 0);
  int32_t suyo = proceso(2, 0, 0, 0);
  // Bit 3 (8) names window 3, and bit 4 (16) names window 4, which was never opened. Stopping
  // window 3 returns 3 and kills both processes.
  mem[suyo + loc::cnumber] = 8;
  int32_t ajeno = proceso(2, 0, 0, 0);
  mem[ajeno + loc::cnumber] = 16;
  EXPECT_EQ(llama(bi_stop_mode7, {3}), 3);
  EXPECT_EQ(im7[3].on, 0);
  EXPECT_EQ(mem[suyo + loc::status], ST_KILLED);
  EXPECT_EQ(mem[ajeno + loc::status], ST_KILLED) << "no window 4 either";
}

TEST_F(Planos, HostileMode7BlocksStayInsideTheBuffers) {
  grafico(1, 33, 17, patron);
  // The outside graphic has power-of-two sides (2 and 8192) but an extreme aspect ratio, which
  // tests the masked lookup.
  grafico(2, 2, 8192, patron);
  grafico(3, 6, 6, patron);
  region[7] = Region{-100, 500, -60, 300};
  ASSERT_EQ(arranca_m7({0, FICHERO, 1, 2, 7, 150}), 0);
  int32_t c = camara_m7(0, 0, 0);
  int32_t q = proceso(2, 3, 10, 10);
  const int32_t raros[] = {INT32_MIN, -1, 0, 1, 31, 1000, INT32_MAX};
  int32_t *b = bloque_m7(0);
  for (int32_t v : raros) {
    // Height stays nonzero, since height 0 paints nothing and would skip the ground code.
    b[m7_f::height] = v == 0 ? 1 : v;
    b[m7_f::distance] = v;
    b[m7_f::horizon] = v;
    b[m7_f::focus] = v;
    mem[c + loc::x] = v;
    mem[c + loc::y] = ~v;
    mem[c + loc::angle] = v;
    mem[c + loc::resolution] = v;
    mem[q + loc::x] = v / 2;
    mem[q + loc::height] = v;
    mem[q + loc::size] = v;
    mem[q + loc::resolution] = v;
    pinta_m7(0);
  }
  // The test passes when every painting pass completes without an assertion failing or the process
  // crashing.
  SUCCEED();
}

}  // namespace
