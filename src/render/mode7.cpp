// Mode-7 windows as layers of the paint order. No window can be started yet,
// so none is ever active.
#include "render/render.h"

bool m7_activo(int) { return false; }
int32_t m7_z(int) { return 0; }
void pinta_m7(int) {}
