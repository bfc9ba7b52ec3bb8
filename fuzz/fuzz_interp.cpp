// Interpreter: arbitrary words as the main process's code (and data), run
// for a few headless frames.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "fuzz_common.h"

// Start-up looks for a packfile among the files of the working directory:
// every run happens in an empty directory of its own, so that what lies
// around the fuzzer neither slows nor steers it (the fuzzer's own paths stay
// relative to where it was started).
static int dir_vacio = -1, dir_fuzzer = -1;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static char dir[] = "/tmp/deraz-fuzz-XXXXXX";
  if (mkdtemp(dir)) dir_vacio = open(dir, O_RDONLY | O_DIRECTORY);
  dir_fuzzer = open(".", O_RDONLY | O_DIRECTORY);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  constexpr int32_t TEMPLATE = 1600, CODE = 1700, END = 8192;
  size_t words = size / 4;
  if (words > static_cast<size_t>(END - CODE)) words = END - CODE;
  // The whole player answers the built-ins, headless, as in a real run. A
  // small memory (room for about 1,300 records) keeps the per-input clearing
  // cheap; the tables that depend only on the palette are kept between
  // inputs by the runtime itself.
  if (!mem_alloc(0x10000)) return 0;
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
  if (dir_vacio >= 0 && fchdir(dir_vacio) != 0) return 0;
  if (sigsetjmp(fuzz_salida, 1) == 0) {
    fuzz_limite(300);
    interprete();
  }
  fuzz_fin();
  if (dir_fuzzer >= 0 && fchdir(dir_fuzzer) != 0) return 0;
  libera_pilas();
  mem_free();
  return 0;
}
