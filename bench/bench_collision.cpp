// Collision scene: 500 processes with 32x32 disc graphics (a third plain, a
// third scaled, a third rotated) on a 640x480 screen, each calling
// collision once per frame on the other of two process types, all moving.
// Prints frames per second and the collisions found per frame.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

#include "core/builtin_decls.h"

int main() {
  constexpr int32_t AN = 640, AL = 480, LADO = 32, PROCESOS = 500, FRAMES = 300;
  constexpr int32_t TEMPLATE = 1600, CODE = 1700, IMAGE_END = 4000;
  MemSizes m = calcula_tamanos(0, 0, loc::count, IMAGE_END);
  if (!m.ok || !mem_alloc(m.imem_max)) return 1;
  mem[1] = CODE;
  mem[2] = TEMPLATE;
  mem[6] = loc::count;
  mem[8] = IMAGE_END;
  mem[TEMPLATE + loc::status] = ST_ALIVE;
  mem[TEMPLATE + loc::size] = 100;
  opt.headless = true;
  vga_an = AN;
  vga_al = AL;
  inicializacion();
  std::vector<uint8_t> pantalla(AN * AL, 0);
  copia = pantalla.data();

  // A disc of radius 13 in the square: the corners are transparent.
  std::vector<uint8_t> registro(GRF_HEADER + LADO * LADO, 0);
  const int32_t lado = LADO;
  std::memcpy(&registro[grf::width], &lado, 4);
  std::memcpy(&registro[grf::height], &lado, 4);
  for (int y = 0; y < LADO; y++)
    for (int x = 0; x < LADO; x++) {
      int dx = 2 * x - LADO + 1, dy = 2 * y - LADO + 1;
      registro[GRF_HEADER + y * LADO + x] = dx * dx + dy * dy <= 4 * 13 * 13 ? 1 + (x + y) % 200 : 0;
    }
  static uint8_t *codigos[1000];
  codigos[1] = registro.data();
  g[1].grf = codigos;

  uint32_t r = 4242;
  auto azar = [&r](uint32_t n) {
    r = r * 1103515245u + 12345u;
    return static_cast<int32_t>((r >> 8) % n);
  };
  std::vector<int32_t> procs;
  for (int i = 0; i < PROCESOS; i++) {
    int32_t n = nuevo_proceso_call();
    enlaza_proceso(n, id_start, true);
    int32_t *p = &mem[n];
    p[loc::status] = ST_ALIVE;
    p[loc::ptype] = 1 + i % 2;
    p[loc::x] = azar(AN);
    p[loc::y] = azar(AL);
    p[loc::file] = 1;
    p[loc::graph] = 1;
    p[loc::size] = i % 3 == 1 ? 50 + i % 101 : 100;
    p[loc::angle] = i % 3 == 2 ? 1 + azar(360000) : 0;
    p[loc::flags] = i & 3;
    procs.push_back(n);
  }

  long encontradas = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < FRAMES; f++) {
    for (int32_t n : procs) {
      int32_t *p = &mem[n];
      p[loc::x] = (p[loc::x] + azar(7) - 3 + AN) % AN;
      p[loc::y] = (p[loc::y] + azar(7) - 3 + AL) % AL;
      if (p[loc::angle]) p[loc::angle] = p[loc::angle] % 359000 + 1000;
      p[loc::idscan] = p[loc::typescan] = 0;  // the frame statement
      id = n;
      sp = 1;
      pila[1] = 3 - p[loc::ptype];
      builtin_argc = 1;
      encontradas += bi_collision() != 0;
    }
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("== collision: %d processes (1/3 plain, 1/3 scaled, 1/3 rotated), 32x32 discs, %dx%d ==\n",
              PROCESOS, AN, AL);
  std::printf("%-28s %12.1f frames/s\n", "one collision call each", FRAMES / s);
  std::printf("%-28s %12.1f per frame\n", "collisions found", static_cast<double>(encontradas) / FRAMES);
  g[1].grf = nullptr;
  copia = nullptr;
  mem_free();
  return 0;
}
