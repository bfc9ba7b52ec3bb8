// Interpreter: arbitrary words as the main process's code (and data), run
// for a few headless frames.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "fuzz_common.h"
#include "core/opcodes.h"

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

// A program still running when its time is up is stopped where it is safe
// to stop: every word of game memory becomes a frame statement, so each turn
// ends at its next instruction, and the frame loop is told to end. Jumping
// out of the signal straight away could land in the middle of an
// allocation and leave the heap (or the scheduler's tables) half updated
// for the next input; only a run that is still going a whole period later
// (stuck inside a built-in) is abandoned that way.
static volatile sig_atomic_t parada_pedida = 0;

static void fuzz_parada(int) {
  if (parada_pedida) siglongjmp(fuzz_salida, 2);
  parada_pedida = 1;
  salir = true;
  volatile int32_t *m = mem;
  for (uint32_t k = 0; k < mem_words; k++) m[k] = OP_FRAME;
  itimerval t{};
  t.it_value.tv_usec = 25 * 1000;
  setitimer(ITIMER_REAL, &t, nullptr);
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
    // A program that never reaches its frames is abandoned soon: four
    // frames of any program that does take a few milliseconds.
    fuzz_limite(25);
    parada_pedida = 0;
    std::signal(SIGALRM, fuzz_parada);
    interprete();
  }
  fuzz_fin();
  if (dir_fuzzer >= 0 && fchdir(dir_fuzzer) != 0) return 0;
  // The memory block stays for the next input, which clears it.
  libera_pilas();
  return 0;
}
