// Graphic lookup over the file table `g`.
#include "core/core.h"
#include "resources/resources.h"

// Slot 0 also holds the map codes 1000..1999, so it accepts codes below 2000; other slots stop at
// 999, and code 0 is never valid.
uint8_t *busca_grafico(int32_t file, int32_t graph) {
  if (file < 0 || file >= MAX_FILES) return nullptr;
  const int32_t max_grf = file == 0 ? 2000 : 1000;
  if (graph <= 0 || graph >= max_grf || g[file].grf == nullptr) return nullptr;
  return g[file].grf[graph];
}

uint8_t *lookup_graphic(int32_t file, int32_t graph) {
  if (file < 0 || file >= MAX_FILES) { e(109); return nullptr; }
  const int32_t max_grf = file == 0 ? 2000 : 1000;
  if (graph <= 0 || graph >= max_grf) { e(110); return nullptr; }
  if (g[file].grf == nullptr) { e(111); return nullptr; }
  uint8_t *r = g[file].grf[graph];
  // A slot whose table has no graphic at this code still returns null, but only after raising
  // error 121.
  if (r == nullptr) e(121);
  return r;
}
