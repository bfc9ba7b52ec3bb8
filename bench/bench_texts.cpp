// Text painter throughput: glyphs per second that pinta_textos puts on a
// 320 x 200 screen (20 texts of 50 system-font glyphs, all on screen), next
// to memcpy moving the same glyph bytes, as one block and row by row.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "render/text_layer.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {

using reloj_t = std::chrono::steady_clock;
// GLIFO is the 48 bytes of one 6 x 8 glyph, and GLIFOS is the 20 x 50 = 1000 glyphs drawn in each
// frame.
constexpr int TEXTOS = 20, LARGO = 50, GLIFO = 6 * 8;
constexpr int GLIFOS = TEXTOS * LARGO;
constexpr int CUADROS = 20000;

double segundos(reloj_t::time_point t0) {
  return std::chrono::duration<double>(reloj_t::now() - t0).count();
}

}  // namespace

int main() {
  std::vector<uint8_t> pantalla(320 * 200);
  vga_an = 320;
  vga_al = 200;
  // The screen is a host array of 320 x 200 bytes, with vga_an and vga_al as its size; the
  // checksums below read this same array.
  copia = pantalla.data();
  if (!mem_alloc(4096)) return 1;
  system_font();
  reset_textos();
  const char *frase = "The quick brown fox jumps over the lazy dog 012345";
  // The phrase goes into game memory at word 2000 (byte 8000), with its closing zero: LARGO + 1 =
  // 51 bytes. Every text's value of 2000 points at it.
  std::memcpy(memb + 2000 * 4, frase, LARGO + 1);
  for (int t = 1; t <= TEXTOS; t++) {
    texto[t].font = fonts[0];
    texto[t].x = 10;
    // Texts 1 to 20 sit at rows 0, 10, ... 190, so each 8-row glyph ends inside the 200 rows. At x
    // = 10, fifty glyphs 6 wide end at column 310, so every glyph is on screen.
    texto[t].y = 10 * (t - 1);
    texto[t].value = 2000;
  }

  uint32_t suma = 0;
  auto t0 = reloj_t::now();
  for (int f = 0; f < CUADROS; f++) {
    pinta_textos(0);
    // One screen byte per frame goes into suma, which is printed at the end, so the painted frames
    // count as used.
    suma += pantalla[f % pantalla.size()];
  }
  const double pintor = segundos(t0);

  // The same glyph bytes: 48 per glyph, read from the font image.
  const uint8_t *glifos = fonts[0] + FNT_PIXELS;
  std::vector<uint8_t> bloque(GLIFOS * GLIFO);
  t0 = reloj_t::now();
  for (int f = 0; f < CUADROS; f++) {
    for (int k = 0; k < GLIFOS; k++)
      std::memcpy(&bloque[k * GLIFO], glifos + GLIFO * static_cast<uint8_t>(frase[k % LARGO]), GLIFO);
    suma += bloque[f % bloque.size()];
  }
  const double en_bloque = segundos(t0);

  t0 = reloj_t::now();
  for (int f = 0; f < CUADROS; f++) {
    for (int t = 0; t < TEXTOS; t++)
      for (int i = 0; i < LARGO; i++) {
        const uint8_t *g = glifos + GLIFO * static_cast<uint8_t>(frase[i]);
        // Glyph i of text t lands at row 10 * t, column 10 + 6 * i, the same place the painter
        // uses. Its 8 rows of 6 bytes each are 320 bytes apart.
        uint8_t *d = pantalla.data() + 10 * t * 320 + 10 + 6 * i;
        for (int r = 0; r < 8; r++) std::memcpy(d + r * 320, g + r * 6, 6);
      }
    suma += pantalla[f % pantalla.size()];
  }
  const double por_filas = segundos(t0);

  // n = 1000 x 20000 = 2e7 glyphs. Each ratio is memcpy's time over the painter's, so 0.5 means
  // the painter takes twice as long.
  const double n = static_cast<double>(GLIFOS) * CUADROS;
  std::printf("== text painter: %d glyphs of 6x8 per frame, %d frames ==\n", GLIFOS, CUADROS);
  std::printf("pinta_textos        %8.1f Mglyphs/s\n", n / pintor / 1e6);
  std::printf("memcpy, one block   %8.1f Mglyphs/s  (painter at %.2f of it)\n", n / en_bloque / 1e6,
              en_bloque / pintor);
  std::printf("memcpy, row by row  %8.1f Mglyphs/s  (painter at %.2f of it)   checksum %u\n",
              n / por_filas / 1e6, por_filas / pintor, suma);
  mem_free();
  return 0;
}
