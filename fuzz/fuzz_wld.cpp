// WLD worlds: arbitrary bytes behind the magic, loaded, then drawn from a
// camera at each point that lies inside a sector, turned four ways, and
// walked forward, so that reading, sector search, drawing and movement all
// meet hostile indexes, coinciding points and open sectors.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_res.h"
#include "mode8/mode8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_res_inicio();
  static std::vector<uint8_t> pantalla(320 * 200);
  std::vector<uint8_t> b(data, data + size);
  if (b.size() < 24) b.resize(24);
  const uint8_t magia[8] = {'w', 'l', 'd', 0x1A, 0x0D, 0x0A, 0x01, 0x00};
  std::memcpy(b.data(), magia, 8);
  vga_an = 320, vga_al = 200;
  copia = pantalla.data();
  region[0] = {0, 320, 0, 200};
  m8_tablas_trigonometricas();
  set_fog_table(false, 0, 0, 0);
  num_fpg_aux = 0;
  if (LoadZone(b.data(), static_cast<int64_t>(b.size()))) {
    m8_activo = true;
    m8_niebla = {true, 10 * 65536, 100 * 65536};
    for (size_t p = 0; p < m8_puntos.size() && p < 8; p++) {
      M8Objeto o{};
      o.proceso = -1;
      // A little inside the point, kept within the engine's coordinates.
      const int64_t limite = int64_t{M8_MAX_COORD} * 65536;
      o.x = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m8_puntos[p].x} + 3 * 65536, -limite, limite));
      o.y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m8_puntos[p].y} + 5 * 65536, -limite, limite));
      o.altura = 32 * 65536;
      o.radio = 4 * 65536;
      o.paso = 16 * 65536;
      o.region = FindRegion(o.x, o.y, 0);
      if (o.region < 0) continue;
      m8_objetos.push_back(o);
      const int32_t i = static_cast<int32_t>(m8_objetos.size() - 1);
      for (int a = 0; a < 4; a++) {
        m8_objetos[i].angulo = 1 + a * 512;
        KOB_Render_vista(0, i, 8, (a - 2) * 60, 0);
        m8_objetos[i].velocidad = 40 * 65536;
        DoObjectUpdate(i);
      }
    }
  }
  kob_fin();
  copia = nullptr;
  return 0;
}
