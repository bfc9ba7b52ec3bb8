// The bytecode interpreter: nucleo_exec runs the current process from ip
// until its turn ends. Also process creation and removal, the end-of-code
// and frame statements with their call-chain climb, saved stacks and string
// opcodes. Writes ip, sp, id, id2, ide's executed mark, pila, stack, nstring
// and, on removal, the process table globals.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "core/opcodes.h"
#include "core/cadenas.h"
#include "mode8/mode8.h"

// ------------------------------------------------------------- safety ---

void fallo_memoria(const char *what, int64_t addr) {
  if (opt.diagnostics)
    std::fprintf(stderr, "deraz: %s at %lld (ip %d, process %d)\n", what,
                 static_cast<long long>(addr), ip, id);
  exer(26, nullptr);
}


// Division with defined results: x / 0 and x % 0 give 0, INT_MIN / -1 wraps.
static inline int32_t div32(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
  return a / b;
}
static inline int32_t mod32(int32_t a, int32_t b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}

// --------------------------------------------------------- saved stacks ---

static int32_t stack_libre = 1;  // no free slot lies below this one

void guarda_pila(int32_t p, int32_t from, int32_t to) {
  if (from < 0 || to >= PILA_LEN + PILA_GUARD || from > to + 1) fallo_memoria("bad stack range", from);
  int32_t s = stack_libre;
  while (s < STACK_SLOTS && stack[s]) s++;
  if (s >= STACK_SLOTS) exer(26, "saved-stack table full");
  int32_t n = to - from + 1;
  auto *b = static_cast<SavedStack *>(std::malloc(sizeof(SavedStack) + sizeof(int32_t) * n));
  if (!b) {
    mem[p + loc::saved_stack] = 0;
    return;
  }
  b->from = from;
  b->to = to;
  if (n > 0) std::memcpy(b->words, &pila[from], sizeof(int32_t) * n);
  stack[s] = b;
  stack_libre = s + 1;
  mem[p + loc::saved_stack] = s;
}

static void libera_slot(int32_t s) {
  std::free(stack[s]);
  stack[s] = nullptr;
  if (s < stack_libre) stack_libre = s;
}

void carga_pila(int32_t p) {
  int32_t s = mem[p + loc::saved_stack];
  if (s == 0) {
    sp = 0;
    return;
  }
  if (s < 1 || s >= STACK_SLOTS || !stack[s]) fallo_memoria("bad saved stack", s);
  SavedStack *b = stack[s];
  int32_t n = b->to - b->from + 1;
  if (n > 0) std::memcpy(&pila[b->from], b->words, sizeof(int32_t) * n);
  sp = b->to;
  mem[p + loc::saved_stack] = 0;
  libera_slot(s);
}

void actualiza_pila(int32_t p, int32_t v) {
  int32_t s = mem[p + loc::saved_stack];
  if (s < 1 || s >= STACK_SLOTS || !stack[s]) return;
  SavedStack *b = stack[s];
  if (b->to >= b->from) b->words[b->to - b->from] = v;
}

void libera_pila_de(int32_t p) {
  int32_t s = mem[p + loc::saved_stack];
  if (s >= 1 && s < STACK_SLOTS && stack[s]) libera_slot(s);
  mem[p + loc::saved_stack] = 0;
}

void libera_pilas() {
  for (int32_t s = 1; s < STACK_SLOTS; s++)
    if (stack[s]) libera_slot(s);
  stack_libre = 1;
}

// ------------------------------------------------- creation and endings ---

// Gives the children chain starting at `hijo` to the root, before its
// earlier children. The walk is bounded by the table size so a cyclic link
// cannot hang the player.
static void adopta_huerfanos(int32_t hijo) {
  int32_t l = hijo, pasos = (id_end - id_init) / iloc_len + 1;
  for (int32_t c = hijo; c != 0 && en_tabla(c) && pasos-- > 0; c = mem[c + loc::bigbro]) {
    mem[c + loc::father] = id_init;
    mem[c + loc::caller] = 0;
    l = c;
  }
  int32_t r = mem[id_init + loc::son];
  if (r != 0 && en_tabla(r) && r != hijo) {
    mem[l + loc::bigbro] = r;
    mem[r + loc::smallbro] = l;
  }
  mem[id_init + loc::son] = hijo;
}

// Frees record p and unlinks it from its family. Every function return
// comes through here, so the table bounds live in locals: a store into mem
// could otherwise alias them and force reloads. Neither libera_pila_de nor
// adopta_huerfanos moves the bounds.
[[gnu::always_inline]] static inline void quita_proceso(int32_t p) {
  int32_t *const m = mem;
  const int32_t lo = id_init, hi = id_end;
  auto dentro = [lo, hi](int32_t v) { return v >= lo && v <= hi; };
  m[p + loc::status] = ST_FREE;
  // Nobody can resume a freed record: its suspended stack goes with it.
  if (m[p + loc::saved_stack] != 0) [[unlikely]] libera_pila_de(p);
  procesos--;

  int32_t f = m[p + loc::father];
  if (f != 0 && dentro(f)) {
    if (m[f + loc::son] == p) m[f + loc::son] = m[p + loc::bigbro];
    if (m[p + loc::fdepth] > 0 && m[f + loc::status] == ST_ASLEEP) {
      m[f + loc::executed] = 0;
      m[f + loc::status] = ST_ALIVE;
    }
  }

  int32_t big = m[p + loc::bigbro], small = m[p + loc::smallbro];
  if (big != 0 && dentro(big)) m[big + loc::smallbro] = small;
  if (small != 0 && dentro(small)) m[small + loc::bigbro] = big;

  int32_t hijo = m[p + loc::son];
  if (hijo != 0 && dentro(hijo)) [[unlikely]] adopta_huerfanos(hijo);

  if (m[p + loc::m8object] != -1) [[unlikely]] destruye_objeto_m8(m[p + loc::m8object]);

  int32_t e = id_end;
  const int32_t s0 = id_start, len = iloc_len;
  int32_t *const m2 = mem;
  while (e > s0 && m2[e + loc::status] == ST_FREE) e -= len;
  id_end = e;
}

void elimina_proceso(int32_t p) { quita_proceso(p); }

// CALL, inline in the loop on its locals: IP addresses the operand (the entry
// address). The caller waits at the next instruction; the new record runs
// from the entry, one frame deeper when the function's third word is 0.
// Globals are read into locals first because every store into mem could
// alias them.
[[gnu::always_inline]] static inline void op_call(int32_t *m, intptr_t &IP, intptr_t SP) {
  const int32_t o = m[IP];
  const int32_t c = id;
  m[c + loc::saved_ip] = static_cast<int32_t>(IP) + 1;
  id2 = c;
  if (SP > PILA_CALL_MAX) [[unlikely]] exer(3, "interpreter stack overflow");
  const int32_t n = nuevo_proceso_call();
  enlaza_proceso(n, c, true);
  if (static_cast<uint32_t>(o) >= mem_words - 2) [[unlikely]] {
    ip = static_cast<int32_t>(IP);
    fallo_memoria("call outside memory", o);
  }
  if (m[o + 2] == 0) m[n + loc::fdepth] = m[c + loc::fdepth] + 1;
  id = n;
  IP = o;
}

// CLONE: ip addresses the operand (where the cloning process continues).
static void op_clone() {
  int32_t o = mem[ip];
  id2 = id;
  int32_t n = nuevo_proceso_clone(id2);
  mem[n + loc::saved_ip] = ip + 1;
  enlaza_proceso(n, id2, false);
  id = id2;
  ip = o;
}

// Index of r's first argument, where its call's result goes (ip and sp
// written back: a bad index ends the game).
[[gnu::always_inline]] static inline int32_t base_resultado(int32_t r) {
  int32_t b = static_cast<int32_t>(static_cast<uint32_t>(mem[r + loc::params]) - static_cast<uint32_t>(mem[r + loc::nparams]));
  if (b < 0 || b >= PILA_LEN) fallo_memoria("stack index of a result", b);
  return b;
}

// RET and RETVAL, inline in the loop on its locals (IP addresses the next
// instruction). Returns true when a waiting caller continues: IP, SP and id
// are then set and IP still has to be checked. Otherwise SP and id are set
// and the turn ends.
[[gnu::always_inline]] static inline bool op_return(int32_t *m, intptr_t &IP, intptr_t &SP, bool with_value,
                                                    int32_t value) {
  const int32_t r = id;
  ip = static_cast<int32_t>(IP);
  sp = static_cast<int32_t>(SP);
  const int32_t b = base_resultado(r);
  SP = b;
  pila[b] = with_value ? value : r;
  const int32_t c = m[r + loc::caller];
  id = c;
  ip = static_cast<int32_t>(IP);
  sp = b;
  quita_proceso(r);
  if (c & 1) {
    if (!en_tabla(c)) return false;
    IP = m[c + loc::saved_ip];
    return true;
  }
  if (with_value && c != 0 && en_tabla(c - 1)) actualiza_pila(c - 1, value);
  return false;
}

// FRAME (pct < 0) and FRAMEP. Returns true when a caller continues.
static bool op_frame(bool percent) {
  int32_t r = id;
  mem[r + loc::saved_ip] = ip;
  mem[r + loc::idscan] = mem[r + loc::typescan] = 0;
  sp = base_resultado(r);
  pila[sp] = r;
  // Each step climbs to a caller of the chain; the table bounds the climb.
  for (int32_t pasos = (id_end - id_init) / iloc_len + 1; pasos > 0; pasos--) {
    int32_t c = mem[r + loc::caller];
    if (!(c & 1) || !en_tabla(c)) break;
    ip = mem[c + loc::saved_ip];
    if (mem[r + loc::fdepth] == 0) {
      mem[r + loc::caller] = 0;
      if (!percent) mem[r + loc::executed] = 1;
      id = c;
      return true;
    }
    mem[r + loc::caller] = c + 1;
    guarda_pila(c, base_resultado(c), sp);
    mem[c + loc::status] = ST_ASLEEP;
    mem[c + loc::idscan] = mem[c + loc::typescan] = 0;
    sp = base_resultado(c);
    pila[sp] = c;
    id = c;
    r = c;
  }
  if (!percent) mem[ide + loc::executed] = 1;
  return false;
}

// Next parameter value for the binding opcodes (ip and sp written back).
[[gnu::always_inline]] static inline int32_t siguiente_param() {
  int32_t pr = mem[id + loc::params];
  if (pr < 0 || pr >= PILA_LEN + PILA_GUARD) fallo_memoria("parameter outside the stack", pr);
  mem[id + loc::params] = pr + 1;
  return pila[pr];
}

// Value bound to a byte or 16-bit unit by BINDBYTE/BINDWORD.
static inline uint32_t valor_bind(int32_t p, bool word) {
  if (p <= 255) return static_cast<uint32_t>(p);
  if (p < imem_max + ARGS_OFFSET) {
    if (static_cast<uint32_t>(p) >= mem_words) fallo_memoria("string outside memory", p);
    return word ? memw[static_cast<size_t>(p) * 2] : memb[static_cast<size_t>(p) * 4];
  }
  return static_cast<uint32_t>(p);
}

// ------------------------------------------------------------ the loop ---

// The turn loop is written once and instantiated twice: with a table of
// labels (computed goto) and with a plain switch.
#define DERAZ_INTERP_NAME nucleo_exec_goto
#define DERAZ_COMPUTED_GOTO 1
#include "core/interp_loop.inc"
#undef DERAZ_INTERP_NAME
#undef DERAZ_COMPUTED_GOTO

#define DERAZ_INTERP_NAME nucleo_exec_switch
#define DERAZ_COMPUTED_GOTO 0
#include "core/interp_loop.inc"
#undef DERAZ_INTERP_NAME
#undef DERAZ_COMPUTED_GOTO

void nucleo_exec() {
  if (opt.switch_dispatch)
    nucleo_exec_switch();
  else
    nucleo_exec_goto();
}
