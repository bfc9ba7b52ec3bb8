// Mode 8, the sector engine: worlds, views, the objects that stand for
// processes, movement and the renderer. Until a world can be loaded no
// process owns an object.
#pragma once
#include <cstdint>

// Removes the engine object `index` of a process that died.
void destruye_objeto_m8(int32_t index);
// Moves the object of process `proceso` by d along angle (advance and
// x_advance of a process in a mode-8 view).
void avanza_m8(int32_t proceso, int32_t angle, int32_t d);
// Frame end: processes into objects, the views drawn, deferred errors raised.
void pasa_m8();
