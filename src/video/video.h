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

// ---- palette (shared with the resource loaders)
inline uint8_t paleta[768];         // current palette, 6-bit components
inline uint8_t dac[768];            // working palette shown (fade applied)
inline uint8_t dac4[768];           // paleta * 4
inline int32_t dacout_r, dacout_g, dacout_b;              // fade targets (0 normal, 64 black)
inline int32_t now_dacout_r, now_dacout_g, now_dacout_b;  // offsets applied now
inline int32_t dacout_speed;        // fade step per frame
inline int32_t activar_paleta;      // frames that must re-send the palette
inline int32_t hacer_fade;          // a loader replaced the palette while not black
inline int32_t palcrc;              // checksum of paleta
inline int32_t paleta_cargada;      // 1 once a palette was installed from a file
inline int32_t adaptar_paleta;      // 1 while force_pal is in effect
inline uint8_t find_col;            // result of the last find_color
inline uint8_t *ghost;              // 65536-byte translucency table
inline uint8_t *ghost_inicial;      // row of colour 0 as first computed (512 bytes before ghost)

void nueva_paleta();                // the palette-changed step
void set_paleta();                  // one fade step
void find_color(int r, int g, int b);

// Records the rectangle as dirty for the next frame's partial restore.
void volcado_parcial(int32_t x, int32_t y, int32_t w, int32_t h);
