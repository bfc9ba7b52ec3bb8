// malloc and free: extra blocks of words for the game, addressed by word
// offsets like the rest of its memory. The region that holds them and the
// table `qormalloc` belong to the core (core/memory.cpp); these handlers
// choose the entry and raise the game's errors. Writes `qormalloc`.
#include "core/builtin_decls.h"
#include "core/core.h"

int32_t bi_malloc() {
  const int32_t n = arg(0);
  // Entry 0 when free, else the lowest free one.
  int k = 0;
  while (k < MAX_BLOQUES && qormalloc[k].host) k++;
  if (k == MAX_BLOQUES) {
    e(179);
    return 0;
  }
  if (n < 1) {
    e(181);
    return 0;
  }
  const int32_t start = coloca_bloque(k, n);
  if (start == 0) e(100);
  return start;
}

int32_t bi_free() {
  const int32_t p = arg(0);
  for (int k = 0; k < MAX_BLOQUES && p != 0; k++) {
    if (qormalloc[k].host && qormalloc[k].start == p) {
      suelta_bloque(k);
      return 1;
    }
  }
  e(180);
  return 0;
}
