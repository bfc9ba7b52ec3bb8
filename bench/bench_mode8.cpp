// The mode-8 view alone: a world of 300 sectors (a 20 x 15 grid of rooms
// with steps between them, some walls solid, some sectors without ceiling
// texture under a sky) made with the toolkit's world builder, drawn from a
// camera that walks and turns, at 320x200 and 640x480. Prints frames per
// second and the ratio to a memcpy of the same frame (memcpy time / view
// time: the view costs 1 / ratio memcpys). Times are the process's CPU time,
// so that other work on a shared machine does not count.
#include <ctime>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "kit/world.h"
#include "mode8/mode8.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {

constexpr int COLUMNAS = 20, FILAS = 15, CELDA = 128;

double ahora() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

kit::World mundo() {
  kit::World w;
  w.sky = 5;
  for (int y = 0; y <= FILAS; y++)
    for (int x = 0; x <= COLUMNAS; x++) w.points.push_back({x * CELDA, y * CELDA});
  uint32_t r = 12345;
  auto azar = [&] { return (r = r * 1103515245u + 12345u) >> 16; };
  kit::WldWall like;
  like.tex[0] = like.tex[1] = like.tex[2] = 1;
  for (int y = 0; y < FILAS; y++)
    for (int x = 0; x < COLUMNAS; x++) {
      kit::WldSector s;
      s.floor = static_cast<int32_t>(azar() % 4) * 8;
      s.ceiling = 128 + static_cast<int32_t>(azar() % 3) * 16;
      s.floor_tex = 2;
      s.ceiling_tex = azar() % 4 == 0 ? 0 : 3;
      s.light = static_cast<int32_t>(azar() % 4);
      w.sectors.push_back(s);
      const int32_t p = y * (COLUMNAS + 1) + x;
      kit::add_loop(w, static_cast<int32_t>(w.sectors.size() - 1), {p, p + 1, p + COLUMNAS + 2, p + COLUMNAS + 1}, like);
    }
  // One shared wall in five becomes solid on both sides.
  const size_t n = w.walls.size();
  for (size_t i = 0; i < n; i++)
    if (w.walls[i].back >= 0 && azar() % 5 == 0) {
      kit::WldWall otra = w.walls[i];
      std::swap(otra.p1, otra.p2);
      otra.front = w.walls[i].back;
      otra.back = -1;
      w.walls[i].back = -1;
      w.walls.push_back(otra);
    }
  return w;
}

std::vector<std::vector<uint8_t>> registros;
uint8_t *codigos[1000];

void textura(int32_t code, int32_t an, int32_t al, int semilla) {
  std::vector<uint8_t> r(GRF_HEADER + an * al);
  std::memcpy(&r[grf::code], &code, 4);
  std::memcpy(&r[grf::width], &an, 4);
  std::memcpy(&r[grf::height], &al, 4);
  for (int i = 0; i < an * al; i++) r[GRF_HEADER + i] = static_cast<uint8_t>(16 + (i * semilla + i / an) % 200);
  registros.push_back(std::move(r));
  codigos[code] = registros.back().data();
}

void mide(int32_t an, int32_t al) {
  constexpr int FRAMES = 2000;
  std::vector<uint8_t> pantalla(an * al), otra(an * al, 7);
  vga_an = an, vga_al = al;
  copia = pantalla.data();
  region[0] = {0, an, 0, al};
  M8Objeto cam{};
  cam.proceso = -1;
  cam.altura = 64 * 65536;
  m8_objetos.assign(1, cam);
  double t0 = ahora();
  for (int f = 0; f < FRAMES; f++) {
    M8Objeto &o = m8_objetos[0];
    // A slow walk along the grid's middle row, turning all the while.
    o.x = (64 + (f * 3) % (COLUMNAS * CELDA - 128)) * 65536;
    o.y = (M8_FLIP_Y - (FILAS / 2) * CELDA - 64) * 65536;
    o.angulo = (f * 5) & M8_MASCARA_ANGULO;
    o.region = FindRegion(o.x, o.y, 0);
    o.z = o.region >= 0 ? m8_regiones[o.region].suelo : 0;
    KOB_Render_vista(0, 0, 40, 0, 0);
  }
  const double vista = (ahora() - t0);
  t0 = ahora();
  for (int f = 0; f < FRAMES; f++) {
    otra[f % otra.size()] = static_cast<uint8_t>(f);
    std::memcpy(pantalla.data(), otra.data(), pantalla.size());
    asm volatile("" : : "r"(pantalla.data()) : "memory");
  }
  const double copia_t = (ahora() - t0);
  std::printf("mode 8 view %dx%d: %9.1f frames/s, memcpy of the frame %10.1f/s, ratio %.3f\n", an, al, FRAMES / vista,
              FRAMES / copia_t, copia_t / vista);
}

}  // namespace

int main() {
  const kit::World w = mundo();
  const std::vector<uint8_t> img = kit::encode_wld(w);
  textura(1, 64, 64, 3);
  textura(2, 64, 64, 5);
  textura(3, 32, 32, 7);
  textura(5, 256, 128, 11);
  g[1].grf = codigos;
  num_fpg_aux = 1;
  m8_tablas_trigonometricas();
  set_fog_table(false, 0, 0, 0);
  if (!LoadZone(img.data(), static_cast<int64_t>(img.size()))) return std::printf("bench_mode8: world refused\n"), 1;
  m8_activo = true;
  std::printf("== mode 8: %zu sectors, %zu walls, one view ==\n", m8_regiones.size(), m8_muros.size());
  mide(320, 200);
  mide(640, 480);
  return 0;
}
