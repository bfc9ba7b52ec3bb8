// Compressed ("zx!") files: arbitrary bytes behind the signature and a
// stated length of at most 1 MB are expanded; what expands is compressed and
// expanded again to the same bytes, and uncompress_file replaces the file.
#include <cstring>

#include "core/builtin_decls.h"
#include "fuzz_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_res_inicio();
  std::string b(reinterpret_cast<const char *>(FIRMA_ZX), 8);
  b.append(reinterpret_cast<const char *>(data), size);
  if (b.size() >= 12) b[11] = 0, b[10] &= 0x0F;  // a stated length below 1 MB

  std::string plano, z, otra;
  if (comprime_datos(false, reinterpret_cast<const uint8_t *>(b.data()), b.size(), plano) == Cambio::HECHO) {
    if (plano.size() != static_cast<size_t>(res_lee32(reinterpret_cast<const uint8_t *>(b.data()) + 8)))
      std::abort();
    if (comprime_datos(true, reinterpret_cast<const uint8_t *>(plano.data()), plano.size(), z) == Cambio::HECHO) {
      if (comprime_datos(false, reinterpret_cast<const uint8_t *>(z.data()), z.size(), otra) != Cambio::HECHO ||
          otra != plano)
        std::abort();
    }
  }

  FILE *f = std::fopen("x.cmp", "wb");
  if (!f) std::abort();
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  mem[1000] = static_cast<int32_t>(STRING_MARK | 5u);
  std::memcpy(memb + 1001 * 4, "*.cmp", 6);
  sp = 0;
  pila[++sp] = 1001;
  builtin_argc = 1;
  bi_uncompress_file();
  return 0;
}
