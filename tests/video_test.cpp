// Video: fades and the palette step, the palette built-ins, nearest-colour
// search, the ghost table, the dirty-span table and restore, set_mode, the
// PCX writer, and shots of a whole play taken by the player.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/core.h"
#include "input/input.h"
#include "render/planes.h"
#include "resources/resources.h"
#include "video/video.h"

#include "support.h"

#include "core/builtin_decls.h"

namespace {


// A started player with the screen registered: empty program, headless.
void prepara() {
  memoria_de_prueba();
  opt = Options{};
  opt.headless = true;
  opt.diagnostics = true;
  vga_an = 320, vga_al = 200;
  inicializacion();
}


// Runs palette steps until the fade ends; the count of frames it took.
int frames_de_fade(int limite = 200) {
  int n = 0;
  do {
    paso_paleta();
    n++;
  } while (mem[glob::fading] && n < limite);
  return n - 1;  // the last step found nothing left to do
}

TEST(Fade, TimingsAndTargets) {
  struct Caso {
    int32_t r, g, b, speed;
    int32_t desde;            // offset on every channel before the fade
    int frames;               // steps until the targets are reached
    int32_t tr, tg, tb;       // targets
  } casos[] = {
      {100, 100, 100, 8, 64, 8, 0, 0, 0},        // black to normal in 8 frames
      {0, 0, 0, 64, 0, 1, 64, 64, 64},           // normal to black in one frame
      {200, 200, 200, 16, 0, 4, -64, -64, -64},  // to white in 4 frames
      {150, 100, 100, 1, 0, 32, -32, 0, 0},      // only red brightens
      {-20, 300, 50, 8, 0, 8, 64, -64, 32},      // percentages clamped to 0..200
  };
  prepara();
  for (const Caso &c : casos) {
    now_dacout_r = now_dacout_g = now_dacout_b = c.desde;
    EXPECT_EQ(llama(bi_fade, {c.r, c.g, c.b, c.speed}), 0);
    EXPECT_EQ(mem[glob::fading], 1);
    EXPECT_EQ(dacout_r, c.tr);
    EXPECT_EQ(dacout_g, c.tg);
    EXPECT_EQ(dacout_b, c.tb);
    EXPECT_EQ(frames_de_fade(), c.frames) << "fade(" << c.r << "," << c.g << "," << c.b << "," << c.speed << ")";
    EXPECT_EQ(now_dacout_r, c.tr);
    EXPECT_EQ(mem[glob::fading], 0);
  }
}

TEST(Fade, WhiteAndRedOnlyShowAsExpected) {
  prepara();
  for (int i = 0; i < 768; i++) paleta[i] = static_cast<uint8_t>(i * 7 % 64);
  now_dacout_r = now_dacout_g = now_dacout_b = 0;
  llama(bi_fade, {200, 200, 200, 16});
  frames_de_fade();
  for (int i = 0; i < 768; i++) ASSERT_EQ(dac[i], 63) << i;
  llama(bi_fade, {150, 100, 100, 64});
  frames_de_fade();
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(dac[3 * i], std::min(paleta[3 * i] + 32, 63));
    EXPECT_EQ(dac[3 * i + 1], paleta[3 * i + 1]);
    EXPECT_EQ(dac[3 * i + 2], paleta[3 * i + 2]);
  }
}

TEST(Fade, SpeedZeroNeverArrivesAndKeepsFading) {
  prepara();
  now_dacout_r = now_dacout_g = now_dacout_b = 64;
  llama(bi_fade, {100, 100, 100, 0});
  for (int i = 0; i < 10; i++) paso_paleta();
  EXPECT_EQ(now_dacout_r, 64);
  EXPECT_EQ(mem[glob::fading], 1);
}

TEST(Palette, RollPaletteFoldsItsArguments) {
  struct Caso {
    int32_t first, count, shift;
    int desde, hasta;  // colour `desde` ends at `hasta`
  } casos[] = {
      {16, 8, 1, 16, 17}, {16, 8, 1, 22, 23}, {16, 8, 1, 23, 16}, {16, 8, -1, 16, 23},
      {16, 8, -1, 17, 16}, {250, 10, 1, 255, 250}, {250, 10, 1, 250, 251}, {-16, -8, 9, 16, 17},
      {272, 8, 1, 16, 17},  // first taken modulo 256
  };
  prepara();
  for (const Caso &c : casos) {
    for (int i = 0; i < 256; i++) paleta[3 * i] = static_cast<uint8_t>(i % 64), paleta[3 * i + 1] = static_cast<uint8_t>(i / 64);
    activar_paleta = 0;
    EXPECT_EQ(llama(bi_roll_palette, {c.first, c.count, c.shift}), c.first);
    EXPECT_EQ(paleta[3 * c.hasta], c.desde % 64) << c.first << " " << c.count << " " << c.shift;
    EXPECT_EQ(paleta[3 * c.hasta + 1], c.desde / 64);
    EXPECT_EQ(activar_paleta, 1);
    EXPECT_EQ(paleta[3 * 249], 249 % 64);  // outside every range
  }
  llama(bi_roll_palette, {5, 0, 3});  // an empty range moves nothing
}

TEST(Palette, SetColorFoldsColourAndComponents) {
  prepara();
  activar_paleta = 0;
  EXPECT_EQ(llama(bi_set_color, {300, 70, -5, 64}), 300);
  EXPECT_EQ(paleta[3 * 44], 6);
  EXPECT_EQ(paleta[3 * 44 + 1], 5);
  EXPECT_EQ(paleta[3 * 44 + 2], 0);
  EXPECT_EQ(activar_paleta, 1);
  // The change shows at the next palette step without a fade.
  now_dacout_r = now_dacout_g = now_dacout_b = 0;
  dacout_r = dacout_g = dacout_b = 0;
  paso_paleta();
  EXPECT_EQ(dac[3 * 44], 6);
  EXPECT_EQ(activar_paleta, 0);
}

TEST(Palette, FindColorSkipsColourZeroAndTheFontInk) {
  prepara();
  for (int i = 0; i < 768; i++) paleta[i] = 63;
  std::memset(paleta, 0, 3);          // colour 0 black
  std::memset(paleta + 3 * 5, 0, 3);  // colour 5 black, the font's ink
  paleta[3 * 7] = 1, paleta[3 * 7 + 1] = paleta[3 * 7 + 2] = 0;
  paleta[3 * 9] = 1, paleta[3 * 9 + 1] = paleta[3 * 9 + 2] = 0;
  last_c1 = 5;
  EXPECT_EQ(llama(bi_find_color, {0, 0, 0}), 7);  // 7 and 9 tie: the lower wins
  EXPECT_EQ(llama(bi_find_color, {64, -64, 128}), 7);  // folded to (0, 0, 0)
  last_c1 = 1;
  EXPECT_EQ(llama(bi_find_color, {0, 0, 0}), 5);
}

TEST(Ghost, IdentitiesAndSymmetry) {
  prepara();
  for (int round = 0; round < 2; round++) {
    if (round == 1)  // a palette with many equal and clustered colours
      for (int i = 0; i < 768; i++) paleta[i] = static_cast<uint8_t>((i * 37 / 5) % 9 * 7);
    nueva_paleta();
    EXPECT_TRUE(ghost_pendiente) << "built on first use";
    asegura_ghost();
    for (int a = 0; a < 256; a++) {
      ASSERT_EQ(ghost[a], a) << "row 0";
      ASSERT_EQ(ghost[a * 256 + a], a) << "diagonal";
      for (int b = 1; b < 256; b++)
        if (a != 0) {
          ASSERT_EQ(ghost[a * 256 + b], ghost[b * 256 + a]) << a << "," << b;
        }
    }
    for (int b = 1; b < 256; b++) EXPECT_EQ(ghost_inicial[b], ghost[b * 256]);
  }
}

TEST(Ghost, BlendIsTheNearestColourOfTheAverage) {
  prepara();
  // Black, white and a mid grey far from both: black over white is the grey.
  std::memset(paleta, 0, sizeof paleta);
  std::memset(paleta + 3, 63, 3);
  std::memset(paleta + 6, 31, 3);
  for (int i = 3; i < 256; i++) std::memset(paleta + 3 * i, 63, 3);
  nueva_paleta();
  asegura_ghost();
  EXPECT_EQ(ghost[1 * 256 + 0], 2);
  // An average whose cubes are all empty around it falls back to the search
  // over even colours.
  std::memset(paleta, 0, sizeof paleta);
  for (int i = 0; i < 256; i++) paleta[3 * i] = i < 128 ? 0 : 63;
  paleta[3 * 200 + 2] = 63;  // (63, 0, 63)
  nueva_paleta();
  asegura_ghost();
  // Average of colour 0 (0,0,0) and 200 (63,0,63): (31,0,31), cube (3,0,3);
  // no colour within the face and edge neighbours, every even colour ties
  // at black or red: colour 0 wins.
  EXPECT_EQ(ghost[200 * 256 + 0], 0);
}

TEST(Palette, NewPaletteChecksumAndFontRecolouring) {
  prepara();
  uint32_t c = 0;
  for (int i = 0; i < 768; i++) c = (c + paleta[i]) * 2;
  EXPECT_EQ(palcrc, static_cast<int32_t>(c));
  // The system font's ink is the brightest colour, with a dark shadow right
  // of every ink pixel inside the glyph's row.
  EXPECT_EQ(paleta[3 * last_c1] + paleta[3 * last_c1 + 1] + paleta[3 * last_c1 + 2], 3 * 63);
  const uint8_t *a = fonts[0] + FNT_PIXELS + 48 * 'A';
  int tinta = 0;
  for (int i = 0; i < 48; i++) {
    if (a[i] != last_c1) continue;
    tinta++;
    if (i % 6 != 5 && a[i + 1] != last_c1) {
      EXPECT_NE(a[i + 1], 0) << i;
    }
  }
  EXPECT_GT(tinta, 0);
}

// --------------------------------------------------------- dirty spans ---

TEST(Spans, MergeRules) {
  struct R {
    int32_t x, w;
  };
  struct Caso {
    const char *que;
    std::vector<R> rects;
    Span esperado;
  } casos[] = {
      {"first span", {{10, 5}}, {10, 5, 0, 0}},
      {"two far spans", {{10, 5}, {100, 5}}, {10, 5, 100, 5}},
      {"left of span 0 moves it to span 1", {{100, 5}, {10, 5}}, {10, 5, 100, 5}},
      {"touching widens span 0", {{10, 5}, {15, 5}}, {10, 10, 0, 0}},
      {"nearer to span 0", {{10, 5}, {100, 5}, {30, 5}}, {10, 25, 100, 5}},
      {"nearer to span 1", {{10, 5}, {100, 5}, {80, 5}}, {10, 5, 80, 25}},
      {"a tie goes to span 0", {{10, 5}, {100, 5}, {53, 9}}, {10, 52, 100, 5}},
      {"bridging merges into span 0", {{10, 5}, {100, 5}, {12, 100}}, {10, 102, 0, 0}},
      {"overlapping span 1", {{10, 5}, {100, 5}, {95, 30}}, {10, 5, 95, 30}},
      {"left of both", {{50, 5}, {100, 5}, {10, 5}}, {10, 45, 100, 5}},
      {"clipped at the left", {{-5, 10}}, {0, 5, 0, 0}},
      {"clipped at the right", {{315, 50}}, {315, 5, 0, 0}},
      {"outside", {{320, 5}, {-10, 10}, {5, 0}}, {0, 0, 0, 0}},
  };
  prepara();
  for (const Caso &c : casos) {
    init_volcado();
    for (const R &r : c.rects) volcado_parcial(r.x, 7, r.w, 1);
    const Span &s = scan[7];
    EXPECT_EQ((std::vector<int>{s.x0, s.len0, s.x1, s.len1}),
              (std::vector<int>{c.esperado.x0, c.esperado.len0, c.esperado.x1, c.esperado.len1}))
        << c.que;
    EXPECT_EQ(scan[6].len0 + scan[8].len0, 0) << c.que;
  }
}

TEST(Spans, WholeScreenIsNotRecordedAndRowsClip) {
  prepara();
  init_volcado();
  volcado_parcial(0, 0, 320, 200);
  for (int l = 0; l < 200; l++) ASSERT_EQ(scan[l].len0, 0);
  volcado_parcial(10, -3, 4, 5);   // rows 0 and 1
  volcado_parcial(10, 198, 4, 50); // rows 198 and 199
  for (int l : {0, 1, 198, 199}) EXPECT_EQ(scan[l].len0, 4) << l;
  for (int l : {2, 197}) EXPECT_EQ(scan[l].len0, 0) << l;
}

TEST(Spans, RestoreCopiesOnlyTheSpans) {
  prepara();
  std::memset(copia, 7, 320 * 200);
  std::memset(copia2, 3, 320 * 200);
  init_volcado();
  volcado_parcial(10, 5, 5, 2);
  volcado_parcial(100, 5, 3, 1);
  restore(copia, copia2);
  int tres = 0;
  for (int i = 0; i < 320 * 200; i++) tres += copia[i] == 3;
  EXPECT_EQ(tres, 5 * 2 + 3);
  EXPECT_EQ(copia[5 * 320 + 10], 3);
  EXPECT_EQ(copia[5 * 320 + 102], 3);
  EXPECT_EQ(copia[5 * 320 + 103], 7);
}

TEST(Spans, RestoreTypeChoosesTheFrameRestore) {
  struct Caso {
    int32_t restore_type;
    int restaurados;  // pixels copied back from the background
  } casos[] = {{0, 4}, {1, 320 * 200}, {2, 0}, {-1, 0}};
  prepara();
  for (const Caso &c : casos) {
    std::memset(copia, 7, 320 * 200);
    std::memset(copia2, 3, 320 * 200);
    init_volcado();
    volcado_parcial(10, 10, 2, 2);
    mem[glob::restore_type] = old_restore_type = c.restore_type;
    restaura_fondo();
    int tres = 0;
    for (int i = 0; i < 320 * 200; i++) tres += copia[i] == 3;
    EXPECT_EQ(tres, c.restaurados) << c.restore_type;
  }
  // A scroll plane that covers the whole screen repaints it: no restore.
  iscroll[0].on = 1;
  iscroll[0].an = 320;
  iscroll[0].al = 200;
  std::memset(copia, 7, 320 * 200);
  mem[glob::restore_type] = old_restore_type = 1;
  restaura_fondo();
  EXPECT_EQ(copia[0], 7);
  // One pixel short of the screen, it does not.
  iscroll[0].al = 199;
  restaura_fondo();
  EXPECT_EQ(copia[0], 3);
  iscroll[0] = IScroll{};
}

TEST(SetMode, ResetsSizeRegionBuffersAndFades) {
  struct Caso {
    int32_t modo, an, al;
  } casos[] = {
      {640480, 640, 480}, {320240, 320, 240}, {0, 320, 240}, {-5, 320, 240}, {9999999, 320, 240},
      {123456, 400, 300},  // found in the list, which wins over the arithmetic
  };
  prepara();
  mem[glob::video_modes + 3 * 5] = 400;
  mem[glob::video_modes + 3 * 5 + 1] = 300;
  mem[glob::video_modes + 3 * 5 + 2] = 123456;
  for (const Caso &c : casos) {
    region[0] = Region{5, 6, 7, 8};
    std::memset(copia, 9, static_cast<size_t>(vga_an) * vga_al);
    std::memset(copia2, 9, static_cast<size_t>(vga_an) * vga_al);
    volcado_parcial(1, 1, 2, 2);
    iscroll[3].on = 1;  // windows without images or graphics: nothing to free
    im7[9].on = 1;
    const bool cambia = c.modo == 640480 || c.modo == 320240 || c.modo == 123456;
    EXPECT_EQ(llama(bi_set_mode, {c.modo}), 0);
    EXPECT_EQ(vga_an, c.an) << c.modo;
    EXPECT_EQ(vga_al, c.al) << c.modo;
    if (!cambia) continue;
    EXPECT_EQ(vvga_an, c.an);
    EXPECT_EQ(iscroll[3].on, 0) << "scroll windows stopped";
    EXPECT_EQ(im7[9].on, 0) << "mode-7 windows stopped";
    EXPECT_EQ((std::vector<int>{region[0].x0, region[0].x1, region[0].y0, region[0].y1}),
              (std::vector<int>{0, c.an, 0, c.al}));
    for (size_t i = 0; i < static_cast<size_t>(c.an) * c.al; i++) ASSERT_EQ(copia[i] | copia2[i], 0);
    EXPECT_EQ(scan[1].len0, 0);
    EXPECT_EQ(now_dacout_r, 64);  // black at once, then fading in at speed 8
    EXPECT_EQ(dacout_r, 0);
    EXPECT_EQ(dacout_speed, 8);
    EXPECT_EQ(frames_de_fade(), 8);
    for (int i = 0; i < 768; i++) ASSERT_EQ(dac[i], paleta[i]);
  }
}

TEST(ConvertPalette, RemapsPixelsThroughGameMemory) {
  prepara();
  // A 2x2 graphic as map 1000 of file 0.
  static uint8_t rec[GRF_HEADER + 4 + 4] = {};
  int32_t w = 2, h = 2, n = 1;
  std::memcpy(rec + grf::width, &w, 4);
  std::memcpy(rec + grf::height, &h, 4);
  std::memcpy(rec + grf::num_points, &n, 4);
  uint8_t *px = rec + GRF_HEADER + 4;
  px[0] = 0, px[1] = 1, px[2] = 2, px[3] = 255;
  static uint8_t *tabla_grf[2000] = {};
  tabla_grf[1000] = rec;
  uint8_t **propia = g[0].grf;  // the start-up table, put back before the end
  g[0].grf = tabla_grf;
  const int32_t t = 3000;
  for (int i = 0; i < 256; i++) mem[t + i] = 0x100 + 255 - i;
  EXPECT_EQ(llama(bi_convert_palette, {0, 1000, t}), 0);
  EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{255, 254, 253, 0}));
  nomitidos = 1;
  omitidos[0] = 136;
  llama(bi_convert_palette, {0, 1000, imem_max - 255});  // the table would run past memory
  llama(bi_convert_palette, {0, 1000, 0});
  EXPECT_EQ(px[0], 255);
  g[0].grf = propia;
  nomitidos = 0;
  EXPECT_EXIT(llama(bi_convert_palette, {0, 1000, -4}), testing::ExitedWithCode(26), "error 136");
}

// ------------------------------------------------------- developer keys ---

TEST(DeveloperKeys, SnapshotOncePerPressSkippingTakenNames) {
  prepara();
  const std::string dir = testing::TempDir() + "snaps_" + std::to_string(getpid());
  ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()), 0);
  char antes[4096];
  ASSERT_NE(getcwd(antes, sizeof antes), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::fclose(std::fopen("SNAP0000.PCX", "w"));
  auto existe = [](const char *f) {
    FILE *p = std::fopen(f, "rb");
    if (p) std::fclose(p);
    return p != nullptr;
  };
  mem[glob::shift_state] = 4 | 8;
  kbdFLAGS[25] = 1;
  volcado(copia);
  volcado(copia);  // still held: no second picture
  EXPECT_TRUE(existe("SNAP0001.PCX"));
  EXPECT_FALSE(existe("SNAP0002.PCX"));
  kbdFLAGS[25] = 0;
  volcado(copia);
  kbdFLAGS[25] = 1;
  volcado(copia);
  EXPECT_TRUE(existe("SNAP0002.PCX"));
  mem[glob::shift_state] = 8;  // Alt alone takes no picture
  kbdFLAGS[25] = 0;
  volcado(copia);
  kbdFLAGS[25] = 1;
  volcado(copia);
  EXPECT_FALSE(existe("SNAP0003.PCX"));
  kbdFLAGS[25] = 0;
  ASSERT_EQ(chdir(antes), 0);
}

// ----------------------------------------------------------- PCX writer ---

TEST(Writers, PcxRunsAndPalette) {
  prepara();
  // One row: a run of three, a single bright value, a single dark one, a run
  // of 64 that must split at 63, in a 2-row picture that must not join rows.
  std::vector<uint8_t> una = {1, 1, 1, 200, 7};
  una.resize(una.size() + 64, 9);
  const int w = static_cast<int>(una.size());
  std::vector<uint8_t> px;
  for (int k = 0; k < 2; k++)
    for (uint8_t v : una) px.push_back(v);
  uint8_t pal[768];
  for (int i = 0; i < 768; i++) pal[i] = static_cast<uint8_t>(i % 64);
  FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(graba_PCX(px.data(), w, 2, f, pal), 0);
  long len = std::ftell(f);
  std::vector<uint8_t> b(static_cast<size_t>(len));
  std::rewind(f);
  ASSERT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
  std::fclose(f);
  const std::vector<uint8_t> fila = {0xC3, 1, 0xC1, 200, 7, 0xC0 + 63, 9, 9};
  std::vector<uint8_t> datos(b.begin() + 128, b.end() - 769);
  std::vector<uint8_t> dos;  // both rows alike, each encoded on its own
  for (int k = 0; k < 2; k++)
    for (uint8_t v : fila) dos.push_back(v);
  EXPECT_EQ(datos, dos);
  EXPECT_EQ(b[0], 0x0A);
  EXPECT_EQ(b[8] | b[9] << 8, w - 1);
  EXPECT_EQ(b[66] | b[67] << 8, w);
  EXPECT_EQ(b[len - 769], 0x0C);
  for (int i = 0; i < 768; i++) ASSERT_EQ(b[len - 768 + i], pal[i] * 4);
}

TEST(Writers, MapLayout) {
  prepara();
  const uint8_t px[6] = {1, 2, 3, 4, 5, 6};
  FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(graba_MAP(px, 3, 2, f), 0);
  std::vector<uint8_t> b(static_cast<size_t>(std::ftell(f)));
  std::rewind(f);
  ASSERT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
  std::fclose(f);
  ASSERT_EQ(b.size(), 1394u + 6u);
  EXPECT_EQ(std::memcmp(b.data(), "map\x1a\x0d\x0a\x00\x00", 8), 0);
  EXPECT_EQ(b[8] | b[9] << 8, 3);
  EXPECT_EQ(b[10] | b[11] << 8, 2);
  EXPECT_EQ(b[12], 1);
  EXPECT_EQ(std::memcmp(b.data() + 48, paleta, 768), 0);
  for (int i = 0; i < 16; i++) {
    const uint8_t *r = b.data() + 816 + 36 * i;
    EXPECT_EQ(r[0], 16);
    EXPECT_EQ(r[4], 16 * i);
    EXPECT_EQ(r[35], 16 * i);
  }
  EXPECT_EQ(b[1392] | b[1393], 0);  // no control points
  EXPECT_EQ(std::memcmp(b.data() + 1394, px, 6), 0);
}

// -------------------------------------------------- shots of a whole play ---

struct Png {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  std::vector<png_color> pal;
};

bool lee_png(const std::string &file, Png &out) {
  FILE *f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out.w = static_cast<int>(png_get_image_width(png, info));
  out.h = static_cast<int>(png_get_image_height(png, info));
  bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
  png_colorp p = nullptr;
  int n = 0;
  png_get_PLTE(png, info, &p, &n);
  out.pal.assign(p, p + n);
  out.px.resize(static_cast<size_t>(out.w) * out.h);
  for (int y = 0; y < out.h; y++) png_read_row(png, out.px.data() + static_cast<size_t>(y) * out.w, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

TEST(Shots, PlayerCapturesTheFadeOfAScriptedPlay) {
  const std::string dir = testing::TempDir();
  const std::string guion = dir + "video_fade.txt";
  FILE *f = std::fopen(guion.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("8 down 57\n9 up 57\n", f);
  std::fclose(f);
  const std::string cmd = std::string(DERAZ_BUILD_DIR) + "/deraz --headless --frames 40 --input " + guion +
                          " --shot 5:" + dir + "f5.png --shot 8:" + dir + "f8.png --shot 8:" + dir +
                          "f8.pcx " + DERAZ_BUILD_DIR + "/programs/video_fade.img";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  ASSERT_EQ(WEXITSTATUS(rc), 0);
  Png a, b;
  ASSERT_TRUE(lee_png(dir + "f5.png", a));
  ASSERT_TRUE(lee_png(dir + "f8.png", b));
  ASSERT_EQ(a.w, 320);
  ASSERT_EQ(a.h, 200);
  ASSERT_EQ(a.pal.size(), 256u);
  for (uint8_t p : a.px) ASSERT_EQ(p, 0);
  // Frame 5: the start-up fade-in has 16 left (steps of 8 from black, one
  // taken when the system palette was installed). Colour 1 is pure red and
  // the brightest grey (15) is white.
  EXPECT_EQ(a.pal[1].red, (63 - 16) * 4);
  EXPECT_EQ(a.pal[1].green, 0);
  EXPECT_EQ(a.pal[15].blue, (63 - 16) * 4);
  // Frame 8: the fade-in is over and Space removed green in one frame.
  EXPECT_EQ(b.pal[1].red, 252);
  EXPECT_EQ(b.pal[15].red, 252);
  EXPECT_EQ(b.pal[15].green, 0);
  EXPECT_EQ(b.pal[15].blue, 252);
  // The PCX capture holds the same palette after its 0x0C marker.
  FILE *p = std::fopen((dir + "f8.pcx").c_str(), "rb");
  ASSERT_NE(p, nullptr);
  uint8_t tail[769];
  std::fseek(p, -769, SEEK_END);
  ASSERT_EQ(std::fread(tail, 1, 769, p), 769u);
  std::fclose(p);
  EXPECT_EQ(tail[0], 0x0C);
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ(tail[1 + 3 * i], b.pal[i].red) << i;
    ASSERT_EQ(tail[2 + 3 * i], b.pal[i].green) << i;
    ASSERT_EQ(tail[3 + 3 * i], b.pal[i].blue) << i;
  }
}

TEST(Shots, DemoModeBlinksTheDemoTextFromThePlayersOwnTexts) {
  // The player's text 91 ("DEMO VERSION", 12 characters of the 6-pixel system
  // font) centred on the screen while bit 6 of the clock is clear: frames 1-16
  // (clock 0-62), gone for frames 17-31 (66-125) and back from frame 32.
  const std::string dir = testing::TempDir();
  const std::string cmd = std::string(DERAZ_BUILD_DIR) + "/deraz --headless --frames 100 --shot 2:" + dir +
                          "d2.png --shot 20:" + dir + "d20.png --shot 32:" + dir + "d32.png " +
                          DERAZ_BUILD_DIR + "/programs/demo_text.img";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  ASSERT_EQ(WEXITSTATUS(rc), 0);
  Png a, b, c;
  ASSERT_TRUE(lee_png(dir + "d2.png", a));
  ASSERT_TRUE(lee_png(dir + "d20.png", b));
  ASSERT_TRUE(lee_png(dir + "d32.png", c));
  int x0 = a.w, x1 = -1, y0 = a.h, y1 = -1;
  for (int y = 0; y < a.h; y++)
    for (int x = 0; x < a.w; x++)
      if (a.px[static_cast<size_t>(y) * a.w + x]) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  EXPECT_GE(x0, 160 - 36);
  EXPECT_LT(x1, 160 + 36);
  EXPECT_GE(y0, 96);
  EXPECT_LT(y1, 104);
  EXPECT_GT(x1 - x0, 60) << "the whole text is painted";
  for (uint8_t p : b.px) ASSERT_EQ(p, 0) << "blinked off, its box restored";
  EXPECT_EQ(a.px, c.px);
}

TEST(Shots, WindowFollowsSetModeUnderTheDummyDriver) {
  const std::string dir = testing::TempDir();
  for (const char *pantalla : {"--headless", "--scale 2 --aspect"}) {
    const std::string cmd = std::string("SDL_VIDEODRIVER=dummy ") + DERAZ_BUILD_DIR + "/deraz " + pantalla +
                            " --frames 40 --input /dev/null --shot 3:" + dir + "m3.png --shot 11:" + dir +
                            "m11.png " + DERAZ_BUILD_DIR + "/programs/video_mode.img";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0) << pantalla;
    Png a, b;
    ASSERT_TRUE(lee_png(dir + "m3.png", a));
    ASSERT_TRUE(lee_png(dir + "m11.png", b));
    EXPECT_EQ(a.w, 320);
    EXPECT_EQ(a.h, 240);
    EXPECT_EQ(a.pal[15].red, (63 - 64 + 3 * 8) * 4) << pantalla;  // three steps into the fade-in
    EXPECT_EQ(b.w, 640);
    EXPECT_EQ(b.h, 480);
    EXPECT_EQ(b.pal[15].red, 252) << pantalla;
  }
}

}  // namespace
