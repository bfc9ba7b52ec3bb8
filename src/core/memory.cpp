// Word memory and process records: allocation of mem and its areas, record
// allocation for calls and clones and family links. Record removal lives with
// the interpreter, which inlines it into every function return.
// Game blocks: the region after mem where malloc places them, the address
// check capar. Writes mem, memb, memw, nullstring, filenames, qormalloc and
// the process table globals.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "core/opcodes.h"

static int32_t *mem_block;  // what calloc returned for mem, its areas and the block region

static size_t block_total, block_zona;  // words of mem_block before the region, and of the region

bool mem_alloc(int32_t words) {
  size_t total = static_cast<size_t>(words) + EXTRA_WORDS;
  size_t zona = 0;
  if (mem_block && total == block_total) {
    // A player started again in the same process (the fuzzers do it for
    // every input) with the same size clears what the game can see instead
    // of asking for the whole block again; a block of the region is cleared
    // when it is placed.
    std::memset(mem_block, 0, (total + MEM_SLACK) * 4);
    zona = block_zona;
  } else {
    mem_free();
    // The block region follows the slack; offsets into it must stay int32.
    zona = ZONA_BLOQUES_WORDS;
    size_t techo = static_cast<size_t>(INT32_MAX) - 1;
    zona = total + MEM_SLACK >= techo ? 0 : std::min(zona, techo - total - MEM_SLACK);
    // A few words of slack after the end let an instruction read its operands
    // before the next fetch notices that ip ran off the end. The region is
    // address space more than memory: pages nobody touches stay unbacked. A
    // host that refuses the whole of it gets a smaller one.
    for (;;) {
      mem_block = static_cast<int32_t *>(std::calloc(total + MEM_SLACK + zona, 4));
      if (mem_block || zona == 0) break;
      zona /= 2;
    }
    if (!mem_block) return false;
    block_total = total;
    block_zona = zona;
  }
  descarta_traduccion();
  mem = mem_block;
  imem_max = words;
  // The slack after the last word reads as jumps to an invalid address, so
  // code that runs off the end of memory stops at the next instruction.
  for (int32_t k = 0; k < MEM_SLACK; k += 2) {
    mem_block[total + k] = OP_JMP;
    mem_block[total + k + 1] = INT32_MIN;
  }
  mem_words = static_cast<uint32_t>(total);
  zona_bloques = static_cast<uint32_t>(total + MEM_SLACK);
  zona_bloques_fin = static_cast<uint32_t>(total + MEM_SLACK + zona);
  vacia_bloques();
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
  descarta_traduccion();
  // The pointer is cleared before the block goes: a free interrupted by the
  // fuzzers' time limit must not leave it to be freed a second time.
  int32_t *const bloque = mem_block;
  mem_block = nullptr;
  std::free(bloque);
  block_total = block_zona = 0;
  mem = nullptr;
  memb = nullptr;
  memw = nullptr;
  filenames = nullptr;
  mem_words = 0;
  zona_bloques = zona_bloques_fin = 0;
  vacia_bloques();
}

// ------------------------------------------------------------ game blocks ---

static int bloque_reciente = -1;  // entry of the last block an address fell in

void vacia_bloques() {
  for (auto &b : qormalloc) b = BloqueJuego{};
  bloque_reciente = -1;
}

int busca_bloque(uint32_t w) {
  int k = bloque_reciente;
  if (k >= 0 && qormalloc[k].host && w >= static_cast<uint32_t>(qormalloc[k].start) &&
      w < static_cast<uint32_t>(qormalloc[k].end))
    return k;
  for (k = 0; k < MAX_BLOQUES; k++) {
    const BloqueJuego &b = qormalloc[k];
    if (b.host && w >= static_cast<uint32_t>(b.start) && w < static_cast<uint32_t>(b.end)) {
      bloque_reciente = k;
      return k;
    }
  }
  return -1;
}

int64_t palabras_desde(int32_t w) {
  uint32_t u = static_cast<uint32_t>(w);
  if (u < mem_words) return static_cast<int64_t>(mem_words) - u;
  if (!en_zona_bloques(u)) return 0;
  int k = busca_bloque(u);
  return k < 0 ? 0 : static_cast<int64_t>(qormalloc[k].end) - u;
}

int32_t capar(int32_t p) {
  if (p > 0 && p <= imem_max) return p;
  for (const BloqueJuego &b : qormalloc)
    if (b.host && b.start <= p && p <= b.end) return p;
  return 0;
}

int32_t coloca_bloque(int k, int32_t n) {
  assert(k >= 0 && k < MAX_BLOQUES && !qormalloc[k].host && n >= 1);
  // Live blocks in address order; each one holds its n words and the word at
  // `end`, which capar accepts as the end of a range, so blocks never share
  // even that word.
  int orden[MAX_BLOQUES], vivos = 0;
  for (int j = 0; j < MAX_BLOQUES; j++)
    if (qormalloc[j].host) orden[vivos++] = j;
  std::sort(orden, orden + vivos,
            [](int a, int b) { return qormalloc[a].start < qormalloc[b].start; });
  int64_t hueco = zona_bloques | 1;
  for (int i = 0; i <= vivos; i++) {
    int64_t limite = i < vivos ? qormalloc[orden[i]].start : static_cast<int64_t>(zona_bloques_fin);
    if (hueco + n < limite) {
      int32_t start = static_cast<int32_t>(hueco);
      std::memset(&mem[start], 0, (static_cast<size_t>(n) + 1) * 4);
      qormalloc[k] = BloqueJuego{&mem[start], start, start + n};
      return start;
    }
    if (i < vivos) hueco = (static_cast<int64_t>(qormalloc[orden[i]].end) + 1) | 1;
  }
  return 0;
}

void suelta_bloque(int k) {
  assert(k >= 0 && k < MAX_BLOQUES && qormalloc[k].host);
  qormalloc[k] = BloqueJuego{};
  if (bloque_reciente == k) bloque_reciente = -1;
}

int32_t busca_libre(int32_t from) {
  int32_t i = from;
  while (i <= id_end && mem[i + loc::status] != ST_FREE) i += iloc_len;
  if (i > id_end) {
    if (i > imem_max - iloc_len) exer(2, "no room for another process record");
    id_end = i;
  }
  return i;
}

int32_t nuevo_proceso_clone(int32_t from) {
  procesos++;
  int32_t i = busca_libre(id_start);
  std::memcpy(&mem[i], &mem[from], static_cast<size_t>(iloc_len) * 4);
  mem[i + loc::id] = i;
  return i;
}

