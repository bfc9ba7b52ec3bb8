// Game strings in word memory: lengths, capacities, copies and the string
// opcodes' operations (concatenation, trimming and padding, comparison) with
// the four rotating temporary buffers; bounded views of strings for the
// built-ins. Writes the strings it is given and nstring.
#include <cctype>
#include <cstring>

#include "core/core.h"
#include "core/cadenas.h"

// Byte pointer and bounded length of the text at word w.
const char *texto_string(int32_t w, size_t &max) {
  const int64_t n = static_cast<uint32_t>(w) < mem_words ? static_cast<int64_t>(mem_words) - w : palabras_desde(w);
  if (n <= 0) fallo_memoria("string outside memory", w);
  max = static_cast<size_t>(n) * 4;
  return reinterpret_cast<const char *>(memb) + static_cast<size_t>(w) * 4;
}

int32_t string_len(int32_t s) {
  if (static_cast<uint32_t>(s) < 256) return 1;
  size_t max;
  const char *t = texto_string(s, max);
  const void *z = std::memchr(t, 0, max);
  return static_cast<int32_t>(z ? static_cast<const char *>(z) - t : max);
}

int32_t string_capacity(int32_t w) {
  size_t max;
  texto_string(w, max);
  size_t cap = max - 1;
  if (w >= 1) {
    uint32_t h = static_cast<uint32_t>(mem[w - 1]);
    if ((h & STRING_MARK_MASK) == STRING_MARK && (h & STRING_CAP_MASK) < cap) cap = h & STRING_CAP_MASK;
  }
  return static_cast<int32_t>(cap);
}

// Text of a string value into buf (a character becomes a one-character
// string); returns its length, at most `lim`.
int32_t lee_string(int32_t s, char *buf, int32_t lim) {
  if (static_cast<uint32_t>(s) < 256) {
    buf[0] = static_cast<char>(s);
    buf[1] = 0;
    return 1;
  }
  size_t max;
  const char *t = texto_string(s, max);
  int32_t n = 0;
  while (n < lim && static_cast<size_t>(n) < max && t[n]) n++;
  std::memcpy(buf, t, static_cast<size_t>(n));
  buf[n] = 0;
  return n;
}

// Writes text (len bytes) into the string at dst, cut at its capacity.
void escribe_string(int32_t dst, const char *text, int32_t len) {
  int32_t cap = string_capacity(dst);
  if (len > cap) len = cap;
  char *d = reinterpret_cast<char *>(memb) + static_cast<size_t>(dst) * 4;
  std::memmove(d, text, static_cast<size_t>(len));
  d[len] = 0;
}

void string_copy(int32_t dst, int32_t s) {
  static char buf[STR_SCRATCH + 1];
  int32_t n = lee_string(s, buf, STR_SCRATCH);
  escribe_string(dst, buf, n);
}

int32_t siguiente_temporal() {
  int32_t t = nullstring[nstring];
  nstring = (nstring + 1) & 3;
  return t;
}

int32_t str_concat(int32_t a, int32_t b, bool to_temp) {
  static char buf[2 * STR_SCRATCH + 2];
  int32_t n = lee_string(a, buf, STR_SCRATCH);
  n += lee_string(b, buf + n, STR_SCRATCH);
  int32_t dst = to_temp ? siguiente_temporal() : a;
  if (static_cast<uint32_t>(dst) < 256) fallo_memoria("string store to a character", dst);
  escribe_string(dst, buf, n);
  return dst;
}

// STRTRIM (to a temporary buffer) and STRTRIMA (in place).
int32_t str_trim(int32_t a, int32_t n, bool to_temp) {
  static char buf[STR_SCRATCH + 2048];
  int32_t len = lee_string(a, buf, STR_SCRATCH);
  int32_t dst = a;
  if (to_temp) {
    dst = siguiente_temporal();
    // A temporary buffer holds 1027 characters and its zero.
    if (string_len(a) > 1027) {
      memb[static_cast<size_t>(dst) * 4] = 0;
      return dst;
    }
  } else if (static_cast<uint32_t>(a) < 256) {
    fallo_memoria("string store to a character", a);
  }
  int32_t cap = to_temp ? 1027 : string_capacity(dst);
  if (n > 0) {
    len = n >= len ? 0 : len - n;
  } else if (n < 0) {
    int64_t m = static_cast<int64_t>(len) - n;
    if (to_temp && m > 1025) m = 1025;
    if (m > cap) m = cap;
    // A string without a header has the rest of memory as its capacity; the
    // padding stops at the scratch buffer.
    if (m > static_cast<int64_t>(sizeof buf) - 1) m = static_cast<int64_t>(sizeof buf) - 1;
    for (int32_t i = len; i < m; i++) buf[i] = ' ';
    len = static_cast<int32_t>(m);
  }
  if (len > cap) len = cap;
  char *d = reinterpret_cast<char *>(memb) + static_cast<size_t>(dst) * 4;
  std::memmove(d, buf, static_cast<size_t>(len));
  d[len] = 0;
  return dst;
}

int32_t str_compara(int32_t a, int32_t b) {
  if (static_cast<uint32_t>(a) < 256 && static_cast<uint32_t>(b) < 256) return a < b ? -1 : a > b;
  static char ba[STR_SCRATCH + 1], bb[STR_SCRATCH + 1];
  lee_string(a, ba, STR_SCRATCH);
  lee_string(b, bb, STR_SCRATCH);
  int r = std::strcmp(ba, bb);
  return r < 0 ? -1 : r > 0;
}

// STRPAD: s[i] is about to be written by ASSIGNB. Positions past the end are
// filled with spaces. An index outside the string's capacity would write
// outside the string, so it ends the game.
void str_pad(int32_t s, int32_t i) {
  if (static_cast<uint32_t>(s) < 256) fallo_memoria("string index on a character", s);
  int32_t cap = string_capacity(s);
  if (i < 0 || i >= cap) fallo_memoria("string index outside the string", i);
  int32_t len = string_len(s);
  if (i >= len) {
    char *d = reinterpret_cast<char *>(memb) + static_cast<size_t>(s) * 4;
    for (int32_t k = len; k < i; k++) d[k] = ' ';
    d[i + 1] = 0;
  }
}

// ------------------------------------------------ views for the built-ins --

TextoJuego texto_de(int32_t s) {
  static uint8_t uno[4][2];  // the last few characters used as texts
  static int turno;
  if (es_caracter(s)) {
    uint8_t *c = uno[turno++ & 3];
    c[0] = static_cast<uint8_t>(s);
    c[1] = 0;
    return {c, 1};
  }
  size_t max;
  const auto *p = reinterpret_cast<const uint8_t *>(texto_string(s, max));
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

std::string mayusculas(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string minusculas(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
