// Path finding: path_find, path_line and path_free over an obstacle map and
// arguments taken from the input (map size, tile, positions, buffer place
// and length, then the map's cells), errors ignored.
#include <cstring>
#include <vector>

#include "collision/collision.h"
#include "core/builtin_decls.h"
#include "fuzz_common.h"
#include "resources/resources.h"

namespace {

constexpr int32_t MEMORIA = 8192;  // game words: the buffer lands anywhere near them

int32_t llama(int32_t (*f)(), std::initializer_list<int32_t> args) {
  sp = 0;
  for (int32_t a : args) pila[++sp] = a;
  builtin_argc = static_cast<int32_t>(args.size());
  return f();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool hecho = false;
  static uint8_t *codigos[1000];
  if (!hecho) {
    hecho = true;
    ignore_errors = true;
    en_termina = fuzz_termina;
    if (!mem_alloc(MEMORIA)) std::abort();
  }
  if (size < 16) return 0;
  auto leer16 = [&](size_t i) { return static_cast<int32_t>(data[i] | data[i + 1] << 8); };
  // Sizes up to 255 so that 255 (error 152) turns up too.
  const int32_t w = 1 + data[0] % 255, h = 1 + data[1] % 255;
  const int32_t tile = data[2] % 2 ? 1 + data[3] % 16 : data[3] * 2 - 8;  // sometimes out of 1..256
  const int32_t modo = data[4] & 1;
  const int32_t px = leer16(5) - 64, py = leer16(7) - 64, dx = leer16(9) - 64, dy = leer16(11) - 64;
  const int32_t buffer = static_cast<int32_t>(data[13] | data[14] << 8) % (MEMORIA + 64) - 32;
  const int32_t largo = static_cast<int8_t>(data[15]);
  data += 16;
  size -= 16;

  std::vector<uint8_t> registro(GRF_HEADER + w * h, 0);
  std::memcpy(&registro[grf::width], &w, 4);
  std::memcpy(&registro[grf::height], &h, 4);
  // One input bit a cell, repeated over the map when the input is short.
  for (int32_t i = 0; i < w * h && size > 0; i++)
    registro[GRF_HEADER + i] = data[(i / 8) % size] >> (i % 8) & 1 ? 5 : 0;
  codigos[1] = registro.data();
  g[1].grf = codigos;

  // The caller's record: any word range of mem will do for x and y.
  id = 1000;
  mem[id + loc::x] = px;
  mem[id + loc::y] = py;
  if (sigsetjmp(fuzz_salida, 1) == 0) {
    const std::vector<uint8_t> antes(registro.begin() + GRF_HEADER, registro.end());
    llama(bi_path_find, {modo, 1, 1, tile, dx, dy, buffer, largo});
    // The start cell is restored whatever happened.
    if (std::memcmp(antes.data(), registro.data() + GRF_HEADER, antes.size()) != 0) std::abort();
    llama(bi_path_line, {1, 1, tile, dx, dy});
    llama(bi_path_free, {1, 1, tile, dx, dy});
  }
  g[1].grf = nullptr;
  return 0;
}
