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
// Plane n (0..9) when it is active. The scroll planes define it; until they
// are built no plane is active (render/scroll.cpp).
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

// ------------------------------------------------------------ path finding ---
// Search state of path_find, path_line and path_free (collision/path.cpp).
// Cells are numbered y * CAMINO_LADO + x whatever the map's width, so a node
// number fits in 16 bits with FIN_LISTA free as the end mark.

constexpr int32_t CAMINO_LADO = 254;                       // largest map side, in cells
constexpr int32_t CAMINO_NODOS = CAMINO_LADO * CAMINO_LADO;  // node numbers 0..64515
constexpr uint16_t FIN_LISTA = 0xFFFF;                     // ends a chain of siguientes
// Open-list buckets: keys of the nodes waiting at one time lie within a window
// narrower than this (greedy keys are at most 253 + 253 / 4; uniform-cost keys
// span one diagonal step), so a key's bucket is its value masked.
constexpr int32_t CAMINO_CUBOS = 512;
static_assert(CAMINO_NODOS < FIN_LISTA);
static_assert(CAMINO_LADO - 1 + (CAMINO_LADO - 1) / 4 < CAMINO_CUBOS);
static_assert(CAMINO_CUBOS % 64 == 0 && (CAMINO_CUBOS & (CAMINO_CUBOS - 1)) == 0);

namespace camino {
inline uint8_t *map;              // pixels of the obstacle graphic, an bytes a row; 0 = walkable
inline int32_t an, al;            // map width and height in cells, 1..254
inline int32_t tile;              // cell side in world units, 1..256
inline int32_t ax, ay;            // start cell (the caller's cell)
inline int32_t bx, by;            // goal cell; during the back walk, the visited cell
inline uint16_t c;                // node being expanded
inline int32_t cx, cy;            // its cell
inline uint16_t b;                // node of the goal cell
inline uint32_t *distancias;      // CAMINO_NODOS costs from the start: 0 never reached, the start 1
                                  // (32 bits: a long winding way may cost more than 65535)
inline uint16_t *siguientes;      // CAMINO_NODOS links: next node in the same open-list bucket
inline uint16_t *cadena;          // CAMINO_NODOS: the back walk's cells, goal first, start last
inline uint16_t cubos[CAMINO_CUBOS];  // open list: newest node of each key (masked), FIN_LISTA empty
inline uint64_t cubos_llenos[CAMINO_CUBOS / 64];  // one bit per bucket that holds a node
inline uint32_t clave_min;        // no waiting node has a smaller key
inline int32_t abiertos;          // nodes waiting in the open list
inline int32_t fin;               // goal reached (search) or start reached (back walk)
inline int32_t modo;              // 0 greedy (key: distance estimate), otherwise uniform cost
inline int32_t choque_linea;      // last line test met a wall
inline uint8_t cas_inicial;       // map byte of the start cell, saved while a search runs
inline int32_t find_status;       // 1 once the arrays are allocated
}  // namespace camino

// Allocates the search arrays once; false when memory is short (tried again
// on the next search).
bool init_find();
// Line test at world resolution over the map in camino: sets choque_linea
// when a point of the line after (x0, y0), the end included, lies in a wall.
void puede_ir(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Grid search from (ax, ay) to (bx, by) over the map in camino, in mode
// camino::modo; true when the goal was reached (distancias then hold the
// costs the back walk follows). The map must already be prepared.
bool busca_camino();
// Back walk from the goal cell to the start, writing at most n waypoints
// into the game's words from `buffer`, nearest (x, y) first; the count, 0
// when they do not fit.
int32_t calcula_vertices(int32_t buffer, int32_t n, int32_t x, int32_t y, int32_t dest_x,
                         int32_t dest_y);
