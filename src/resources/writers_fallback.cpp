// PCX and MAP writers for a player built without the screen's own; the
// screen code replaces these at link time.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "resources/resources.h"
#include "video/video.h"

// This weak definition gives way to a strong one at link time; it builds the same header and run
// encoding as the writer in pcx_write.cpp, but collects the output in a growable vector.
__attribute__((weak)) int graba_PCX(const uint8_t *pixels, int width, int height, FILE *f,
                                    const uint8_t *palette) {
  uint8_t h[PCX_HEADER] = {};
  auto p16 = [&](int o, int v) { h[o] = static_cast<uint8_t>(v), h[o + 1] = static_cast<uint8_t>(v >> 8); };
  h[0] = 0x0A, h[1] = 5, h[2] = 1, h[3] = 8;
  p16(8, width - 1), p16(10, height - 1), p16(12, width), p16(14, height);
  h[65] = 1;
  p16(66, width), p16(70, width), p16(72, height);
  std::vector<uint8_t> out;
  // The reservation covers one byte per pixel plus a margin; lone values above 63 take two bytes,
  // and the vector grows past it as needed.
  out.reserve(static_cast<size_t>(width) * height + 64);
  for (int y = 0; y < height; y++) {
    const uint8_t *fila = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width;) {
      int n = 1;
      while (x + n < width && n < 63 && fila[x + n] == fila[x]) n++;
      if (n == 1 && fila[x] <= 63) out.push_back(fila[x]);
      else out.push_back(static_cast<uint8_t>(0xC0 + n)), out.push_back(fila[x]);
      x += n;
    }
  }
  // The palette marker and the 768 palette bytes, scaled from 0..63 to 0..252, go after the pixel
  // data in the same buffer.
  out.push_back(0x0C);
  for (int i = 0; i < PAL_BYTES; i++) out.push_back(static_cast<uint8_t>(palette[i] * 4));
  std::fwrite(h, 1, sizeof h, f);
  std::fwrite(out.data(), 1, out.size(), f);
  return 0;
}

// The same MAP layout as the writer in pcx_write.cpp, built in one buffer and written with a
// single call.
__attribute__((weak)) int graba_MAP(const uint8_t *pixels, int width, int height, FILE *f) {
  std::vector<uint8_t> o = {'m', 'a', 'p', 0x1A, 0x0D, 0x0A, 0x00, 0x00};
  auto p16 = [&](int v) { o.push_back(static_cast<uint8_t>(v)), o.push_back(static_cast<uint8_t>(v >> 8)); };
  p16(width), p16(height);
  // Code 1 sits at byte 12, and the 32 zero bytes finish the 48-byte header (8 + 4 + 4 + 32).
  o.insert(o.end(), {1, 0, 0, 0});
  o.insert(o.end(), 32, 0);
  o.insert(o.end(), paleta, paleta + PAL_BYTES);
  // Sixteen 36-byte colour ranges, each of 16 colours, filled with the range's first colour 16 *
  // i.
  for (int i = 0; i < 16; i++) {
    o.insert(o.end(), {16, 0, 0, 0});
    o.insert(o.end(), 32, static_cast<uint8_t>(16 * i));
  }
  // A count of zero control points comes before the pixels.
  p16(0);
  o.insert(o.end(), pixels, pixels + static_cast<size_t>(width) * height);
  std::fwrite(o.data(), 1, o.size(), f);
  return 0;
}
