// The system font (font 0): built at start-up from the player's own 6x8
// glyphs into an image in the font file layout.
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "resources/resources.h"

static const uint8_t sysfont_rows[256][8] = {
#include "core/sysfont_glyphs.inc"
};

constexpr int SYSFONT_BYTES = FNT_PIXELS + 256 * 48;  // 17740

void system_font() {
  // The image is laid out once and copied at every start.
  static uint8_t plantilla[SYSFONT_BYTES];
  static bool hecha = false;
  if (!hecha) {
    for (int c = 0; c < 256; c++) {
      FntChar ch{6, 8, 0, FNT_PIXELS + 48 * c};
      std::memcpy(plantilla + FNT_TABLE + 16 * c, &ch, sizeof ch);
      uint8_t *px = plantilla + FNT_PIXELS + 48 * c;
      for (int y = 0; y < 8; y++)
        for (int x = 0; x < 6; x++) px[y * 6 + x] = (sysfont_rows[c][y] >> (5 - x)) & 1;
    }
    hecha = true;
  }
  std::free(fonts[0]);
  auto *img = static_cast<uint8_t *>(std::malloc(SYSFONT_BYTES));
  if (!img) exer(1, "out of memory");
  std::memcpy(img, plantilla, SYSFONT_BYTES);
  fonts[0] = img;
  f_i[0] = FontInfo{};
  f_i[0].avg_width = 6;
  f_i[0].space_width = 3;
  f_i[0].line_height = 8;
  last_c1 = 1;
}
