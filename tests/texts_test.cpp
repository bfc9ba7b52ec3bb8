// Texts and drawings: the text painter (anchors, clipping, live integers),
// lines, boxes, ellipses and the 16 opacity levels, pixel for pixel on a test
// frame buffer; the text and drawing built-ins and write_in_map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "render/text_layer.h"
#include "resources/resources.h"
#include "video/video.h"

#include "core/builtin_decls.h"

namespace {

struct FinDelJuego {};  // a runtime error that was not ignored

constexpr int32_t W = 320, H = 200;
constexpr int32_t TEXTO_MEM = 2000;  // word where tests put strings and variables
std::vector<uint8_t> pantalla(W * H), tabla_ghost(65536);

// Screen 320 x 200 cleared to 0, system font, empty tables, memory for
// strings, and a ghost table whose entry (a, b) is the mean of a and b.
class Textos : public ::testing::Test {
 protected:
  void SetUp() override {
    antes_copia = copia, antes_ghost = ghost, antes_an = vga_an, antes_al = vga_al;
    std::memcpy(antes_region, region, sizeof region);
    vga_an = W;
    vga_al = H;
    std::fill(pantalla.begin(), pantalla.end(), 0);
    copia = pantalla.data();
    for (int a = 0; a < 256; a++)
      for (int b = 0; b < 256; b++) tabla_ghost[a * 256 + b] = static_cast<uint8_t>((a + b) / 2);
    ghost = tabla_ghost.data();
    ghost_pendiente = false;  // the test's own table stands
    for (auto &r : region) r = Region{0, W, 0, H};
    ASSERT_TRUE(mem_alloc(8192));
    system_font();
    reset_textos();
    clipx0 = clipy0 = 0;
    clipx1 = W;
    clipy1 = H;
    color = 0;
    line_fx = 15;
    nomitidos = 0;
    ignore_errors = false;
    v_function = 0;
    en_termina = [](int) { throw FinDelJuego{}; };
  }
  void TearDown() override {
    en_termina = nullptr;
    copia = antes_copia, ghost = antes_ghost, vga_an = antes_an, vga_al = antes_al;
    std::memcpy(region, antes_region, sizeof region);
    reset_textos();
    mem_free();
  }
  // What the screen held before, given back afterwards.
  uint8_t *antes_copia = nullptr, *antes_ghost = nullptr;
  int32_t antes_an = 0, antes_al = 0;
  Region antes_region[MAX_REGIONS];
};

Texto slot(int32_t kind, uint8_t *font, int32_t x, int32_t y, int32_t value, int32_t align) {
  Texto t{};
  t.kind = kind, t.font = font, t.x = x, t.y = y, t.value = value, t.align = align;
  return t;
}

uint8_t px(int x, int y) { return pantalla[y * W + x]; }

// Pixels of the screen that are not 0.
std::set<std::pair<int, int>> pintados() {
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      if (px(x, y)) s.insert({x, y});
  return s;
}

// The screen as the system font's glyph bits put `txt` at (x, y), clipped.
std::vector<uint8_t> esperado(const std::string &txt, int x, int y) {
  std::vector<uint8_t> v(W * H, 0);
  for (size_t i = 0; i < txt.size(); i++) {
    const uint8_t *g = fonts[0] + FNT_PIXELS + 48 * static_cast<uint8_t>(txt[i]);
    for (int j = 0; j < 8; j++)
      for (int k = 0; k < 6; k++) {
        int xx = x + 6 * static_cast<int>(i) + k, yy = y + j;
        if (g[j * 6 + k] && xx >= 0 && xx < W && yy >= 0 && yy < H) v[yy * W + xx] = g[j * 6 + k];
      }
  }
  return v;
}

// Puts txt as a game string at word `w`.
int32_t cadena(const std::string &txt, int32_t w = TEXTO_MEM) {
  std::memcpy(memb + w * 4, txt.c_str(), txt.size() + 1);
  return w;
}

// Calls a built-in handler with the given arguments, `ignored` errors set
// aside; `fatal` tells whether an error ended the game.
struct Llamada {
  int32_t r = 0;
  bool fatal = false;
};
Llamada llama(int32_t (*h)(), std::initializer_list<int32_t> args,
              std::initializer_list<int32_t> ignored = {}) {
  nomitidos = 0;
  for (int32_t n : ignored) omitidos[nomitidos++] = n;
  sp = 0;
  for (int32_t a : args) pila[++sp] = a;
  builtin_argc = static_cast<int32_t>(args.size());
  Llamada c;
  try {
    c.r = h();
  } catch (FinDelJuego &) {
    c.fatal = true;
  }
  nomitidos = 0;
  return c;
}

// ---------------------------------------------------------------- painter --

TEST_F(Textos, AnchorsPlaceTheBoxAroundThePoint) {
  // "ABCDE" in the 6 x 8 system font is 30 x 8.
  const int dx[9] = {0, -15, -30, 0, -15, -30, 0, -15, -30};
  const int dy[9] = {0, 0, 0, -4, -4, -4, -8, -8, -8};
  cadena("ABCDE");
  for (int a = 0; a < 9; a++) {
    std::fill(pantalla.begin(), pantalla.end(), 0);
    texto[1] = slot(0, fonts[0], 160, 100, TEXTO_MEM, a);
    pinta_textos(0);
    EXPECT_EQ(texto[1].box_x, 160 + dx[a]) << "anchor " << a;
    EXPECT_EQ(texto[1].box_y, 100 + dy[a]) << "anchor " << a;
    EXPECT_EQ(texto[1].box_w, 30);
    EXPECT_EQ(texto[1].box_h, 8);
    EXPECT_TRUE(pantalla == esperado("ABCDE", 160 + dx[a], 100 + dy[a])) << "anchor " << a;
  }
}

TEST_F(Textos, IntegerTextShowsTheVariableEachFrame) {
  mem[TEXTO_MEM] = -12;
  texto[1] = slot(1, fonts[0], 20, 30, TEXTO_MEM, 0);
  pinta_textos(0);
  EXPECT_TRUE(pantalla == esperado("-12", 20, 30));
  EXPECT_EQ(texto[1].box_w, 18);
  mem[TEXTO_MEM] = 7;
  std::fill(pantalla.begin(), pantalla.end(), 0);
  pinta_textos(0);
  EXPECT_TRUE(pantalla == esperado("7", 20, 30));
  EXPECT_EQ(texto[1].box_w, 6);
}

TEST_F(Textos, TextsCutAtTheScreenEdgesKeepTheirPlaces) {
  struct Caso {
    int x, y;
  } casos[] = {{-8, 50}, {-6, 50}, {300, 50}, {100, -5}, {100, 196}, {-3, -3}};
  cadena("ABCDEFG");
  for (const Caso &c : casos) {
    std::fill(pantalla.begin(), pantalla.end(), 0);
    texto[3] = slot(0, fonts[0], c.x, c.y, TEXTO_MEM, 0);
    pinta_textos(0);
    EXPECT_TRUE(pantalla == esperado("ABCDEFG", c.x, c.y)) << c.x << "," << c.y;
    EXPECT_EQ(texto[3].box_w, 42);
  }
}

TEST_F(Textos, TextsOffTheScreenOrOutsideMemoryPaintNothing) {
  cadena("AB");
  struct Caso {
    int32_t y, value;
  } casos[] = {{200, TEXTO_MEM}, {-8, TEXTO_MEM}, {50, -1}, {50, static_cast<int32_t>(mem_words)}};
  for (const Caso &c : casos) {
    texto[1] = slot(0, fonts[0], 10, c.y, c.value, 0);
    texto[1].box_w = 99;
    pinta_textos(0);
    EXPECT_TRUE(pintados().empty());
    EXPECT_EQ(texto[1].box_w, 0);
  }
  // Anchors at the ends of the 32-bit range.
  texto[1] = slot(0, fonts[0], INT32_MIN, 10, TEXTO_MEM, 2);
  pinta_textos(0);
  texto[1] = slot(0, fonts[0], 10, INT32_MIN, TEXTO_MEM, 8);
  pinta_textos(0);
  EXPECT_TRUE(pintados().empty());
  // A font that is not in the font table paints nothing either.
  uint8_t otra[FNT_PIXELS] = {};
  texto[1] = slot(0, otra, 10, 10, TEXTO_MEM, 0);
  pinta_textos(0);
  EXPECT_TRUE(pintados().empty());
}

TEST_F(Textos, GlyphsOutsideTheFontImagePaintNothing) {
  // A loaded font whose 'A' points past its end and whose 'B' is fine.
  std::vector<uint8_t> img(FNT_PIXELS + 4, 0);
  FntChar a{2, 2, 0, FNT_PIXELS + 2}, b{2, 2, 0, FNT_PIXELS};
  std::memcpy(&img[FNT_TABLE + 16 * 'A'], &a, 16);
  std::memcpy(&img[FNT_TABLE + 16 * 'B'], &b, 16);
  std::fill(img.begin() + FNT_PIXELS, img.end(), 9);
  fonts[5] = img.data();
  f_i[5] = FontInfo{2, 1, 0, 2, 0, 0, static_cast<int32_t>(img.size()), {}};
  cadena("AB");
  texto[1] = slot(0, fonts[5], 0, 0, TEXTO_MEM, 0);
  pinta_textos(0);
  EXPECT_EQ(pintados(), (std::set<std::pair<int, int>>{{2, 0}, {3, 0}, {2, 1}, {3, 1}}));
  fonts[5] = nullptr;
  f_i[5] = FontInfo{};
}

TEST_F(Textos, BrokenFontsNeverReachOutsideTheirImage) {
  // Fonts of random sizes whose character tables hold anything at all: the
  // painter and write_in_map must stay inside the image (the sanitizers watch).
  uint8_t **tabla = g[0].grf;
  std::vector<uint8_t *> codigos(2000, nullptr);
  g[0].grf = codigos.data();
  uint32_t semilla = 99;
  auto azar = [&]() {
    semilla = semilla * 1103515245u + 12345u;
    return semilla >> 4;
  };
  const int32_t extremos[] = {0, 1, -1, 255, 256, 5000, INT32_MAX, INT32_MIN, FNT_PIXELS};
  auto valor = [&]() {
    return azar() % 3 == 0 ? extremos[azar() % 9] : static_cast<int32_t>(azar() % 64) - 8;
  };
  std::string texto_largo;
  for (int c = 1; c < 256; c++) texto_largo += static_cast<char>(c);
  cadena(texto_largo);
  int mapas = 0, cajas = 0;
  for (int k = 0; k < 300; k++) {
    std::vector<uint8_t> img(FNT_PIXELS + azar() % 3000, 7);
    for (int c = 0; c < 256; c++) {
      FntChar ch{valor(), valor(), valor(), static_cast<int32_t>(FNT_PIXELS + azar() % 3200)};
      if (azar() % 4 == 0) ch.offset = valor();
      std::memcpy(&img[FNT_TABLE + 16 * c], &ch, 16);
    }
    fonts[6] = img.data();
    f_i[6] = FontInfo{};
    f_i[6].space_width = valor();
    f_i[6].line_height = valor();
    f_i[6].file_len = static_cast<int32_t>(img.size());
    texto[1] = slot(0, fonts[6], static_cast<int32_t>(azar() % 400) - 40,
                    static_cast<int32_t>(azar() % 260) - 30, TEXTO_MEM, static_cast<int32_t>(azar() % 9));
    pinta_textos(0);
    cajas += texto[1].box_w != 0;
    std::string corto;
    for (int n = 1 + azar() % 4; n > 0; n--) corto += static_cast<char>(1 + azar() % 255);
    Llamada c = llama(bi_write_in_map, {6, cadena(corto, TEXTO_MEM + 200), static_cast<int32_t>(azar() % 9)}, {100});
    if (c.r) std::free(g[0].grf[c.r] - MAP_PREFIX), g[0].grf[c.r] = nullptr, mapas++;
  }
  EXPECT_GT(mapas, 0);
  EXPECT_GT(cajas, 0);
  fonts[6] = nullptr;
  f_i[6] = FontInfo{};
  g[0].grf = tabla;
}

TEST_F(Textos, ALoadedFontPaintsAndRendersItsOwnGlyphs) {
  // font.fnt (made by deraz-kit from tests/data/glyphs.png): characters of
  // different widths below a two-row offset; character 3 is absent.
  // The graphic tables start afresh (whatever an earlier test left is freed)
  // and are freed again at the end.
  inicia_graficos();
  const std::string fichero = DERAZ_BUILD_DIR "/resdata/font.fnt";
  const int32_t f = carga_fnt(fichero.c_str());
  ASSERT_GT(f, 0);
  const std::string txt = "\x01\x02\x03\x05";
  // The reference: each glyph's non-zero bytes at its place, in a w x h picture.
  auto caracter = [&](uint8_t c) {
    FntChar ch;
    std::memcpy(&ch, fonts[f] + FNT_TABLE + 16 * c, 16);
    return ch;
  };
  int ancho = 0;
  for (char c : txt) ancho += caracter(c).width ? caracter(c).width : f_i[f].space_width;
  const int alto = f_i[f].line_height;
  std::vector<uint8_t> ref(ancho * alto, 0);
  int x = 0;
  for (char c : txt) {
    const FntChar ch = caracter(c);
    for (int j = 0; j < ch.height; j++)
      for (int i = 0; i < ch.width; i++)
        if (uint8_t p = fonts[f][ch.offset + j * ch.width + i]) ref[(ch.yoffset + j) * ancho + x + i] = p;
    x += ch.width ? ch.width : f_i[f].space_width;
  }
  ASSERT_TRUE(std::any_of(ref.begin(), ref.end(), [](uint8_t p) { return p != 0; }));

  // On the screen, partly cut at the left edge: the same picture, moved.
  cadena(txt);
  texto[1] = slot(0, fonts[f], -1, 50, TEXTO_MEM, 0);
  pinta_textos(0);
  EXPECT_EQ(texto[1].box_w, ancho);
  EXPECT_EQ(texto[1].box_h, alto);
  for (int yy = 0; yy < alto; yy++)
    for (int xx = 1; xx < ancho; xx++) EXPECT_EQ(px(xx - 1, 50 + yy), ref[yy * ancho + xx]) << xx << "," << yy;

  // In a new map, with its centre point at the bottom-right corner.
  const int32_t code = llama(bi_write_in_map, {f, TEXTO_MEM, 8}).r;
  ASSERT_GE(code, 1000);
  const uint8_t *rec = g[0].grf[code];
  EXPECT_EQ(res_lee32(rec + grf::width), ancho);
  EXPECT_EQ(res_lee32(rec + grf::height), alto);
  EXPECT_EQ(res_lee32(rec + grf::points), (ancho - 1) | (alto - 1) << 16);
  EXPECT_TRUE(std::equal(ref.begin(), ref.end(), rec + grf::points + 4));
  libera_recursos();
}

TEST_F(Textos, DemoSlotIsPaintedOnlyOnItsOwnAndBlinks) {
  prepara_texto_demo(true);
  mensaje_demo = "HI";
  EXPECT_FALSE(hay_textos());
  pinta_textos(0);
  EXPECT_TRUE(pintados().empty());
  reloj = 64;
  pinta_textos(TEXTO_DEMO);
  EXPECT_TRUE(pintados().empty());
  reloj = 128;
  pinta_textos(TEXTO_DEMO);
  EXPECT_TRUE(pantalla == esperado("HI", 154, 96));
  mensaje_demo = nullptr;
  reloj = 0;
}

// ---------------------------------------------------------------- drawing --

TEST_F(Textos, LinesFollowTheErrorTermRule) {
  struct Caso {
    int x0, y0, x1, y1;
    std::set<std::pair<int, int>> px;
  } casos[] = {
      {10, 10, 13, 11, {{10, 10}, {11, 10}, {12, 11}, {13, 11}}},
      {13, 11, 10, 10, {{13, 11}, {12, 11}, {11, 10}, {10, 10}}},
      {5, 5, 5, 5, {{5, 5}}},
      {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
      {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
      {-2, 0, 1, 0, {{0, 0}, {1, 0}}},  // cut at the clip
  };
  color = 4;
  for (const Caso &c : casos) {
    std::fill(pantalla.begin(), pantalla.end(), 0);
    line(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(pintados(), c.px) << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
  }
}

// The rule stepped pixel by pixel, every step visited: the reference for
// the painter, which skips the steps outside the clip.
std::set<std::pair<int, int>> linea_de_referencia(int x0, int y0, int x1, int y1) {
  std::set<std::pair<int, int>> s;
  auto pon = [&](int x, int y) {
    if (x >= clipx0 && x < clipx1 && y >= clipy0 && y < clipy1) s.insert({x, y});
  };
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0), sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
  bool xm = dx >= dy;
  int M = xm ? dx : dy, m = xm ? dy : dx, err = 2 * m - M, x = x0, y = y0;
  pon(x, y);
  for (int i = 0; i < M; i++) {
    bool paso = err > 0;
    if (xm) x += sx, y += paso ? sy : 0;
    else y += sy, x += paso ? sx : 0;
    pon(x, y);
    err += 2 * m - (paso ? 2 * M : 0);
  }
  return s;
}

TEST_F(Textos, LinesCutByTheClipKeepTheirPixels) {
  clipx0 = 40, clipx1 = 200, clipy0 = 30, clipy1 = 150;
  color = 2;
  uint32_t semilla = 12345;
  auto azar = [&](int n) {
    semilla = semilla * 1103515245u + 12345u;
    return static_cast<int>((semilla >> 8) % static_cast<uint32_t>(n));
  };
  for (int k = 0; k < 3000; k++) {
    int x0 = azar(320) - 40, y0 = azar(260) - 30, x1 = azar(320) - 40, y1 = azar(260) - 30;
    std::fill(pantalla.begin(), pantalla.end(), 0);
    line(x0, y0, x1, y1);
    ASSERT_EQ(pintados(), linea_de_referencia(x0, y0, x1, y1))
        << x0 << "," << y0 << " - " << x1 << "," << y1;
  }
  // A line billions of pixels long costs only its visible part.
  std::fill(pantalla.begin(), pantalla.end(), 0);
  line(-2000000000, 0, 2000000000, 1000000000);
  EXPECT_EQ(pintados().size(), 0u);  // it crosses the clip's rows far from its columns
  line(-2000000000, 100, 2000000000, 101);
  auto p = pintados();
  EXPECT_EQ(p.size(), 160u);
  for (auto [x, y] : p) EXPECT_EQ(y, 101) << x;  // the minor step falls at x = 1
}

TEST_F(Textos, BoxesAndFilledBoxes) {
  color = 3;
  caja(10, 10, 5, 2);  // two rows: top and bottom lines only
  EXPECT_EQ(pintados().size(), 10u);
  std::fill(pantalla.begin(), pantalla.end(), 0);
  caja(10, 10, 4, 4);
  std::set<std::pair<int, int>> borde;
  for (int x = 10; x < 14; x++) borde.insert({x, 10}), borde.insert({x, 13});
  for (int y = 11; y < 13; y++) borde.insert({10, y}), borde.insert({13, y});
  EXPECT_EQ(pintados(), borde);
  std::fill(pantalla.begin(), pantalla.end(), 0);
  caja_rellena(318, 198, 5, 5);  // cut by the screen
  EXPECT_EQ(pintados(), (std::set<std::pair<int, int>>{{318, 198}, {319, 198}, {318, 199}, {319, 199}}));
}

TEST_F(Textos, EllipsesSampleTheirRowsAndMirrorThem) {
  color = 1;
  circulo(1, 0, 0, 4, 4);
  std::set<std::pair<int, int>> lleno;
  for (int x = 1; x <= 3; x++) lleno.insert({x, 0}), lleno.insert({x, 4});
  for (int y = 1; y <= 3; y++)
    for (int x = 0; x <= 4; x++) lleno.insert({x, y});
  EXPECT_EQ(pintados(), lleno);

  std::fill(pantalla.begin(), pantalla.end(), 0);
  circulo(0, 0, 0, 4, 4);
  std::set<std::pair<int, int>> borde;
  for (int x = 1; x <= 3; x++) borde.insert({x, 0}), borde.insert({x, 4});
  for (int y = 1; y <= 3; y++) borde.insert({0, y}), borde.insert({4, y});
  EXPECT_EQ(pintados(), borde);

  // One row is a whole line; two rows are the whole box.
  std::fill(pantalla.begin(), pantalla.end(), 0);
  circulo(0, 20, 20, 29, 20);
  EXPECT_EQ(pintados().size(), 10u);
  std::fill(pantalla.begin(), pantalla.end(), 0);
  circulo(1, 20, 20, 29, 21);
  EXPECT_EQ(pintados().size(), 20u);
  // A tall narrow box whose two top samples start at the same column gets a
  // narrower top row (and bottom row).
  std::fill(pantalla.begin(), pantalla.end(), 0);
  circulo(1, 0, 0, 4, 29);
  for (int y : {0, 29})
    for (int x = 0; x <= 4; x++) EXPECT_EQ(px(x, y), x == 2 ? 1 : 0) << x << "," << y;
  for (int x = 0; x <= 4; x++) EXPECT_EQ(px(x, 1), x >= 1 && x <= 3 ? 1 : 0) << x;
  // More than 1024 rows draws nothing.
  std::fill(pantalla.begin(), pantalla.end(), 0);
  circulo(1, 0, 0, 10, 1024);
  EXPECT_TRUE(pintados().empty());
}

TEST_F(Textos, EllipsesAreSymmetricAndTheOutlineLiesInTheFill) {
  color = 1;
  const int boxes[][4] = {{0, 0, 30, 20}, {0, 0, 7, 40}, {0, 0, 60, 3}, {2, 2, 13, 12}};
  for (const auto &b : boxes) {
    std::fill(pantalla.begin(), pantalla.end(), 0);
    circulo(1, b[0], b[1], b[2], b[3]);
    auto lleno = pintados();
    std::fill(pantalla.begin(), pantalla.end(), 0);
    circulo(0, b[0], b[1], b[2], b[3]);
    auto borde = pintados();
    for (auto [x, y] : lleno) {
      EXPECT_TRUE(lleno.count({b[0] + b[2] - x, y})) << "mirror x of " << x << "," << y;
      EXPECT_TRUE(lleno.count({x, b[1] + b[3] - y})) << "mirror y of " << x << "," << y;
    }
    for (auto p : borde) EXPECT_TRUE(lleno.count(p));
    // Every row of the box is reached.
    for (int y = b[1]; y <= b[3]; y++) EXPECT_TRUE(lleno.count({(b[0] + b[2]) / 2, y})) << y;
  }
}

TEST_F(Textos, OpacityLevelsMixTheirShareOfTheColour) {
  // With the mean ghost table, level k over 0 with colour 160 gives
  // (k + 1) / 16 of 160.
  color = 160;
  for (int k = 0; k < 16; k++) {
    line_fx = k;
    pantalla[0] = 0;
    line_pixel(0, 0);
    EXPECT_EQ(px(0, 0), 10 * (k + 1)) << "level " << k;
  }
  // Opacity 7 over colour c keeps c; a chain stuck on g writes c.
  line_fx = 7;
  pantalla[0] = 160;
  line_pixel(0, 0);
  EXPECT_EQ(px(0, 0), 160);
  color = 1;
  line_fx = 0;
  pantalla[0] = 0;
  line_pixel(0, 0);
  EXPECT_EQ(px(0, 0), 1);
  line_fx = 16;
  pantalla[0] = 0;
  line_pixel(0, 0);
  EXPECT_EQ(px(0, 0), 0);
}

TEST_F(Textos, DrawingLayerClipsToTheRegion) {
  region[1] = Region{0, 50, 0, 50};
  drawing[0] = Drawing{3, 5, 15, 1, 100, 100, 120, 120};  // outside region 1
  pinta_drawings();
  EXPECT_TRUE(pintados().empty());
  drawing[0] = Drawing{3, 5, 15, 1, 40, 45, 60, 46};  // cut at x 50
  pinta_drawings();
  EXPECT_EQ(pintados().size(), 20u);
  EXPECT_EQ(px(49, 46), 5);
  drawing[0] = Drawing{1, 5, 15, 0, -2000000000, 0, 2000000000, 0};  // long, cut to the screen
  std::fill(pantalla.begin(), pantalla.end(), 0);
  pinta_drawings();
  EXPECT_EQ(pintados().size(), 320u);
  drawing[0] = Drawing{};
  EXPECT_FALSE(hay_drawings());
}

// -------------------------------------------------------------- built-ins --

TEST_F(Textos, WriteTakesTheFirstFreeSlotAndReplacesByPlaceFromTwoOn) {
  int32_t s = cadena("X");
  EXPECT_EQ(llama(bi_write, {0, 10, 10, 0, s}).r, 1);
  EXPECT_EQ(llama(bi_write, {0, 10, 10, 0, s}).r, 2);
  EXPECT_EQ(llama(bi_write, {0, 10, 10, 0, s}).r, 2);
  EXPECT_EQ(llama(bi_write_int, {0, 11, 10, 0, s}).r, 3);
  EXPECT_EQ(texto[3].kind, 1);
  for (int k = 4; k <= 255; k++) ASSERT_EQ(llama(bi_write, {0, k, 0, 0, s}).r, k);
  EXPECT_TRUE(llama(bi_write, {0, 500, 0, 0, s}).fatal);
  EXPECT_EQ(llama(bi_write, {0, 500, 0, 0, s}, {118}).r, 0);
  // delete_text(0) frees 1..255 and spares the demo slot.
  texto[TEXTO_DEMO].font = fonts[0];
  EXPECT_EQ(llama(bi_delete_text, {0}).r, 0);
  EXPECT_FALSE(hay_textos());
  EXPECT_EQ(texto[TEXTO_DEMO].font, fonts[0]);
  EXPECT_TRUE(llama(bi_delete_text, {256}).fatal);
  EXPECT_TRUE(llama(bi_move_text, {-1, 0, 0}).fatal);
}

TEST_F(Textos, WriteErrorsFallBackToTheSystemFontAndAnchorZero) {
  int32_t s = cadena("X");
  EXPECT_TRUE(llama(bi_write, {40, 0, 0, 0, s}).fatal);
  EXPECT_TRUE(llama(bi_write, {3, 0, 0, 0, s}).fatal);  // not loaded
  EXPECT_EQ(llama(bi_write, {40, 0, 0, 0, s}, {116}).r, 1);
  EXPECT_EQ(texto[1].font, fonts[0]);
  EXPECT_TRUE(llama(bi_write, {0, 5, 0, 9, s}).fatal);
  EXPECT_EQ(llama(bi_write, {0, 5, 0, 9, s}, {117}).r, 2);
  EXPECT_EQ(texto[2].align, 0);
  EXPECT_EQ(llama(bi_move_text, {2, 70, 80}).r, 2);
  EXPECT_EQ(texto[2].x, 70);
  EXPECT_EQ(texto[2].y, 80);
}

TEST_F(Textos, DrawChecksEachArgumentAndHandsOutOddHandles) {
  EXPECT_EQ(llama(bi_draw, {1, 5, 15, 0, 0, 0, 10, 10}).r, 1);
  EXPECT_EQ(llama(bi_draw, {5, 5, 0, 31, 0, 0, 10, 10}).r, 3);
  struct Caso {
    std::initializer_list<int32_t> args;
    int32_t error;
  } malos[] = {
      {{6, 5, 15, 0, 0, 0, 1, 1}, 173}, {{0, 5, 15, 0, 0, 0, 1, 1}, 173},
      {{1, 256, 15, 0, 0, 0, 1, 1}, 154}, {{1, 5, 16, 0, 0, 0, 1, 1}, 174},
      {{1, 5, -1, 0, 0, 0, 1, 1}, 174}, {{1, 5, 15, 32, 0, 0, 1, 1}, 108},
  };
  for (const Caso &c : malos) {
    EXPECT_TRUE(llama(bi_draw, c.args).fatal) << c.error;
    EXPECT_EQ(llama(bi_draw, c.args, {c.error}).r, 0) << c.error;
    EXPECT_EQ(drawing[2].type, 0) << c.error;
  }
  EXPECT_EQ(llama(bi_draw, {2, 1, 2, 3, 4, 5, 6, 7}).r, 5);
  EXPECT_EQ(drawing[2].region, 3);

  EXPECT_TRUE(llama(bi_delete_draw, {2}).fatal);
  EXPECT_EQ(llama(bi_delete_draw, {2}, {175}).r, 0);
  EXPECT_EQ(llama(bi_delete_draw, {3}).r, 3);
  EXPECT_TRUE(llama(bi_delete_draw, {3}).fatal);  // no longer in use
  EXPECT_EQ(llama(bi_draw, {2, 1, 2, 3, 4, 5, 6, 7}).r, 3);

  EXPECT_EQ(llama(bi_move_draw, {1, 9, 7, 1, 2, 3, 4}).r, 0);
  EXPECT_EQ(drawing[0].color, 9);
  EXPECT_EQ(drawing[0].y1, 4);
  EXPECT_EQ(llama(bi_move_draw, {1, 9, 20, 1, 2, 3, 4}, {174}).r, 0);
  EXPECT_EQ(drawing[0].type, 0);
  EXPECT_TRUE(llama(bi_move_draw, {1, 9, 7, 1, 2, 3, 4}).fatal);
  EXPECT_EQ(llama(bi_delete_draw, {-1}).r, -1);
  EXPECT_FALSE(hay_drawings());
}

TEST_F(Textos, WriteInMapRendersTheStringIntoANewMap) {
  uint8_t **tabla = g[0].grf;
  std::vector<uint8_t *> codigos(2000, nullptr);
  g[0].grf = codigos.data();
  next_map_code = 1000;
  auto campo = [](const uint8_t *rec, int off) {
    int32_t v;
    std::memcpy(&v, rec + off, 4);
    return v;
  };
  int32_t code = llama(bi_write_in_map, {0, cadena("abc"), 4}).r;
  ASSERT_EQ(code, 1000);
  const uint8_t *rec = g[0].grf[1000];
  EXPECT_EQ(campo(rec, grf::width), 18);
  EXPECT_EQ(campo(rec, grf::height), 8);
  EXPECT_EQ(campo(rec, grf::num_points), 1);
  EXPECT_EQ(campo(rec, grf::points), 9 | 4 << 16);
  // The pixels are the glyphs side by side.
  const uint8_t *p = rec + grf::points + 4;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 8; j++)
      for (int k = 0; k < 6; k++)
        EXPECT_EQ(p[j * 18 + 6 * i + k], fonts[0][FNT_PIXELS + 48 * ('a' + i) + j * 6 + k]);

  code = llama(bi_write_in_map, {0, cadena(""), 0}).r;
  ASSERT_EQ(code, 1001);
  EXPECT_EQ(campo(g[0].grf[1001], grf::width), 0);
  EXPECT_EQ(llama(bi_write_in_map, {0, 'Q', 8}).r, 1002);
  EXPECT_EQ(campo(g[0].grf[1002], grf::points), 5 | 7 << 16);

  EXPECT_TRUE(llama(bi_write_in_map, {32, cadena("a"), 0}).fatal);
  EXPECT_EQ(llama(bi_write_in_map, {0, cadena("a"), 9}, {117}).r, 0);
  for (int c : {1000, 1001, 1002}) std::free(g[0].grf[c] - MAP_PREFIX);
  // With every map code taken: error 100, result 0, nothing kept.
  uint8_t ocupado = 0;
  std::fill(codigos.begin() + 1000, codigos.end(), &ocupado);
  EXPECT_TRUE(llama(bi_write_in_map, {0, cadena("a"), 0}).fatal);
  EXPECT_EQ(llama(bi_write_in_map, {0, cadena("a"), 0}, {100}).r, 0);
  g[0].grf = tabla;
}

}  // namespace
