// MAP files (and anything else load_map takes): arbitrary bytes as a map.
#include "fuzz_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_res_inicio();
  fuzz_res_fichero("x.map", data, size);
  adaptar_paleta = 1;
  palcrc = ~crc_paleta(paleta);
  int32_t c = carga_map("x.map");
  if (c > 0) {
    uint8_t *r = busca_grafico(0, c);
    volatile uint8_t last = grf_pixels(r)[res_lee32(r + grf::width) * res_lee32(r + grf::height) - 1];
    (void)last;
  }
  adaptar_paleta = 0;
  libera_recursos();
  return 0;
}
