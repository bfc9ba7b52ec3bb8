// Backend selection and the SDL window: the headless backend has no window,
// no events and no audio device, and the clock of a headless run is the
// core's virtual clock. Windowed, the picture of palette indices goes through
// a 256-entry colour table into a streaming texture that the renderer scales
// with nearest-neighbour sampling, keeping its proportions.
#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/mandos.h"
#include "platform/platform.h"


static bool sin_pantalla = true;   // headless, or SDL's video could not start
static SDL_Window *ventana;
static SDL_Renderer *render;
static SDL_Texture *textura;
static int tex_an, tex_al;         // size of the texture (the game picture)
static uint32_t colores[256];      // palette as ARGB8888
static uint32_t *pixeles;          // converted frame, tex_an * tex_al
static int vsync_actual = -1;      // last vsync state sent to the renderer

static void cierra_sdl_video() {
  if (textura) SDL_DestroyTexture(textura);
  if (render) SDL_DestroyRenderer(render);
  if (ventana) SDL_DestroyWindow(ventana);
  textura = nullptr, render = nullptr, ventana = nullptr;
  delete[] pixeles;
  pixeles = nullptr;
}

static char error_sdl[256];  // why the last window could not be opened

const char *plat_error() { return error_sdl; }

bool plat_inicia(bool headless) {
  sin_pantalla = headless;
  plat_arranca_reloj();
  if (headless) return true;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    std::snprintf(error_sdl, sizeof error_sdl, "%s", SDL_GetError());
    sin_pantalla = true;
    return false;
  }
  // Without a display SDL falls back to a driver whose windows nobody sees;
  // that is a display only when it was asked for by name.
  const char *driver = SDL_GetCurrentVideoDriver();
  const char *pedido = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) && !(pedido && *pedido)) {
    std::snprintf(error_sdl, sizeof error_sdl, "SDL could only start its %s video driver", driver);
    SDL_Quit();
    sin_pantalla = true;
    return false;
  }
  return true;
}

void plat_cierra() {
  plat_cierra_audio();
  if (sin_pantalla) return;
  mando_cierra();
  cierra_sdl_video();
  SDL_Quit();
  sin_pantalla = true;
}

uint32_t plat_ms() { return plat_ms_host(); }

bool plat_crea_dir(const char *path) { return mkdir(path, 0777) == 0 || errno == EEXIST; }

// ---------------------------------------------------------------- screen ---

// Height the picture is shown at: 4:3 for the two double-height-pixel modes
// when asked.
static int alto_visible(int w, int h) {
  if (plat_ventana.aspecto && w == 320 && (h == 200 || h == 400)) return 240;
  return h;
}

// The rectangle of the window output that shows the picture.
static SDL_Rect destino() {
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(render, &ow, &oh);
  int vh = alto_visible(tex_an, tex_al);
  double s = std::min(static_cast<double>(ow) / tex_an, static_cast<double>(oh) / vh);
  SDL_Rect r;
  r.w = static_cast<int>(tex_an * s);
  r.h = static_cast<int>(vh * s);
  if (r.w < 1) r.w = 1;
  if (r.h < 1) r.h = 1;
  r.x = (ow - r.w) / 2;
  r.y = (oh - r.h) / 2;
  return r;
}

static int escala_inicial(int w, int vh) {
  if (plat_ventana.escala > 0) return plat_ventana.escala;
  SDL_DisplayMode dm;
  int s = 1;
  if (SDL_GetDesktopDisplayMode(0, &dm) == 0)
    while (w * (s + 1) * 10 <= dm.w * 8 && vh * (s + 1) * 10 <= dm.h * 8) s++;
  return s;
}

bool plat_abre_pantalla(int w, int h) {
  if (sin_pantalla || w <= 0 || h <= 0) return false;
  int vh = alto_visible(w, h);
  int s = escala_inicial(w, vh);
  if (!ventana) {
    Uint32 fl = SDL_WINDOW_RESIZABLE;
    if (plat_ventana.completa) fl |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    ventana = SDL_CreateWindow("DERAZ " DERAZ_VERSION, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               w * s, vh * s, fl);
    if (!ventana) {
      std::snprintf(error_sdl, sizeof error_sdl, "%s", SDL_GetError());
      return false;
    }
    render = SDL_CreateRenderer(ventana, -1, 0);
    if (!render) render = SDL_CreateRenderer(ventana, -1, SDL_RENDERER_SOFTWARE);
    if (!render) {
      std::snprintf(error_sdl, sizeof error_sdl, "%s", SDL_GetError());
      cierra_sdl_video();
      return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    vsync_actual = -1;
  } else if (!plat_es_completa() && (w != tex_an || h != tex_al)) {
    SDL_SetWindowSize(ventana, w * s, vh * s);
    SDL_SetWindowPosition(ventana, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  if (!textura || w != tex_an || h != tex_al) {
    if (textura) SDL_DestroyTexture(textura);
    delete[] pixeles;
    textura = SDL_CreateTexture(render, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    pixeles = new uint32_t[static_cast<size_t>(w) * h]();
    tex_an = w, tex_al = h;
    if (!textura) {
      std::snprintf(error_sdl, sizeof error_sdl, "%s", SDL_GetError());
      cierra_sdl_video();
      return false;
    }
  }
  return true;
}

bool plat_hay_pantalla() { return ventana != nullptr; }

void plat_pon_dac(const uint8_t *d) {
  for (int i = 0; i < 256; i++)
    colores[i] = 0xFF000000u | (static_cast<uint32_t>(d[3 * i] & 63) << 18) |
                 (static_cast<uint32_t>(d[3 * i + 1] & 63) << 10) | ((d[3 * i + 2] & 63u) << 2);
}

static void muestra() {
  SDL_SetRenderDrawColor(render, 0, 0, 0, 255);
  SDL_RenderClear(render);
  SDL_Rect r = destino();
  SDL_RenderCopy(render, textura, nullptr, &r);
  SDL_RenderPresent(render);
}

void plat_vuelca(const uint8_t *buf, int w, int h) {
  if (!ventana || w != tex_an || h != tex_al) return;
  // Converted straight into the texture's memory: one pass, no extra copy.
  void *p = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(textura, nullptr, &p, &pitch) == 0) {
    for (int y = 0; y < h; y++) {
      uint32_t *d = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(p) + static_cast<size_t>(y) * pitch);
      const uint8_t *s = buf + static_cast<size_t>(y) * w;
      for (int x = 0; x < w; x++) d[x] = colores[s[x]];
    }
    SDL_UnlockTexture(textura);
  } else {
    const size_t n = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < n; i++) pixeles[i] = colores[buf[i]];
    SDL_UpdateTexture(textura, nullptr, pixeles, w * 4);
  }
  muestra();
}

void plat_muestra_rgb(const uint32_t *rgb, int w, int h) {
  if (!ventana || w != tex_an || h != tex_al) return;
  for (size_t i = 0; i < static_cast<size_t>(w) * h; i++) pixeles[i] = 0xFF000000u | rgb[i];
  SDL_UpdateTexture(textura, nullptr, pixeles, w * 4);
  muestra();
}

bool plat_cambia_completa() {
  if (!ventana) return false;
  bool ya = plat_es_completa();
  return SDL_SetWindowFullscreen(ventana, ya ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

bool plat_es_completa() {
  return ventana && (SDL_GetWindowFlags(ventana) & SDL_WINDOW_FULLSCREEN) != 0;
}

void plat_ventana_normal() {
  if (plat_es_completa()) SDL_SetWindowFullscreen(ventana, 0);
}

void plat_sincronia(bool on) {
  if (!render || vsync_actual == static_cast<int>(on)) return;
  SDL_RenderSetVSync(render, on ? 1 : 0);
  vsync_actual = on;
}

// ----------------------------------------------------------------- input ---

// PC scan code of an SDL key symbol; 0 for keys games cannot name.
static int sdl2key(SDL_Keycode k) {
  static const char fila_q[] = "qwertyuiop", fila_a[] = "asdfghjkl", fila_z[] = "zxcvbnm";
  if (k >= '1' && k <= '9') return 2 + (k - '1');
  if (k == '0') return 11;
  if (k >= 'a' && k <= 'z') {
    if (const char *p = std::strchr(fila_q, static_cast<int>(k))) return 16 + static_cast<int>(p - fila_q);
    if (const char *p = std::strchr(fila_a, static_cast<int>(k))) return 30 + static_cast<int>(p - fila_a);
    if (const char *p = std::strchr(fila_z, static_cast<int>(k))) return 44 + static_cast<int>(p - fila_z);
  }
  if (k >= SDLK_F1 && k <= SDLK_F10) return 59 + static_cast<int>(k - SDLK_F1);
  switch (k) {
    case SDLK_ESCAPE: return 1;
    case SDLK_MINUS: return 12;
    case SDLK_PLUS: case SDLK_EQUALS: return 13;
    case SDLK_BACKSPACE: return 14;
    case SDLK_TAB: return 15;
    case SDLK_LEFTBRACKET: return 26;
    case SDLK_RIGHTBRACKET: return 27;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 28;
    case SDLK_LCTRL: case SDLK_RCTRL: return 29;
    case SDLK_SEMICOLON: return 39;
    case SDLK_QUOTE: return 40;
    case SDLK_BACKQUOTE: return 41;
    case SDLK_LSHIFT: return 42;
    case SDLK_COMMA: return 51;
    case SDLK_PERIOD: return 52;
    case SDLK_SLASH: case SDLK_BACKSLASH: case SDLK_KP_DIVIDE: return 53;
    case SDLK_RSHIFT: return 54;
    case SDLK_PRINTSCREEN: case SDLK_KP_MULTIPLY: return 55;
    case SDLK_LALT: case SDLK_RALT: return 56;
    case SDLK_SPACE: return 57;
    case SDLK_CAPSLOCK: return 58;
    case SDLK_NUMLOCKCLEAR: return 69;
    case SDLK_SCROLLLOCK: return 70;
    case SDLK_HOME: return 71;
    case SDLK_UP: return 72;
    case SDLK_PAGEUP: return 73;
    case SDLK_KP_MINUS: return 74;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_KP_PLUS: return 78;
    case SDLK_END: return 79;
    case SDLK_DOWN: return 80;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    case SDLK_F11: return 87;
    case SDLK_F12: return 88;
    default: return 0;
  }
}

// Window coordinates to game pixels, through the picture's rectangle.
static void a_juego(int wx, int wy, int &x, int &y) {
  SDL_Rect r = destino();
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(ventana, &ww, &wh);
  SDL_GetRendererOutputSize(render, &ow, &oh);
  if (ww > 0 && wh > 0) wx = wx * ow / ww, wy = wy * oh / wh;
  auto escala = [](int v, int o, int len, int n) {
    int64_t d = static_cast<int64_t>(v - o) * n;
    return static_cast<int>(d >= 0 ? d / len : (d - len + 1) / len);
  };
  x = escala(wx, r.x, r.w, tex_an);
  y = escala(wy, r.y, r.h, tex_al);
}

// Key repeat at the player's own pace (first repeat after 250 ms, then every
// 30 ms), the same on every system: the system's repeats are dropped.
constexpr uint32_t REPETICION_ESPERA = 250, REPETICION_INTERVALO = 30;
static struct {
  bool activa;
  SDL_Keycode k;
  int scan, c;
  int texto;          // character the press typed, 0 none
  bool espera_texto;  // the press's text event has not come yet
  uint32_t proxima;   // tick of the next repeat
} repeticion;
static bool descarta_texto;  // the text of a dropped system repeat follows
static int texto_pendiente;  // text of a repeat, given after its key

static bool repite(PlatEvento &ev) {
  if (texto_pendiente) {
    ev = {EV_TEXTO, texto_pendiente, 0, 0};
    texto_pendiente = 0;
    return true;
  }
  const uint32_t ahora = plat_ms();
  if (!repeticion.activa || static_cast<int32_t>(ahora - repeticion.proxima) < 0) return false;
  repeticion.proxima += REPETICION_INTERVALO;
  // After a long stall (a slow frame, a dragged window) repeats resume from
  // now rather than arriving in a burst.
  if (static_cast<int32_t>(ahora - repeticion.proxima) > static_cast<int32_t>(4 * REPETICION_INTERVALO))
    repeticion.proxima = ahora + REPETICION_INTERVALO;
  ev = {EV_TECLA, repeticion.scan, 1, repeticion.c};
  texto_pendiente = repeticion.texto;
  return true;
}

bool plat_evento(PlatEvento &ev) {
  if (sin_pantalla) return false;
  if (mando_pendiente(ev)) return true;
  SDL_Event s;
  while (SDL_PollEvent(&s)) {
    switch (s.type) {
      case SDL_QUIT:
        ev = {EV_CERRAR, 0, 0, 0};
        return true;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        SDL_Keycode k = s.key.keysym.sym;
        // The key's code for `ascii`: its character when it has one below 128;
        // else -1 (the input layer's code for the scan code) for keys games can
        // name, or a stable per-key byte (the low byte of its position code).
        const int scan = sdl2key(k);
        int c = k > 0 && k < 128 ? static_cast<int>(k) : scan ? -1 : (s.key.keysym.scancode & 0xFF);
        if (s.type == SDL_KEYDOWN) {
          if (s.key.repeat) {
            descarta_texto = true;
            break;
          }
          descarta_texto = false;
          repeticion = {true, k, scan, c, 0, true, plat_ms() + REPETICION_ESPERA};
        } else if (repeticion.activa && repeticion.k == k) {
          repeticion.activa = false;
        }
        ev = {EV_TECLA, scan, s.type == SDL_KEYDOWN, c};
        return true;
      }
      case SDL_TEXTINPUT: {
        const auto *t = reinterpret_cast<const unsigned char *>(s.text.text);
        int cp = t[0];
        if (cp >= 0x80) cp = 0x80;  // any non-ASCII character; only its being one matters
        if (descarta_texto) {
          descarta_texto = false;
          break;
        }
        if (repeticion.activa && repeticion.espera_texto) repeticion.texto = cp, repeticion.espera_texto = false;
        ev = {EV_TEXTO, cp, 0, 0};
        return true;
      }
      case SDL_MOUSEMOTION:
        ev.tipo = EV_RATON;
        a_juego(s.motion.x, s.motion.y, ev.a, ev.b);
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (s.button.button < 1 || s.button.button > 3) break;
        ev = {EV_BOTON, s.button.button, s.type == SDL_MOUSEBUTTONDOWN, 0};
        return true;
      case SDL_WINDOWEVENT:
        // Keys released while the window had no focus send no key-up.
        if (s.window.event == SDL_WINDOWEVENT_FOCUS_LOST) repeticion.activa = false;
        break;
      default:
        if (mando_evento(s, ev)) return true;  // joysticks and game controllers
        break;
    }
  }
  return repite(ev);
}

void plat_mueve_raton(int x, int y) {
  if (!ventana || (SDL_GetWindowFlags(ventana) & SDL_WINDOW_INPUT_FOCUS) == 0) return;
  SDL_Rect r = destino();
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(ventana, &ww, &wh);
  SDL_GetRendererOutputSize(render, &ow, &oh);
  int px = r.x + (2 * x + 1) * r.w / (2 * tex_an);
  int py = r.y + (2 * y + 1) * r.h / (2 * tex_al);
  if (ow > 0 && oh > 0) px = px * ww / ow, py = py * wh / oh;
  SDL_WarpMouseInWindow(ventana, px, py);
}
