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

inline uint8_t *ghost_bloque;       // ghost_inicial (512 bytes) then ghost (65536 bytes)

// Cube search tables of the ghost builder: colour points on the 0..252 scale
// linked per cube of an 8 x 8 x 8 partition of the 6-bit colour space.
struct PuntoColor {
  uint8_t r, g, b;  // components * 4
  int16_t sig;      // next colour in the same cube, -1 none
};
inline PuntoColor tpuntos[256];
inline int16_t vcubos[512];         // first colour of each cube, -1 empty

void init_ghost();
void crear_ghost();
inline bool ghost_pendiente;        // the table does not follow the palette yet
// The translucency table is built on its first use after a palette change:
// a game that never draws translucently never pays for it. Every reader of
// ghost or ghost_inicial outside the frame's painting calls this first.
inline void asegura_ghost() {
  if (ghost_pendiente) crear_ghost();
}
void fade_on();                     // targets 0, speed 8
void fade_off();                    // targets 64, speed 8
// Takes a file's palette (768 bytes of 6-bit components) as the game's, with
// a fade out and in when the picture shows; sets paleta_cargada.
void toma_paleta(const uint8_t *pal);
void paso_paleta();                 // per-frame palette step
void instala_paleta_sistema();      // the player's own palette, at start-up

// ---- screen and dirty spans
constexpr int MAX_LINEAS = 2048;    // lines of the dirty-span table (tallest screen)
constexpr int MAX_ANCHO = 8192;     // widest screen set_mode accepts
constexpr int SPLASH_MS = 5000;     // start-up splash length

inline int32_t vvga_an = 320, vvga_al = 200;  // last size set
inline uint8_t fsmode;              // 1 when full screen is wanted
inline int32_t splashtime;          // ms of splash left to show, 0 none
inline uint32_t oldticks;           // tick count when the splash started
inline int32_t recording;           // frame recorder on (Ctrl+Alt+0 / Ctrl+Alt+9)
inline int32_t framecount;          // frames counted while recording, never reset
inline bool sin_splash;             // no splash (input replays must start at once)

// Two dirty spans of one screen line: start column and length; a length
// of 0 is an empty span. Span 0 is filled first and stays the leftmost.
struct Span {
  int16_t x0, len0, x1, len1;
};
inline Span scan[MAX_LINEAS];

// Headless captures: --shot N:FILE writes the picture of frame N (counting
// from 1) as an indexed PNG, or as PCX when FILE ends in .pcx.
constexpr int MAX_SHOTS = 64;
struct Shot {
  long frame;        // frame number, from 1
  char file[1024];   // output path
  bool hecho;        // written
};
inline Shot shots[MAX_SHOTS];
inline int nshots;


void svmode();                      // open or reopen the window at vga_an x vga_al
void set_dac();                     // send dac to the window
void volcadosdl(const uint8_t *buffer);
void volcado(const uint8_t *buffer);  // developer keys, present, init_volcado
void init_volcado();
// Records the rectangle as dirty for the next frame's partial restore.
void volcado_parcial(int32_t x, int32_t y, int32_t w, int32_t h);
void restore(uint8_t *dst, const uint8_t *src);
void snapshot(const uint8_t *buffer);
int SDL_ToggleFS();
bool IsFullScreen();
void rvmode();
// Allocates copia and copia2 at vga_an x vga_al, zero-filled; false when out of memory.
bool reserva_pantalla();
void toma_shots(long frame);        // writes the shots due at this frame
// Writes buffer (vga_an x vga_al) as an 8-bit PNG with palette pal * 4; 0 on success.
int graba_PNG(const char *file, const uint8_t *buffer, int w, int h, const uint8_t *pal);

// --scale N and --shot N:FILE; print the problem and return false on a bad value.
bool opcion_escala(const char *v);
bool opcion_shot(const char *v);

// Steps of start-up, of the frame cycle and of the ways out, in the order the
// core calls them.
void pantalla_inicial();  // copia, copia2, the ghost table and the dirty spans
void modo_inicial();      // the start-up video mode (no window yet when headless)
void paleta_inicial();    // palette cleared, fade state reset
void restaura_fondo();    // frame end: restore copia from copia2 as restore_type says
void presenta();          // frame end: present and record the painted boxes
bool en_splash();         // the start-up picture still shows
void durante_splash();    // one step of the start-up picture: input only
void fundido_final();     // fade the picture out before the window closes
void salida_rvmode();     // close the window, report shots never reached
