// Views of the game's strings for the built-ins, bounded by the memory area
// each string lies in; the rotating temporary strings. Writes `nstring`.
#include "core/strings.h"

#include <cstring>

#include "core/core.h"

TextoJuego texto_de(int32_t s) {
  static uint8_t uno[4][2];  // the last few characters used as texts
  static int turno;
  if (es_caracter(s)) {
    uint8_t *c = uno[turno++ & 3];
    c[0] = static_cast<uint8_t>(s);
    c[1] = 0;
    return {c, 1};
  }
  const int64_t palabras = palabras_desde(s);
  if (palabras <= 0) fallo_memoria("string outside memory", s);
  const uint8_t *p = memb + static_cast<size_t>(s) * 4;
  const size_t max = static_cast<size_t>(palabras) * 4;
  const void *z = std::memchr(p, 0, max);
  return {p, z ? static_cast<size_t>(static_cast<const uint8_t *>(z) - p) : max};
}

int32_t busca_byte(TextoJuego t, uint8_t c) {
  if (c == 0) return static_cast<int32_t>(t.len);
  const void *q = std::memchr(t.p, c, t.len);
  return q ? static_cast<int32_t>(static_cast<const uint8_t *>(q) - t.p) : -1;
}

bool destino_de(int32_t d, DestinoJuego &out) {
  if (es_caracter(d)) return false;
  // The header word and the text must lie in the same area.
  const int64_t palabras = palabras_desde(d);
  if (palabras <= 0 || palabras_desde(d - 1) != palabras + 1) return false;
  const uint32_t h = static_cast<uint32_t>(mem[d - 1]);
  if ((h & STRING_MARK_MASK) != STRING_MARK) return false;
  const int64_t cabe = palabras * 4 - 1;  // room before the area ends, zero included
  const int64_t c = static_cast<int64_t>(h & STRING_CAP_MASK) + 1;
  out.p = memb + static_cast<size_t>(d) * 4;
  out.cap = c < cabe ? c : cabe;
  return true;
}

int32_t siguiente_temporal() {
  int32_t t = nullstring[nstring & 3];
  nstring = (nstring + 1) & 3;
  return t;
}
