// Video: frame buffer and background, video modes, dirty spans, palette,
// fades and the ghost (translucency) table.
#pragma once
#include <cstdint>

constexpr int MAX_REGIONS = 32;

inline int32_t vga_an = 320;   // screen width in pixels
inline int32_t vga_al = 200;   // screen height in pixels
inline uint8_t *copia;         // frame buffer, vga_an * vga_al palette indices
inline uint8_t *copia2;        // background, vga_an * vga_al + vga_an bytes

// Clipping rectangle; x1 and y1 are exclusive.
struct Region {
  int32_t x0, x1, y0, y1;
};
inline Region region[MAX_REGIONS];
