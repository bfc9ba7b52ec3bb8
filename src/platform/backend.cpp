// Backend selection: the headless backend has no window and no audio
// device; the clock of a headless run is the core's virtual clock.
#include "platform/platform.h"

void plat_clock_start();
uint32_t plat_host_ticks();

static bool sin_pantalla = true;

void plat_init(bool headless) {
  sin_pantalla = headless;
  plat_clock_start();
}

void plat_quit() {}

uint32_t plat_ticks() { return plat_host_ticks(); }
