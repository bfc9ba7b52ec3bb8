// sort: orders an array of records in place by a key word, a text inside the
// record or the string a key word points at, or shuffles it. Writes the
// records, `offset_clave` and `xlat_rnd`.
//
// Integer keys compare by their wrapping 32-bit difference, which is not a
// consistent order (2147483647 and -1 each come before the other), so the sort
// is a heap sort of our own: it stays within the array and ends after a fixed
// number of steps whatever the comparison answers.
#include <cstring>
#include <vector>

#include "builtins/builtins.h"
#include "core/builtin_decls.h"
#include "core/core.h"
#include "core/cadenas.h"

namespace {

enum : int32_t { CLAVE_ENTERO = 0, CLAVE_TEXTO = 1, CLAVE_STRING = 2 };
enum : uint32_t { ORDEN_ASC = 0, ORDEN_DESC = 1 };  // 2 and more shuffle

struct Orden {
  int32_t *base;     // first word of the array
  int32_t tam;       // words per record
  int32_t clase;     // key kind, or -1 for the shuffle
  bool descendente;
  std::vector<int32_t> tmp;  // one record while swapping

  int32_t *registro(int64_t i) const { return base + i * tam; }

  // Bytes of the text stored in a record from its key word on, up to the
  // record's end.
  static int compara_textos(const uint8_t *a, size_t la, const uint8_t *b, size_t lb) {
    const void *za = std::memchr(a, 0, la), *zb = std::memchr(b, 0, lb);
    if (za) la = static_cast<size_t>(static_cast<const uint8_t *>(za) - a);
    if (zb) lb = static_cast<size_t>(static_cast<const uint8_t *>(zb) - b);
    int r = std::memcmp(a, b, la < lb ? la : lb);
    if (r == 0) r = la < lb ? -1 : la > lb;
    return r;
  }

  static uint8_t mezcla(int32_t k) {
    const uint32_t u = static_cast<uint32_t>(k);
    return static_cast<uint8_t>(xlat_rnd[u & 0xFF] ^ (xlat_rnd[(u >> 8) & 0xFF] >> 1) ^
                                (xlat_rnd[(u >> 16) & 0xFF] >> 2) ^ (xlat_rnd[u >> 24] >> 3));
  }

  // Negative when record i goes before record j.
  int64_t compara(int64_t i, int64_t j) const {
    const int32_t *a = registro(i) + offset_clave, *b = registro(j) + offset_clave;
    int64_t r;
    switch (clase) {
      case CLAVE_ENTERO:
        r = static_cast<int32_t>(static_cast<uint32_t>(*a) - static_cast<uint32_t>(*b));
        break;
      case CLAVE_TEXTO: {
        const size_t n = static_cast<size_t>(tam - offset_clave) * 4;
        r = compara_textos(reinterpret_cast<const uint8_t *>(a), n,
                           reinterpret_cast<const uint8_t *>(b), n);
        break;
      }
      case CLAVE_STRING: {
        TextoJuego ta = texto_de(*a), tb = texto_de(*b);
        r = compara_textos(ta.p, ta.len, tb.p, tb.len);
        break;
      }
      default:
        return static_cast<int64_t>(mezcla(*a)) - mezcla(*b);
    }
    return descendente ? -r : r;
  }

  void intercambia(int64_t i, int64_t j) {
    const size_t n = static_cast<size_t>(tam) * 4;
    std::memcpy(tmp.data(), registro(i), n);
    std::memcpy(registro(i), registro(j), n);
    std::memcpy(registro(j), tmp.data(), n);
  }

  // Sifts record i down the heap of the first n records.
  void hunde(int64_t i, int64_t n) {
    for (;;) {
      int64_t mayor = i, l = 2 * i + 1, r = l + 1;
      if (l < n && compara(mayor, l) < 0) mayor = l;
      if (r < n && compara(mayor, r) < 0) mayor = r;
      if (mayor == i) return;
      intercambia(i, mayor);
      i = mayor;
    }
  }

  void ordena(int64_t n) {
    tmp.resize(static_cast<size_t>(tam));
    for (int64_t i = n / 2; i-- > 0;) hunde(i, n);
    for (int64_t k = n - 1; k > 0; k--) {
      intercambia(0, k);
      hunde(0, k);
    }
  }
};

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
  Orden o{&mem[array], tam, baraja ? -1 : clase, orden == ORDEN_DESC, {}};
  o.ordena(n);
  max_reloj += get_reloj() - antes;
  return array;
}
