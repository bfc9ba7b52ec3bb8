// Built-ins of the graphic files, maps, palettes and fonts, and the
// registration of the resource tables at start-up.
#include <algorithm>
#include <cstring>

#include "core/builtin_decls.h"
#include "builtins/builtins.h"
#include "core/core.h"
#include "resources/resources.h"

void nombre_juego(int32_t s, char (&buf)[1100]) {
  if (static_cast<uint32_t>(s) < 256) {
    buf[0] = static_cast<char>(s);
    buf[1] = 0;
    return;
  }
  buf[0] = 0;
  const int64_t palabras = palabras_desde(s);  // to the end of its area (mem or a block)
  if (palabras <= 0) return;
  const char *t = reinterpret_cast<const char *>(memb) + static_cast<size_t>(s) * 4;
  size_t max = static_cast<size_t>(palabras) * 4;
  size_t n = strnlen(t, std::min(max, sizeof buf - 1));
  std::memcpy(buf, t, n);
  buf[n] = 0;
  for (size_t i = 0; i < n; i++)
    if (buf[i] == '\\') buf[i] = '/', memb[static_cast<size_t>(s) * 4 + i] = '/';
}

namespace {

// Runs a loader and moves the turn's deadline later by the time it took when
// it succeeded; a failed load leaves 0.
template <class F>
int32_t cronometra(F carga) {
  int32_t antes = get_reloj();
  int32_t r = carga();
  if (r < 0) return 0;
  max_reloj += get_reloj() - antes;
  return r;
}


}  // namespace

int32_t bi_load_pal() {
  char n[1100];
  nombre_juego(arg(0), n);
  return carga_pal(n);
}

int32_t bi_load_fpg() {
  char n[1100];
  nombre_juego(arg(0), n);
  return cronometra([&] { return carga_fpg(n); });
}

int32_t bi_load_fnt() {
  char n[1100];
  nombre_juego(arg(0), n);
  return cronometra([&] { return carga_fnt(n); });
}

int32_t bi_load_map() {
  char n[1100];
  nombre_juego(arg(0), n);
  return cronometra([&] { return carga_map(n); });
}

int32_t bi_unload_fpg() { return descarga_fpg(arg(0)); }

int32_t bi_unload_map() {
  descarga_mapa(arg(0));
  return arg(0);
}

int32_t bi_unload_fnt() {
  descarga_fnt(arg(0));
  return arg(0);
}

int32_t bi_new_map() {
  int32_t r = nuevo_mapa(arg(0), arg(1), arg(2), arg(3), arg(4));
  return r < 0 ? 0 : r;
}

int32_t bi_save_pcx() {
  char n[1100];
  nombre_juego(arg(2), n);
  return cronometra([&] { return graba_grafico(arg(0), arg(1), n, true) == 1 ? 1 : -1; });
}

int32_t bi_save_map() {
  char n[1100];
  nombre_juego(arg(2), n);
  return cronometra([&] { return graba_grafico(arg(0), arg(1), n, false) == 1 ? 1 : -1; });
}

int32_t bi_load_screen() {
  char n[1100];
  nombre_juego(arg(0), n);
  int32_t code = carga_map(n);
  if (code < 0) return 0;
  put_screen_fondo(0, code);
  descarga_mapa(code);
  return 0;
}

int32_t bi_force_pal() {
  if (arg(0) == 0) return fuerza_paleta(nullptr);
  char n[1100];
  nombre_juego(arg(0), n);
  return fuerza_paleta(n);
}
