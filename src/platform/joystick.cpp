// Joysticks and game controllers: the one device the game reads (opened at
// start-up, or when one is plugged in while none is), and its SDL events
// turned into the game's joystick buttons and axes. A device SDL knows the
// layout of is read as a standard game controller; any other as a plain
// joystick. Hats and d-pads move axes 0 and 1 (docs/input.md has the table).
#include "platform/mandos.h"

#include <cstring>

namespace {

constexpr int BOTONES = 32, EJES = 8;  // the game's joystick buttons and axes
constexpr int16_t FONDO_NEG = -32768, FONDO_POS = 32767;
constexpr int16_t GATILLO_MEDIO = 16384;  // a trigger past half its travel is a pressed button

SDL_Joystick *qorjoy;            // the device the game reads, null none
SDL_GameController *qorpad;      // the same device, when read as a game controller
SDL_JoystickID instancia = -1;   // its SDL instance id
int32_t palanca[2];              // the stick's x and y (axes 0 and 1 as the device gives them)
int cruz[2];                     // the hat's or d-pad's x and y: -1, 0 or 1
int32_t enviado[2];              // the last value of axes 0 and 1 given to the game
bool gatillo[2];                 // left and right trigger read as pressed

PlatEvento cola[4];              // events still to give
int ncola;

void encola(const PlatEvento &ev) {
  if (ncola < static_cast<int>(sizeof cola / sizeof cola[0])) cola[ncola++] = ev;
}

// Game controller buttons in SDL's order (A, B, X, Y, Back, Guide, Start,
// stick clicks, shoulders; the d-pad is -1: it moves axes 0 and 1; then
// Misc1, four paddles and the touchpad), as the game's button numbers.
constexpr int BOTON_DE_MANDO[] = {0, 1, 2, 3, 6, 10, 7, 8, 9, 4, 5, -1, -1, -1, -1, 13, 14, 15, 16, 17, 18};
static_assert(sizeof BOTON_DE_MANDO / sizeof BOTON_DE_MANDO[0] == SDL_CONTROLLER_BUTTON_MAX);
constexpr int BOTON_GATILLO[2] = {11, 12};  // left, right trigger

// Axes 0 and 1: a held direction of the hat or d-pad wins over the stick.
void mueve_ejes_0_1() {
  for (int e = 0; e < 2; e++) {
    const int32_t v = cruz[e] < 0 ? FONDO_NEG : cruz[e] > 0 ? FONDO_POS : palanca[e];
    if (v == enviado[e]) continue;
    enviado[e] = v;
    encola({EV_JOY_EJE, e, v, 0});
  }
}

void olvida_estado() {
  palanca[0] = palanca[1] = cruz[0] = cruz[1] = enviado[0] = enviado[1] = 0;
  gatillo[0] = gatillo[1] = false;
}

// Opens device `indice` as the game's joystick; false when it cannot be opened.
bool abre(int indice) {
  if (SDL_IsGameController(indice)) {
    qorpad = SDL_GameControllerOpen(indice);
    qorjoy = qorpad ? SDL_GameControllerGetJoystick(qorpad) : nullptr;
  } else {
    qorjoy = SDL_JoystickOpen(indice);
  }
  if (!qorjoy) {
    if (qorpad) SDL_GameControllerClose(qorpad);
    qorpad = nullptr;
    return false;
  }
  instancia = SDL_JoystickInstanceID(qorjoy);
  olvida_estado();
  return true;
}

void cierra() {
  if (qorpad) SDL_GameControllerClose(qorpad);
  else if (qorjoy) SDL_JoystickClose(qorjoy);
  qorpad = nullptr;
  qorjoy = nullptr;
  instancia = -1;
  olvida_estado();
}

bool abre_alguno() {
  for (int i = 0; i < SDL_NumJoysticks(); i++)
    if (abre(i)) return true;
  return false;
}

void hat(Uint8 v) {
  cruz[0] = (v & SDL_HAT_LEFT) ? -1 : (v & SDL_HAT_RIGHT) ? 1 : 0;
  cruz[1] = (v & SDL_HAT_UP) ? -1 : (v & SDL_HAT_DOWN) ? 1 : 0;
  mueve_ejes_0_1();
}

// A game controller's d-pad button, as a held direction.
void cruceta(int boton, bool abajo) {
  int eje = 0, dir = 0;
  switch (boton) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: eje = 0, dir = -1; break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: eje = 0, dir = 1; break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: eje = 1, dir = -1; break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: eje = 1, dir = 1; break;
    default: return;
  }
  if (abajo) cruz[eje] = dir;
  else if (cruz[eje] == dir) cruz[eje] = 0;
  mueve_ejes_0_1();
}

void eje(int n, int32_t v) {
  if (n < 2) {
    palanca[n] = v;
    mueve_ejes_0_1();
  } else if (n < EJES) {
    encola({EV_JOY_EJE, n, v, 0});
  }
}

void eje_de_mando(int n, int32_t v) {
  switch (n) {
    case SDL_CONTROLLER_AXIS_LEFTX: eje(0, v); break;
    case SDL_CONTROLLER_AXIS_LEFTY: eje(1, v); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: eje(2, v); break;
    case SDL_CONTROLLER_AXIS_RIGHTY: eje(3, v); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
      const int t = n - SDL_CONTROLLER_AXIS_TRIGGERLEFT;
      eje(4 + t, v);
      const bool pulsado = v >= GATILLO_MEDIO;
      if (pulsado != gatillo[t]) {
        gatillo[t] = pulsado;
        encola({EV_JOY_BOTON, BOTON_GATILLO[t], pulsado, 0});
      }
      break;
    }
    default: break;
  }
}

}  // namespace

bool plat_abre_joystick() {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return false;
  if (!qorjoy) abre_alguno();
  return qorjoy != nullptr;
}

void mando_cierra() {
  cierra();
  ncola = 0;
}

bool mando_pendiente(PlatEvento &ev) {
  if (ncola == 0) return false;
  ev = cola[0];
  std::memmove(cola, cola + 1, sizeof cola[0] * static_cast<size_t>(--ncola));
  return true;
}

bool mando_evento(const SDL_Event &s, PlatEvento &ev) {
  switch (s.type) {
    case SDL_JOYDEVICEADDED:
      // The device opened at start-up is announced too; a second device waits.
      if (!qorjoy && abre(s.jdevice.which)) encola({EV_JOY_CONECTA, 1, 0, 0});
      break;
    case SDL_JOYDEVICEREMOVED:
      if (qorjoy && s.jdevice.which == instancia) {
        cierra();
        encola({EV_JOY_CONECTA, 0, 0, 0});
        if (abre_alguno()) encola({EV_JOY_CONECTA, 1, 0, 0});
      }
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      if (!qorpad && s.jbutton.which == instancia && s.jbutton.button < BOTONES)
        encola({EV_JOY_BOTON, s.jbutton.button, s.type == SDL_JOYBUTTONDOWN, 0});
      break;
    case SDL_JOYAXISMOTION:
      if (!qorpad && s.jaxis.which == instancia) eje(s.jaxis.axis, s.jaxis.value);
      break;
    case SDL_JOYHATMOTION:
      if (!qorpad && s.jhat.which == instancia && s.jhat.hat == 0) hat(s.jhat.value);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (qorpad && s.cbutton.which == instancia && s.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
        const int b = BOTON_DE_MANDO[s.cbutton.button];
        if (b >= 0) encola({EV_JOY_BOTON, b, s.type == SDL_CONTROLLERBUTTONDOWN, 0});
        else cruceta(s.cbutton.button, s.type == SDL_CONTROLLERBUTTONDOWN);
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (qorpad && s.caxis.which == instancia) eje_de_mando(s.caxis.axis, s.caxis.value);
      break;
    default:
      break;
  }
  return mando_pendiente(ev);
}
