// Wiring of the subsystems into the core: each registers the hooks of the
// frame cycle, start-up and shutdown that it owns.
#include "core/core.h"
#include "render/texts.h"

void registra_subsistemas() {
  registra_textos();
}
