// Fonts: arbitrary bytes loaded, remapped by checkpal_font and walked glyph by glyph.
#include "fuzz_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_res_inicio();
  fuzz_res_fichero("x.fnt", data, size);
  adaptar_paleta = 1;
  int32_t f = carga_fnt("x.fnt");
  if (f > 0) {
    palcrc ^= 1;
    checkpal_font(f);
    // Each of the 256 table entries is 16 bytes: width at 0, height at 4 and pixel offset at 12.
    // Reading the byte at offset + w * h - 1, computed in 64 bits so the product cannot wrap,
    // makes a glyph that reaches past the font show up as an out-of-bounds read.
    for (int c = 0; c < 256; c++) {
      const uint8_t *e = fonts[f] + FNT_TABLE + 16 * c;
      int64_t w = res_lee32(e), h = res_lee32(e + 4);
      if (w > 0 && h > 0) {
        volatile uint8_t last = fonts[f][res_lee32(e + 12) + w * h - 1];
        (void)last;
      }
    }
  }
  adaptar_paleta = 0;
  libera_recursos();
  return 0;
}
