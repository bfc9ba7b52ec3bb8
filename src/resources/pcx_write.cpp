// Writers of the PCX and MAP formats (save_pcx, save_map, screen snapshots
// and captures). They read the pixels and palette given and `paleta`.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/resources.h"
#include "video/video.h"

// Stores the low 16 bits of v, low byte first; larger or negative values wrap, so -1 becomes FF
// FF.
static void pon16(uint8_t *p, int v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

int graba_PCX(const uint8_t *pixels, int width, int height, FILE *f, const uint8_t *palette) {
  uint8_t cab[128] = {};
  // The PCX signature byte, version 5, run-length encoding and 8 bits per pixel.
  cab[0] = 0x0A, cab[1] = 5, cab[2] = 1, cab[3] = 8;
  // The window holds inclusive last coordinates, so a 320x200 image stores 319 and 199.
  pon16(cab + 8, width - 1);
  pon16(cab + 10, height - 1);
  pon16(cab + 12, width);
  pon16(cab + 14, height);
  cab[65] = 1;
  pon16(cab + 66, width);
  pon16(cab + 70, width);
  pon16(cab + 72, height);
  // With either size zero or negative, total is 0 and no pixel is encoded.
  const size_t total = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
  // In the worst case every pixel takes two bytes (a lone value above 63), hence 2 * total; the
  // extra byte keeps the request nonzero.
  auto *buf = static_cast<uint8_t *>(std::malloc(2 * total + 1));
  if (!buf) return 1;
  size_t n = 0;
  for (int y = 0; y < height; y++) {
    const uint8_t *fila = pixels + static_cast<size_t>(y) * width;
    // Runs never cross the end of a row and are at most 63 long.
    for (int x = 0; x < width;) {
      const uint8_t v = fila[x];
      int len = 1;
      while (x + len < width && len < 63 && fila[x + len] == v) len++;
      // Only a lone value 0..63 goes out raw; any other value, or any run, becomes a count byte
      // 0xC0 + len and then the value, so three 7s give C3 07.
      if (len == 1 && v <= 63) {
        buf[n++] = v;
      } else {
        buf[n++] = static_cast<uint8_t>(0xC0 + len);
        buf[n++] = v;
      }
      x += len;
    }
  }
  std::fwrite(cab, 1, sizeof cab, f);
  std::fwrite(buf, 1, n, f);
  std::free(buf);
  // The 0x0C marker and then the palette; components are 0..63, so multiplying by 4 brings 63 to
  // 252.
  std::fputc(0x0C, f);
  uint8_t pal[768];
  for (int i = 0; i < 768; i++) pal[i] = static_cast<uint8_t>(palette[i] * 4);
  std::fwrite(pal, 1, sizeof pal, f);
  return 0;
}

int graba_MAP(const uint8_t *pixels, int width, int height, FILE *f) {
  static const uint8_t firma[8] = {'m', 'a', 'p', 0x1A, 0x0D, 0x0A, 0x00, 0x00};
  uint8_t cab[48] = {};
  std::memcpy(cab, firma, 8);
  pon16(cab + 8, width);
  pon16(cab + 10, height);
  cab[12] = 1;  // code 1
  std::fwrite(cab, 1, sizeof cab, f);
  // The palette written is always the current one in paleta, not one passed in.
  std::fwrite(paleta, 1, 768, f);
  // Sixteen colour ranges of 36 bytes (16 * 36 = 576): 16 colours, three zero bytes, then 32 bytes
  // holding the range's first colour, e.g. 32 for range 2.
  uint8_t rangos[576];
  for (int i = 0; i < 16; i++) {
    uint8_t *r = rangos + 36 * i;
    r[0] = 16, r[1] = r[2] = r[3] = 0;
    std::memset(r + 4, 16 * i, 32);
  }
  std::fwrite(rangos, 1, sizeof rangos, f);
  // A control point count of zero; the raw pixels follow row by row.
  const uint8_t puntos[2] = {0, 0};
  std::fwrite(puntos, 1, 2, f);
  if (width > 0 && height > 0) std::fwrite(pixels, 1, static_cast<size_t>(width) * height, f);
  return 0;
}
