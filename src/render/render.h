// Render: the painters that write pixels into the current target (the frame
// buffer `copia` unless put_sprite points it elsewhere), the clip rectangle,
// the last painted box, and the per-frame paint order of the screen layers.
#pragma once
#include <cstdint>

inline int32_t clipx0, clipy0;   // clip rectangle, inclusive corner
inline int32_t clipx1, clipy1;   // clip rectangle, exclusive corner
inline int32_t x0s, y0s;         // last painted box, inclusive corners
inline int32_t x1s, y1s;

// Sprites.
void pinta_sprite();             // paints process `ide` into copia
void put_sprite(int32_t file, int32_t graph, int32_t x, int32_t y, int32_t angle, int32_t size,
                int32_t flags, int32_t region, uint8_t *buffer, int32_t bw, int32_t bh);
void save_region();
// Paints every screen layer in depth order; run once per displayed frame.
void pinta_pantalla();

// Texts and drawings layers (render/texts.cpp, render/drawings.cpp).
// `first` is 0 for the text layer or 256 for the demo text alone.
void pinta_textos(int first);
void pinta_drawings();
bool hay_textos();               // any text slot 0..255 in use
bool hay_drawings();             // any drawing slot in use
// Records the painted box of every text slot in use (volcado_parcial).
void vuelca_cajas_textos();

// Box of the mouse pointer as painted this frame, for the dirty list.
inline bool raton_pintado;       // the pointer painted something this frame
inline int32_t raton_x0s, raton_y0s, raton_x1s, raton_y1s;  // inclusive corners
