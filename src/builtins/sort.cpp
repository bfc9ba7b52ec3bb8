// sort: orders an array of records in place by a key word, a text inside the
// record or the string a key word points at, or shuffles it. Writes the
// records, `offset_clave` and `xlat_rnd`.
//
// Integer keys compare by their wrapping 32-bit difference, which is not a
// consistent order (2147483647 and -1 each come before the other), so the
// sort is a merge sort of our own over the records' keys: it touches only its
// own arrays, makes a fixed number of passes whatever the comparison answers,
// and then moves every record once to its place.
#include <cstring>
#include <vector>

#include "builtins/builtins.h"
#include "core/builtin_decls.h"
#include "core/cadenas.h"
#include "core/core.h"

namespace {

enum : int32_t { CLAVE_ENTERO = 0, CLAVE_TEXTO = 1, CLAVE_STRING = 2 };
enum : uint32_t { ORDEN_ASC = 0, ORDEN_DESC = 1 };  // 2 and more shuffle

// A record's key, read once before anything moves: an integer (or the
// shuffle's byte), or a text.
struct ClaveEntera {
  int32_t valor;
  int32_t registro;  // the record's index in the array
};
struct ClaveTexto {
  const uint8_t *p;  // the text's bytes
  size_t len;        // and how many there are before its zero
  int32_t registro;
};

int compara_textos(const ClaveTexto &a, const ClaveTexto &b) {
  int r = std::memcmp(a.p, b.p, a.len < b.len ? a.len : b.len);
  if (r == 0) r = a.len < b.len ? -1 : a.len > b.len;
  return r;
}

uint8_t mezcla(int32_t k) {
  const uint32_t u = static_cast<uint32_t>(k);
  return static_cast<uint8_t>(xlat_rnd[u & 0xFF] ^ (xlat_rnd[(u >> 8) & 0xFF] >> 1) ^
                              (xlat_rnd[(u >> 16) & 0xFF] >> 2) ^ (xlat_rnd[u >> 24] >> 3));
}

// Bottom-up merge sort: a run's element goes first unless the other run's
// element compares below it. `antes(a, b)` is negative when a goes before b.
template <class Clave, class Antes>
void ordena(std::vector<Clave> &v, Antes antes) {
  const size_t n = v.size();
  std::vector<Clave> otro(n);
  for (size_t ancho = 1; ancho < n; ancho *= 2) {
    for (size_t i = 0; i < n; i += 2 * ancho) {
      const size_t medio = i + ancho < n ? i + ancho : n, fin = i + 2 * ancho < n ? i + 2 * ancho : n;
      size_t a = i, b = medio, k = i;
      while (a < medio && b < fin) otro[k++] = antes(v[a], v[b]) <= 0 ? v[a++] : v[b++];
      while (a < medio) otro[k++] = v[a++];
      while (b < fin) otro[k++] = v[b++];
    }
    v.swap(otro);
  }
}

}  // namespace

int32_t bi_sort() {
  const int32_t array = arg(0), tam = arg(1), n = arg(2), clave = arg(3), clase = arg(4);
  const uint32_t orden = static_cast<uint32_t>(arg(5));
  const bool baraja = orden > ORDEN_DESC;
  if (!baraja && clase != CLAVE_ENTERO && clase != CLAVE_TEXTO && clase != CLAVE_STRING) return array;
  // Nothing to order, or a key that is not a word of the record.
  if (n < 2 || tam < 1 || clave < 0 || clave >= tam) return array;
  const int64_t palabras = static_cast<int64_t>(tam) * n;
  if (palabras_desde(array) < palabras) fallo_memoria("sort outside memory", array);

  const int32_t antes = get_reloj();
  offset_clave = clave;
  if (baraja)
    for (uint8_t &b : xlat_rnd) b = rnd();
  int32_t *const base = &mem[array];
  auto clave_de = [&](int32_t i) { return base + static_cast<int64_t>(i) * tam + offset_clave; };
  const int signo = orden == ORDEN_DESC ? -1 : 1;
  std::vector<int32_t> lugar(static_cast<size_t>(n));  // record that goes to each place
  if (baraja || clase == CLAVE_ENTERO) {
    std::vector<ClaveEntera> claves(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++)
      claves[static_cast<size_t>(i)] = {baraja ? mezcla(*clave_de(i)) : *clave_de(i), i};
    if (baraja)
      ordena(claves, [](const ClaveEntera &a, const ClaveEntera &b) { return a.valor - b.valor; });
    else
      ordena(claves, [signo](const ClaveEntera &a, const ClaveEntera &b) {
        return signo * static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(a.valor) -
                                                                 static_cast<uint32_t>(b.valor)));
      });
    for (size_t i = 0; i < claves.size(); i++) lugar[i] = claves[i].registro;
  } else {
    std::vector<ClaveTexto> claves(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++) {
      ClaveTexto &c = claves[static_cast<size_t>(i)];
      c.registro = i;
      if (clase == CLAVE_TEXTO) {
        // The text runs from the key word to its zero or the record's end.
        c.p = reinterpret_cast<const uint8_t *>(clave_de(i));
        const size_t max = static_cast<size_t>(tam - offset_clave) * 4;
        const void *z = std::memchr(c.p, 0, max);
        c.len = z ? static_cast<size_t>(static_cast<const uint8_t *>(z) - c.p) : max;
      } else {
        const TextoJuego t = texto_de(*clave_de(i));
        c.p = t.p;
        c.len = t.len;
      }
    }
    ordena(claves, [signo](const ClaveTexto &a, const ClaveTexto &b) { return signo * compara_textos(a, b); });
    for (size_t i = 0; i < claves.size(); i++) lugar[i] = claves[i].registro;
  }

  // Every record to its place, from a copy of the array.
  const size_t bytes = static_cast<size_t>(tam) * 4;
  std::vector<int32_t> copia(base, base + palabras);
  for (int32_t i = 0; i < n; i++)
    std::memcpy(base + static_cast<int64_t>(i) * tam,
                copia.data() + static_cast<int64_t>(lugar[static_cast<size_t>(i)]) * tam, bytes);
  max_reloj += get_reloj() - antes;
  return array;
}
