// Palette, fades and colour tables: the fade step and the per-frame palette
// step, the palette built-ins, nearest-colour search, the palette-changed
// step and the ghost (translucency) table. Writes paleta, dac, dac4, the fade
// state, palcrc, last_c1, find_col, ghost and ghost_inicial.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/builtin_decls.h"
#include "core/core.h"
#include "resources/resources.h"
#include "video/video.h"

static int64_t abs64(int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

void set_paleta() {
  const int32_t s = static_cast<int32_t>(abs64(dacout_speed) % 65536);
  auto mueve = [s](int32_t &now, int32_t target) {
    if (now < target) now = now + s < target ? now + s : target;
    else if (now > target) now = now - s > target ? now - s : target;
  };
  mueve(now_dacout_r, dacout_r);
  mueve(now_dacout_g, dacout_g);
  mueve(now_dacout_b, dacout_b);
  const int32_t off[3] = {now_dacout_r, now_dacout_g, now_dacout_b};
  for (int i = 0; i < 768; i++) {
    int32_t v = paleta[i] - off[i % 3];
    dac[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 63 ? 63 : v);
  }
}

static bool fade_en_curso() {
  return now_dacout_r != dacout_r || now_dacout_g != dacout_g || now_dacout_b != dacout_b;
}

void paso_paleta() {
  if (fade_en_curso()) {
    set_paleta();
    set_dac();
    mem[glob::fading] = 1;
  } else if (activar_paleta > 0) {
    set_paleta();
    set_dac();
    activar_paleta--;
    mem[glob::fading] = 0;
  } else {
    mem[glob::fading] = 0;  // a vsync wait here would be the retrace, which does nothing
  }
}

static void fade_a(int32_t target) {
  dacout_r = dacout_g = dacout_b = target;
  dacout_speed = 8;
  if (fade_en_curso()) mem[glob::fading] = 1;
}

void fade_on() { fade_a(0); }
void fade_off() { fade_a(64); }

void find_color(int r, int g, int b) {
  int mejor = INT_MAX, col = 1;
  for (int c = 1; c < 256; c++) {
    if (c == last_c1) continue;
    int dr = r - paleta[3 * c], dg = g - paleta[3 * c + 1], db = b - paleta[3 * c + 2];
    int d = dr * dr + dg * dg + db * db;
    if (d < mejor) mejor = d, col = c;
  }
  find_col = static_cast<uint8_t>(col);
}

// ----------------------------------------------------------- ghost table ---

void init_ghost() {
  for (int i = 0; i < 768; i++) dac4[i] = static_cast<uint8_t>(paleta[i] * 4);
  for (auto &c : vcubos) c = -1;
  for (int k = 0; k < 256; k++) {
    PuntoColor &p = tpuntos[k];
    p.r = dac4[3 * k], p.g = dac4[3 * k + 1], p.b = dac4[3 * k + 2];
    int cubo = (paleta[3 * k] / 8) * 64 + (paleta[3 * k + 1] / 8) * 8 + paleta[3 * k + 2] / 8;
    p.sig = vcubos[cubo];
    vcubos[cubo] = static_cast<int16_t>(k);
  }
}

namespace {
// Nearest-colour search over the cube lists for one target (6-bit units).
struct Busqueda {
  int r, g, b;
  int mejor = INT_MAX, col = 0, vistos = 0;
  void prueba(int k) {
    int dr = r - tpuntos[k].r / 4, dg = g - tpuntos[k].g / 4, db = b - tpuntos[k].b / 4;
    int d = dr * dr + dg * dg + db * db;
    vistos++;
    if (d < mejor) mejor = d, col = k;
  }
  void cubo(int cr, int cg, int cb) {
    if (cr < 0 || cr > 7 || cg < 0 || cg > 7 || cb < 0 || cb > 7) return;
    for (int k = vcubos[cr * 64 + cg * 8 + cb]; k >= 0; k = tpuntos[k].sig) prueba(k);
  }
};
}  // namespace

// The table depends on the palette alone: the last few computed are kept
// with their palettes, so loading a palette again (or starting the player
// again in one process, as the fuzzers do) copies its table instead. The
// first one (the system palette at start-up) is never replaced.
namespace {
struct GhostGuardado {
  bool hay = false;
  uint8_t paleta[768];
  uint8_t tabla[65536], inicial[256];
};
constexpr int GHOSTS_GUARDADOS = 4;
GhostGuardado ghosts_guardados[GHOSTS_GUARDADOS];
int ghost_siguiente = 0;  // slot the next new table goes to
}  // namespace

void crear_ghost() {
  static_assert(sizeof paleta == sizeof GhostGuardado::paleta);
  ghost_pendiente = false;
  for (const GhostGuardado &g : ghosts_guardados)
    if (g.hay && std::memcmp(g.paleta, paleta, sizeof paleta) == 0) {
      std::memcpy(ghost, g.tabla, sizeof g.tabla);
      std::memcpy(ghost_inicial, g.inicial, sizeof g.inicial);
      return;
    }
  for (int i = 255; i >= 1; i--) {
    for (int j = 0; j < i; j++) {
      Busqueda s{(paleta[3 * i] + paleta[3 * j]) / 2, (paleta[3 * i + 1] + paleta[3 * j + 1]) / 2,
                 (paleta[3 * i + 2] + paleta[3 * j + 2]) / 2};
      const int cr = s.r / 8, cg = s.g / 8, cb = s.b / 8;
      s.cubo(cr, cg, cb);
      if (s.vistos < 2) {
        s.cubo(cr - 1, cg, cb), s.cubo(cr + 1, cg, cb);
        s.cubo(cr, cg - 1, cb), s.cubo(cr, cg + 1, cb);
        s.cubo(cr, cg, cb - 1), s.cubo(cr, cg, cb + 1);
      }
      if (s.vistos <= 2) {
        const int dr = cr > 0 ? -1 : 1, dg = cg > 0 ? -1 : 1, db = cb > 0 ? -1 : 1;
        s.cubo(cr + dr, cg + dg, cb);
        s.cubo(cr + dr, cg, cb + db);
        s.cubo(cr, cg + dg, cb + db);
      }
      if (s.vistos == 0)
        for (int k = 0; k < 256; k += 2) s.prueba(k);
      ghost[i * 256 + j] = ghost[j * 256 + i] = static_cast<uint8_t>(s.col);
    }
  }
  for (int k = 0; k < 256; k++) ghost[k * 256 + k] = static_cast<uint8_t>(k);
  std::memcpy(ghost_inicial, ghost, 256);
  // Colour 0 drawn translucently leaves the destination as it was.
  for (int k = 0; k < 256; k++) ghost[k] = static_cast<uint8_t>(k);
  GhostGuardado &g = ghosts_guardados[ghost_siguiente];
  std::memcpy(g.paleta, paleta, sizeof paleta);
  std::memcpy(g.tabla, ghost, sizeof g.tabla);
  std::memcpy(g.inicial, ghost_inicial, sizeof g.inicial);
  g.hay = true;
  ghost_siguiente = ghost_siguiente + 1 < GHOSTS_GUARDADOS ? ghost_siguiente + 1 : 1;
}

// Font 0's glyphs are 6 pixels wide; its shadows stop at the end of a row.
constexpr int SYSFONT_AN = 6;
constexpr int SYSFONT_PIXELS = 256 * 48;

void nueva_paleta() {
  uint32_t c = 0;
  for (int i = 0; i < 768; i++) c = (c + paleta[i]) * 2;
  palcrc = static_cast<int32_t>(c);
  std::memcpy(dac, paleta, 768);
  if (ghost) {
    init_ghost();
    ghost_pendiente = true;
  }
  find_color(0, 0, 0);
  const uint8_t c0 = find_col;
  find_color(63, 63, 63);
  const uint8_t c1 = find_col;
  if (fonts[0]) {
    uint8_t *px = fonts[0] + FNT_PIXELS;
    const uint8_t viejo = static_cast<uint8_t>(last_c1);
    for (int i = 0; i < SYSFONT_PIXELS; i++) {
      // Straight to the next pixel of the old ink.
      const void *q = std::memchr(px + i, viejo, static_cast<size_t>(SYSFONT_PIXELS - i));
      if (!q) break;
      i = static_cast<int>(static_cast<const uint8_t *>(q) - px);
      px[i] = c1;
      if ((i + 1) % SYSFONT_AN != 0 && px[i + 1] != viejo) px[i + 1] = c0;
    }
  }
  last_c1 = c1;
  set_paleta();
  if (hacer_fade) {
    hacer_fade = 0;
    fade_on();
  }
}

// A file's palette becomes the game's: when it differs from the current one
// and the picture shows, the picture fades out and fades in again in the new
// colours (the change takes effect through nueva_paleta).
void toma_paleta(const uint8_t *pal) {
  if (std::memcmp(pal, paleta, 768) != 0) {
    if (dacout_r <= 62 || dacout_g <= 62 || dacout_b <= 62) {
      hacer_fade = 1;
      fade_off();
    }
    std::memcpy(paleta, pal, 768);
    nueva_paleta();
  }
  paleta_cargada = 1;
}

// The player's own palette: 16 greys, then 15 hue ramps of 16 shades
// (dark to full colour to pale), so every part of the colour space has a
// near colour and the ghost table blends smoothly.
void instala_paleta_sistema() {
  for (int i = 0; i < 16; i++) paleta[3 * i] = paleta[3 * i + 1] = paleta[3 * i + 2] = static_cast<uint8_t>(i * 63 / 15);
  for (int h = 0; h < 15; h++) {
    // Hue h of 15 around the colour wheel, as a full-saturation RGB at 0..63.
    double t = h * 6.0 / 15.0;
    int sector = static_cast<int>(t);
    double f = t - sector;
    double rgb[3];
    switch (sector) {
      case 0: rgb[0] = 1, rgb[1] = f, rgb[2] = 0; break;
      case 1: rgb[0] = 1 - f, rgb[1] = 1, rgb[2] = 0; break;
      case 2: rgb[0] = 0, rgb[1] = 1, rgb[2] = f; break;
      case 3: rgb[0] = 0, rgb[1] = 1 - f, rgb[2] = 1; break;
      case 4: rgb[0] = f, rgb[1] = 0, rgb[2] = 1; break;
      default: rgb[0] = 1, rgb[1] = 0, rgb[2] = 1 - f; break;
    }
    for (int s = 0; s < 16; s++) {
      uint8_t *p = paleta + 3 * (16 + h * 16 + s);
      for (int k = 0; k < 3; k++) {
        // Shades 0..11 rise from near black to the full hue, 12..15 pale towards white.
        double v = s < 12 ? rgb[k] * (s + 1) / 12.0 : rgb[k] + (1 - rgb[k]) * (s - 11) / 5.0;
        p[k] = static_cast<uint8_t>(v * 63 + 0.5);
      }
    }
  }
  nueva_paleta();
}

// ------------------------------------------------------------- built-ins ---

int32_t bi_fade() {
  int32_t t[3];
  for (int k = 0; k < 3; k++) {
    int32_t p = arg(k);
    p = p < 0 ? 0 : p > 200 ? 200 : p;
    t[k] = 64 - (p * 64) / 100;
  }
  dacout_r = t[0], dacout_g = t[1], dacout_b = t[2];
  dacout_speed = arg(3);
  if (fade_en_curso()) mem[glob::fading] = 1;
  return 0;
}

int32_t bi_fade_on() {
  fade_on();
  return 0;
}

int32_t bi_fade_off() {
  fade_off();
  return 0;
}

int32_t bi_roll_palette() {
  const int32_t first = static_cast<int32_t>(abs64(arg(0)) % 256);
  int64_t count = abs64(arg(1));
  if (first + count > 256) count = 256 - first;
  if (count > 0) {
    uint8_t antes[768];
    std::memcpy(antes, paleta, 768);
    const int64_t shift = arg(2);
    for (int64_t k = 0; k < count; k++) {
      int64_t to = ((k + shift) % count + count) % count;
      std::memcpy(paleta + 3 * (first + to), antes + 3 * (first + k), 3);
    }
  }
  if (activar_paleta == 0) activar_paleta = 1;
  return arg(0);
}

int32_t bi_set_color() {
  uint8_t *p = paleta + 3 * (abs64(arg(0)) % 256);
  for (int k = 0; k < 3; k++) p[k] = static_cast<uint8_t>(abs64(arg(k + 1)) % 64);
  if (activar_paleta == 0) activar_paleta = 1;
  return arg(0);
}

int32_t bi_find_color() {
  find_color(static_cast<int>(abs64(arg(0)) % 64), static_cast<int>(abs64(arg(1)) % 64),
             static_cast<int>(abs64(arg(2)) % 64));
  return find_col;
}

int32_t bi_convert_palette() {
  const int32_t file = arg(0), graph = arg(1), tabla = arg(2);
  // The table must be 256 words of the game's own memory.
  if (tabla <= 0 || static_cast<int64_t>(tabla) + 256 > imem_max) {
    e(136);
    return file;
  }
  uint8_t *r = lookup_graphic(file, graph);
  if (!r) return file;
  int32_t w, h, n;
  std::memcpy(&w, r + grf::width, 4);
  std::memcpy(&h, r + grf::height, 4);
  std::memcpy(&n, r + grf::num_points, 4);
  if (w <= 0 || h <= 0 || n < 0) return file;
  uint8_t *px = r + GRF_HEADER + 4 * static_cast<int64_t>(n);
  const int64_t total = static_cast<int64_t>(w) * h;
  for (int64_t i = 0; i < total; i++) px[i] = static_cast<uint8_t>(mem[tabla + px[i]]);
  return file;
}
