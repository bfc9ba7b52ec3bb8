// Word memory and process records: allocation of mem and its areas, record
// allocation for calls and clones, family links and record removal.
// Writes mem, memb, memw, nullstring, filenames and the process table globals.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/core.h"

static int32_t *mem_block;  // what malloc returned for mem

bool mem_alloc(int32_t words) {
  mem_free();
  size_t total = static_cast<size_t>(words) + EXTRA_WORDS;
  // A few words of slack after the end let an instruction read its operands
  // before the next fetch notices that ip ran off the end.
  mem_block = static_cast<int32_t *>(std::calloc(total + MEM_SLACK, 4));
  if (!mem_block) return false;
  mem = mem_block;
  imem_max = words;
  // The slack after the last word reads as jumps to an invalid address, so
  // code that runs off the end of memory stops at the next instruction.
  for (int32_t k = 0; k < MEM_SLACK; k += 2) {
    mem_block[total + k] = 23;  // JMP
    mem_block[total + k + 1] = INT32_MIN;
  }
  mem_words = static_cast<uint32_t>(total);
  // Everything starts zeroed, the file-name buffer included, so no stale
  // heap bytes ever reach the game.
  for (int k = 0; k < 4; k++) {
    mem[imem_max + STRBUF_WORDS * k] = STRBUF_HEADER;
    nullstring[k] = imem_max + STRBUF_WORDS * k + 1;
  }
  nstring = 0;
  filenames = reinterpret_cast<char *>(mem + imem_max + FILENAMES_OFFSET);
  memb = reinterpret_cast<uint8_t *>(mem);
  memw = reinterpret_cast<uint16_t *>(mem);
  return true;
}

void mem_free() {
  std::free(mem_block);
  mem_block = nullptr;
  mem = nullptr;
  memb = nullptr;
  memw = nullptr;
  filenames = nullptr;
  mem_words = 0;
}

// First free record at or after `from`, extending the table when needed.
static int32_t busca_libre(int32_t from) {
  int32_t i = from;
  while (i <= id_end && mem[i + loc::status] != ST_FREE) i += iloc_len;
  if (i > id_end) {
    if (i > imem_max - iloc_len) exer(2, "no room for another process record");
    id_end = i;
  }
  return i;
}

int32_t nuevo_proceso_call() {
  int32_t antes = procesos++;
  int32_t i = (id_start + (antes - 1) * iloc_len == id_end) ? id_end + iloc_len : id_start;
  i = busca_libre(i);
  std::memcpy(&mem[i], &mem[iloc], static_cast<size_t>(iloc_pub_len) * 4);
  mem[i + loc::id] = i;
  return i;
}

int32_t nuevo_proceso_clone(int32_t from) {
  procesos++;
  int32_t i = busca_libre(id_start);
  std::memcpy(&mem[i], &mem[from], static_cast<size_t>(iloc_len) * 4);
  mem[i + loc::id] = i;
  return i;
}

void enlaza_proceso(int32_t n, int32_t c, bool call_form) {
  int32_t hermano = mem[c + loc::son];
  mem[n + loc::bigbro] = hermano;
  if (hermano != 0 && en_tabla(hermano)) mem[hermano + loc::smallbro] = n;
  mem[c + loc::son] = n;
  mem[n + loc::father] = c;
  if (call_form) {
    mem[n + loc::caller] = c;
  } else {
    mem[n + loc::caller] = 0;
    mem[n + loc::smallbro] = 0;
    mem[n + loc::son] = 0;
  }
}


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

// Every function return comes through here, so the table bounds live in
// locals: a store into mem could otherwise alias them and force reloads.
// Neither libera_pila_de nor adopta_huerfanos moves the bounds.
void elimina_proceso(int32_t p) {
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

  if (m[p + loc::m8object] != -1 && destruye_objeto_m8) [[unlikely]] destruye_objeto_m8(m[p + loc::m8object]);

  int32_t e = id_end;
  const int32_t s0 = id_start, len = iloc_len;
  int32_t *const m2 = mem;
  while (e > s0 && m2[e + loc::status] == ST_FREE) e -= len;
  id_end = e;
}
