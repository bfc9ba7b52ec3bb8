// Dispatch modes against each other: the same random program runs through
// the translated loop, the table-of-labels loop and the reference switch
// loop; the exit code, the game memory and the interpreter stack must come
// out the same. The first two runs happen in children forked just before
// the switch run, so all start from exactly the same state of the player (a
// run leaves state behind it, the pointer position among others, that the
// next one would start from).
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
constexpr int MODOS = 2;                       // the modes compared with the switch
constexpr int modos[MODOS] = {DESPACHO_TRADUCIDO, DESPACHO_HILADO};
constexpr const char *nombres[MODOS] = {"translated", "threaded"};
Resultado *compartido[MODOS];  // written by a child, read by the parent

// Runs the input in a child through mode k and keeps what it left.
void corre_en_hijo(int k, const uint8_t *data, size_t size) {
  Resultado *r = compartido[k];
  r->codigo = -3;
  const pid_t hijo = fork();
  if (hijo < 0) std::abort();
  if (hijo == 0) {
    const int c = fuzz_juego::corre(data, size, modos[k]);
    r->sp = sp;
    std::memcpy(r->pila, pila, sizeof r->pila);
    r->palabras = mem_words <= PALABRAS_MAX ? mem_words : 0;
    std::memcpy(r->mem, mem, static_cast<size_t>(r->palabras) * 4);
    r->codigo = c;
    _exit(0);
  }
  int estado = 0;
  waitpid(hijo, &estado, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_juego::inicia();
  for (auto &c : compartido) {
    void *p = mmap(nullptr, sizeof(Resultado) + PALABRAS_MAX * 4, PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    c = static_cast<Resultado *>(p);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  for (int k = 0; k < MODOS; k++) corre_en_hijo(k, data, size);
  const int c2 = fuzz_juego::corre(data, size, DESPACHO_SWITCH);
  for (int k = 0; k < MODOS; k++) {
    const Resultado *r = compartido[k];
    const int c1 = r->codigo;
    // A run stopped for its time stopped wherever the clock found it.
    if (c1 == -2 || c2 == -2 || c1 == -3) continue;
    if (c1 != c2 || r->sp != sp) {
      std::fprintf(stderr, "fuzz_modos: exit %d / %d, sp %d / %d (%s / switch)\n", c1, c2, r->sp, sp,
                   nombres[k]);
      std::abort();
    }
    if (r->palabras != mem_words) std::abort();
    for (uint32_t w = 0; w < mem_words; w++)
      if (r->mem[w] != mem[w]) {
        std::fprintf(stderr, "fuzz_modos: word %u is %d after the %s loop, %d after the switch\n", w,
                     r->mem[w], nombres[k], mem[w]);
        std::abort();
      }
    if (std::memcmp(r->pila, pila, sizeof r->pila) != 0) {
      std::fprintf(stderr, "fuzz_modos: the stacks differ after the %s loop\n", nombres[k]);
      std::abort();
    }
  }
  return 0;
}
