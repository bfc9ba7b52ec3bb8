// Input: keyboard state by PC scan code, the mouse block and pointer, the
// joystick, and scripted input (--input replays, --record writes).
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/platform.h"

inline uint8_t kbdFLAGS[128];  // 1 while the key with that scan code is held
inline int32_t _mouse_x, _mouse_y;  // pointer position last taken from or given to the system

// Joystick state as its events left it (a real joystick or a script's).
constexpr int JOY_BOTONES = 32;
constexpr int JOY_EJES = 8;
inline bool joy_abierto;             // a joystick was opened at start-up, or a script drives one
inline uint8_t joy_botones[JOY_BOTONES];  // 1 while pressed
inline int32_t joy_ejes[JOY_EJES];   // -32768..32767

// Lock keys toggled by their presses (bits of shift_state once set).
inline bool bloq_mayus, bloq_num;

// One event of an input script: it happens at the start of frame `frame`
// (frames count from 1).
struct EventoGuion {
  long frame;
  PlatEvento ev;
};
inline std::vector<EventoGuion> guion;  // --input, in file order
inline size_t guion_sig;                // next event of guion to apply
inline FILE *grabacion;                 // --record output, null none

void kbdInit();
void kbdReset();
void tecla();                // applies the script's due events and the window's events
void readmouse();            // tecla, then clamp the mouse block to the screen
void set_mouse(int32_t x, int32_t y);
// Applies one event to the game-visible state (shift_state, ascii, scan_code,
// kbdFLAGS, mouse block, joystick, alt_x).
void aplica_evento(const PlatEvento &ev);
// Parses an input script; false with a message in `err` (line number first).
bool lee_guion(const char *texto, std::vector<EventoGuion> &out, char *err, size_t errlen);
// Writes one event in the script format.
void escribe_evento(FILE *f, long frame, const PlatEvento &ev);
// The ascii code a scripted key press gives when its line names none.
int ascii_de_scan(int scan);

void mueve_puntero();        // frame end: warp the system pointer where the game put it

// --input FILE (replay a script) and --record FILE (write one); `opcion` is
// the option's name. Prints the problem and returns false on a bad file.
bool opcion_input(const char *opcion, const char *nombre);
