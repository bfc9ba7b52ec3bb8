// The FLI/FLC animation player: one animation open at a time, one frame
// decoded per frame_fli into the background at the position start_fli gave,
// clipped to the screen. Palette chunks change the shown palette.
// Writes flc, copia2 (through the decoder), dac and the dirty spans.
#include <algorithm>
#include <cstring>

#include "audio/audio.h"
#include "core/builtin_decls.h"
#include "core/core.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {

constexpr uint32_t FLI_MAX_FRAME = 64u << 20;  // larger frame chunks are taken as corrupt

// Reads n bytes into the buffer; the bytes actually read.
size_t FlcReadFile(size_t n) {
  if (flc.buffer.size() < n + 1) flc.buffer.resize(n + 1);
  flc.leido = std::fread(flc.buffer.data(), 1, n, flc.file);
  return flc.leido;
}

// Frame 0: the first frame header, at the end of the header.
void FlcInitFirstFrame() {
  flc.frame = 0;
  flc.terminada = std::fseek(flc.file, FLI_CABECERA, SEEK_SET) != 0 ||
                  FlcReadFile(FLI_CAB_FRAME) != FLI_CAB_FRAME;
}

// The palette entries a frame changed reach the shown palette at once.
void muestra_paleta(const FliLienzo &l) {
  if (l.pal_desde >= l.pal_hasta) return;
  for (int32_t i = 3 * l.pal_desde; i < 3 * l.pal_hasta; i++) dac[i] = static_cast<uint8_t>(l.paleta[i] >> 2);
  set_dac();
}

// The next frame's number, or 0 when there is none: past the last frame, a
// header of another kind, or a frame cut short or lying about its contents
// (each of which ends the animation).
int32_t Nextframe() {
  if (!flc.file || flc.terminada) return 0;
  if (flc.frame >= flc.cab.frames) return 0;
  flc.frame++;
  // The header of this frame is the last 16 bytes of the previous read.
  if (flc.leido < FLI_CAB_FRAME) return flc.terminada = true, 0;
  const FliFrame fr = fli_frame(flc.buffer.data() + flc.leido - FLI_CAB_FRAME);
  if ((fr.type != FLI_FRAME && fr.type != FLI_PREFIX) || fr.size < FLI_CAB_FRAME || fr.size > FLI_MAX_FRAME)
    return flc.terminada = true, 0;
  // One read brings this frame's sub-chunks and the next frame's header.
  const size_t cuerpo = fr.size - FLI_CAB_FRAME;
  if (FlcReadFile(fr.size) < cuerpo) return flc.terminada = true, 0;
  if (fr.type == FLI_PREFIX) return flc.frame;
  if (!copia2) return flc.frame;
  FliLienzo l{};
  l.pixels = copia2;
  l.an = vga_an, l.al = vga_al;
  l.x = flc.x, l.y = flc.y;
  l.ancho = flc.cab.width, l.alto = flc.cab.height;
  l.pal_desde = 256, l.pal_hasta = 0;
  const bool ok = fli_decodifica(flc.buffer.data(), cuerpo, fr.chunks, l);
  muestra_paleta(l);
  // The frame reaches the screen with the next restore, whatever the dirty
  // spans held (row by row: a whole-screen rectangle is never recorded).
  const int32_t y0 = std::max(flc.y, 0), y1 = std::min<int64_t>(static_cast<int64_t>(flc.y) + flc.cab.height, vga_al);
  for (int32_t y = y0; y < y1; y++) volcado_parcial(flc.x, y, flc.cab.width, 1);
  if (!ok) return flc.terminada = true, 0;
  return flc.frame;
}

}  // namespace

void EndFli() {
  if (flc.file) std::fclose(flc.file);
  flc.file = nullptr;
  flc.buffer = {};
  flc.leido = 0;
  flc.frame = 0;
  flc.terminada = false;
}

int32_t bi_start_fli() {
  char n[1100];
  nombre_juego(arg(0), n);
  EndFli();
  FILE *f = qor_open_file(n);
  if (!f) return e(147), 0;
  uint8_t cab[FLI_CABECERA];
  if (std::fread(cab, 1, FLI_CABECERA, f) != FLI_CABECERA || !fli_cabecera(cab, flc.cab)) {
    std::fclose(f);
    return e(130), 0;
  }
  flc.file = f;
  flc.x = arg(1), flc.y = arg(2);
  FlcInitFirstFrame();
  return flc.cab.frames;
}

int32_t bi_frame_fli() { return Nextframe(); }

int32_t bi_end_fli() {
  EndFli();
  return 0;
}

int32_t bi_reset_fli() { return 0; }
