// Host layer: the only code that includes SDL or operating-system headers.
// Everything above it sees these free functions. A headless backend (no
// window, no audio device, virtual clock) sits behind the same functions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Start-up and shutdown of the host libraries. `headless` selects the backend.
// False when a window was asked for and SDL could not start (plat_error says why).
bool plat_inicia(bool headless);
const char *plat_error();
void plat_cierra();

// The host's monotonic clock, shared by the backends of this layer.
void plat_arranca_reloj();
uint32_t plat_ms_host();  // milliseconds since plat_arranca_reloj

// Milliseconds since plat_inicia (SDL's tick count in a window).
uint32_t plat_ms();
void plat_espera(uint32_t ms);

// Working directory.
bool plat_dir_actual(char *buf, size_t len);
bool plat_cambia_dir(const char *path);
// Path of the running executable (not argv[0], which need not be a path).
std::string plat_ejecutable();
// Names of the entries of the working directory, in directory order.
std::vector<std::string> plat_lista_dir(const char *dir);
bool plat_es_fichero(const char *path);
bool plat_es_directorio(const char *path);
void plat_pon_entorno(const char *name, const char *value);

// ---------------------------------------------------------------- screen ---
// The SDL backend shows a w x h picture of palette indices in a window scaled
// by an integer factor; headless, every call below is a no-op.

// Window options from the command line.
struct PlatVentana {
  int escala = 0;            // window scale, 0 = the largest that fits ~80% of the desktop
  bool completa = false;     // start in full screen
  bool aspecto = false;      // show 320x200 and 320x400 stretched to 4:3
};
inline PlatVentana plat_ventana;

// Opens the window (or resizes it) for a w x h picture. False when no window
// could be opened (headless, or no display).
bool plat_abre_pantalla(int w, int h);
bool plat_hay_pantalla();
// The shown palette: 256 triples of 6-bit components.
void plat_pon_dac(const uint8_t *dac);
// Presents a w x h buffer of palette indices through the last palette sent.
void plat_vuelca(const uint8_t *buf, int w, int h);
// Shows a w x h picture of 0xRRGGBB pixels (the start-up splash).
void plat_muestra_rgb(const uint32_t *rgb, int w, int h);
// Full screen: toggle (true when switched), query, back to a window.
bool plat_cambia_completa();
bool plat_es_completa();
void plat_ventana_normal();
void plat_sincronia(bool on);

// ----------------------------------------------------------------- input ---

// Events in the game's terms: PC scan codes and game pixels.
enum PlatTipo : int {
  EV_CERRAR,       // the window was closed
  EV_TECLA,        // a = scan code (0 unmapped), b = 1 down / 0 up, c = ascii code of the
                   // key, -1 for the usual code of its scan code (ascii_de_scan)
  EV_TEXTO,        // a = character typed (Unicode code point)
  EV_RATON,        // a, b = position in game pixels (may lie outside the picture)
  EV_BOTON,        // a = button 1..3, b = 1 down / 0 up
  EV_JOY_BOTON,    // a = button, b = 1 down / 0 up
  EV_JOY_EJE,      // a = axis, b = value -32768..32767
  EV_JOY_CONECTA,  // a = 1 a joystick or game controller was plugged in, 0 the one read was unplugged
};
struct PlatEvento {
  int tipo;
  int a, b, c;
};
// Takes the next pending event; false when the queue is empty.
bool plat_evento(PlatEvento &ev);
// Moves the system pointer to game pixel (x, y).
void plat_mueve_raton(int x, int y);
// Opens the first joystick or game controller; true when there is one. Later
// devices are opened when plugged in while none is (EV_JOY_CONECTA).
bool plat_abre_joystick();
bool plat_crea_dir(const char *path);

// ----------------------------------------------------------------- audio ---
// The mixer in the game's output format (audio/audio.h: 44100 Hz, signed
// 16-bit, stereo, blocks of 1024 frames); headless, SDL's dummy driver. Every
// call below fails quietly (null, -1, false) while the device is not open.

struct PlatChunk;   // a loaded effect, samples in the output format
struct PlatMusica;  // a loaded song streaming from memory the caller keeps

// Opens the device once (later calls answer the first result); false and
// plat_error_audio() when it cannot be opened.
bool plat_abre_audio(bool headless);
const char *plat_error_audio();
void plat_cierra_audio();
bool plat_hay_audio();

// Any sound format the mixer reads; null when it reads none.
PlatChunk *plat_carga_sonido(const uint8_t *bytes, size_t len);
void plat_libera_sonido(PlatChunk *c);
uint32_t plat_frames_sonido(const PlatChunk *c);  // stereo frames of its samples
// The first channel that plays nothing, -1 none.
int plat_canal_libre();
// Plays the chunk on that channel, looping forever, at volume 0..128 (more is
// full volume), through the frequency effect (freqEffect); false on failure.
bool plat_toca_sonido(int canal, PlatChunk *c, int volumen);
void plat_volumen_canal(int canal, int volumen);  // 0..128, more is full volume
void plat_para_canal(int canal);
bool plat_suena_canal(int canal);

// A song of any format the mixer plays, reading `bytes` for as long as it lives.
PlatMusica *plat_carga_musica(const uint8_t *bytes, size_t len);
void plat_libera_musica(PlatMusica *m);
bool plat_toca_musica(PlatMusica *m, bool repite);
void plat_para_musica();
bool plat_suena_musica();
