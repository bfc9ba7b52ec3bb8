// Wiring of the subsystems into the core: each registers the hooks of the
// frame cycle, start-up and shutdown that it owns.
#include "core/core.h"
#include "builtins/builtins.h"
#include "render/render.h"
#include "resources/resources.h"

void registra_subsistemas() {
  registra_builtins();
  registra_render();
  registra_recursos();
}
