// FPG collections: arbitrary bytes loaded with and without a forced palette.
#include "fuzz_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_res_inicio();
  fuzz_res_fichero("x.fpg", data, size);
  adaptar_paleta = size & 1;
  palcrc = ~crc_paleta(paleta);  // differs from every file: the remapping runs
  int32_t s = carga_fpg("x.fpg");
  for (int32_t c = 1; s >= 0 && c < 1000; c++)
    if (uint8_t *r = busca_grafico(s, c)) {
      volatile uint8_t last = grf_pixels(r)[res_lee32(r + grf::width) * res_lee32(r + grf::height) - 1];
      (void)last;
    }
  adaptar_paleta = 0;
  libera_recursos();
  return 0;
}
