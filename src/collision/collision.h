// Collision: pixel-exact collision between process graphics through a byte
// mask drawn and tested with the sprite renderer's own walkers, plus
// out_region and graphic_info. Writes the mask globals, the caller's
// idscan/typescan and the flags of processes drawn through direction tables.
#pragma once
#include <cstdint>

#include "render/render.h"

// A box in screen pixels, inclusive on all four sides.
struct Caja {
  int64_t x0, y0, x1, y1;
};

inline uint8_t *buffer;          // collision mask, buffer_an x buffer_al bytes, 0 = empty
inline int32_t buffer_an;        // mask width in pixels
inline int32_t buffer_al;        // mask height in pixels
inline int64_t buffer_cap;       // bytes allocated for the mask (kept between calls)
inline Caja caja_mascara;        // screen box the mask covers (the caller's box)
inline int32_t colisiona;        // 1 when the last test_collision found an overlap
inline Cuadro p;                 // corners of the graphic of the last sp_size

// A mask above this many bytes is cut to the screen; one still above it
// (a screen that large) is refused with error 100.
constexpr int64_t MAX_MASCARA = int64_t{1} << 22;

// The graphic a process shows this frame, as collision sees it.
struct Grafico {
  Sprite s;                  // pixels, size, hot spot, flags
  int32_t x, y;              // hot spot on screen (or in its plane until moved)
  int32_t angle, size;       // 0 angle when drawn through a direction table
};

// A scroll plane as collision needs it: its screen window and the map
// position shown at the window's origin.
struct PlanoScroll {
  int32_t x, y, an, al;          // screen window, pixels
  int32_t scroll_x, scroll_y;    // map position at the window's origin
};
// Plane n (0..9) when scroll window n is active (render/scroll.cpp).
bool plano_scroll(int n, PlanoScroll &pl);

// Selects and resolves the graphic of process q (direction table included,
// whose mirror mark stays in q's flags). With `errores` the lookup errors are
// raised; otherwise a failure just answers false.
bool grafico_de(int32_t q, bool errores, Grafico &gr);

// Boxes of a rotated (sp_size, which also leaves the corners in p) and of a
// scaled graphic centred at gr.x, gr.y.
void sp_size(const Grafico &gr, Caja &c);
void sp_size_scaled(const Grafico &gr, Caja &c);
// Box of the graphic as it would be drawn (rotated, scaled or plain).
void caja_grafico(const Grafico &gr, Caja &c);

// Draws the graphic into the mask, or tests it against the mask (colisiona).
// A rotated graphic uses the corners of the sp_size just made for it.
void put_collision(const Grafico &gr);
void test_collision(const Grafico &gr);

// The candidate scan from record `inicio` for processes of type `tipo`;
// plane is the caller's scroll plane, -1 for a screen caller.
int32_t comprobar_colisiones(int32_t inicio, int32_t tipo, int32_t plane);
