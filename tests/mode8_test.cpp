// Mode 8: the WLD reader against hostile files, the sector search, the
// process/object exchange (angles, resolution, the 30208 flip, objects
// outside every sector), the world built-ins, movement against walls and
// steps, and views of a small world made with the toolkit's world builder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/core.h"
#include "kit/world.h"
#include "mode8/mode8.h"
#include "resources/resources.h"
#include "video/video.h"

#include "support.h"

#include "core/builtin_decls.h"

namespace {

constexpr int32_t AN = 320, AL = 200;
constexpr int32_t FICHERO = 1;
constexpr uint8_t COLOR_MURO = 40, COLOR_SUELO = 50, COLOR_TECHO = 60, COLOR_OBJETO = 70, COLOR_REJA = 90;

std::vector<uint8_t> pantalla;

// Two rooms side by side as in tests/data/mode8_room.txt: sector 0 is
// 0..256 x 0..256 (floor 0, ceiling 128), sector 1 east of it 256..512 x
// 64..192 (floor 16, ceiling 112, no ceiling texture) through an opening.
kit::World dos_salas() {
  kit::World w;
  w.title = "two rooms";
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {256, 0}, {256, 64}, {256, 192}, {256, 256}, {0, 256},
                                                       {512, 64}, {512, 192}})
    w.points.push_back({x, y});
  w.sectors.push_back({0, 0, 128, 2, 3, 0});
  w.sectors.push_back({0, 16, 112, 2, 0, 0});
  kit::WldWall like;
  like.tex[1] = 1;
  kit::add_loop(w, 0, {0, 1, 2, 3, 4, 5}, like);
  kit::add_loop(w, 1, {2, 6, 7, 3}, like);
  w.flags.push_back({128, 128, 1});
  w.flags.push_back({1000, 1000, 3});
  return w;
}

class Mode8 : public testing::Test {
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
    std::memset(codigos, 0, sizeof codigos);
    registros.clear();
    g[FICHERO].grf = codigos[FICHERO];
    grafico(1, 32, 32, [](int, int) { return COLOR_MURO; }, {}, FICHERO);
    grafico(2, 16, 16, [](int, int) { return COLOR_SUELO; }, {}, FICHERO);
    grafico(3, 16, 16, [](int, int) { return COLOR_TECHO; }, {}, FICHERO);
    grafico(10, 8, 64, [](int, int) { return COLOR_OBJETO; }, {}, FICHERO);
    grafico(11, 24, 8, [](int, int) { return 1; }, {}, FICHERO);  // width not a power of two
    grafico(12, 32, 32, [](int x, int) { return static_cast<uint8_t>(x % 2 ? COLOR_REJA : 0); }, {}, FICHERO);
    grafico(5, 64, 16, [](int x, int) { return static_cast<uint8_t>(100 + x); }, {}, FICHERO);  // sky
    for (int k = 13; k <= 15; k++)
      grafico(k, 8, 64, [k](int, int) { return static_cast<uint8_t>(k); }, {}, FICHERO);
    for (Region &r : region) r = {0, AN, 0, AL};
    error_kob = 0;
    m8_color_fijado = false;
    for (int32_t &c : m8_color) c = 0;
  }
  void TearDown() override {
    kob_fin();
    copia = copia_arranque;
    for (auto &slot : g) slot = FileSlot{};
    g[0].grf = grf_arranque;
  }
  uint8_t *copia_arranque = nullptr;
  uint8_t **grf_arranque = nullptr;
  // Loads a world image as load_wld does after reading the file.
  bool carga(const std::vector<uint8_t> &img) {
    num_fpg_aux = FICHERO;
    m8_tablas_trigonometricas();
    for (int32_t &v : mode8_list) v = -1;
    bool ok = LoadZone(img.data(), static_cast<int64_t>(img.size()));
    m8_activo = true;
    set_fog_table(false, 0, 0, 0);
    return ok;
  }
};

// A ctype-3 process at (x, y) with the given angle.
int32_t proceso_m8(int32_t x, int32_t y, int32_t angle = 0) {
  int32_t n = nuevo_proceso_call();
  enlaza_proceso(n, id_start, true);
  int32_t *p = &mem[n];
  p[loc::status] = ST_ALIVE;
  p[loc::ctype] = 3;
  p[loc::x] = x;
  p[loc::y] = y;
  p[loc::angle] = angle;
  p[loc::height] = 64;
  p[loc::m8object] = -1;
  p[loc::m8_step] = 32;
  return n;
}

uint8_t pixel(int x, int y) { return pantalla[y * AN + x]; }

TEST_F(Mode8, AngleConversionNeverLandsOnAnAxis) {
  const struct { int32_t angulo, motor; } casos[] = {
      {0, 1}, {90000, 513}, {180000, 1025}, {270000, 1537}, {45000, 256}, {-90000, 1537}, {360000, 1}, {359999, 2047}};
  for (auto c : casos) EXPECT_EQ(m8_angulo(c.angulo), c.motor) << "angle " << c.angulo;
}

TEST_F(Mode8, FixedPointHelpers) {
  m8_tablas_trigonometricas();
  EXPECT_EQ(FixSin(512), 65536);
  EXPECT_EQ(FixCos(0), 65536);
  EXPECT_EQ(FixCos(1024), -65536);
  EXPECT_EQ(FixMul(3 * FIX_ONE, FIX_ONE / 2), 3 * FIX_ONE / 2);
  EXPECT_EQ(FixDiv(FIX_ONE, 0), FIX_ONE);
  EXPECT_EQ(FixDist(0, 0, 3, 4), 6);  // 3 + 4 - 3 / 2 in integers
  for (int a : {0, 100, 256, 511, 700, 1024, 1500, 2000}) {
    int32_t r = FixITan(FixCos(a), FixSin(a)) >> 16;
    EXPECT_LE(std::abs(r - a), 1) << "angle " << a;
  }
}

TEST_F(Mode8, WorldLoadsWithItsTablesAndSectorSearch) {
  ASSERT_TRUE(carga(kit::encode_wld(dos_salas())));
  EXPECT_EQ(m8_puntos.size(), 8u);
  EXPECT_EQ(m8_regiones.size(), 2u);
  EXPECT_EQ(m8_muros.size(), 9u);
  EXPECT_EQ(m8_titulo, "two rooms");
  EXPECT_EQ(m8_regiones[0].num_muros, 6);
  EXPECT_EQ(m8_regiones[1].num_muros, 4);
  EXPECT_EQ(error_kob, 0);
  auto region_en = [](int32_t x, int32_t y) {
    return FindRegion(x * static_cast<int32_t>(FIX_ONE), (M8_FLIP_Y - y) * static_cast<int32_t>(FIX_ONE), 0);
  };
  EXPECT_EQ(region_en(128, 128), 0);
  EXPECT_EQ(region_en(400, 128), 1);
  EXPECT_EQ(region_en(400, 20), -1);
  EXPECT_EQ(region_en(-5, 128), -1);
  EXPECT_EQ(region_en(600, 128), -1);
}

TEST_F(Mode8, HostileFilesAreRefused) {
  const std::vector<uint8_t> bueno = kit::encode_wld(dos_salas());
  auto rechazado = [&](std::vector<uint8_t> img, const char *que) {
    error_kob = 0;
    EXPECT_FALSE(carga(img)) << que;
    EXPECT_EQ(error_kob, ERR_M8_FORMATO) << que;
    EXPECT_TRUE(m8_muros.empty() && m8_regiones.empty()) << que;
  };
  std::vector<uint8_t> v = bueno;
  v[0] = 'x';
  rechazado(v, "magic");
  rechazado(std::vector<uint8_t>(bueno.begin(), bueno.begin() + 40), "cut short");
  v = bueno;
  v[8] = 0xFF, v[9] = 0xFF, v[10] = 0xFF, v[11] = 0x7F;
  rechazado(v, "editor block past the end");
  kit::World w = dos_salas();
  w.walls[0].p2 = 99;
  rechazado(kit::encode_wld(w), "point out of range");
  w = dos_salas();
  w.walls[0].front = 7;
  rechazado(kit::encode_wld(w), "region out of range");
  w = dos_salas();
  w.walls[0].back = -2;
  rechazado(kit::encode_wld(w), "back region below -1");
  v = bueno;
  v[16 + 4] = 0x00, v[16 + 5] = 0x40;  // 16384 walls
  rechazado(v, "count past the limit");
  // Any byte changed anywhere: loaded or refused, drawn without leaving the tables.
  for (size_t i = 0; i < bueno.size(); i += 3) {
    v = bueno;
    v[i] ^= 0xA5;
    carga(v);
    int32_t cam = proceso_m8(128, 128);
    mode8_list[0] = 0;
    mem[glob::m8 + m8_f::camera] = cam;
    pasa_m8();
    elimina_proceso(cam);
  }
}

TEST_F(Mode8, DegenerateWallsAreDrawnSafely) {
  kit::World w = dos_salas();
  w.points.push_back({128, 40});
  w.points.push_back({128, 40});
  kit::WldWall z;
  z.p1 = 8, z.p2 = 9, z.front = 0, z.tex[1] = 1;  // both ends at the same place
  w.walls.push_back(z);
  kit::WldWall abierto;
  abierto.p1 = 0, abierto.p2 = 2, abierto.front = 1, abierto.tex[1] = 1;  // sector 1 does not close
  w.walls.push_back(abierto);
  ASSERT_TRUE(carga(kit::encode_wld(w)));
  for (int32_t angle : {0, 45000, 90000, 135000, 180000, 270000}) {
    int32_t cam = proceso_m8(128, 128, angle);
    mode8_list[0] = 0;
    mem[glob::m8 + m8_f::camera] = cam;
    pasa_m8();
    EXPECT_EQ(error_kob, 0);
    elimina_proceso(cam);
  }
}

TEST_F(Mode8, AViewShowsWallFloorCeilingAndSky) {
  ASSERT_TRUE(carga(kit::encode_wld(dos_salas())));
  int32_t cam = proceso_m8(128, 128, 180000);  // looking west at the plain wall 128 away
  mem[glob::m8 + m8_f::camera] = cam;
  mem[glob::m8 + m8_f::height] = 100;  // clamped to height - 8 = 56: the eye at 72
  mode8_list[0] = 0;
  pasa_m8();
  EXPECT_EQ(mem[glob::m8 + m8_f::height], 56);
  // A look of 0 puts the horizon at row 127 x 200 / 256 = 99: the wall
  // straddles it, the floor is below it and the ceiling above.
  EXPECT_EQ(pixel(160, 99), COLOR_MURO);
  EXPECT_EQ(pixel(160, 199), COLOR_MURO);  // the floor meets the wall below row 200
  EXPECT_EQ(pixel(160, 0), COLOR_TECHO);
  EXPECT_EQ(pixel(160, 18), COLOR_TECHO);  // ceiling down to row 99 - 56 x 183 / 128
  EXPECT_EQ(pixel(160, 20), COLOR_MURO);
  // From the west end looking east through the opening (236 away): the west
  // room's ceiling, the wall above the opening, the east room's missing
  // ceiling (no background picture either: nothing drawn), its far wall, the
  // step and the west room's floor.
  std::fill(pantalla.begin(), pantalla.end(), 0);
  mem[cam + loc::angle] = 0;
  mem[cam + loc::x] = 20;
  pasa_m8();
  const struct { int y; uint8_t color; } columna[] = {{10, COLOR_TECHO}, {60, COLOR_MURO}, {75, 0}, {99, COLOR_MURO},
                                                      {150, COLOR_MURO}, {199, COLOR_SUELO}};
  for (auto c : columna) EXPECT_EQ(pixel(160, c.y), c.color) << "row " << c.y;
}

TEST_F(Mode8, AnObjectEightUnitsAheadIsDrawnAtTheNearLimit) {
  ASSERT_TRUE(carga(kit::encode_wld(dos_salas())));
  int32_t cam = proceso_m8(100, 128, 0);
  int32_t obj = proceso_m8(108, 128, 0);
  mem[obj + loc::file] = FICHERO;
  mem[obj + loc::graph] = 10;
  mem[glob::m8 + m8_f::camera] = cam;
  mode8_list[0] = 0;
  pasa_m8();
  EXPECT_EQ(pixel(160, 120), COLOR_OBJETO);
  // Translucent: the ghost table's entries are drawn instead (none here: unchanged).
}

TEST_F(Mode8, ResolutionKeepsSubUnitPositions) {
  ASSERT_TRUE(carga(kit::encode_wld(dos_salas())));
  int32_t p = proceso_m8(1005, 1285);
  mem[p + loc::resolution] = 10;
  pasa_m8();
  ASSERT_GE(mem[p + loc::m8object], 0);
  EXPECT_EQ(mem[p + loc::x], 1005);
  EXPECT_EQ(mem[p + loc::y], 1285);
  pasa_m8();
  EXPECT_EQ(mem[p + loc::x], 1005);
  const M8Objeto &o = m8_objetos[mem[p + loc::m8object]];
  EXPECT_EQ(o.x, 100 * FIX_ONE);
  EXPECT_EQ(o.y, (M8_FLIP_Y - 128) * FIX_ONE);
  EXPECT_EQ(mem[p + loc::m8_sector], 0);
}

TEST_F(Mode8, AProcessOutsideEverySectorIsKilledWithError156) {
  ASSERT_TRUE(carga(kit::encode_wld(dos_salas())));
  int32_t p = proceso_m8(1000, 1000);
  pasa_m8();
  EXPECT_EQ(mem[p + loc::status], ST_KILLED);
  EXPECT_EQ(mem[p + loc::m8object], -1);
  EXPECT_EQ(mem[p + loc::ctype], 0);
  EXPECT_EQ(error_kob, ERR_M8_FUERA);
  EXPECT_TRUE(m8_objetos.empty());
}

TEST_F(Mode8, DestroyingAnObjectRepointsTheLastOne) {
  ASSERT_TRUE(carga(kit::encode_wld(dos_salas())));
  int32_t a = proceso_m8(100, 100), b = proceso_m8(120, 100), c = proceso_m8(140, 100);
  pasa_m8();
  ASSERT_EQ(mem[c + loc::m8object], 2);
  elimina_proceso(a);
  EXPECT_EQ(m8_objetos.size(), 2u);
  EXPECT_EQ(mem[c + loc::m8object], 0);
  EXPECT_EQ(mem[b + loc::m8object], 1);
  mem[b + loc::ctype] = 0;  // leaving mode 8 destroys the object too
  pasa_m8();
  EXPECT_EQ(mem[b + loc::m8object], -1);
  EXPECT_EQ(m8_objetos.size(), 1u);
}

TEST_F(Mode8, MovementStopsAtWallsAndSteps) {
  ASSERT_TRUE(carga(kit::encode_wld(dos_salas())));
  int32_t p = proceso_m8(128, 128);
  mem[p + loc::radius] = 8;
  pasa_m8();
  id = p;
  avanza_m8(p, 90000, 200);  // north into the wall at y 0
  EXPECT_NEAR(mem[p + loc::x], 128, 1);  // angle 90000 is engine 513, a hair off north
  EXPECT_GE(mem[p + loc::y], 8);
  EXPECT_LE(mem[p + loc::y], 10);
  EXPECT_EQ(mem[p + loc::m8_wall], 0);
  EXPECT_EQ(mem[p + loc::m8_nextsector], -1);
  mem[p + loc::y] = 128;
  avanza_m8(p, 0, 200);  // east up the step of 16 into sector 1
  EXPECT_NEAR(mem[p + loc::x], 328, 1);
  EXPECT_EQ(mem[p + loc::m8_sector], 1);
  EXPECT_EQ(mem[p + loc::z], 16);
  mem[p + loc::z] = 0;
  mem[p + loc::x] = 200;
  mem[p + loc::m8_step] = 8;  // now the step is too high
  avanza_m8(p, 0, 200);
  EXPECT_LE(mem[p + loc::x], 256 - 8);
  EXPECT_EQ(mem[p + loc::m8_sector], 0);
  EXPECT_EQ(mem[p + loc::m8_nextsector], 1);
}

TEST_F(Mode8, SectorAndWallBuiltins) {
  ASSERT_TRUE(carga(kit::encode_wld(dos_salas())));
  llama(bi_set_sector_height, {0, -1, 200});
  EXPECT_EQ(m8_regiones[0].suelo, 0);
  EXPECT_EQ(m8_regiones[0].techo, 200 * FIX_ONE);
  const int32_t v = glob::first_free + 10;
  llama(bi_get_sector_height, {1, v, v + 1});
  EXPECT_EQ(mem[v], 16);
  EXPECT_EQ(mem[v + 1], 112);
  llama(bi_set_sector_texture, {0, -1, -1, 0});
  EXPECT_EQ(m8_regiones[0].luz, 15);
  EXPECT_EQ(m8_regiones[0].cod_suelo, 2);
  llama(bi_set_sector_texture, {0, -1, -1, 19});  // 19 mod 16 = 3
  EXPECT_EQ(m8_regiones[0].luz, 12);
  llama(bi_get_sector_texture, {1, v, v + 1, v + 2});
  EXPECT_EQ(mem[v], 2);
  EXPECT_EQ(mem[v + 1], 112);  // no ceiling texture: left as it was
  llama(bi_set_wall_texture, {0, 3, -1});
  EXPECT_EQ(m8_muros[0].cod[1], 3);
  llama(bi_get_wall_texture, {0, v, v + 1});
  EXPECT_EQ(mem[v], 3);
  llama(bi_set_point_m8, {0, 10, 20});
  llama(bi_get_point_m8, {0, v, v + 1});
  EXPECT_EQ(mem[v], 10);
  EXPECT_EQ(mem[v + 1], 20);
  // Numbers outside the tables are ignored.
  llama(bi_set_sector_height, {99, 1, 1});
  llama(bi_set_wall_texture, {-1, 1, 1});
  llama(bi_set_point_m8, {1000, 1, 1});
  // A texture whose width is not a power of two: engine error 158; a missing code 176.
  error_kob = 0;
  llama(bi_set_wall_texture, {1, 11, -1});
  EXPECT_EQ(error_kob, ERR_M8_TEXTURA);
  error_kob = 0;
  llama(bi_set_wall_texture, {1, 77, -1});
  EXPECT_EQ(error_kob, ERR_M8_CODIGO);
}

TEST_F(Mode8, FogAndEnvironmentColour) {
  ASSERT_TRUE(carga(kit::encode_wld(dos_salas())));
  llama(bi_set_fog, {100, 50});
  EXPECT_FALSE(m8_niebla.activa);
  llama(bi_set_fog, {100, 150});
  EXPECT_TRUE(m8_niebla.activa);
  EXPECT_EQ(m8_niebla.inicio, 100 * FIX_ONE);
  EXPECT_EQ(m8_niebla.profundidad, 200 * FIX_ONE);  // the larger of 50 and 2 x 100
  llama(bi_set_env_color, {100, 0, 0});
  EXPECT_EQ(m8_color[0], 63);
  EXPECT_EQ(m8_fade[0][5], 5);
  m8_fade[15][5] = 123;  // a repeated call leaves the tables alone
  llama(bi_set_env_color, {100, 0, 0});
  EXPECT_EQ(m8_fade[15][5], 123);
  llama(bi_set_env_color, {200, -5, 0});  // clamped: the same colour again
  EXPECT_EQ(m8_fade[15][5], 123);
}

TEST_F(Mode8, GoToFlag) {
  ASSERT_TRUE(carga(kit::encode_wld(dos_salas())));
  int32_t p = proceso_m8(20, 20);
  pasa_m8();
  id = p;
  llama(bi_go_to_flag, {1});
  EXPECT_EQ(mem[p + loc::x], 128);
  EXPECT_EQ(mem[p + loc::y], 128);
  EXPECT_EQ(error_de([] { llama(bi_go_to_flag, {42}); }), 161);
  error_kob = 0;
  llama(bi_go_to_flag, {3});  // outside every sector
  EXPECT_EQ(mem[p + loc::status], ST_KILLED);
  EXPECT_EQ(error_kob, ERR_M8_FUERA);
}

// The shared wall as a window: textures 1 and 3 around an opening that shows
// texture 2 with texel 0 transparent, or through the translucency table.
TEST_F(Mode8, MaskedAndTranslucentWallMiddles) {
  std::vector<uint8_t> mezcla(65536);
  for (int a = 0; a < 256; a++)
    for (int b = 0; b < 256; b++) mezcla[a * 256 + b] = static_cast<uint8_t>(a == 0 ? b : 200);
  uint8_t *ghost_antes = ghost;
  ghost = mezcla.data();
  for (int32_t tipo : {MURO_TEX_1_3, MURO_TEX_1_3 | MURO_TRANSLUCIDO}) {
    kit::World w = dos_salas();
    for (kit::WldWall &m : w.walls)
      if (m.back >= 0) m.type = tipo, m.tex[0] = 1, m.tex[1] = 12, m.tex[2] = 1;
    ASSERT_TRUE(carga(kit::encode_wld(w)));
    int32_t cam = proceso_m8(20, 128, 0);
    mem[glob::m8 + m8_f::camera] = cam;
    mode8_list[0] = 0;
    std::fill(pantalla.begin(), pantalla.end(), 0);
    pasa_m8();
    int reja = 0, detras = 0;
    for (int x = 150; x < 170; x++) {
      reja += pixel(x, 99) == (tipo & MURO_TRANSLUCIDO ? 200 : COLOR_REJA);
      detras += pixel(x, 99) == COLOR_MURO;
    }
    EXPECT_GT(reja, 3) << "type " << tipo;
    EXPECT_GT(detras, 3) << "type " << tipo;
    kob_fin();
  }
  ghost = ghost_antes;
}

TEST_F(Mode8, FogDarkensWithDepthTowardTheEnvironmentColour) {
  ASSERT_TRUE(carga(kit::encode_wld(dos_salas())));
  llama(bi_set_env_color, {100, 0, 0});
  int32_t cam = proceso_m8(128, 128, 180000);  // the wall 128 away
  mem[glob::m8 + m8_f::camera] = cam;
  mode8_list[0] = 0;
  pasa_m8();
  EXPECT_EQ(pixel(160, 99), COLOR_MURO);
  llama(bi_set_fog, {64, 128});  // start 64, depth 128: at 128 the term is (128 - 64) x 16 / 128 = 8
  pasa_m8();
  EXPECT_EQ(pixel(160, 99), m8_fade[8][COLOR_MURO]);
  llama(bi_set_fog, {0, 100});  // full fog from 100 on
  pasa_m8();
  EXPECT_EQ(pixel(160, 99), m8_fade[15][COLOR_MURO]);
  EXPECT_NE(m8_fade[15][COLOR_MURO], COLOR_MURO);
}

TEST_F(Mode8, TheSkyScrollsWithTheCameraAngle) {
  kit::World w = dos_salas();
  w.sky = 5;
  w.sectors[0].ceiling_tex = 0;
  ASSERT_TRUE(carga(kit::encode_wld(w)));
  int32_t cam = proceso_m8(128, 128, 0);
  mem[glob::m8 + m8_f::camera] = cam;
  mem[glob::m8 + m8_f::height] = 56;
  mode8_list[0] = 0;
  for (int32_t angle : {0, 30000, 90000, 200000}) {
    mem[cam + loc::angle] = angle;
    pasa_m8();
    int32_t col = (-m8_angulo(angle) - M8_MEDIO_CAMPO) % M8_COLUMNAS_FONDO;
    if (col < 0) col += M8_COLUMNAS_FONDO;
    EXPECT_EQ(pixel(0, 0), 100 + col * 64 / M8_COLUMNAS_FONDO) << "angle " << angle;
  }
}

TEST_F(Mode8, DirectionTablesChooseByTheFacingSeenFromTheCamera) {
  ASSERT_TRUE(carga(kit::encode_wld(dos_salas())));
  const int32_t tabla = glob::first_free + 20;
  const int32_t codigos_tabla[] = {4, 10, 13, 14, 15};
  for (int i = 0; i < 5; i++) mem[tabla + i] = codigos_tabla[i];
  int32_t cam = proceso_m8(60, 128, 0);
  int32_t obj = proceso_m8(160, 128, 0);
  mem[obj + loc::file] = FICHERO;
  mem[obj + loc::xgraph] = tabla;
  mem[glob::m8 + m8_f::camera] = cam;
  mode8_list[0] = 0;
  const struct { int32_t angle; uint8_t color; } casos[] = {
      {0, COLOR_OBJETO}, {90000, 13}, {180000, 14}, {270000, 15}};
  for (auto c : casos) {
    mem[obj + loc::angle] = c.angle;
    pasa_m8();
    EXPECT_EQ(pixel(160, 99), c.color) << "angle " << c.angle;
  }
  // Within 32 units of the camera the object shows nothing.
  mem[obj + loc::x] = 80;
  pasa_m8();
  EXPECT_EQ(m8_objetos[mem[obj + loc::m8object]].vista[0].grafico, nullptr);
}

TEST_F(Mode8, LoadWldErrors) {
  const int32_t nombre = glob::first_free + 40;
  std::strcpy(reinterpret_cast<char *>(&mem[nombre]), "no_such_world.wld");
  EXPECT_EQ(error_de([&] { llama(bi_load_wld, {nombre - mem[hdr::wld_base], FICHERO}); }), ERR_M8_NO_WLD);
  EXPECT_FALSE(m8_activo);
  // Built-ins do nothing while no world is loaded.
  llama(bi_set_sector_height, {0, 5, 5});
  llama(bi_start_mode8, {id_start, 0, 0});
  EXPECT_EQ(mem[glob::m8 + m8_f::camera], 0);
}

}  // namespace
