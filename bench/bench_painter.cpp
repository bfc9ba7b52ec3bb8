// Unscaled painter against SDL2's 8-bit colour-key blitter: a million 32x32
// sprites, about half transparent (a disc), drawn at scattered positions
// wholly inside a 320x200 buffer. Prints sprites per second for each and the
// ratios (above 1: the painter is faster), and checks both leave the same
// picture. Then a scene: 2,000 processes with 32x32 graphics (a third plain,
// a third scaled, a third rotated) composed on a 640x480 screen by the
// per-frame paint order, in frames per second.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {

constexpr int AN = 320, AL = 200, LADO = 32, SPRITES = 1000000, POSICIONES = 4096;

struct Pos {
  int x, y;
};

double segundos(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

uint32_t suma(const uint8_t *p, int pitch) {
  uint32_t h = 2166136261u;
  for (int y = 0; y < AL; y++)
    for (int x = 0; x < AN; x++) h = (h ^ p[y * pitch + x]) * 16777619u;
  return h;
}

// The scene: processes made as a game's CALL would, drawn frame after frame
// with their angles turning; returns frames per second.
double escena(const std::vector<uint8_t> &disco) {
  constexpr int32_t SAN = 640, SAL = 480, PROCESOS = 2000, FRAMES = 200;
  constexpr int32_t TEMPLATE = 1600, CODE = 1700, IMAGE_END = 4000;
  MemSizes m = calcula_tamanos(0, 0, loc::count, IMAGE_END);
  if (!m.ok || !mem_alloc(m.imem_max)) return 0;
  mem[1] = CODE;
  mem[2] = TEMPLATE;
  mem[6] = loc::count;
  mem[8] = IMAGE_END;
  mem[TEMPLATE + loc::status] = ST_ALIVE;
  mem[TEMPLATE + loc::size] = 100;
  opt.headless = true;
  vga_an = SAN;
  vga_al = SAL;
  inicializacion();
  std::vector<uint8_t> pantalla(SAN * SAL), fondo(SAN * SAL, 0), tabla(65536);
  copia = pantalla.data();
  copia2 = fondo.data();
  for (int a = 0; a < 256; a++)
    for (int b = 0; b < 256; b++) tabla[a * 256 + b] = static_cast<uint8_t>((a + b) / 2);
  ghost = tabla.data();
  ghost_pendiente = false;
  std::vector<uint8_t> registro(GRF_HEADER + LADO * LADO, 0);
  const int32_t lado = LADO;
  std::memcpy(&registro[grf::width], &lado, 4);
  std::memcpy(&registro[grf::height], &lado, 4);
  std::memcpy(&registro[GRF_HEADER], disco.data(), disco.size());
  static uint8_t *codigos[1000];
  codigos[1] = registro.data();
  g[1].grf = codigos;
  uint32_t r = 777;
  std::vector<int32_t> procs;
  for (int i = 0; i < PROCESOS; i++) {
    int32_t n = nuevo_proceso_call();
    enlaza_proceso(n, id_start, true);
    int32_t *p = &mem[n];
    r = r * 1103515245u + 12345u;
    p[loc::x] = static_cast<int32_t>((r >> 8) % SAN);
    r = r * 1103515245u + 12345u;
    p[loc::y] = static_cast<int32_t>((r >> 8) % SAL);
    p[loc::z] = static_cast<int32_t>((r >> 4) % 64);
    p[loc::file] = 1;
    p[loc::graph] = 1;
    p[loc::size] = i % 3 == 1 ? 50 + i % 101 : 100;
    p[loc::flags] = i % 7 == 0 ? FLAG_TRANSLUCIDO : i & 3;
    procs.push_back(n);
  }
  auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < FRAMES; f++) {
    std::memcpy(copia, copia2, pantalla.size());
    for (size_t i = 2; i < procs.size(); i += 3) mem[procs[i] + loc::angle] = (f * 1800 + static_cast<int32_t>(i) * 97) % 360000 + 1;
    pinta_pantalla();
  }
  const double fps = FRAMES / segundos(t0);
  g[1].grf = nullptr;
  copia = copia2 = ghost = nullptr;
  mem_free();
  return fps;
}

}  // namespace

int main() {
  // The disc: radius 13 centred in the square, colours varying so that runs
  // of equal bytes do not help anyone.
  std::vector<uint8_t> disco(LADO * LADO);
  int opacos = 0;
  for (int y = 0; y < LADO; y++)
    for (int x = 0; x < LADO; x++) {
      int dx = 2 * x - LADO + 1, dy = 2 * y - LADO + 1;
      bool dentro = dx * dx + dy * dy <= 4 * 13 * 13;
      disco[y * LADO + x] = dentro ? static_cast<uint8_t>(1 + (x * 7 + y * 3) % 250) : 0;
      opacos += dentro;
    }
  std::vector<Pos> pos(POSICIONES);
  uint32_t r = 12345;
  for (Pos &p : pos) {
    r = r * 1103515245u + 12345u;
    p.x = static_cast<int>((r >> 8) % (AN - LADO + 1));
    r = r * 1103515245u + 12345u;
    p.y = static_cast<int>((r >> 8) % (AL - LADO + 1));
  }

  // Deraz's unscaled painter.
  std::vector<uint8_t> buffer(AN * AL, 0);
  copia = buffer.data();
  vga_an = AN;
  vga_al = AL;
  clipx0 = clipy0 = 0;
  clipx1 = AN;
  clipy1 = AL;
  Sprite s{disco.data(), LADO, LADO, LADO / 2, LADO / 2, 0};
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < SPRITES; i++) {
    const Pos &p = pos[i & (POSICIONES - 1)];
    sp_normal(s, p.x, p.y);
  }
  const double t_deraz = segundos(t0);
  const uint32_t suma_deraz = suma(buffer.data(), AN);

  // SDL2: INDEX8 surfaces sharing one palette, colour key 0.
  SDL_Surface *fuente = SDL_CreateRGBSurfaceWithFormat(0, LADO, LADO, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Surface *destino = SDL_CreateRGBSurfaceWithFormat(0, AN, AL, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Palette *paleta = SDL_AllocPalette(256);
  if (!fuente || !destino || !paleta) {
    std::fprintf(stderr, "bench_painter: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Color colores[256];
  for (int i = 0; i < 256; i++)
    colores[i] = SDL_Color{static_cast<Uint8>(i), static_cast<Uint8>(255 - i), static_cast<Uint8>(i * 7), 255};
  SDL_SetPaletteColors(paleta, colores, 0, 256);
  SDL_SetSurfacePalette(fuente, paleta);
  SDL_SetSurfacePalette(destino, paleta);
  for (int y = 0; y < LADO; y++)
    std::memcpy(static_cast<uint8_t *>(fuente->pixels) + y * fuente->pitch, &disco[y * LADO], LADO);
  SDL_SetColorKey(fuente, SDL_TRUE, 0);

  auto sdl = [&](bool rle, uint32_t &h) {
    SDL_SetSurfaceRLE(fuente, rle ? 1 : 0);
    SDL_FillRect(destino, nullptr, 0);
    SDL_Rect dst{0, 0, LADO, LADO};
    SDL_BlitSurface(fuente, nullptr, destino, &dst);  // encodes the RLE form outside the timing
    SDL_FillRect(destino, nullptr, 0);
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < SPRITES; i++) {
      const Pos &p = pos[i & (POSICIONES - 1)];
      SDL_Rect d{p.x, p.y, LADO, LADO};
      SDL_BlitSurface(fuente, nullptr, destino, &d);
    }
    double seg = segundos(t);
    h = suma(static_cast<const uint8_t *>(destino->pixels), destino->pitch);
    return seg;
  };
  uint32_t suma_plano, suma_rle;
  const double t_plano = sdl(false, suma_plano);
  const double t_rle = sdl(true, suma_rle);

  std::printf("== painter: %d unscaled 32x32 sprites (%d%% opaque) into 320x200 ==\n", SPRITES,
              opacos * 100 / (LADO * LADO));
  std::printf("%-28s %12s %10s\n", "", "sprites/s", "ratio");
  std::printf("%-28s %12.0f\n", "deraz sp_normal", SPRITES / t_deraz);
  std::printf("%-28s %12.0f %10.2f\n", "SDL_BlitSurface colour key", SPRITES / t_plano, t_plano / t_deraz);
  std::printf("%-28s %12.0f %10.2f\n", "SDL_BlitSurface RLE", SPRITES / t_rle, t_rle / t_deraz);
  std::printf("same picture: %s\n", suma_deraz == suma_plano && suma_plano == suma_rle ? "yes" : "NO");
  SDL_FreeSurface(fuente);
  SDL_FreeSurface(destino);
  SDL_FreePalette(paleta);

  std::printf("== scene: 2000 processes, 32x32 graphics (1/3 plain, 1/3 scaled, 1/3 rotated), 640x480 ==\n");
  std::printf("%-28s %12.1f frames/s\n", "paint order + painters", escena(disco));
  return suma_deraz == suma_plano && suma_plano == suma_rle ? 0 : 1;
}
