// Graphic formats: signatures, palette taking and remapping, PCX decoding and
// font checks. Writes pcxdac.
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "resources/resources.h"
#include "video/video.h"

bool es_firma(const uint8_t *image, int32_t len, const char *kind) {
  static const uint8_t resto[4] = {0x1A, 0x0D, 0x0A, 0x00};
  return len >= 8 && std::memcmp(image, kind, 3) == 0 && std::memcmp(image + 3, resto, 4) == 0;
}

int es_PCX(const uint8_t *image, int32_t len) {
  // Accepts only PCX files with the full header that are run-length encoded, 8 bits per pixel and
  // single-plane.
  return len >= PCX_HEADER && image[2] == 1 && image[3] == 8 && image[65] == 1;
}

int32_t crc_paleta(const uint8_t *pal) {
  uint32_t c = 0;
  // The sum is doubled after each byte, so order matters and overflow wraps in 32 bits; bytes 1
  // then 2 give (0+1)*2 = 2, then (2+2)*2 = 8.
  for (int i = 0; i < PAL_BYTES; i++) c = (c + pal[i]) * 2;
  return static_cast<int32_t>(c);
}

void tabla_adaptacion(const uint8_t *file_palette, uint8_t table[256]) {
  // Colour 0 always maps to 0; each other entry takes the index find_color leaves in find_col for
  // that entry's three components.
  table[0] = 0;
  for (int k = 1; k < 256; k++) {
    find_color(file_palette[3 * k], file_palette[3 * k + 1], file_palette[3 * k + 2]);
    table[k] = find_col;
  }
}

void adaptar(uint8_t *pixels, int64_t count, const uint8_t *file_palette, const uint8_t *table) {
  // Remapping happens only while adaptar_paleta is 1; without a table, a palette whose checksum
  // equals palcrc needs no work.
  if (adaptar_paleta != 1) return;
  uint8_t propia[256];
  if (!table) {
    if (crc_paleta(file_palette) == palcrc) return;
    tabla_adaptacion(file_palette, propia);
    table = propia;
  }
  for (int64_t i = 0; i < count; i++) pixels[i] = table[pixels[i]];
}

void medidas_PCX(const uint8_t *image, int32_t &width, int32_t &height) {
  auto s16 = [&](int o) { return static_cast<int16_t>(image[o] | image[o + 1] << 8); };
  // The bounds are signed 16-bit and inclusive: xmin 0 and xmax 319 give 320. A result of zero or
  // less is refused by the callers.
  width = static_cast<int16_t>(s16(8) - s16(4) + 1);
  height = static_cast<int16_t>(s16(10) - s16(6) + 1);
}

bool descomprime_PCX(uint8_t *image, int32_t len, uint8_t *out) {
  int32_t width, height;
  medidas_PCX(image, width, height);
  const int64_t pixels = static_cast<int64_t>(width) * height;
  if (width <= 0 || height <= 0 || len < PCX_HEADER + PAL_BYTES) return false;
  std::memset(out, 0, static_cast<size_t>(pixels));
  // Bytes per decoded row are planes times bytes per line, which can exceed the width by padding.
  const int64_t line = static_cast<int64_t>(image[65]) * res_lee16(image + 66);
  const int64_t total = height * line;
  int64_t decoded = 0, en_linea = 0, escritos = 0;
  int32_t pos = PCX_HEADER;
  // Every read stops at the palette's place at the latest, every write at
  // width*height: runs that lie about the data cannot leave the buffers.
  while (pos < len) {
    int b = image[pos++], run = 1;
    if ((b & 0xC0) == 0xC0) {
      run = b & 0x3F;
      if (pos >= len) break;
      b = image[pos++];
    }
    decoded += run;
    en_linea += run;
    int64_t n = run;
    bool fin = false;
    if (decoded > total) {
      // The run that crosses the end of all rows is cut to the bytes still owed, and decoding
      // stops after it.
      n = run - (decoded - total);
      fin = true;
    } else if (en_linea == line) {
      n = run - static_cast<uint8_t>(line - width);
      en_linea = 0;
    }
    if (n > pixels - escritos) n = pixels - escritos;
    if (n > 0) {
      std::memset(out + escritos, b, static_cast<size_t>(n));
      escritos += n;
    }
    if (fin) break;
  }
  // The palette follows the data; a file whose data runs into the end keeps
  // its palette in the last 768 bytes.
  if (pos + PAL_BYTES > len) pos = len - PAL_BYTES;
  // pcxdac points into image, so it stays valid only while image is alive.
  pcxdac = image + pos;
  // Components are shifted in place from 8 to 6 bits, so 255 becomes 63.
  for (int i = 0; i < PAL_BYTES; i++) pcxdac[i] >>= 2;
  if (!paleta_cargada) toma_paleta(pcxdac);
  return true;
}

bool fnt_valida(const uint8_t *image, int32_t len) {
  if (len < FNT_PIXELS || !es_firma(image, len, "fnt")) return false;
  for (int c = 0; c < 256; c++) {
    const uint8_t *e = image + FNT_TABLE + 16 * c;
    int64_t w = res_lee32(e), h = res_lee32(e + 4), off = res_lee32(e + 12);
    if (w == 0) continue;
    // Each non-empty glyph's w*h pixels, starting at its offset, must end inside the file.
    if (w < 0 || h < 0 || w > 32768 || h > 32768 || off < 0 || off + w * h > len) return false;
  }
  return true;
}
