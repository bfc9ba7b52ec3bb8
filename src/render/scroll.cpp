// Scroll windows as layers of the paint order. No window can be started yet,
// so none is ever active.
#include "collision/collision.h"
#include "render/render.h"

bool scroll_activo(int) { return false; }
int32_t scroll_z(int) { return 0; }
void pinta_scroll(int) {}
bool plano_scroll(int, PlanoScroll &) { return false; }
bool scroll0_cubre_pantalla() { return false; }
void para_ventanas() {}
void vuelca_ventanas() {}
