// Data-file access: the packfile, the path variants on disk, the archive
// appended to the player (or "data.qor") and its temporary files.
// Writes full, packptr, zip, zipptr, tmpnames, tmpcount and the packfile directory.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <minizip/unzip.h>
#include <zlib.h>

#include "core/cadenas.h"
#include "core/core.h"
#include "platform/paths.h"
#include "resources/resources.h"

namespace {

// 256 << 20 is 268,435,456 bytes; read_packfile returns -2 for a larger entry, and qorz_open_file
// reads nothing from one.
constexpr int64_t MAX_DATA = 256 << 20;  // larger entries are refused as out of memory

// Rewrites the caller's buffer in place, so read_packfile, qor_open_file and open_save_file all
// leave the name with forward slashes.
void barras(char *s) {
  for (; *s; s++)
    if (*s == '\\') *s = '/';
}


// Index of the directory entry for `name`, -1 none.
int32_t busca_entrada(const char *name) {
  // Entries are copied out with memcpy one at a time and the first match wins. An entry whose
  // first name byte is 0 has been deleted by packfile_del. The size test makes strncmp cover the
  // key's terminator, so only an exact name matches, not a longer one with the same start.
  if (npackfiles <= 0 || !packdir) return -1;
  const std::string clave = clave_packfile(name);
  for (int32_t i = 0; i < npackfiles; i++) {
    PackEntry en;
    std::memcpy(&en, packdir + static_cast<size_t>(i) * sizeof en, sizeof en);
    if (en.name[0] && std::strncmp(en.name, clave.c_str(), sizeof en.name) == 0 &&
        clave.size() < sizeof en.name)
      return i;
  }
  return -1;
}

// The archive lookup's trace lines: debugging output, so on stderr and only
// with --diagnostics; standard output stays the game's users'.
[[gnu::format(printf, 1, 2)]] void traza(const char *fmt, ...) {
  if (!opt.diagnostics) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
}

void pon_full(const std::string &s) { std::snprintf(full, sizeof full, "%s", s.c_str()); }

FILE *abre(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f) pon_full(path);
  return f;
}

}  // namespace

// The directory is dropped, so "data/save.dat" and "save.dat" give the same key and share one
// packfile entry.
std::string clave_packfile(const char *name) {
  char fname[MAX_PATH_LEN], ext[MAX_PATH_LEN];
  _splitpath(name, nullptr, nullptr, fname, ext);
  return mayusculas(std::string(fname) + ext);
}

// Returns -1 when there is no entry or the packfile will not open. Returns 0 for an empty,
// out-of-file or short entry. Returns -2 for an oversized entry or a failed allocation, read or
// inflate. Otherwise it returns the length, and the inflated bytes are left in packptr.
int32_t read_packfile(char *name) {
  barras(name);
  int32_t i = busca_entrada(name);
  if (i < 0) return -1;
  PackEntry en;
  std::memcpy(&en, packdir + static_cast<size_t>(i) * sizeof en, sizeof en);
  if (en.len <= 0 || en.packed_len <= 0 || en.offset < 0) return 0;
  if (en.len > MAX_DATA || en.packed_len > MAX_DATA) return -2;
  FILE *f = std::fopen(packfile, "rb");
  if (!f) return -1;
  // The stored bytes must lie inside the packfile.
  long tam = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  if (tam < 0 || static_cast<int64_t>(en.offset) + en.packed_len > tam) {
    std::fclose(f);
    return 0;
  }
  uint8_t *dst = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(en.len)));
  uint8_t *src = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(en.packed_len)));
  if (!dst || !src) {
    std::free(dst), std::free(src), std::fclose(f);
    return -2;
  }
  bool leido = std::fseek(f, en.offset, SEEK_SET) == 0 &&
               std::fread(src, 1, static_cast<size_t>(en.packed_len), f) == static_cast<size_t>(en.packed_len);
  std::fclose(f);
  // n starts as the buffer's capacity and uncompress sets it to the bytes actually produced.
  uLongf n = static_cast<uLongf>(en.len);
  int r = leido ? uncompress(dst, &n, src, static_cast<uLong>(en.packed_len)) : Z_DATA_ERROR;
  std::free(src);
  if (r != Z_OK || n != static_cast<uLongf>(en.len)) {
    std::free(dst);
    // A stream shorter than its stated length is an entry that lies.
    return r == Z_OK ? 0 : -2;
  }
  packptr = dst;
  return en.len;
}

void packfile_del(const char *name) {
  int32_t i = busca_entrada(name);
  if (i < 0) return;
  FILE *f = std::fopen(packfile, "rb+");
  if (!f) return;
  // Only the first name byte is cleared. The packfile keeps the stored bytes, and the whole
  // directory is written back at byte 24.
  packdir[static_cast<size_t>(i) * sizeof(PackEntry)] = 0;
  if (std::fseek(f, 24, SEEK_SET) == 0)
    std::fwrite(packdir, sizeof(PackEntry), static_cast<size_t>(npackfiles), f);
  std::fclose(f);
}

FILE *qor_open_file(char *name) {
  if (!name || !*name) return nullptr;
  barras(name);
  char dir[MAX_PATH_LEN], fname[MAX_PATH_LEN], ext[MAX_PATH_LEN];
  _splitpath(name, nullptr, dir, fname, ext);
  const std::string N = fname, E = ext, X = E.empty() ? "" : E.substr(1), nombre = name;
  // For "maps\Level.map" the candidates are "maps/Level.map", then "map/maps/Level.map", then
  // "Level.map", then "map/Level.map", each followed by its case variants.
  const std::string paso2 = (!X.empty() && name[0] != '/' ? X + "/" : X) + nombre;
  const std::string paso4 = N + E;
  const std::string paso7 = (X.empty() ? "" : X + "/") + N + E;
  const std::string variantes[] = {nombre, paso2, mayusculas(paso2), paso4, mayusculas(paso4),
                                   minusculas(paso4), paso7, minusculas(paso7)};
  for (const std::string &v : variantes)
    if (FILE *f = abre(v)) return f;
  // An archive hit leaves in full the lowercased extension-directory form of the name, not a path
  // on disk.
  if (FILE *f = memz_open_file(name)) {
    pon_full(minusculas(paso7));
    return f;
  }
  // Files copied from a disk that ignores letter case keep any spelling.
  for (const std::string &v : {nombre, paso7, paso4}) {
    std::string real;
    if (resuelve_sin_caso(v, real))
      if (FILE *f = abre(real)) return f;
  }
  // An empty full tells callers that no file was found.
  full[0] = 0;
  return nullptr;
}

// Looks in the archive for the bare name first, then for the lowercased extension-directory form.
// The entry's bytes are handed back as a temporary file stream.
FILE *memz_open_file(const char *name) {
  std::string nombre = name;
  std::replace(nombre.begin(), nombre.end(), '\\', '/');
  char fname[MAX_PATH_LEN], ext[MAX_PATH_LEN];
  _splitpath(nombre.c_str(), nullptr, nullptr, fname, ext);
  const std::string N = fname, E = ext, X = E.empty() ? "" : E.substr(1);
  int32_t len = qorz_open_file((N + E).c_str());
  if (len <= 0) len = qorz_open_file(minusculas((X.empty() ? "" : X + "/") + N + E).c_str());
  if (len <= 0) return nullptr;
  traza("zipptr %x, len: %d\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(zipptr)), len);
  return qor_fmemopen(zipptr, len);
}

int32_t qorz_open_file(const char *name) {
  // The archive is reopened on every lookup and closed before returning, so zip is null again
  // afterwards.
  if (zip) {
    unzClose(zip);
    zip = nullptr;
  }
  traza("qorz open file: [%s]\n", name);
  // A nonzero datastartpos means the archive is appended to the player's own executable. Otherwise
  // data.qor is opened relative to the current directory.
  const char *archivo = datastartpos != 0 ? exebin : "data.qor";
  zip = unzOpen(archivo);
  traza("loaded zip: %x %s %d\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(zip)), exebin,
        static_cast<int>(datastartpos));
  if (!zip) return 0;
  int32_t leidos = 0;
  traza("Looking for %s\n", name);
  unz_file_info info;
  // In minizip a case-sensitivity value of 2 makes the name match ignore letter case.
  if (unzGoToFirstFile(zip) == UNZ_OK && unzLocateFile(zip, name, 2) == UNZ_OK &&
      unzOpenCurrentFile(zip) == UNZ_OK) {
    if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        info.uncompressed_size > 0 && info.uncompressed_size <= static_cast<uLong>(MAX_DATA)) {
      // The previous buffer is released only once an entry of acceptable size is found. A later
      // short read still returns 0 and leaves this new buffer in place.
      std::free(zipptr);
      zipptr = static_cast<uint8_t *>(std::malloc(info.uncompressed_size));
      if (zipptr) {
        traza("FOUND IT!\n");
        int n = unzReadCurrentFile(zip, zipptr, static_cast<unsigned>(info.uncompressed_size));
        traza("Read %d of %d byte\n", n, static_cast<int>(info.uncompressed_size));
        // An entry whose data is shorter than stated or fails its check is refused.
        if (n == static_cast<int>(info.uncompressed_size) && unzCloseCurrentFile(zip) == UNZ_OK) leidos = n;
      }
    } else {
      unzCloseCurrentFile(zip);
    }
  }
  unzClose(zip);
  zip = nullptr;
  return leidos;
}

FILE *qor_fmemopen(const uint8_t *bytes, int32_t len) {
  std::string path;
  // The bytes are written out and the stream rewound so that reading starts at the first byte. On
  // any failure the temporary file is deleted.
  FILE *f = plat_temporal("fmemopen", path);
  if (!f) return nullptr;
  if (std::fwrite(bytes, 1, static_cast<size_t>(len), f) != static_cast<size_t>(len) || std::fflush(f) != 0 ||
      std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    std::remove(path.c_str());
    return nullptr;
  }
  if (tmpcount < MAX_TMPNAMES) {
    static bool registrado = false;
    // registrado stays false when atexit fails, so the next call tries to register closefiles
    // again.
    if (!registrado) registrado = std::atexit(closefiles) == 0;
    tmpnames[tmpcount++] = strdup(path.c_str());
  } else {
    // The table is full: the name goes now; the open stream still reads it.
    std::remove(path.c_str());
  }
  return f;
}

// Names are taken from the top of the table. Once it has run, tmpcount is 0, so a second call does
// nothing.
void closefiles() {
  while (tmpcount > 0) {
    char *n = tmpnames[--tmpcount];
    if (n) std::remove(n);
    std::free(n);
    tmpnames[tmpcount] = nullptr;
  }
}

FILE *open_save_file(char *name, FlujoSeguro &out) {
  // The name is dropped from the packfile directory before the disk file is written.
  packfile_del(name);
  barras(name);
  char fname[MAX_PATH_LEN], ext[MAX_PATH_LEN];
  _splitpath(name, nullptr, nullptr, fname, ext);
  const std::string N = fname, E = ext, X = E.empty() ? "" : E.substr(1);
  // The directory part of name is ignored. For "save.dat" the candidates are "dat/save.dat", then
  // "save.dat".
  for (const std::string &v : {(X.empty() ? "" : X + "/") + N + E, N + E}) {
    if (plat_abre_seguro(v, "wb", nullptr, out)) {
      pon_full(v);
      return out.f;
    }
  }
  full[0] = 0;
  return nullptr;
}
