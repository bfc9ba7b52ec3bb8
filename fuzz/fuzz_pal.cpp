// Palette files: arbitrary bytes through load_pal and force_pal.
#include "fuzz_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_res_inicio();
  fuzz_res_fichero("x.pal", data, size);
  carga_pal("x.pal");
  fuerza_paleta("x.pal");
  fuerza_paleta(nullptr);
  libera_recursos();
  return 0;
}
