// Joysticks and game controllers inside the host layer: the SDL events of the
// device the game reads become the game's joystick events. For backend.cpp
// only (it takes SDL types); the rest of the program sees platform.h.
#pragma once
#include <SDL.h>

#include "platform/platform.h"

// An event left over from the last SDL event (one hat move can move two
// axes); false when there is none.
bool mando_pendiente(PlatEvento &ev);
// Takes one SDL event; true when it gave the game an event in `ev`.
bool mando_evento(const SDL_Event &s, PlatEvento &ev);
// Closes the device (shutdown).
void mando_cierra();
