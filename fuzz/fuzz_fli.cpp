// FLI/FLC animations: arbitrary bytes behind a valid magic, played through
// start_fli and frame_fli into the background at a position the input
// chooses, and every sub-chunk decoder run over the raw bytes directly.
#include <cstring>
#include <vector>

#include "audio/audio.h"
#include "core/builtin_decls.h"
#include "fuzz_res.h"

namespace {

int32_t llama(int32_t (*f)(), std::initializer_list<int32_t> args) {
  sp = 0;
  for (int32_t a : args) pila[++sp] = a;
  builtin_argc = static_cast<int32_t>(args.size());
  return f();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_res_inicio();
  static bool pantalla = false;
  if (!pantalla) {
    pantalla = true;
    vga_an = 320, vga_al = 200;
    if (!reserva_pantalla()) std::abort();
  }
  std::vector<uint8_t> b(data, data + size);
  if (b.size() < 132) b.resize(132);
  b[4] = 0x11 + (b[4] & 1), b[5] = 0xAF;
  b[7] = 0;                    // at most 255 frames
  b[9] &= 0x03, b[11] &= 0x03;  // at most 1023 x 1023
  const int32_t x = static_cast<int8_t>(b[20]) * 4, y = static_cast<int8_t>(b[21]) * 4;
  fuzz_res_fichero("x.fli", b.data(), b.size());
  std::memcpy(&memb[400], "x.fli", 6);
  if (llama(bi_start_fli, {100, x, y}) > 0)
    for (int i = 0; i < 300 && llama(bi_frame_fli, {}); i++) {
    }
  llama(bi_end_fli, {});

  // The decoder alone: every byte after the header as sub-chunks.
  FliLienzo l{};
  std::vector<uint8_t> px(64 * 48);
  l.pixels = px.data();
  l.an = 64, l.al = 48, l.x = x / 8, l.y = y / 8, l.ancho = 70, l.alto = 50;
  l.pal_desde = 256;
  fli_decodifica(b.data() + 128, b.size() - 128, 8, l);
  return 0;
}
