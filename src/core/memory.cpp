// Word memory and process records: allocation of mem and its areas, record
// allocation for calls and clones and family links. Record removal lives with
// the interpreter, which inlines it into every function return.
// Writes mem, memb, memw, nullstring, filenames and the process table globals.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "core/opcodes.h"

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
    mem_block[total + k] = OP_JMP;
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

