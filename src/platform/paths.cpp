// Host file layer: path splitting, directory search by mask, directory
// changes, case-insensitive resolution and temporary files (POSIX).
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// Copies at most n bytes, capped at MAX_PATH_LEN − 1, and always terminates; a null dst is
// skipped, so callers pass null for parts they do not want.
static void copia_corta(char *dst, const char *src, size_t n) {
  if (!dst) return;
  size_t m = std::min(n, static_cast<size_t>(MAX_PATH_LEN - 1));
  std::memcpy(dst, src, m);
  dst[m] = 0;
}

void _splitpath(const char *path, char *drive, char *dir, char *fname, char *ext) {
  if (drive) drive[0] = 0;
  // Splits at the last '/', and the extension starts at the first '.' of the name: "a/b.tar.gz"
  // gives dir "a/", fname "b", ext ".tar.gz"; drive is always empty.
  const char *barra = std::strrchr(path, '/');
  const char *resto = barra ? barra + 1 : path;
  copia_corta(dir, path, static_cast<size_t>(resto - path));
  const char *punto = std::strchr(resto, '.');
  size_t n = punto ? static_cast<size_t>(punto - resto) : std::strlen(resto);
  copia_corta(fname, resto, n);
  copia_corta(ext, punto ? punto : "", punto ? std::strlen(punto) : 0);
}

void _makepath(char *path, const char *drive, const char *dir, const char *fname, const char *ext) {
  // Joined with no separators added, so dir must already end in '/'.
  std::string s = std::string(drive ? drive : "") + (dir ? dir : "") + (fname ? fname : "") + (ext ? ext : "");
  copia_corta(path, s.c_str(), s.size());
}

char *_fullpath(char *buf, const char *path, size_t len) {
  if (len == 0) return buf;
  // The path is copied as given, cut to len − 1 bytes, not resolved.
  std::snprintf(buf, len, "%s", path);
  return buf;
}

// ------------------------------------------------------ directory search ---

static std::string minusculas(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool mascara_coincide(const char *mask, const char *name) {
  if (!std::strcmp(mask, "*")) return true;
  size_t n = std::strlen(name);
  // "*.*" takes names with a '.' past the first character: "a.b" matches, ".profile" and "readme"
  // do not.
  if (!std::strcmp(mask, "*.*")) {
    return n > 1 && std::strchr(name + 1, '.') != nullptr;  // a '.' anywhere but first
  }
  if (std::strchr(mask, '*')) {
    // Taken as "*.ext": only the name's last three characters are compared.
    if (std::strlen(mask) < 2 || n < 3) return false;
    // For "*.dat", "x.dat" matches but so does "xdat"; a mask with a longer extension such as
    // "*.jpeg" never matches.
    return !std::strcmp(name + n - 3, mask + 2);
  }
  return !std::strcmp(mask, name);
}

// Fills rec from the host entry `nombre`; false when the entry is gone.
static bool datos_entrada(const std::string &nombre, find_t *rec) {
  struct stat st;
  if (stat(nombre.c_str(), &st) != 0) return false;
  // DOS attribute bytes, 0x10 for a directory and 0x20 for a file; sizes past 32 bits are cut.
  rec->attrib = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
  rec->size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(st.st_size);
  std::snprintf(rec->name, sizeof rec->name, "%s", nombre.c_str());
  return true;
}

unsigned _dos_findnext(find_t *rec) {
  // Resumes where the last call stopped; an entry deleted since the listing was taken is skipped.
  while (rec->next < rec->listing.size()) {
    const std::string nombre = rec->listing[rec->next++];
    find_t e{};
    if (!datos_entrada(nombre, &e)) continue;
    const std::string baja = minusculas(nombre);
    bool toma;
    // Attribute 0x10 asks for directories only, any other nonzero attribute finds nothing, and 0
    // finds everything but directories; names are compared in lower case, as the mask was stored.
    if (rec->attr == 0x10)
      toma = e.attrib == 0x10 && (!std::strcmp(rec->mask, "*.*") || baja == rec->mask ||
                                  mascara_coincide(rec->mask, baja.c_str()));
    else if (rec->attr != 0)
      toma = false;
    else
      toma = e.attrib != 0x10 && mascara_coincide(rec->mask, baja.c_str());
    if (toma) {
      std::memcpy(rec->name, e.name, sizeof rec->name);
      rec->attrib = e.attrib;
      rec->size = e.size;
      return 0;
    }
  }
  // Once the listing runs out it is released and 1 is returned, meaning no more entries.
  rec->listing.clear();
  rec->next = 0;
  return 1;
}

unsigned _dos_findfirst(const char *mask, unsigned attr, find_t *rec) {
  std::snprintf(rec->mask, sizeof rec->mask, "%s", minusculas(mask).c_str());
  rec->attr = attr;
  // The listing starts with "." and ".." and then the other entries sorted by
  // name, so that the first entry passed over unseen is always ".".
  std::vector<std::string> lista{".", ".."};
  if (DIR *d = opendir(".")) {
    std::vector<std::string> resto;
    while (dirent *de = readdir(d))
      if (std::strcmp(de->d_name, ".") && std::strcmp(de->d_name, "..")) resto.emplace_back(de->d_name);
    closedir(d);
    std::sort(resto.begin(), resto.end());
    lista.insert(lista.end(), resto.begin(), resto.end());
  }
  rec->listing = std::move(lista);
  // Starting at 1 skips ".", so ".." is the first candidate.
  rec->next = 1;
  return _dos_findnext(rec);
}

void _dos_setdrive(unsigned drive, unsigned *total) {
  // Only 1..26 name a letter; other numbers would wrap round to any byte.
  if (drive >= 1 && drive <= 26) {
    // Drive 3 becomes "C:".
    char d[3] = {static_cast<char>(drive + 64), ':', 0};
    if (chdir(d) != 0) { /* a drive letter is no directory on this host */ }
  }
  if (total) *total = 26;
}

int _chdir(const char *path) {
  if (path && *path && chdir(path) != 0) { /* the result is always 0 */ }
  return 0;
}

// ---------------------------------------------------- case-blind lookup ---

bool resuelve_sin_caso(const std::string &path, std::string &out) {
  if (path.empty()) return false;
  // Walks the path one component at a time, looking each up in the directory built so far:
  // "Data/SAVE.dat" can come back as "data/save.DAT".
  std::string hecho = path[0] == '/' ? "/" : "";
  size_t i = path[0] == '/' ? 1 : 0;
  // The test uses <= so that the component after the last '/' is also looked up.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string parte = path.substr(i, j - i);
    i = j + 1;
    if (parte.empty() || parte == "." || parte == "..") {
      // Empty components from "//" or a trailing '/' are dropped, while "." and ".." are kept as
      // written.
      if (!parte.empty()) hecho += parte + (j < path.size() ? "/" : "");
      continue;
    }
    DIR *d = opendir(hecho.empty() ? "." : hecho.c_str());
    if (!d) return false;
    std::string hallado;
    const std::string buscado = minusculas(parte);
    while (dirent *de = readdir(d)) {
      if (minusculas(de->d_name) == buscado) {
        hallado = de->d_name;
        // With several case-blind matches and no exact one, the last one readdir returns is taken.
        if (hallado == parte) break;  // the exact spelling wins over others
      }
    }
    closedir(d);
    if (hallado.empty()) return false;
    hecho += hallado;
    if (j < path.size()) hecho += "/";
  }
  out = hecho;
  return true;
}

FILE *plat_temporal(const char *prefix, std::string &path) {
  const char *dir = std::getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  // TMPDIR, or /tmp when it is unset or empty; mkstemp replaces the six X's.
  std::string plantilla = std::string(dir) + "/" + prefix + "XXXXXX";
  std::vector<char> buf(plantilla.begin(), plantilla.end());
  buf.push_back(0);
  int fd = mkstemp(buf.data());
  if (fd < 0) return nullptr;
  // On success the FILE owns fd, and the caller must close it and delete the file; path is set
  // only then.
  FILE *f = fdopen(fd, "w+b");
  if (!f) {
    close(fd);
    unlink(buf.data());
    return nullptr;
  }
  path = buf.data();
  return f;
}
