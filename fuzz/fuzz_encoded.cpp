// Scrambled ("dj!") files: arbitrary bytes behind the signature are
// unscrambled, scrambled back to the same bytes, and run through
// decode_file/encode_file, which replace the file on disk.
#include <cstring>

#include "builtins/builtins.h"
#include "core/builtin_decls.h"
#include "fuzz_res.h"

namespace {
int32_t cadena(int32_t w, const char *s) {
  mem[w - 1] = static_cast<int32_t>(STRING_MARK | static_cast<uint32_t>(std::strlen(s)));
  std::memcpy(memb + static_cast<size_t>(w) * 4, s, std::strlen(s) + 1);
  return w;
}
int32_t llama(int32_t (*f)(), int32_t a, int32_t b) {
  sp = 0;
  pila[++sp] = a;
  pila[++sp] = b;
  builtin_argc = 2;
  return f();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_res_inicio();
  // The first byte picks the key's length, the next bytes are the key.
  const size_t lk = size ? std::min<size_t>(data[0] % 16, size - 1) : 0;
  std::string clave(reinterpret_cast<const char *>(data) + (size ? 1 : 0), lk);
  clave = clave.c_str();  // a key ends at its first zero
  std::string b(reinterpret_cast<const char *>(FIRMA_DJ), 8);
  if (size > lk + 1) b.append(reinterpret_cast<const char *>(data) + lk + 1, size - lk - 1);

  std::string plano, otra;
  if (cifra_datos(false, reinterpret_cast<const uint8_t *>(b.data()), b.size(), clave.c_str(), plano) !=
      Cambio::HECHO)
    std::abort();
  // Scrambled again with the same key it gives the same file back, unless it
  // happens to begin with the signature itself (then it is left alone).
  const bool firmado = plano.size() >= 8 && std::memcmp(plano.data(), FIRMA_DJ, 8) == 0;
  const Cambio c = cifra_datos(true, reinterpret_cast<const uint8_t *>(plano.data()), plano.size(), clave.c_str(), otra);
  if (firmado ? c != Cambio::OMITIDO : (c != Cambio::HECHO || otra != b)) std::abort();

  FILE *f = std::fopen("x.enc", "wb");
  if (!f) std::abort();
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  const int32_t mask = cadena(1001, "*.enc"), k = cadena(1101, clave.c_str());
  llama(bi_decode_file, mask, k);
  llama(bi_encode_file, mask, k);
  return 0;
}
