// Program image loader: arbitrary bytes as an image file.
#include <cstdio>

#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "rb");
  if (!f) return 0;
  if (sigsetjmp(fuzz_salida, 1) == 0) {
    fuzz_limite(200);
    cargar_imagen(f, 0, static_cast<long>(size));
  }
  fuzz_fin();
  fclose(f);
  mem_free();
  return 0;
}
