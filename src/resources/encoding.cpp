// Scrambling and compression: the keystream generator (seed_coder), the pure
// transformations of a file's bytes into their scrambled ("dj!") or
// compressed ("zx!") form and back, and the built-ins that apply them to a
// memory range or to every file matching a mask, replacing each file only once
// its new content is written in full. Writes seed_coder and game memory.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include <zlib.h>

#include "core/builtin_decls.h"
#include "builtins/builtins.h"
#include "core/core.h"
#include "resources/resources.h"

namespace {

constexpr int32_t SEMILLA_MEMORIA = 33;    // added to the word count by encode
constexpr int32_t SEMILLA_FICHERO = 1133;  // added to the byte count of a file's data
constexpr size_t MAX_CLAVE = 127;          // key bytes that reach the state
constexpr size_t CABECERA_ZX = 12;         // signature and uncompressed length

// Errors of the file operations.
constexpr int32_t ERR_MEMORIA = 100, ERR_FICHERO = 105, ERR_LECTURA = 127, ERR_RANGO = 182;

// The key as a game string: a value 1..255 is that one character; longer
// texts give their first 127 bytes; text past the end of memory is cut there.
void lee_clave(int32_t s, char (&k)[MAX_CLAVE + 1]) {
  std::memset(k, 0, sizeof k);
  if (static_cast<uint32_t>(s) < 256) {
    k[0] = static_cast<char>(s);
    return;
  }
  if (static_cast<uint32_t>(s) >= mem_words) return;
  const char *t = reinterpret_cast<const char *>(memb) + static_cast<size_t>(s) * 4;
  const size_t max = (static_cast<size_t>(mem_words) - static_cast<uint32_t>(s)) * 4;
  std::memcpy(k, t, strnlen(t, std::min(max, MAX_CLAVE)));
}

bool firmado(const uint8_t *in, size_t len, const uint8_t (&firma)[8]) {
  return len >= sizeof firma && std::memcmp(in, firma, sizeof firma) == 0;
}

// Moves the turn's deadline later by the time the files took.
struct Cronometro {
  int32_t antes = get_reloj();
  ~Cronometro() { max_reloj += get_reloj() - antes; }
};

// The whole of a file: 0, or the error to raise.
int32_t lee_entero(const std::string &path, std::string &datos) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return ERR_FICHERO;
  long largo = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  if (largo < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return ERR_FICHERO;
  }
  if (largo > MAX_CODIFICADO) {
    std::fclose(f);
    return ERR_MEMORIA;
  }
  try {
    datos.assign(static_cast<size_t>(largo), '\0');
  } catch (const std::bad_alloc &) {
    std::fclose(f);
    return ERR_MEMORIA;
  }
  size_t n = std::fread(datos.data(), 1, datos.size(), f);
  std::fclose(f);
  return n == datos.size() ? 0 : ERR_LECTURA;
}

// Replaces the file at `path` with `contenido`. The new bytes go to a
// temporary beside it, named after the file's directory and name with
// `sufijo` (data/save.dat: data/savedj!) when that name is free, which then
// takes the file's place; until then the file keeps its old bytes, and a
// failure anywhere leaves it untouched (error 105).
int32_t reemplaza(const std::string &path, const std::string &contenido, const char *sufijo) {
  char dir[MAX_PATH_LEN], fname[MAX_PATH_LEN];
  _splitpath(path.c_str(), nullptr, dir, fname, nullptr);
  const std::string copia = std::string(dir) + fname + sufijo;
  packfile_del(path.c_str());
  FlujoSeguro s;
  if (!plat_abre_seguro(path, "wb", copia.c_str(), s)) return ERR_FICHERO;
  if (std::fwrite(contenido.data(), 1, contenido.size(), s.f) != contenido.size()) {
    plat_descarta_seguro(s);
    return ERR_FICHERO;
  }
  return plat_confirma_seguro(s) ? 0 : ERR_FICHERO;
}

// Runs `op` on every file the mask finds (directory search, attribute 0) as
// the mask's directory + name; a failing file raises its error, makes the result 0, and
// the next file is still processed.
template <class Op>
int32_t por_mascara(int32_t mascara, Op op) {
  char mask[MAX_PATH_LEN];
  if (!texto_juego(mascara, mask, sizeof mask)) return 1;  // too long to name any file
  std::replace(mask, mask + std::strlen(mask), '\\', '/');
  Cronometro c;
  std::vector<std::string> nombres;
  find_t r{};
  // The prefix is the directory the search listed: the mask's own, as it is
  // spelt on disk.
  for (unsigned k = _dos_findfirst(mask, 0, &r); k == 0; k = _dos_findnext(&r)) nombres.push_back(r.dir + r.name);
  int32_t resultado = 1;
  for (const std::string &n : nombres) {
    if (int32_t err = op(n)) {
      resultado = 0;
      e(err);
    }
  }
  return resultado;
}

int32_t cifra_fichero(const std::string &path, bool codifica, const char *clave) {
  std::string datos, nuevo;
  if (int32_t err = lee_entero(path, datos)) return err;
  switch (cifra_datos(codifica, reinterpret_cast<const uint8_t *>(datos.data()), datos.size(), clave, nuevo)) {
    case Cambio::OMITIDO: return 0;
    case Cambio::SIN_MEMORIA: return ERR_MEMORIA;
    case Cambio::HECHO: break;
  }
  return reemplaza(path, nuevo, "dj!");
}

int32_t comprime_fichero(const std::string &path, bool comprime) {
  std::string datos, nuevo;
  if (int32_t err = lee_entero(path, datos)) return err;
  switch (comprime_datos(comprime, reinterpret_cast<const uint8_t *>(datos.data()), datos.size(), nuevo)) {
    case Cambio::OMITIDO: return 0;
    case Cambio::SIN_MEMORIA: return ERR_MEMORIA;
    case Cambio::HECHO: break;
  }
  return reemplaza(path, nuevo, "ZX!");
}

}  // namespace

uint8_t rndb() { return rnd_de(seed_coder); }

void init_rnd_coder(int32_t n, const char *key) {
  const uint32_t u = static_cast<uint32_t>(n);
  for (int k = 0; k < 128; k++) seed_coder[k] = static_cast<uint8_t>(u >> (8 * (k & 3)));
  if (key)
    for (size_t k = 0; k < MAX_CLAVE && key[k]; k++) seed_coder[k] ^= static_cast<uint8_t>(key[k]);
  seed_coder[127] &= 0x7F;
  for (int k = 0; k < 2048; k++) rndb();
}

Cambio cifra_datos(bool codifica, const uint8_t *in, size_t len, const char *key, std::string &out) {
  const bool tiene = firmado(in, len, FIRMA_DJ);
  if (codifica == tiene) return Cambio::OMITIDO;
  const uint8_t *datos = codifica ? in : in + sizeof FIRMA_DJ;
  const size_t n = codifica ? len : len - sizeof FIRMA_DJ;
  if (n > static_cast<size_t>(MAX_CODIFICADO)) return Cambio::SIN_MEMORIA;
  try {
    out.assign(codifica ? reinterpret_cast<const char *>(FIRMA_DJ) : "", codifica ? sizeof FIRMA_DJ : 0);
    out.append(reinterpret_cast<const char *>(datos), n);
  } catch (const std::bad_alloc &) {
    return Cambio::SIN_MEMORIA;
  }
  init_rnd_coder(static_cast<int32_t>(n + SEMILLA_FICHERO), key);
  char *p = out.data() + (codifica ? sizeof FIRMA_DJ : 0);
  for (size_t i = 0; i < n; i++) p[i] = static_cast<char>(p[i] ^ rndb());
  return Cambio::HECHO;
}

Cambio comprime_datos(bool comprime, const uint8_t *in, size_t len, std::string &out) {
  const bool tiene = firmado(in, len, FIRMA_ZX);
  if (comprime == tiene) return Cambio::OMITIDO;
  if (len > static_cast<size_t>(MAX_CODIFICADO)) return Cambio::SIN_MEMORIA;
  try {
    if (comprime) {
      uLongf cabe = std::max<uLongf>(len + 256 + len / 100, compressBound(len));
      out.assign(CABECERA_ZX + cabe, '\0');
      uint8_t *d = reinterpret_cast<uint8_t *>(out.data());
      if (compress(d + CABECERA_ZX, &cabe, in, static_cast<uLong>(len)) != Z_OK) return Cambio::SIN_MEMORIA;
      // Compression that saves less than the header costs is not done.
      if (static_cast<int64_t>(cabe) >= static_cast<int64_t>(len) - static_cast<int64_t>(CABECERA_ZX))
        return Cambio::OMITIDO;
      std::memcpy(d, FIRMA_ZX, sizeof FIRMA_ZX);
      res_pon32(d + sizeof FIRMA_ZX, static_cast<int32_t>(len));
      out.resize(CABECERA_ZX + cabe);
      return Cambio::HECHO;
    }
    if (len < CABECERA_ZX) return Cambio::SIN_MEMORIA;
    const int32_t largo = res_lee32(in + sizeof FIRMA_ZX);
    if (largo < 0 || largo > MAX_CODIFICADO) return Cambio::SIN_MEMORIA;
    out.assign(static_cast<size_t>(largo), '\0');
    uLongf n = static_cast<uLongf>(largo);
    // A stream that gives fewer bytes than the header promised is as broken
    // as one that does not expand at all.
    if (uncompress(reinterpret_cast<uint8_t *>(out.data()), &n, in + CABECERA_ZX,
                   static_cast<uLong>(len - CABECERA_ZX)) != Z_OK ||
        n != static_cast<uLongf>(largo))
      return Cambio::SIN_MEMORIA;
    return Cambio::HECHO;
  } catch (const std::bad_alloc &) {
    return Cambio::SIN_MEMORIA;
  }
}

// ------------------------------------------------------------ built-ins ---

int32_t bi_encode() {
  const int32_t offset = arg(0), size = arg(1);
  if (!rango_juego(offset, size)) return e(ERR_RANGO), 0;
  char clave[MAX_CLAVE + 1];
  lee_clave(arg(2), clave);
  init_rnd_coder(static_cast<int32_t>(static_cast<uint32_t>(size) + SEMILLA_MEMORIA), clave);
  uint8_t *p = memb + static_cast<size_t>(offset) * 4;
  for (size_t i = 0; i < static_cast<size_t>(size) * 4; i++) p[i] ^= rndb();
  return 1;
}

int32_t bi_encode_file() {
  char clave[MAX_CLAVE + 1];
  lee_clave(arg(1), clave);
  return por_mascara(arg(0), [&](const std::string &f) { return cifra_fichero(f, true, clave); });
}

int32_t bi_decode_file() {
  char clave[MAX_CLAVE + 1];
  lee_clave(arg(1), clave);
  return por_mascara(arg(0), [&](const std::string &f) { return cifra_fichero(f, false, clave); });
}

int32_t bi_compress_file() {
  return por_mascara(arg(0), [](const std::string &f) { return comprime_fichero(f, true); });
}

int32_t bi_uncompress_file() {
  return por_mascara(arg(0), [](const std::string &f) { return comprime_fichero(f, false); });
}
