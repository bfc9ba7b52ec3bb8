// Palette steps for a player built without the screen: the checksum is kept
// and colours are searched by plain distance. The screen code replaces these
// at link time.
#include "resources/resources.h"
#include "video/video.h"

__attribute__((weak)) void nueva_paleta() { palcrc = crc_paleta(paleta); }

__attribute__((weak)) void find_color(int r, int g, int b) {
  int mejor = 0, dmin = 1 << 30;
  for (int i = 0; i < 256; i++) {
    int dr = paleta[3 * i] - r, dg = paleta[3 * i + 1] - g, db = paleta[3 * i + 2] - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < dmin) dmin = d, mejor = i;
  }
  find_col = static_cast<uint8_t>(mejor);
}
