// Interpreter: arbitrary words as the main process's code (and data), run
// for a few headless frames.
#include <cstring>

#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  constexpr int32_t TEMPLATE = 1600, CODE = 1700, END = 8192;
  size_t words = size / 4;
  if (words > static_cast<size_t>(END - CODE)) words = END - CODE;
  // The whole player answers the built-ins, headless, as in a real run.
  if (!mem_alloc(0x80000)) return 0;
  mem[1] = CODE;
  mem[2] = TEMPLATE;
  mem[6] = loc::count;
  mem[8] = END;
  mem[TEMPLATE + loc::status] = ST_ALIVE;
  mem[TEMPLATE + loc::size] = 100;
  mem[TEMPLATE + loc::m8object] = -1;
  std::memcpy(&mem[CODE], data, words * 4);
  opt = Options{};
  opt.headless = true;
  opt.frames = 4;
  salir = false;
  if (sigsetjmp(fuzz_salida, 1) == 0) {
    fuzz_limite(300);
    interprete();
  }
  fuzz_fin();
  libera_pilas();
  mem_free();
  return 0;
}
