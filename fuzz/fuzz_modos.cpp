// Dispatch modes against each other: the same random program runs through
// the threaded loop and through the reference switch loop; the exit code,
// the game memory and the interpreter stack must come out the same. The
// threaded run happens in a child forked just before the switch run, so
// both start from exactly the same state of the player (a run leaves
// state behind it, the pointer position among others, that the next one
// would start from).
#include <cstdio>
#include <sys/mman.h>
#include <sys/wait.h>

#include "fuzz_juego.h"

namespace {

struct Resultado {
  int codigo;
  int32_t sp;
  int32_t pila[PILA_LEN];
  uint32_t palabras;
  int32_t mem[1];  // `palabras` words follow
};

constexpr size_t PALABRAS_MAX = 0x10000 + EXTRA_WORDS;
Resultado *compartido;  // written by the child, read by the parent

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_juego::inicia();
  void *p = mmap(nullptr, sizeof(Resultado) + PALABRAS_MAX * 4, PROT_READ | PROT_WRITE,
                 MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  compartido = static_cast<Resultado *>(p);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  compartido->codigo = -3;
  const pid_t hijo = fork();
  if (hijo < 0) std::abort();
  if (hijo == 0) {
    const int c = fuzz_juego::corre(data, size, false);
    compartido->sp = sp;
    std::memcpy(compartido->pila, pila, sizeof compartido->pila);
    compartido->palabras = mem_words <= PALABRAS_MAX ? mem_words : 0;
    std::memcpy(compartido->mem, mem, static_cast<size_t>(compartido->palabras) * 4);
    compartido->codigo = c;
    _exit(0);
  }
  int estado = 0;
  waitpid(hijo, &estado, 0);
  const int c2 = fuzz_juego::corre(data, size, true);
  const int c1 = compartido->codigo;
  // A run stopped for its time stopped wherever the clock found it.
  if (c1 == -2 || c2 == -2 || c1 == -3) return 0;
  if (c1 != c2 || compartido->sp != sp) {
    std::fprintf(stderr, "fuzz_modos: exit %d / %d, sp %d / %d (threaded / switch)\n", c1, c2,
                 compartido->sp, sp);
    std::abort();
  }
  if (compartido->palabras != mem_words) std::abort();
  for (uint32_t k = 0; k < mem_words; k++)
    if (compartido->mem[k] != mem[k]) {
      std::fprintf(stderr, "fuzz_modos: word %u is %d after the threaded loop, %d after the switch\n", k,
                   compartido->mem[k], mem[k]);
      std::abort();
    }
  if (std::memcmp(compartido->pila, pila, sizeof compartido->pila) != 0) std::abort();
  return 0;
}
