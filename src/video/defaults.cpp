// Fallbacks for a player built without the screen: dirty rectangles are
// dropped. The screen code replaces these at link time.
#include "video/video.h"

__attribute__((weak)) void volcado_parcial(int32_t, int32_t, int32_t, int32_t) {}
