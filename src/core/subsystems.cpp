// Wiring of the subsystems into the core: each registers the hooks of the
// frame cycle, start-up and shutdown that it owns.
#include "core/core.h"
#include "input/input.h"
#include "video/video.h"

void registra_subsistemas() {
  registra_input();
  registra_video();
}
