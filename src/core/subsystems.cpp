// Wiring of the subsystems into the core: each registers the hooks of the
// frame cycle, start-up and shutdown that it owns.
#include "core/core.h"
#include "builtins/builtins.h"
#include "input/input.h"
#include "render/render.h"
#include "render/texts.h"
#include "video/video.h"
#include "resources/resources.h"

void registra_subsistemas() {
  registra_input();
  registra_video();
  registra_builtins();
  registra_render();
  registra_recursos();
  registra_textos();
}
