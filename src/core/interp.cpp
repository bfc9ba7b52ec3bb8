// The bytecode interpreter: nucleo_exec runs the current process from ip
// until its turn ends. Also process creation and removal, the end-of-code
// and frame statements with their call-chain climb, saved stacks and string
// opcodes. Writes ip, sp, id, id2, ide's executed mark, pila, stack, nstring
// and, on removal, the process table globals.
#include <algorithm>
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

// Division by a constant known in advance: r = ceil(2^64 / |b|) turns the
// quotient and remainder of any 32-bit magnitude into multiplications,
// exactly. 0 for the divisors that need no division or have their own rule
// (0, 1, -1), which go through div32/mod32.
static uint64_t reciproco(int32_t b) {
  const uint32_t d = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  return d < 2 ? 0 : UINT64_MAX / d + 1;
}
static inline int32_t div_rec(int32_t a, int32_t b, uint64_t r) {
  if (!r) return div32(a, b);
  const uint32_t ua = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  const uint32_t q = static_cast<uint32_t>((static_cast<unsigned __int128>(r) * ua) >> 64);
  return (a < 0) != (b < 0) ? static_cast<int32_t>(0u - q) : static_cast<int32_t>(q);
}
static inline int32_t mod_rec(int32_t a, int32_t b, uint64_t r) {
  if (!r) return mod32(a, b);
  const uint32_t ua = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  const uint32_t d = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  const uint32_t m = static_cast<uint32_t>((static_cast<unsigned __int128>(r * ua) * d) >> 64);
  return a < 0 ? static_cast<int32_t>(0u - m) : static_cast<int32_t>(m);
}

// --------------------------------------------------------- saved stacks ---

static int32_t stack_libre = 1;  // no free slot lies below this one
static int32_t stack_alto = 0;   // no slot in use lies above this one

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
  if (s > stack_alto) stack_alto = s;
  mem[p + loc::saved_stack] = s;
}

static void libera_slot(int32_t s) {
  SavedStack *const b = stack[s];
  stack[s] = nullptr;  // cleared first: nothing can find the block while it goes
  std::free(b);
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
  for (int32_t s = 1; s <= stack_alto; s++)
    if (stack[s]) libera_slot(s);
  stack_libre = 1;
  stack_alto = 0;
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
      nota_proceso(f);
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
  nota_proceso(n);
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
  // A record made by CALL during this turn outlives it only through here:
  // the scheduler is told about it now rather than at every call.
  nota_proceso(r);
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

// ----------------------------------------------------- translated code ---

// Operations that fuse with the instructions around them: name and result
// of a (the left value) and b. A division by a constant operand uses the
// reciprocal precomputed for the sequence (DIVISION, in the loop, says
// whether one is there).
#define DERAZ_FUSION_BIN(X)                                                     \
  X(ADD, WRAP(U(a) + U(b))) X(SUB, WRAP(U(a) - U(b))) X(MUL, WRAP(U(a) * U(b))) \
  X(QUOT, DIVISION ? div_rec(a, b, trad.aux[IP - 1 - tlo]) : div32(a, b))       \
  X(MOD, DIVISION ? mod_rec(a, b, trad.aux[IP - 1 - tlo]) : mod32(a, b))        \
  X(AND, a & b) X(OR, a | b) X(XOR, a ^ b) X(SHR, a >> (b & 31)) X(SHL, WRAP(U(a) << (b & 31)))
// Comparisons that fuse with the conditional jump after them.
#define DERAZ_FUSION_CMP(X) X(EQ, a == b) X(NE, a != b) X(GT, a > b) X(LT, a < b) X(LE, a <= b) X(GE, a >= b)

// The other sequences, each with its own handler L_<name> (C_<name> below),
// and SALIR, the slot past the translated words.
#define DERAZ_FUSION_SUELTAS(X)                                   \
  /* PUSH a; PREINC ..., and the same then POP */                  \
  X(INC_PRE) X(INC_POST) X(DEC_PRE) X(DEC_POST)                    \
  X(INCPOP_PRE) X(INCPOP_POST) X(DECPOP_PRE) X(DECPOP_POST)        \
  /* PUSHG g; op */                                                \
  X(G_MULK) X(G_ADDK) X(G_SUBK) X(G_LOADK) X(G_ADD) X(G_SUB)       \
  X(G_ADDK_STOREK)    /* PUSHG g; ADDK a; STOREK v */              \
  X(L_ADDK) X(L_SUBK) /* PUSHL o; op */                            \
  X(PUSH2_ASSIGNPOP)  /* PUSH2 a, v; ASSIGNPOP */                  \
  X(PUSH_PUSHG)       /* PUSH a; PUSHG g */                        \
  X(G_MULK_ADD)       /* PUSHG g; MULK k; ADD */                   \
  X(ENTRADA) X(ENTRADA_NOP)     /* PTYPE t; (NOP;) PARAMS n */     \
  X(ENTRADA_B) X(ENTRADA_NOP_B) /* the same, then BINDLOC o */     \
  X(L_RETVAL)         /* PUSHL o; RETVAL */                        \
  X(L_SUBK_CALL) X(L_ADDK_CALL) /* PUSHL o; SUBK (ADDK) k; CALL f */ \
  X(ADD_RETVAL)       /* ADD; RETVAL */                            \
  X(SALIR)

// What a translated word runs: an opcode (0..255) or one of these sequences.
// Per comparison: CMP;JFALSE / PUSH k;CMP;JFALSE / PUSHG g;PUSH k;CMP;JFALSE /
// PUSHL o;PUSH k;CMP;JFALSE / PUSH a;PREINC;PUSH k;CMP;JFALSE / the same
// with PREDEC.
enum Clase : int {
  C_ANTES = 255,
#define DERAZ_C_BIN(n, e) C_K_##n, C_GK_##n, C_ASSIGNPOP_##n,
  DERAZ_FUSION_BIN(DERAZ_C_BIN)
#undef DERAZ_C_BIN
#define DERAZ_C_CMP(n, e) C_J_##n, C_KJ_##n, C_GKJ_##n, C_LKJ_##n, C_INCKJ_##n, C_DECKJ_##n,
  DERAZ_FUSION_CMP(DERAZ_C_CMP)
#undef DERAZ_C_CMP
#define DERAZ_C_SUELTA(n) C_##n,
  DERAZ_FUSION_SUELTAS(DERAZ_C_SUELTA)
#undef DERAZ_C_SUELTA
  NUM_CLASES
};
constexpr int FAMILIAS_CMP = 6;  // classes per comparison, in the order above
// Per operation: PUSH k; op / PUSHG g; PUSH k; op / op; ASSIGNPOP.
constexpr int FAMILIAS_BIN = 3;

struct Eleccion {
  int clase;    // what runs
  int alcance;  // words from the first that the choice read
};

static inline int op_en(const int32_t *m, int64_t i) { return m[i] & 255; }
static inline int indice_cmp(int op) { return op >= OP_EQ && op <= OP_GE ? op - OP_EQ : -1; }
static inline int indice_bin(int op) {
  switch (op) {
    case OP_ADD: return 0;
    case OP_SUB: return 1;
    case OP_MUL: return 2;
    case OP_QUOT: return 3;
    case OP_MOD: return 4;
    case OP_AND: return 5;
    case OP_OR: return 6;
    case OP_XOR: return 7;
    case OP_SHR: return 8;
    case OP_SHL: return 9;
    default: return -1;
  }
}
static inline int clase_cmp(int op, int familia) { return C_J_EQ + indice_cmp(op) * FAMILIAS_CMP + familia; }
static inline int clase_bin(int op, int familia) { return C_K_ADD + indice_bin(op) * FAMILIAS_BIN + familia; }

// The longest sequence starting at word i that the fused handlers know,
// reading no word at or after hi; otherwise the opcode alone.
static Eleccion elige(const int32_t *m, int64_t i, int64_t hi) {
  const int o0 = op_en(m, i);
  auto cabe = [&](int n) { return i + n <= hi; };
  auto salto_cmp = [&](int64_t j) {  // CMP; JFALSE at word j
    return indice_cmp(op_en(m, j)) >= 0 && op_en(m, j + 1) == OP_JFALSE;
  };
  switch (o0) {
    case OP_PUSH: {
      if (!cabe(3)) break;
      const int o1 = op_en(m, i + 2);
      if (indice_bin(o1) >= 0) return {clase_bin(o1, 0), 3};
      if (cabe(5) && salto_cmp(i + 2)) return {clase_cmp(o1, 1), 5};
      if (cabe(4) && o1 == OP_PUSHG) return {C_PUSH_PUSHG, 4};
      if (o1 < OP_PREINC || o1 > OP_POSTDEC) break;
      const bool sube = o1 == OP_PREINC || o1 == OP_POSTINC, pre = o1 == OP_PREINC || o1 == OP_PREDEC;
      if (cabe(4) && op_en(m, i + 3) == OP_POP)
        return {sube ? (pre ? C_INCPOP_PRE : C_INCPOP_POST) : (pre ? C_DECPOP_PRE : C_DECPOP_POST), 4};
      if (pre && cabe(8) && op_en(m, i + 3) == OP_PUSH && salto_cmp(i + 5))
        return {clase_cmp(op_en(m, i + 5), sube ? 4 : 5), 8};
      return {sube ? (pre ? C_INC_PRE : C_INC_POST) : (pre ? C_DEC_PRE : C_DEC_POST), 3};
    }
    case OP_PUSH2:
      if (cabe(4) && op_en(m, i + 3) == OP_ASSIGNPOP) return {C_PUSH2_ASSIGNPOP, 4};
      break;
    case OP_PTYPE:
      if (cabe(5) && op_en(m, i + 2) == OP_NOP && op_en(m, i + 3) == OP_PARAMS) {
        if (cabe(6) && op_en(m, i + 5) == OP_BINDLOC) return {C_ENTRADA_NOP_B, 6};
        return {C_ENTRADA_NOP, 5};
      }
      if (cabe(4) && op_en(m, i + 2) == OP_PARAMS) {
        if (cabe(5) && op_en(m, i + 4) == OP_BINDLOC) return {C_ENTRADA_B, 5};
        return {C_ENTRADA, 4};
      }
      break;
    case OP_PUSHG:
    case OP_PUSHL: {
      if (!cabe(3)) break;
      const bool g = o0 == OP_PUSHG;
      switch (op_en(m, i + 2)) {
        case OP_PUSH:
          if (cabe(7) && salto_cmp(i + 4)) return {clase_cmp(op_en(m, i + 4), g ? 2 : 3), 7};
          if (g && cabe(5) && indice_bin(op_en(m, i + 4)) >= 0) return {clase_bin(op_en(m, i + 4), 1), 5};
          break;
        case OP_ADDK:
          if (g && cabe(6) && op_en(m, i + 4) == OP_STOREK) return {C_G_ADDK_STOREK, 6};
          if (!g && cabe(5) && op_en(m, i + 4) == OP_CALL) return {C_L_ADDK_CALL, 5};
          if (cabe(4)) return {g ? C_G_ADDK : C_L_ADDK, 4};
          break;
        case OP_SUBK:
          if (!g && cabe(5) && op_en(m, i + 4) == OP_CALL) return {C_L_SUBK_CALL, 5};
          if (cabe(4)) return {g ? C_G_SUBK : C_L_SUBK, 4};
          break;
        case OP_RETVAL:
          if (!g) return {C_L_RETVAL, 3};
          break;
        case OP_MULK:
          if (g && cabe(5) && op_en(m, i + 4) == OP_ADD) return {C_G_MULK_ADD, 5};
          if (g && cabe(4)) return {C_G_MULK, 4};
          break;
        case OP_LOADK:
          if (g && cabe(4)) return {C_G_LOADK, 4};
          break;
        case OP_ADD:
          if (g) return {C_G_ADD, 3};
          break;
        case OP_SUB:
          if (g) return {C_G_SUB, 3};
          break;
        default: break;
      }
      break;
    }
    default:
      if (indice_cmp(o0) >= 0 && cabe(3) && op_en(m, i + 1) == OP_JFALSE) return {clase_cmp(o0, 0), 3};
      if (indice_bin(o0) >= 0 && cabe(2) && op_en(m, i + 1) == OP_ASSIGNPOP) return {clase_bin(o0, 2), 2};
      if (o0 == OP_ADD && cabe(2) && op_en(m, i + 1) == OP_RETVAL) return {C_ADD_RETVAL, 2};
      break;
  }
  return {o0, 1};
}

// Slots after the last translated word: every one leaves the translated loop
// (a straight run of code can pass the end by at most a sequence's length).
constexpr int32_t TRAD_HOLGURA = 16;

void descarta_traduccion() {
  std::free(trad.xt);
  std::free(trad.aux);
  trad = Traduccion{};
}

// The choice for the word at i, with what it precomputes. A division by a
// constant without room for its reciprocal divides as a single instruction.
static Eleccion elige_y_prepara(const int32_t *m, int64_t i, int64_t hi) {
  Eleccion e = elige(m, i, hi);
  int divisor = 0;  // word of the constant divisor in the sequence
  if (e.clase == C_K_QUOT || e.clase == C_K_MOD) divisor = 1;
  if (e.clase == C_GK_QUOT || e.clase == C_GK_MOD) divisor = 3;
  if (divisor) {
    if (!trad.aux) trad.aux = static_cast<uint64_t *>(std::calloc(static_cast<size_t>(trad.len), sizeof(uint64_t)));
    if (trad.aux)
      trad.aux[i - trad.lo] = reciproco(m[i + divisor]);
    else
      e = {op_en(m, i), 1};
  }
  return e;
}

// The table for this memory, made when there is none: the image's words
// after the predefined globals and before the process table. Its last slots
// hold `salir`, the offset of the handler that leaves.
static bool prepara_traduccion(int32_t salir) {
  const int64_t lo = glob::first_free, hi = std::min<int64_t>(id_init, imem_max);
  if (trad.xt && trad.lo == lo && trad.len == hi - lo) return true;
  descarta_traduccion();
  if (hi - lo < 1) return false;
  const size_t n = static_cast<size_t>(hi - lo) + TRAD_HOLGURA;
  auto *xt = static_cast<int32_t *>(std::calloc(n, sizeof(int32_t)));
  if (!xt) return false;
  for (size_t k = static_cast<size_t>(hi - lo); k < n; k++) xt[k] = salir;
  trad.xt = xt;
  trad.lo = static_cast<int32_t>(lo);
  trad.len = static_cast<int32_t>(hi - lo);
  return true;
}

// Drops the choices that read any word from a to b (both inside the
// translated words): those starting up to a sequence's length before a.
// Slots from trad.alto on hold no choice, so dropping the same words again
// (a built-in called over and over with a number that falls among the code)
// costs only what was chosen since.
static void olvida(int64_t a, int64_t b) {
  const int64_t desde = std::max<int64_t>(a - trad.lo - (TRAD_ALCANCE - 1), 0);
  const int64_t hasta = std::min<int64_t>(b - trad.lo, static_cast<int64_t>(trad.alto) - 1);
  for (int64_t k = desde; k <= hasta; k++) trad.xt[k] = 0;
  if (hasta >= static_cast<int64_t>(trad.alto) - 1 && desde < trad.alto) trad.alto = static_cast<int32_t>(desde);
}

// A store at or above the lower of the table's first watched word and the
// first translated word that a choice reads.
static void nota_alta(int32_t a) {
  if (static_cast<uint32_t>(a) >= static_cast<uint32_t>(vig_inicio)) nota_en_tabla(a);
  if (en_codigo(a)) olvida(a, a);
}

void invalida_desde(int32_t a) {
  const int64_t fin = static_cast<int64_t>(trad.tmin) + trad.tspan;
  if (trad.tspan && a < fin) olvida(std::max<int64_t>(a, trad.tmin), fin - 1);
}

// Words [a, a + n) may have been written.
static void escrito(int64_t a, int64_t n) {
  const int64_t fin = static_cast<int64_t>(trad.tmin) + trad.tspan;
  if (trad.tspan && a < fin && a + n > trad.tmin) invalida_desde(static_cast<int32_t>(std::max<int64_t>(a, trad.tmin)));
}

// The string at s may have been written up to its capacity (its header
// word included).
void texto_escrito(int32_t s) {
  if (static_cast<uint32_t>(s) >= 256 && static_cast<uint32_t>(s) < mem_words)
    escrito(int64_t{s} - 1, int64_t{string_capacity(s)} / 4 + 2);
}

// Built-ins that write where they are pointed, beyond the word pointed at:
// a run of words whose length comes from a file or a count, or a string up
// to its capacity. Any other built-in pointed into the code may write there.
static const char *const escriben_bloques[] = {"load", "fread", "sort", "path_find"};
static const char *const escriben_textos[] = {"strcpy", "strcat", "strset", "strdel", "strupr", "strlwr"};

void nota_args_codigo(int n) {
  if (!trad.tspan || n < 0 || n >= NUM_BUILTINS) return;
  enum : uint8_t { PUNTUAL, BLOQUE, TEXTO };
  static uint8_t clase[NUM_BUILTINS];
  static bool hecho = false;
  if (!hecho) {
    for (int k = 0; k < NUM_BUILTINS; k++) {
      for (const char *nombre : escriben_bloques)
        if (std::strcmp(builtins[k].name, nombre) == 0) clase[k] = BLOQUE;
      for (const char *nombre : escriben_textos)
        if (std::strcmp(builtins[k].name, nombre) == 0) clase[k] = TEXTO;
    }
    hecho = true;
  }
  const int32_t argc = builtins[n].argc;
  for (int32_t k = 0; k < argc && sp - k >= 0; k++) {
    const int32_t v = pila[sp - k];
    if (en_codigo(v))
      invalida_desde(v);
    else if (clase[n] == BLOQUE && v < trad.tmin)
      invalida_desde(trad.tmin);
    else if (clase[n] == TEXTO)
      texto_escrito(v);
  }
}

// ------------------------------------------------------------ the loop ---

// The turn loop is written once and instantiated three times: with a table
// of labels (computed goto), with a plain switch and as translated code.
#define DERAZ_TRADUCIDO 0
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

#undef DERAZ_TRADUCIDO
#define DERAZ_INTERP_NAME nucleo_exec_traducido
#define DERAZ_COMPUTED_GOTO 1
#define DERAZ_TRADUCIDO 1
#include "core/interp_loop.inc"
#undef DERAZ_INTERP_NAME
#undef DERAZ_COMPUTED_GOTO
#undef DERAZ_TRADUCIDO

void nucleo_exec() {
  switch (opt.despacho) {
    case DESPACHO_TRADUCIDO: nucleo_exec_traducido(); return;
    case DESPACHO_SWITCH: nucleo_exec_switch(); break;
    default: nucleo_exec_goto(); break;
  }
  // The other loops do not keep the translation up to date.
  if (trad.xt) descarta_traduccion();
}
