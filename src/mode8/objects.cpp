// Engine objects of the processes that live in a mode-8 view. No world can be
// loaded yet, so there is nothing to move, remove or draw.
#include "mode8/mode8.h"

void destruye_objeto_m8(int32_t) {}
void avanza_m8(int32_t, int32_t, int32_t) {}
void pasa_m8() {}
