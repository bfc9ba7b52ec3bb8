// PCX pictures: arbitrary bytes behind a valid 8-bit single-plane header.
#include "fuzz_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_res_inicio();
  std::string b(reinterpret_cast<const char *>(data), size);
  if (b.size() < 128) b.resize(128);
  b[2] = 1, b[3] = 8, b[65] = 1;
  b[9] &= 0x01, b[11] &= 0x01;  // at most 512 x 512 from the origin
  fuzz_res_fichero("x.pcx", reinterpret_cast<const uint8_t *>(b.data()), b.size());
  int32_t c = carga_map("x.pcx");
  if (c > 0) descarga_mapa(c);
  carga_pal("x.pcx");
  libera_recursos();
  return 0;
}
