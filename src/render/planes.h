// Scroll and mode-7 windows: the window tables iscroll and im7, the mode-7
// sine tables, and the entry points that the paint order, collision, set_mode,
// the frame's restore and the unload built-ins call.
#pragma once
#include <cstdint>

constexpr int MAX_VENTANAS = 10;  // scroll windows, and mode-7 windows
constexpr int MAX_RUNS = 32;      // a line with this many runs is composed pixel by pixel

// Scroll window wrap flags (start_scroll's last argument).
constexpr int32_t WRAP_X0 = 1, WRAP_Y0 = 2, WRAP_X1 = 4, WRAP_Y1 = 8;

// Alternating runs of one window line of a two-plane window's foreground:
// len[0] transparent (possibly 0), len[1] opaque, len[2] transparent...
// n == MAX_RUNS marks a line too busy for runs.
struct Runs {
  int32_t n;
  uint16_t len[MAX_RUNS];
};

// One plane of a scroll window.
struct PlanoVentana {
  const uint8_t *rec;     // graphic record shown, as found in the file table
  int32_t file, graph;    // where it was found (checked again when files are unloaded)
  const uint8_t *pixels;  // w x h palette indices
  int32_t w, h;           // graphic size in pixels
  int32_t x, y;           // camera: map pixel shown at the window's top-left
  uint8_t *img;           // circular window image, an x (al + 1) bytes
  int64_t base;           // index in img of window pixel (0, 0)
};

// Internal record of scroll window n.
struct IScroll {
  int32_t on;              // 0 off, 1 foreground only, 2 foreground and background
  bool painted;            // painted this frame
  int32_t x, y, an, al;    // window rectangle on screen
  PlanoVentana plano[2];   // 0 foreground, 1 background
  int32_t flags;           // WRAP_* bits, forced on where a graphic is smaller than the window
  Runs *runs;              // al lines of foreground runs (two-plane windows)
  int32_t run0;            // runs[(run0 + wy) % al] belongs to window line wy
};
inline IScroll iscroll[MAX_VENTANAS];
inline int32_t snum;  // the scroll window being handled

// Internal record of mode-7 window n.
struct IM7 {
  int32_t on;                  // 0 off, 1 active
  bool painted;                // painted this frame
  int32_t x, y, an, al;        // window rectangle on screen
  const uint8_t *rec[2];       // graphic records (ground, outside or null), as found
  int32_t file, graph[2];      // where they were found
  const uint8_t *pixels;       // ground graphic
  const uint8_t *ext;          // outside graphic, null when none is used
  int32_t w, h;                // ground size
  int32_t ew, eh;              // outside size (powers of two)
};
inline IM7 im7[MAX_VENTANAS];

// Sine and cosine in 8.24 fixed point by angle in 1/4096 of a turn (0..4096).
constexpr int32_t M7_VUELTA = 4096;
constexpr int32_t M7_UNO = 1 << 24;
inline int32_t seno[M7_VUELTA + 1];
inline int32_t coseno[M7_VUELTA + 1];
void init_sin_cos();  // start-up

// ------------------------------------------------------------ scroll ---

// The checks a window's start shares, in their order: region (108), its size
// (146), file (109), the two graphic codes (110), the file loaded (111).
// 0 when all pass, else the error number.
int32_t error_ventana(int32_t reg, int32_t file, int32_t graph, int32_t otro);
bool scroll_activo(int n);       // window n (0..9) is started
int32_t scroll_z(int n);         // its depth
void pinta_scroll(int n);        // camera logic, both planes, its own sprites
// Redraws plane 0 or 1 of window snum for a camera position (position rule
// applied); the foreground of a two-plane window rebuilds its runs.
void set_scroll(int plane, int64_t x, int64_t y);
// Moves plane 0 or 1 of window snum by a delta, shifting its image.
void move_scroll(int plane, int64_t dx, int64_t dy);
void mover_scroll(bool both);    // camera logic of window snum
void scroll_simple();            // paints window snum (one plane)
void scroll_parallax();          // paints window snum (two planes)
void pinta_sprites_scroll();     // the ctype 1 processes of window snum
void para_scroll(int n);         // stops window n (images freed, processes checked)
// Sets status 1 (killed) on every process of ctype 1 or 2 that no active
// window of its kind shows.
void kill_invisible();

// ------------------------------------------------------------ mode 7 ---

bool m7_activo(int n);
int32_t m7_z(int n);
void pinta_m7(int n);            // ground and sprites of window n
void para_m7(int n);             // stops window n

// ------------------------------------------------------ the rest of the frame ---

// Scroll window 0 is active and its rectangle is exactly the screen.
bool scroll0_cubre_pantalla();
// set_mode: every scroll and mode-7 window is stopped.
void para_ventanas();
// Records as dirty, for n = 0..9, the rectangle of mode-7 window n then that
// of scroll window n, when active.
void vuelca_ventanas();
// After a graphic file or map is unloaded: every window that showed one of
// the freed graphics is stopped, so no window reads freed pixels.
void revisa_ventanas();
// Forgets every window without touching processes (start-up, tests).
void reinicia_ventanas();
