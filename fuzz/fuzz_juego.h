// Shared set-up of the targets that run a whole headless player on a
// program made of the input's words: the layout, the empty directory the
// runs happen in, and the stop of a program whose time is up.
#pragma once
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/opcodes.h"
#include "fuzz_common.h"

namespace fuzz_juego {

constexpr int32_t TEMPLATE = 1600, CODE = 1700, END = 8192;
constexpr int MS_LIMITE = 25;  // a run's time before it is stopped

// Start-up looks for a packfile among the files of the working directory:
// every run happens in an empty directory of its own, so that what lies
// around the fuzzer neither slows nor steers it (the fuzzer's own paths stay
// relative to where it was started).
inline int dir_vacio = -1, dir_fuzzer = -1;

inline void inicia() {
  static char dir[] = "/tmp/deraz-fuzz-XXXXXX";
  if (mkdtemp(dir)) dir_vacio = open(dir, O_RDONLY | O_DIRECTORY);
  dir_fuzzer = open(".", O_RDONLY | O_DIRECTORY);
}

// A program still running when its time is up is stopped where it is safe
// to stop: every word of game memory becomes a frame statement, so each turn
// ends at its next instruction, and the frame loop is told to end. Jumping
// out of the signal straight away could land in the middle of an
// allocation and leave the heap (or the scheduler's tables) half updated
// for the next input; only a run that is still going a whole period later
// (stuck inside a built-in) is abandoned that way. The periods are processor
// time, so a run that only waited for a processor is never abandoned.
inline volatile sig_atomic_t parada_pedida = 0;

inline void parada(int) {
  if (parada_pedida) siglongjmp(fuzz_salida, 2);
  parada_pedida = 1;
  salir = true;
  volatile int32_t *m = mem;
  for (uint32_t k = 0; k < mem_words; k++) m[k] = OP_FRAME;
  // The translated loop would keep running what it chose for the old words.
  volatile int32_t *xt = trad.xt;
  if (xt)
    for (int32_t k = 0; k < trad.len; k++) xt[k] = 0;
  itimerval t{};
  t.it_value.tv_usec = MS_LIMITE * 1000;
  setitimer(ITIMER_PROF, &t, nullptr);
}

// Runs the input's words as the main process's code (and data) for four
// headless frames. Returns the exit code (-1: the frames ran out, -2: the
// run was stopped for its time); mem stays as the run left it.
inline int corre(const uint8_t *data, size_t size, int despacho) {
  static int codigo;
  size_t words = size / 4;
  if (words > static_cast<size_t>(END - CODE)) words = END - CODE;
  // The whole player answers the built-ins, headless, as in a real run. A
  // small memory (room for about 1,300 records) keeps the per-input clearing
  // cheap; the tables that depend only on the palette are kept between
  // inputs by the runtime itself.
  if (!mem_alloc(0x10000)) std::abort();
  mem[hdr::entry] = CODE;
  mem[hdr::iloc] = TEMPLATE;
  mem[hdr::locals_pub] = loc::count;
  mem[hdr::imem] = END;
  mem[TEMPLATE + loc::status] = ST_ALIVE;
  mem[TEMPLATE + loc::size] = 100;
  mem[TEMPLATE + loc::m8object] = -1;
  std::memcpy(&mem[CODE], data, words * 4);
  opt = Options{};
  opt.headless = true;
  opt.frames = 4;
  opt.despacho = despacho;
  salir = false;
  codigo = -1;
  if (dir_vacio >= 0 && fchdir(dir_vacio) != 0) std::abort();
  en_termina = [](int c) {
    codigo = c;
    siglongjmp(fuzz_salida, 1);
  };
  parada_pedida = 0;
  std::signal(SIGPROF, parada);
  if (sigsetjmp(fuzz_salida, 1) == 0) {
    itimerval t{};
    t.it_value.tv_usec = MS_LIMITE * 1000;
    setitimer(ITIMER_PROF, &t, nullptr);
    interprete();
  }
  fuzz_fin();
  if (dir_fuzzer >= 0 && fchdir(dir_fuzzer) != 0) std::abort();
  // The memory block stays for the next input, which clears it.
  libera_pilas();
  return parada_pedida ? -2 : codigo;
}

}  // namespace fuzz_juego
