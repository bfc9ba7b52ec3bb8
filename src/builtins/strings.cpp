// String built-ins: copying, joining, measuring, searching and editing the
// game's strings in place, the code-page case tables and itoa's rotating
// temporary strings. Writes the strings named by the game and `nstring`.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/builtin_decls.h"
#include "core/core.h"
#include "core/cadenas.h"

namespace {

// strupper/strlower: the replacement of each byte; a space means "unchanged".
constexpr uint8_t SIN_CAMBIO = 0x20;

struct TablaCaso {
  uint8_t v[256];
};

constexpr TablaCaso haz_strupper() {
  TablaCaso t{};
  for (int c = 0; c < 256; c++) t.v[c] = SIN_CAMBIO;
  for (int c = 'a'; c <= 'z'; c++) t.v[c] = static_cast<uint8_t>(c - 'a' + 'A');
  for (int c = 'A'; c <= 'Z'; c++) t.v[c] = static_cast<uint8_t>(c);
  // Accented code-page-437 letters become plain capitals; the letters that
  // have capitals of their own in the code page (0x81, 0x82, 0x84, 0x87,
  // 0x94, 0xA4 ...) are left as they are.
  for (int c : {0x83, 0x85, 0x86, 0x8F, 0xA0}) t.v[c] = 'A';
  for (int c : {0x88, 0x89, 0x8A}) t.v[c] = 'E';
  for (int c : {0x8B, 0x8C, 0x8D, 0xA1}) t.v[c] = 'I';
  for (int c : {0x93, 0x95, 0xA2}) t.v[c] = 'O';
  for (int c : {0x96, 0x97, 0xA3}) t.v[c] = 'U';
  t.v[0x98] = 'Y';
  return t;
}

constexpr TablaCaso haz_strlower() {
  TablaCaso t{};
  for (int c = 0; c < 256; c++) t.v[c] = SIN_CAMBIO;
  for (int c = 'A'; c <= 'Z'; c++) t.v[c] = static_cast<uint8_t>(c - 'A' + 'a');
  for (int c = 'a'; c <= 'z'; c++) t.v[c] = static_cast<uint8_t>(c);
  return t;
}

constexpr TablaCaso strupper = haz_strupper();
constexpr TablaCaso strlower = haz_strlower();

uint8_t convierte(const TablaCaso &t, uint8_t c) { return t.v[c] == SIN_CAMBIO ? c : t.v[c]; }

// strupr/strlwr: a character is answered converted; a string is converted in place.
int32_t cambia_caso(const TablaCaso &t) {
  const int32_t s = arg(0);
  if (es_caracter(s)) return convierte(t, static_cast<uint8_t>(s));
  TextoJuego x = texto_de(s);
  uint8_t *p = memb + static_cast<size_t>(s) * 4;
  for (size_t i = 0; i < x.len; i++) p[i] = convierte(t, p[i]);
  return s;
}

// Destination d of an editing built-in; raises 164 and answers false when d
// is not a string variable.
bool destino_valido(int32_t d, DestinoJuego &out) {
  if (destino_de(d, out)) return true;
  e(164);
  return false;
}

}  // namespace

int32_t bi_char() {
  const int32_t s = arg(0);
  if (es_caracter(s)) return s;
  return texto_de(s).p[0];
}

int32_t bi_strcpy() {
  const int32_t d = arg(0), s = arg(1);
  DestinoJuego dst;
  if (!destino_valido(d, dst)) return d;
  if (es_caracter(s)) {
    // The character and three zero bytes: the first word of the string.
    if (dst.cap < 1) {
      e(140);
      return d;
    }
    mem[d] = s;
    return d;
  }
  TextoJuego x = texto_de(s);
  if (static_cast<int64_t>(x.len) > dst.cap) {
    e(140);
    return d;
  }
  std::memmove(dst.p, x.p, x.len);
  dst.p[x.len] = 0;
  return d;
}

int32_t bi_strcat() {
  const int32_t d = arg(0), s = arg(1);
  DestinoJuego dst;
  if (!destino_valido(d, dst)) return d;
  const int64_t ld = texto_de(d).len;
  TextoJuego x = texto_de(s);
  if (ld + static_cast<int64_t>(x.len) > dst.cap) {
    e(140);
    return d;
  }
  // The source may be the destination itself: its bytes move before the
  // zero that ends the joined text is written over the old one.
  std::memmove(dst.p + ld, x.p, x.len);
  dst.p[ld + static_cast<int64_t>(x.len)] = 0;
  return d;
}

int32_t bi_strlen() { return static_cast<int32_t>(texto_de(arg(0)).len); }

int32_t bi_strcmp() {
  TextoJuego a = texto_de(arg(0)), b = texto_de(arg(1));
  const size_t n = a.len < b.len ? a.len : b.len;
  int r = std::memcmp(a.p, b.p, n);
  if (r == 0) r = a.len < b.len ? -1 : a.len > b.len;
  return r < 0 ? -1 : r > 0;
}

int32_t bi_strchr() {
  TextoJuego s = texto_de(arg(0));
  const int32_t x = arg(1);
  if (es_caracter(x)) return busca_byte(s, static_cast<uint8_t>(x));
  // The first byte of s that is any byte of x.
  TextoJuego conj = texto_de(x);
  bool en[256] = {};
  for (size_t i = 0; i < conj.len; i++) en[conj.p[i]] = true;
  for (size_t i = 0; i < s.len; i++)
    if (en[s.p[i]]) return static_cast<int32_t>(i);
  return -1;
}

int32_t bi_strstr() {
  TextoJuego s = texto_de(arg(0));
  const int32_t x = arg(1);
  if (es_caracter(x)) return busca_byte(s, static_cast<uint8_t>(x));
  TextoJuego t = texto_de(x);
  if (t.len == 0) return 0;
  for (size_t i = 0; i + t.len <= s.len; i++)
    if (s.p[i] == t.p[0] && std::memcmp(s.p + i, t.p, t.len) == 0) return static_cast<int32_t>(i);
  return -1;
}

int32_t bi_strset() {
  const int32_t d = arg(0), x = arg(1);
  DestinoJuego dst;
  if (!destino_valido(d, dst)) return d;
  const uint8_t c = es_caracter(x) ? static_cast<uint8_t>(x) : texto_de(x).p[0];
  std::memset(dst.p, c, static_cast<size_t>(dst.cap));
  return d;
}

int32_t bi_strupr() { return cambia_caso(strupper); }
int32_t bi_strlwr() { return cambia_caso(strlower); }

int32_t bi_strdel() {
  const int32_t d = arg(0);
  const int64_t b = arg(1), f = arg(2);
  DestinoJuego dst;
  if (!destino_valido(d, dst)) return d;
  const int64_t l = texto_de(d).len;
  // The length each step leaves: removals stop at an empty string, so the
  // final length is measured step by step rather than as l - b - f, which
  // would let a removal that runs out make room for more padding than fits.
  auto tras = [](int64_t n, int64_t k) { return k >= n ? 0 : n - k; };
  const bool fin_primero = f >= b;
  const int64_t final_ = fin_primero ? tras(tras(l, f), b) : tras(tras(l, b), f);
  if (final_ > dst.cap) {
    e(140);
    return d;
  }
  int64_t n = l;
  auto inicio = [&] {
    if (b > 0) {
      const int64_t k = b >= n ? n : b;
      std::memmove(dst.p, dst.p + k, static_cast<size_t>(n - k));
      n -= k;
    } else if (b < 0) {
      std::memmove(dst.p - b, dst.p, static_cast<size_t>(n));
      std::memset(dst.p, ' ', static_cast<size_t>(-b));
      n -= b;
    }
    dst.p[n] = 0;
  };
  auto final = [&] {
    if (f > 0) {
      n = f >= n ? 0 : n - f;
    } else if (f < 0) {
      std::memset(dst.p + n, ' ', static_cast<size_t>(-f));
      n -= f;
    }
    dst.p[n] = 0;
  };
  if (fin_primero) {
    final();
    inicio();
  } else {
    inicio();
    final();
  }
  return d;
}

int32_t bi_itoa() {
  const int32_t t = siguiente_temporal();
  std::snprintf(reinterpret_cast<char *>(memb) + static_cast<size_t>(t) * 4, 12, "%d", arg(0));
  return t;
}
