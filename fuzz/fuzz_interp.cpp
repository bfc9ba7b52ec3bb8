// Interpreter: arbitrary words as the main process's code (and data), run
// for a few headless frames by the whole player.
#include "fuzz_juego.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_juego::inicia();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_juego::corre(data, size, DESPACHO_TRADUCIDO);
  return 0;
}
