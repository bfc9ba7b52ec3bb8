// Screen output: the frame buffer and background, set_mode, the dirty-span
// table and the restore it drives, presentation with the developer keys,
// the start-up splash and the per-frame steps of restore and record.
// Writes vga_an, vga_al, copia, copia2, scan, fsmode, splashtime, recording.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/builtin_decls.h"
#include "core/core.h"
#include "input/input.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/text_layer.h"
#include "resources/resources.h"
#include "video/video.h"

static size_t pantalla_reservada;  // pixels of copia as last reserved

bool reserva_pantalla() {
  const size_t n = static_cast<size_t>(vga_an) * vga_al;
  // The same size again (a player started again in one process) clears the
  // buffers it has.
  if (copia && copia2 && n == pantalla_reservada) {
    std::memset(copia, 0, n);
    std::memset(copia2, 0, n + static_cast<size_t>(vga_an));
    return true;
  }
  std::free(copia);
  std::free(copia2);
  pantalla_reservada = n;
  copia = static_cast<uint8_t *>(std::calloc(n, 1));
  // One row more than the screen: painters may read a row past the last.
  copia2 = static_cast<uint8_t *>(std::calloc(n + static_cast<size_t>(vga_an), 1));
  return copia && copia2;
}

// ---------------------------------------------------------------- window ---

// The splash: a night gradient, a row of stars and the player's name in the
// system font drawn large with a shadow (0xRRGGBB pixels).
static void pinta_splash(uint32_t *px) {
  for (int y = 0; y < 200; y++) {
    uint32_t r = 8 + y / 10, g = 4 + y / 16, b = 40 + y / 2;
    for (int x = 0; x < 320; x++) px[y * 320 + x] = r << 16 | g << 8 | b;
  }
  uint32_t semilla = 12345;
  for (int i = 0; i < 90; i++) {
    semilla = semilla * 1103515245u + 12345u;
    int x = (semilla >> 8) % 320, y = (semilla >> 20) % 120;
    px[y * 320 + x] = 0xC0C0FF + ((semilla >> 4) & 0x3F) * 0x010100;
  }
  auto letra = [&](uint8_t ch, int x0, int y0, int k, uint32_t color) {
    if (!fonts[0]) return;
    const uint8_t *gl = fonts[0] + FNT_PIXELS + 48 * ch;
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 6; x++)
        if (gl[y * 6 + x] == static_cast<uint8_t>(last_c1))
          for (int dy = 0; dy < k; dy++)
            for (int dx = 0; dx < k; dx++) {
              int px_x = x0 + x * k + dx, px_y = y0 + y * k + dy;
              if (px_x >= 0 && px_x < 320 && px_y >= 0 && px_y < 200) px[px_y * 320 + px_x] = color;
            }
  };
  auto texto = [&](const char *s, int y, int k, uint32_t color, uint32_t sombra) {
    int n = static_cast<int>(std::strlen(s));
    int x0 = (320 - n * 6 * k) / 2;
    for (int i = 0; i < n; i++) {
      letra(static_cast<uint8_t>(s[i]), x0 + i * 6 * k + k / 2 + 1, y + k / 2 + 1, k, sombra);
      letra(static_cast<uint8_t>(s[i]), x0 + i * 6 * k, y, k, color);
    }
  };
  for (int x = 20; x < 300; x++) px[132 * 320 + x] = 0xF0A030;
  texto("DERAZ", 64, 8, 0xFFD040, 0x401000);
  texto(DERAZ_VERSION, 142, 2, 0xE0E0FF, 0x101030);  // as the window title and --version
  texto("press a key", 178, 1, 0x8080C0, 0x000010);
}

static void madewith() {
  static uint32_t px[320 * 200];
  static bool hecho = false;
  if (!hecho) pinta_splash(px), hecho = true;
  if (vga_an == 320 && vga_al == 200) {
    plat_muestra_rgb(px, 320, 200);
    return;
  }
  // Another size: the picture at the top-left corner of a black screen.
  uint32_t *p = static_cast<uint32_t *>(std::calloc(static_cast<size_t>(vga_an) * vga_al, 4));
  if (!p) return;
  for (int y = 0; y < 200 && y < vga_al; y++)
    for (int x = 0; x < 320 && x < vga_an; x++) p[y * vga_an + x] = px[y * 320 + x];
  plat_muestra_rgb(p, vga_an, vga_al);
  std::free(p);
}

void svmode() {
  prepara_texto_demo(demo);
  const bool habia = plat_hay_pantalla();
  plat_ventana.completa = fsmode != 0;
  if (!plat_abre_pantalla(vga_an, vga_al)) {
    // No first window: a game nobody can see is not played.
    if (!habia && !opt.headless) fin_sin_pantalla();
    return;
  }
  if (!habia && !sin_splash) {
    splashtime = SPLASH_MS;
    oldticks = plat_ms();
  }
  _mouse_x = vga_an / 2;
  _mouse_y = vga_al / 2;
  plat_mueve_raton(_mouse_x, _mouse_y);
  if (splashtime > 0) madewith();
}

void set_dac() {
  if (splashtime > 0 || !plat_hay_pantalla()) return;
  plat_pon_dac(dac);
}

void volcadosdl(const uint8_t *buffer) {
  if (!plat_hay_pantalla()) {
    if (opt.headless) return;
    svmode();
    set_dac();
  }
  plat_vuelca(buffer, vga_an, vga_al);
}

int SDL_ToggleFS() {
  if (!plat_hay_pantalla()) return 0;
  if (!plat_cambia_completa()) return 0;
  fsmode = plat_es_completa() ? 1 : 0;
  set_dac();
  return 1;
}

bool IsFullScreen() { return plat_es_completa(); }

void rvmode() { plat_ventana_normal(); }

// ----------------------------------------------------------- dirty spans ---

void init_volcado() { std::memset(scan, 0, sizeof scan); }

// Merges [x, x+w) into one line's two spans.
static void mezcla(Span &s, int32_t x, int32_t w) {
  const int32_t fin = x + w;
  // Already inside a span, as most boxes are on a busy screen: nothing
  // changes (span 1, when there is one, lies right of span 0 past a gap).
  if ((x >= s.x0 && fin <= s.x0 + s.len0) || (s.len1 != 0 && x >= s.x1 && fin <= s.x1 + s.len1)) return;
  if (s.len0 == 0) {
    s.x0 = static_cast<int16_t>(x), s.len0 = static_cast<int16_t>(w);
    return;
  }
  const int32_t fin0 = s.x0 + s.len0;
  auto pon0 = [&](int32_t a, int32_t b) { s.x0 = static_cast<int16_t>(a), s.len0 = static_cast<int16_t>(b - a); };
  auto pon1 = [&](int32_t a, int32_t b) { s.x1 = static_cast<int16_t>(a), s.len1 = static_cast<int16_t>(b - a); };
  auto min = [](int32_t a, int32_t b) { return a < b ? a : b; };
  auto max = [](int32_t a, int32_t b) { return a > b ? a : b; };
  if (s.len1 == 0) {
    if (fin0 >= x && s.x0 <= fin) {
      pon0(min(s.x0, x), max(fin0, fin));
    } else if (x > s.x0) {
      pon1(x, fin);
    } else {
      s.x1 = s.x0, s.len1 = s.len0;
      pon0(x, fin);
    }
    return;
  }
  const int32_t fin1 = s.x1 + s.len1;
  if (x <= fin0 && fin >= s.x1) {
    pon0(min(s.x0, x), max(fin, fin1));
    s.x1 = 0, s.len1 = 0;
  } else if (x <= fin0 && s.x0 <= fin) {
    pon0(min(s.x0, x), max(fin0, fin));
  } else if (x <= fin1 && s.x1 <= fin) {
    pon1(min(s.x1, x), max(fin1, fin));
  } else {
    const int32_t hueco0 = x >= fin0 ? x - fin0 : s.x0 - fin;
    const int32_t hueco1 = s.x1 > fin ? s.x1 - fin : x - fin1;
    if (hueco0 <= hueco1)
      pon0(min(s.x0, x), max(fin0, fin));
    else
      pon1(min(s.x1, x), max(fin1, fin));
  }
}

void volcado_parcial(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (x == 0 && y == 0 && w == vga_an && h == vga_al) return;
  if (h <= 0 || w <= 0 || x >= vga_an || y >= vga_al) return;
  int64_t X = x, Y = y, W = w, H = h;
  if (X < 0) W += X, X = 0;
  if (Y < 0) H += Y, Y = 0;
  if (W > vga_an - X) W = vga_an - X;
  if (H > vga_al - Y) H = vga_al - Y;
  if (W <= 0 || H <= 0) return;
  for (int64_t l = Y; l < Y + H && l < MAX_LINEAS; l++)
    mezcla(scan[l], static_cast<int32_t>(X), static_cast<int32_t>(W));
}

void restore(uint8_t *dst, const uint8_t *src) {
  for (int32_t l = 0; l < vga_al && l < MAX_LINEAS; l++) {
    const Span &s = scan[l];
    const size_t fila = static_cast<size_t>(l) * vga_an;
    // Spans come from volcado_parcial, clipped to the screen; bound them again
    // all the same, since the screen may have shrunk since they were taken.
    auto copia_span = [&](int32_t x, int32_t n) {
      if (n <= 0 || x < 0 || x >= vga_an) return;
      if (n > vga_an - x) n = vga_an - x;
      std::memcpy(dst + fila + x, src + fila + x, static_cast<size_t>(n));
    };
    copia_span(s.x0, s.len0);
    copia_span(s.x1, s.len1);
  }
}

// -------------------------------------------------------- developer keys ---

void snapshot(const uint8_t *buffer) {
  char nombre[32];
  for (int n = 0; n < 10000; n++) {
    std::snprintf(nombre, sizeof nombre, "SNAP%04d.PCX", n);
    if (FILE *f = std::fopen(nombre, "rb")) {
      std::fclose(f);
      continue;
    }
    FILE *f = std::fopen(nombre, "wb");
    if (!f) return;
    graba_PCX(buffer, vga_an, vga_al, f, paleta);
    std::fclose(f);
    return;
  }
}

constexpr const char *CARPETA_FRAMES = "frames";  // where the frame recorder writes

// One recorded frame as an 8-bit BMP with the shown palette.
static void graba_BMP(const char *file, const uint8_t *buffer, int w, int h) {
  FILE *f = std::fopen(file, "wb");
  if (!f) return;
  const uint32_t fila = (static_cast<uint32_t>(w) + 3) & ~3u;
  const uint32_t datos = 14 + 40 + 1024;
  const uint32_t total = datos + fila * static_cast<uint32_t>(h);
  uint8_t cab[54] = {'B', 'M'};
  auto p32 = [&](int o, uint32_t v) {
    for (int k = 0; k < 4; k++) cab[o + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  p32(2, total);
  p32(10, datos);
  p32(14, 40);
  p32(18, static_cast<uint32_t>(w));
  p32(22, static_cast<uint32_t>(h));
  cab[26] = 1;
  cab[28] = 8;
  p32(34, fila * static_cast<uint32_t>(h));
  p32(46, 256);
  std::fwrite(cab, 1, 54, f);
  for (int i = 0; i < 256; i++) {
    uint8_t q[4] = {static_cast<uint8_t>(dac[3 * i + 2] * 4), static_cast<uint8_t>(dac[3 * i + 1] * 4),
                    static_cast<uint8_t>(dac[3 * i] * 4), 0};
    std::fwrite(q, 1, 4, f);
  }
  static const uint8_t cero[4] = {};
  for (int y = h - 1; y >= 0; y--) {
    std::fwrite(buffer + static_cast<size_t>(y) * w, 1, static_cast<size_t>(w), f);
    std::fwrite(cero, 1, fila - static_cast<uint32_t>(w), f);
  }
  std::fclose(f);
}

static bool p_pulsada, enter_pulsada;  // held at the previous check: one action per press

void volcado(const uint8_t *buffer) {
  const int32_t ss = mem[glob::shift_state];
  const bool ctrl_alt = (ss & 4) && (ss & 8);
  bool graba = true;
  if (ctrl_alt && kbdFLAGS[11]) recording = 1;
  if (ctrl_alt && kbdFLAGS[10]) recording = 0, graba = false;
  if (recording == 1 && graba) {
    framecount++;
    int32_t intervalo = mem[glob::fps] / 12;
    if (intervalo < 1) intervalo = 1;  // below 12 fps every frame is kept
    if (framecount % intervalo == 0 && framecount >= 6 && framecount <= 30007) {
      char nombre[64];
      plat_crea_dir(CARPETA_FRAMES);
      std::snprintf(nombre, sizeof nombre, "%s/out%05d.bmp", CARPETA_FRAMES, framecount);
      graba_BMP(nombre, buffer, vga_an, vga_al);
    } else if (framecount > 30000) {
      alt_x = 1;
    }
  }
  const bool p = ctrl_alt && kbdFLAGS[25];
  if (p && !p_pulsada) snapshot(buffer);
  p_pulsada = p;
  const bool enter = (ss & 8) && kbdFLAGS[28];
  if (enter && !enter_pulsada) SDL_ToggleFS();
  enter_pulsada = enter;
  volcadosdl(buffer);
  init_volcado();
}

// ----------------------------------------------------- frame-cycle steps ---

void restaura_fondo() {
  const int32_t rt = mem[glob::restore_type];
  if (rt != 0 && rt != 1) return;
  if (scroll0_cubre_pantalla()) return;  // it repaints every pixel
  if (old_restore_type == 0)
    restore(copia, copia2);
  else
    std::memcpy(copia, copia2, static_cast<size_t>(vga_an) * vga_al);
}

void presenta() {
  plat_sincronia(mem[glob::vsync] != 0);
  volcado(copia);
  toma_shots(frames_run + 1);
  if (mem[glob::dump_type] != 0 && mem[glob::restore_type] != 0) return;
  for (int32_t i = id_start; i <= id_end; i += iloc_len) {
    if (mem[i + loc::box_x1] == -1) continue;
    const int64_t w = static_cast<int64_t>(mem[i + loc::box_x1]) - mem[i + loc::box_x0] + 1;
    const int64_t h = static_cast<int64_t>(mem[i + loc::box_y1]) - mem[i + loc::box_y0] + 1;
    if (w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX)
      volcado_parcial(mem[i + loc::box_x0], mem[i + loc::box_y0], static_cast<int32_t>(w),
                      static_cast<int32_t>(h));
  }
  vuelca_ventanas();
  if (raton_pintado)
    volcado_parcial(raton_x0s, raton_y0s, raton_x1s - raton_x0s + 1, raton_y1s - raton_y0s + 1);
  vuelca_cajas_textos();
}

bool en_splash() {
  if (splashtime > 0 && plat_ms() - oldticks >= static_cast<uint32_t>(SPLASH_MS)) {
    splashtime = 0;
    set_dac();
  }
  return splashtime > 0;
}

// During the splash only input is polled; a key or a click ends it early.
void durante_splash() {
  tecla();
  const int32_t *m = &mem[glob::mouse];
  if (mem[glob::scan_code] || m[mouse_f::left] || m[mouse_f::middle] || m[mouse_f::right]) {
    splashtime = 0;
    mem[glob::scan_code] = mem[glob::ascii] = 0;
    set_dac();
    return;
  }
  madewith();
  plat_espera(10);
}

// Fades to black (targets 64, speed 4) before the window closes.
void fundido_final() {
  dacout_r = dacout_g = dacout_b = 64;
  dacout_speed = 4;
  for (int paso = 0; paso < 64 && (now_dacout_r != 64 || now_dacout_g != 64 || now_dacout_b != 64); paso++) {
    set_paleta();
    if (!plat_hay_pantalla() || !copia) continue;
    set_dac();
    volcadosdl(copia);
    plat_espera(10);
  }
}

// ------------------------------------------------------------ start-up ---

void pantalla_inicial() {
  if (!reserva_pantalla()) exer(1, "out of memory for the screen");
  if (ghost_bloque)
    std::memset(ghost_bloque, 0, 512 + 65536);
  else
    ghost_bloque = static_cast<uint8_t *>(std::calloc(512 + 65536, 1));
  if (!ghost_bloque) exer(1, "out of memory for the ghost table");
  ghost_inicial = ghost_bloque;
  ghost = ghost_bloque + 512;
  init_volcado();
}

void paleta_inicial() {
  std::memset(paleta, 0, sizeof paleta);
  std::memset(dac, 0, sizeof dac);
  dacout_r = dacout_g = dacout_b = 0;
  now_dacout_r = now_dacout_g = now_dacout_b = 64;
  dacout_speed = 8;
  activar_paleta = hacer_fade = 0;
  paleta_cargada = 0;
  set_dac();
}

void modo_inicial() {
  vvga_an = vga_an, vvga_al = vga_al;
  svmode();  // headless, only what does not need a window
}

// ------------------------------------------------------------ set_mode ---

int32_t bi_set_mode() {
  const int32_t modo = arg(0);
  int32_t an = modo / 1000, al = modo % 1000;
  int32_t n = mem[glob::num_video_modes];
  if (n > 32) n = 32;
  for (int32_t i = 0; i < n; i++) {
    const int32_t *m = &mem[glob::video_modes + 3 * i];
    if (m[2] == modo) {
      an = m[0], al = m[1];
      break;
    }
  }
  // Sizes the dirty-span table cannot describe would corrupt it: such a call
  // leaves the mode as it is.
  if (an < 1 || an > MAX_ANCHO || al < 1 || al > MAX_LINEAS) return 0;
  vga_an = vvga_an = an;
  vga_al = vvga_al = al;

  dacout_r = dacout_g = dacout_b = 64;
  dacout_speed = 8;
  while (now_dacout_r != 64 || now_dacout_g != 64 || now_dacout_b != 64) {
    set_paleta();
    set_dac();
  }
  if (!reserva_pantalla()) exer(1, "out of memory for the screen");
  init_volcado();
  svmode();
  dacout_speed = 0;
  set_dac();
  para_ventanas();
  region[0] = Region{0, vga_an, 0, vga_al};
  fade_on();
  return 0;
}

void salida_rvmode() {
  rvmode();
  for (int i = 0; i < nshots; i++)
    if (!shots[i].hecho) {
      std::fprintf(stderr, "deraz: the game ended before frame %ld: %s not written\n", shots[i].frame, shots[i].file);
      shots[i].hecho = true;
    }
}
