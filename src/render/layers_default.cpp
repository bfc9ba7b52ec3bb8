// Empty text and drawing layers, replaced at link time by the real painters
// once they are built in.
#include "render/render.h"

__attribute__((weak)) void pinta_textos(int) {}
__attribute__((weak)) void pinta_drawings() {}
__attribute__((weak)) bool hay_textos() { return false; }
__attribute__((weak)) bool hay_drawings() { return false; }
__attribute__((weak)) void vuelca_cajas_textos() {}
