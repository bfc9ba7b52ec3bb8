// Presentation of a 640x480 frame: palette conversion and texture upload
// through the platform layer (SDL's dummy video driver unless a display is
// asked for with DERAZ_BENCH_DISPLAY=1), against a plain memcpy of the frame;
// and the palette conversion alone against a plain lookup-table loop over
// the same bytes. Lines starting with "@" go to the summary of scripts/bench.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"

namespace {

constexpr int AN = 640, AL = 480;

template <class F>
double por_segundo(F &&f, double segundos = 1.0) {
  using reloj = std::chrono::steady_clock;
  long n = 0;
  auto t0 = reloj::now();
  double t = 0;
  do {
    for (int i = 0; i < 16; i++) f();
    n += 16;
    t = std::chrono::duration<double>(reloj::now() - t0).count();
  } while (t < segundos);
  return n / t;
}

}  // namespace

int main() {
  if (!std::getenv("DERAZ_BENCH_DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  plat_inicia(false);
  if (!plat_abre_pantalla(AN, AL)) {
    std::printf("bench_present: no window could be opened\n");
    return 0;
  }
  std::vector<uint8_t> frame(static_cast<size_t>(AN) * AL), destino(frame.size());
  for (size_t i = 0; i < frame.size(); i++) frame[i] = static_cast<uint8_t>(i * 7 + i / AN);
  uint8_t dac[768];
  for (int i = 0; i < 768; i++) dac[i] = static_cast<uint8_t>(i % 64);
  plat_pon_dac(dac);
  plat_sincronia(false);

  volatile uint8_t sumidero = 0;
  const double present = por_segundo([&] { plat_vuelca(frame.data(), AN, AL); });
  const double copia = por_segundo([&] {
    std::memcpy(destino.data(), frame.data(), frame.size());
    sumidero = sumidero + destino[frame.size() / 2];
    frame[0]++;
  });
  // The conversion alone, into a buffer laid out like the texture, against
  // the loop anyone would write first.
  std::vector<uint32_t> pixeles(frame.size()), tabla(256);
  for (int i = 0; i < 256; i++) tabla[i] = 0xFF000000u | static_cast<uint32_t>(i) * 0x010203u;
  const double conversion = por_segundo([&] {
    plat_convierte(frame.data(), AN, AL, pixeles.data(), AN * 4);
    sumidero = sumidero + static_cast<uint8_t>(pixeles[frame.size() / 2]);
    frame[0]++;
  });
  const double bucle = por_segundo([&] {
    uint32_t *d = pixeles.data();
    const uint8_t *o = frame.data();
    const uint32_t *t = tabla.data();
    for (size_t i = 0, n = frame.size(); i < n; i++) d[i] = t[o[i]];
    sumidero = sumidero + static_cast<uint8_t>(pixeles[frame.size() / 2]);
    frame[0]++;
  });
  std::printf("== palette conversion of a %dx%d frame vs a plain lookup-table loop ==\n", AN, AL);
  std::printf("convert  %10.0f frames/s  (%.3f ms a frame)\n", conversion, 1000.0 / conversion);
  std::printf("lut loop %10.0f frames/s  (%.3f ms a frame)\n", bucle, 1000.0 / bucle);
  std::printf("@ palette conversion, ms (vs LUT loop)|%.3f|%.3f|%.2f|ratio|<=|1.2\n", 1000.0 / conversion,
              1000.0 / bucle, bucle / conversion);
  std::printf("== presentation of a %dx%d frame (palette conversion + upload) vs memcpy ==\n", AN, AL);
  std::printf("present  %10.0f frames/s  (%.3f ms a frame, %.1f%% of a 60 Hz frame)\n", present,
              1000.0 / present, 100.0 * 60.0 / present);
  std::printf("memcpy   %10.0f frames/s\n", copia);
  std::printf("ratio memcpy/present %.2f\n", copia / present);
  plat_cierra();
  return 0;
}
