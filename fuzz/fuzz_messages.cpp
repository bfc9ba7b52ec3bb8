// The player's message-text block: arbitrary bytes, plain or behind the
// "Zk!" mark, parsed in place. Every text must lie inside the block and end
// with its zero there.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  carga_textos(data, size);
  for (const char *t : text) {
    if (!t) continue;
    if (t < textos || t > fin_textos) std::abort();
    if (!std::memchr(t, 0, static_cast<size_t>(fin_textos - t) + 1)) std::abort();
  }
  finaliza_textos();
  return 0;
}
