// Dispatch modes against each other: the same random program runs through
// the translated loop, the table-of-labels loop and the reference switch
// loop; the exit code, the game memory and the interpreter stack must come
// out the same. The first two runs happen in children forked just before
// the switch run, so all start from exactly the same state of the player (a
// run leaves state behind it, the pointer position among others, that the
// next one would start from).
//
// An input whose first byte is odd is not taken as words but read as
// choices among the shapes compiled code is made of (the sequences the
// translated loop fuses, with operands pointing at data, at the program's
// own words and past memory), so that the fused handlers and the dropping
// of choices after stores into the code meet the reference often.
#include <cstdio>
#include <vector>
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

// A program of compiled-code shapes read from the input's bytes.
std::vector<int32_t> programa(const uint8_t *d, size_t n) {
  using fuzz_juego::CODE;
  size_t k = 0;
  auto byte = [&]() -> uint32_t { return k < n ? d[k++] : 0; };
  auto valor = [&]() -> int32_t {
    switch (byte() % 7) {
      case 0: return static_cast<int32_t>(byte());
      case 1: return -static_cast<int32_t>(byte());
      case 2: return static_cast<int32_t>(byte() | byte() << 8 | byte() << 16 | byte() << 24);
      case 3: return 0;
      case 4: return 1;
      case 5: return -1;
      default: return 7;
    }
  };
  constexpr int32_t DATOS = 1650;  // words between the template and the code
  auto dir = [&]() -> int32_t {
    switch (byte() % 5) {
      case 0: return CODE + static_cast<int32_t>(byte() % 80);  // the program itself
      case 1: return 0x7ff00000 + static_cast<int32_t>(byte());  // past memory
      default: return DATOS + static_cast<int32_t>(byte() % 40);
    }
  };
  static constexpr int bins[] = {OP_ADD, OP_SUB, OP_MUL, OP_QUOT, OP_MOD, OP_AND, OP_OR, OP_XOR, OP_SHR, OP_SHL};
  static constexpr int incs[] = {OP_PREINC, OP_POSTINC, OP_PREDEC, OP_POSTDEC};
  auto bin = [&]() { return bins[byte() % 10]; };
  auto cmp = [&]() { return OP_EQ + static_cast<int>(byte() % 6); };
  std::vector<int32_t> w;
  std::vector<size_t> inicios;                  // word of each shape's start
  std::vector<std::pair<size_t, size_t>> saltos;  // operand word, shape it jumps to
  auto salto = [&]() {  // a jump target: mostly a later shape, sometimes an earlier one
    const size_t aqui = inicios.size();
    const uint32_t b = byte();
    saltos.push_back({w.size(), (b & 7) == 0 && aqui > 0 ? b / 8 % aqui : aqui + 1 + b / 8 % 6});
    w.push_back(0);
  };
  while (k < n && w.size() < 600) {
    inicios.push_back(w.size());
    switch (byte() % 27) {
      case 0: w.insert(w.end(), {OP_PUSH, valor()}); break;
      case 1: w.insert(w.end(), {OP_PUSH, valor(), bin()}); break;
      case 2: w.insert(w.end(), {OP_PUSHG, dir(), OP_PUSH, valor(), bin()}); break;
      case 3: w.insert(w.end(), {OP_PUSH, valor(), cmp(), OP_JFALSE}), salto(); break;
      case 4: w.insert(w.end(), {OP_PUSHG, dir(), OP_PUSH, valor(), cmp(), OP_JFALSE}), salto(); break;
      case 5: w.insert(w.end(), {OP_PUSHL, static_cast<int32_t>(byte() % 50), OP_PUSH, valor(), cmp(), OP_JFALSE}), salto(); break;
      case 6: w.insert(w.end(), {OP_PUSH, dir(), incs[byte() % 4]}); break;
      case 7: w.insert(w.end(), {OP_PUSH, dir(), incs[byte() % 4], OP_POP}); break;
      case 8: w.insert(w.end(), {OP_PUSH, dir(), byte() % 2 ? OP_PREINC : OP_PREDEC, OP_PUSH, valor(), cmp(), OP_JFALSE}), salto(); break;
      case 9: {
        static constexpr int ks[] = {OP_MULK, OP_ADDK, OP_SUBK, OP_LOADK};
        w.insert(w.end(), {OP_PUSHG, dir(), ks[byte() % 4], valor()});
        break;
      }
      case 10: w.insert(w.end(), {OP_PUSHG, dir(), OP_ADDK, valor(), OP_STOREK, valor()}); break;
      case 11: w.insert(w.end(), {OP_PUSH2, dir(), valor(), OP_ASSIGNPOP}); break;
      case 12: w.insert(w.end(), {OP_PUSH, dir(), OP_PUSHG, dir()}); break;
      case 13: w.insert(w.end(), {OP_PUSHG, dir(), OP_MULK, valor(), OP_ADD}); break;
      case 14: w.insert(w.end(), {bin(), OP_ASSIGNPOP}); break;
      case 15: w.insert(w.end(), {cmp(), OP_JFALSE}), salto(); break;
      case 16: w.insert(w.end(), {OP_PUSHL, static_cast<int32_t>(byte() % 50), byte() % 2 ? OP_ADDK : OP_SUBK, valor()}); break;
      case 17: w.insert(w.end(), {OP_PUSHG, dir(), byte() % 2 ? OP_ADD : OP_SUB}); break;
      case 18: w.push_back(OP_JMP), salto(); break;
      case 19: w.push_back(OP_FRAME); break;
      case 20: w.insert(w.end(), {OP_PUSH, dir(), OP_PUSH, valor(), byte() % 2 ? OP_ASSIGN : OP_ASSIGNPOP}); break;
      case 21: w.push_back(valor()); break;
      case 22: w.push_back(OP_POP); break;
      case 23: w.insert(w.end(), {OP_PUSH, dir(), OP_PUSH, dir(), OP_STRASSIGN, OP_POP}); break;
      case 24: w.insert(w.end(), {OP_PUSH, dir(), OP_PUSH, dir(), OP_CALLBPOP, 101}); break;  // strcpy
      case 25:  // sort of one-word records, ascending
        w.insert(w.end(), {OP_PUSH, dir(), OP_PUSH, 1, OP_PUSH, static_cast<int32_t>(byte() % 6), OP_PUSH, 0,
                           OP_PUSH, 0, OP_PUSH, 0, OP_CALLBPOP, 112});
        break;
      default: w.push_back(static_cast<int32_t>(byte() % 126)); break;
    }
  }
  inicios.push_back(w.size());
  w.push_back(OP_RET);
  for (auto [palabra, forma] : saltos)
    w[palabra] = CODE + static_cast<int32_t>(inicios[forma < inicios.size() ? forma : inicios.size() - 1]);
  return w;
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
  std::vector<int32_t> formas;
  if (size > 0 && (data[0] & 1)) {
    formas = programa(data + 1, size - 1);
    data = reinterpret_cast<const uint8_t *>(formas.data());
    size = formas.size() * 4;
  }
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
