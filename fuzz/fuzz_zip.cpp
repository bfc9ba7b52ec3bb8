// Archives: arbitrary bytes as data.qor, looked up and handed out as streams.
#include "fuzz_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_res_inicio();
  fuzz_res_fichero("data.qor", data, size);
  datastartpos = 0;
  for (const char *n : {"a", "x.fpg", "fpg/x.fpg"}) {
    if (FILE *f = memz_open_file(n)) std::fclose(f);
  }
  closefiles();
  libera_recursos();
  return 0;
}
