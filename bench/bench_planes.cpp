// Scroll and mode-7 windows at 640x480, in frames per second, next to a
// plain memcpy of the same frame: a full-screen two-plane scroll window
// moving a few pixels a frame (camera move, exposed strips, runs and
// composition), the same window's composition alone, and a full-screen
// mode-7 floor turning slowly. Ratios above 1 mean faster than memcpy.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/builtin_decls.h"
#include "core/core.h"
#include "render/planes.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {

using reloj_t = std::chrono::steady_clock;
constexpr int32_t SAN = 640, SAL = 480;
constexpr int32_t TEMPLATE = 1600, CODE = 1700, IMAGE_END = 4000;

double segundos(reloj_t::time_point t0) { return std::chrono::duration<double>(reloj_t::now() - t0).count(); }

std::vector<std::vector<uint8_t>> registros;
uint8_t *codigos[1000];

// A graphic record under `code` of file 1, pixel (x, y) = f(x, y).
template <class F>
void grafico(int32_t code, int32_t w, int32_t h, F f) {
  std::vector<uint8_t> r(GRF_HEADER + static_cast<size_t>(w) * h, 0);
  std::memcpy(&r[grf::code], &code, 4);
  std::memcpy(&r[grf::width], &w, 4);
  std::memcpy(&r[grf::height], &h, 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) r[GRF_HEADER + static_cast<size_t>(y) * w + x] = f(x, y);
  registros.push_back(std::move(r));
  codigos[code] = registros.back().data();
}

int32_t llama(int32_t (*f)(), std::initializer_list<int32_t> args) {
  sp = 0;
  for (int32_t a : args) pila[++sp] = a;
  builtin_argc = static_cast<int32_t>(args.size());
  return f();
}

template <class F>
double por_frame(int frames, F &&f) {
  auto t0 = reloj_t::now();
  for (int i = 0; i < frames; i++) f(i);
  return segundos(t0) / frames;
}

}  // namespace

int main() {
  MemSizes m = calcula_tamanos(0, 0, loc::count, IMAGE_END);
  if (!m.ok || !mem_alloc(m.imem_max)) return 1;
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
  init_sin_cos();
  std::vector<uint8_t> pantalla(SAN * SAL), otra(SAN * SAL);
  copia = pantalla.data();
  for (Region &r : region) r = Region{0, SAN, 0, SAL};
  g[1].grf = codigos;
  // Foreground: walls and platforms with open sky between (a few runs a
  // line, some busy lines of fine grating); background: a textured sky.
  grafico(1, 2048, 1024, [](int x, int y) -> uint8_t {
    if (y % 97 < 3) return static_cast<uint8_t>(1 + (x * 3 + y) % 250);                 // grating
    if ((x / 128 + y / 96) % 3 == 0) return static_cast<uint8_t>(1 + (x + 2 * y) % 250);  // blocks
    return 0;
  });
  grafico(2, 1024, 1024, [](int x, int y) { return static_cast<uint8_t>(1 + (x ^ y) % 250); });
  grafico(3, 1024, 1024, [](int x, int y) { return static_cast<uint8_t>(1 + ((x / 8) ^ (y / 8)) % 250); });

  constexpr int FRAMES = 2000;
  const double t_memcpy = por_frame(FRAMES * 5, [&](int i) {
    std::memcpy(pantalla.data(), otra.data(), pantalla.size());
    otra[i % otra.size()] ^= 1;
  });

  llama(bi_start_scroll, {0, 1, 1, 2, 0, 0});
  int32_t *b = &mem[glob::scroll];
  b[scroll_f::ratio] = 200;
  const double t_mueve = por_frame(FRAMES, [&](int i) {
    b[scroll_f::x0] += 3;
    b[scroll_f::y0] += (i / 50) % 2 ? -1 : 1;
    pinta_scroll(0);
  });
  snum = 0;
  const double t_compone = por_frame(FRAMES, [&](int) { scroll_parallax(); });
  llama(bi_stop_scroll, {0});

  const int32_t cam = nuevo_proceso_call();
  enlaza_proceso(cam, id_start, true);
  mem[cam + loc::x] = 512;
  mem[cam + loc::y] = 512;
  llama(bi_start_mode7, {0, 1, 3, 0, 0, SAL / 3});
  int32_t *m7 = &mem[glob::m7];
  m7[m7_f::camera] = cam;
  m7[m7_f::color] = 7;
  const double t_m7 = por_frame(FRAMES, [&](int i) {
    mem[cam + loc::angle] = i * 150;
    mem[cam + loc::x] = 512 + i % 200;
    pinta_m7(0);
  });

  std::printf("== scroll and mode-7 windows, 640x480, headless ==\n");
  std::printf("%-34s %10s %10s %8s\n", "work", "ms/frame", "frames/s", "ratio");
  auto linea = [&](const char *que, double t) {
    std::printf("%-34s %10.4f %10.0f %8.2f\n", que, t * 1e3, 1.0 / t, t_memcpy / t);
  };
  linea("memcpy of the frame (reference)", t_memcpy);
  linea("two-plane scroll, moving", t_mueve);
  linea("two-plane scroll, composition", t_compone);
  linea("mode-7 floor, turning", t_m7);
  std::printf("(ratio: memcpy time / our time, above 1 means faster than memcpy)\n");
  uint32_t h = 0;
  for (uint8_t p : pantalla) h = h * 31 + p;
  std::printf("frame checksum %08x\n", h);
  copia = nullptr;
  g[1].grf = nullptr;
  mem_free();
  return 0;
}
