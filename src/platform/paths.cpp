// Host file layer: path splitting, directory search by mask, directory
// changes, case-insensitive resolution, temporary files and files replaced
// only once fully written (POSIX).
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Temporaries of plat_abre_seguro without a name of their own start with this.
static constexpr char PREFIJO_SEGURO[] = ".deraz-";

static void copia_corta(char *dst, const char *src, size_t n) {
  if (!dst) return;
  size_t m = std::min(n, static_cast<size_t>(MAX_PATH_LEN - 1));
  std::memcpy(dst, src, m);
  dst[m] = 0;
}

void _splitpath(const char *path, char *drive, char *dir, char *fname, char *ext) {
  if (drive) drive[0] = 0;
  const char *barra = std::strrchr(path, '/');
  const char *resto = barra ? barra + 1 : path;
  copia_corta(dir, path, static_cast<size_t>(resto - path));
  const char *punto = std::strchr(resto, '.');
  size_t n = punto ? static_cast<size_t>(punto - resto) : std::strlen(resto);
  copia_corta(fname, resto, n);
  copia_corta(ext, punto ? punto : "", punto ? std::strlen(punto) : 0);
}

void _makepath(char *path, const char *drive, const char *dir, const char *fname, const char *ext) {
  std::string s = std::string(drive ? drive : "") + (dir ? dir : "") + (fname ? fname : "") + (ext ? ext : "");
  copia_corta(path, s.c_str(), s.size());
}

char *_fullpath(char *buf, const char *path, size_t len) {
  if (len == 0) return buf;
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
  if (!std::strcmp(mask, "*.*")) {
    return n > 1 && std::strchr(name + 1, '.') != nullptr;  // a '.' anywhere but first
  }
  if (std::strchr(mask, '*')) {
    // Taken as "*.ext": only the name's last three characters are compared.
    if (std::strlen(mask) < 2 || n < 3) return false;
    return !std::strcmp(name + n - 3, mask + 2);
  }
  return !std::strcmp(mask, name);
}

// DOS date and time words of a host time (local time, 1980..2107).
static void fecha_dos(time_t t, uint16_t &fecha, uint16_t &hora) {
  struct tm tm {};
  if (!localtime_r(&t, &tm)) tm = {};
  if (tm.tm_year + 1900 < 1980) tm = {}, tm.tm_year = 80, tm.tm_mday = 1;
  if (tm.tm_year + 1900 > 2107) tm.tm_year = 2107 - 1900;
  fecha = static_cast<uint16_t>(tm.tm_mday | (tm.tm_mon + 1) << 5 | (tm.tm_year + 1900 - 1980) << 9);
  hora = static_cast<uint16_t>(std::min(tm.tm_sec, 59) / 2 | tm.tm_min << 5 | tm.tm_hour << 11);
}

// Fills rec from the host entry `ruta` (named `nombre`); false when it is gone.
static bool datos_entrada(const std::string &ruta, const std::string &nombre, find_t *rec) {
  struct stat st;
  if (stat(ruta.c_str(), &st) != 0) return false;
  const bool dir = S_ISDIR(st.st_mode);
  rec->attrib = dir ? 0x10 : 0x20;
  if (access(ruta.c_str(), W_OK) != 0) rec->attrib |= 0x01;
  rec->size = dir ? 0 : static_cast<uint32_t>(std::min<off_t>(st.st_size, UINT32_MAX));
  fecha_dos(st.st_mtime, rec->wr_date, rec->wr_time);
  std::snprintf(rec->name, sizeof rec->name, "%s", nombre.c_str());
  return true;
}

unsigned _dos_findnext(find_t *rec) {
  const bool sistema = rec->attr & 0x04;
  while (rec->next < rec->listing.size()) {
    const std::string nombre = rec->listing[rec->next++];
    if (!nombre.compare(0, sizeof PREFIJO_SEGURO - 1, PREFIJO_SEGURO)) continue;
    find_t e{};
    if (!datos_entrada(rec->dir + nombre, nombre, &e)) continue;
    const std::string baja = minusculas(nombre);
    const bool es_dir = e.attrib & 0x10;
    bool toma;
    if (es_dir && (rec->attr == 0x10 || (sistema && (rec->attr & 0x10))))
      toma = !std::strcmp(rec->mask, "*.*") || baja == rec->mask || mascara_coincide(rec->mask, baja.c_str());
    else if (!es_dir && (rec->attr == 0 || sistema))
      toma = mascara_coincide(rec->mask, baja.c_str());
    else
      toma = false;
    if (toma) {
      std::memcpy(rec->name, e.name, sizeof rec->name);
      rec->attrib = e.attrib;
      rec->size = e.size;
      rec->wr_date = e.wr_date;
      rec->wr_time = e.wr_time;
      return 0;
    }
  }
  rec->listing.clear();
  rec->next = 0;
  return 1;
}

unsigned _dos_findfirst(const char *mask, unsigned attr, find_t *rec) {
  const char *barra = std::strrchr(mask, '/');
  rec->dir.assign(mask, barra ? static_cast<size_t>(barra + 1 - mask) : 0);
  std::snprintf(rec->mask, sizeof rec->mask, "%s", minusculas(barra ? barra + 1 : mask).c_str());
  rec->attr = attr;
  // A directory written in another letter case than on disk is found too.
  std::string real;
  if (!rec->dir.empty() && access(rec->dir.c_str(), F_OK) != 0 && resuelve_sin_caso(rec->dir, real))
    rec->dir = real;
  // The listing starts with "." and ".." and then the other entries sorted by
  // name, so that the first entry passed over unseen is always ".".
  std::vector<std::string> lista;
  if (DIR *d = opendir(rec->dir.empty() ? "." : rec->dir.c_str())) {
    std::vector<std::string> resto;
    while (dirent *de = readdir(d))
      if (std::strcmp(de->d_name, ".") && std::strcmp(de->d_name, "..")) resto.emplace_back(de->d_name);
    closedir(d);
    std::sort(resto.begin(), resto.end());
    lista = {".", ".."};
    lista.insert(lista.end(), resto.begin(), resto.end());
  }
  rec->listing = std::move(lista);
  rec->next = 1;
  return _dos_findnext(rec);
}

void plat_crea_dirs(const char *path) {
  const std::string p = path;
  for (size_t i = 0; i < p.size(); i++)
    if (p[i] == '/' && i > 0 && p[i - 1] != ':') mkdir(p.substr(0, i).c_str(), 0777);
  if (!p.empty()) mkdir(p.c_str(), 0777);
}

bool plat_borra_fichero(const char *path) {
  struct stat st;
  return lstat(path, &st) == 0 && !S_ISDIR(st.st_mode) && unlink(path) == 0;
}

bool plat_borra_dir(const char *path) { return rmdir(path) == 0; }

void _dos_setdrive(unsigned drive, unsigned *total) {
  // Only 1..26 name a letter; other numbers would wrap round to any byte.
  if (drive >= 1 && drive <= 26) {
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
  std::string hecho = path[0] == '/' ? "/" : "";
  size_t i = path[0] == '/' ? 1 : 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string parte = path.substr(i, j - i);
    i = j + 1;
    if (parte.empty() || parte == "." || parte == "..") {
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
  std::string plantilla = std::string(dir) + "/" + prefix + "XXXXXX";
  std::vector<char> buf(plantilla.begin(), plantilla.end());
  buf.push_back(0);
  int fd = mkstemp(buf.data());
  if (fd < 0) return nullptr;
  FILE *f = fdopen(fd, "w+b");
  if (!f) {
    close(fd);
    unlink(buf.data());
    return nullptr;
  }
  path = buf.data();
  return f;
}

// ------------------------------------------------------- safe replacing ---

// Copies the whole of file `src` to descriptor `fd`.
static bool copia_a(const char *src, int fd) {
  int in = open(src, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  static char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t hecho = 0; ok && hecho < n;) {
      ssize_t w = write(fd, buf + hecho, static_cast<size_t>(n - hecho));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else hecho += w;
    }
    if (!ok) break;
  }
  close(in);
  return ok;
}

// `path` made absolute, so that a stream still finds its file after the game
// changes the working directory.
static std::string absoluta(const std::string &path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

bool plat_abre_seguro(const std::string &destino_pedido, const char *modo, const char *temporal_pedido,
                      FlujoSeguro &out) {
  out = FlujoSeguro{};
  const std::string destino = absoluta(destino_pedido);
  const std::string temporal = temporal_pedido && *temporal_pedido ? absoluta(temporal_pedido) : "";
  const char tipo = modo[0];
  struct stat st;
  const bool existe = stat(destino.c_str(), &st) == 0;
  // Refused where the host would refuse opening the file itself.
  if (existe && S_ISDIR(st.st_mode)) return errno = EISDIR, false;
  if (existe && access(destino.c_str(), W_OK) != 0) return false;
  if (!existe && tipo == 'r') return errno = ENOENT, false;
  const size_t barra = destino.rfind('/');
  const std::string dir = barra == std::string::npos ? "" : destino.substr(0, barra + 1);
  const std::string base = destino.substr(dir.size());
  if (base.empty()) return errno = EISDIR, false;

  int fd = -1;
  std::string nombre;
  if (!temporal.empty()) {
    nombre = temporal;
    fd = open(nombre.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd < 0) {
    std::string plantilla = dir + PREFIJO_SEGURO + base.substr(0, 64) + "-XXXXXX";
    std::vector<char> buf(plantilla.begin(), plantilla.end());
    buf.push_back(0);
    fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return false;
    nombre = buf.data();
  }
  // The new file gets the old one's permissions, or the usual ones.
  mode_t m;
  if (existe) {
    m = st.st_mode & 07777;
  } else {
    mode_t mascara = umask(0);
    umask(mascara);
    m = 0666 & ~mascara;
  }
  if (fchmod(fd, m) != 0) { /* the temporary keeps its private permissions */ }
  bool ok = true;
  if (existe && tipo != 'w') ok = copia_a(destino.c_str(), fd);
  if (ok && tipo == 'a') ok = fcntl(fd, F_SETFL, O_APPEND) == 0;
  if (ok) ok = lseek(fd, 0, tipo == 'a' ? SEEK_END : SEEK_SET) >= 0;
  FILE *f = ok ? fdopen(fd, modo) : nullptr;
  if (!f) {
    int err = errno;
    close(fd);
    unlink(nombre.c_str());
    errno = err;
    return false;
  }
  out.f = f;
  out.temporal = nombre;
  out.destino = destino;
  return true;
}

bool plat_confirma_seguro(FlujoSeguro &s) {
  if (!s.f) return false;
  bool ok = std::fflush(s.f) == 0;
  ok = fsync(fileno(s.f)) == 0 && ok;
  ok = std::fclose(s.f) == 0 && ok;
  s.f = nullptr;
  ok = ok && rename(s.temporal.c_str(), s.destino.c_str()) == 0;
  if (!ok) {
    unlink(s.temporal.c_str());
    return false;
  }
  // The new name itself is made durable too.
  const size_t barra = s.destino.rfind('/');
  const std::string dir = barra == std::string::npos ? "." : s.destino.substr(0, barra + 1);
  int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    if (fsync(d) != 0) { /* the rename stands even where the directory cannot be synced */ }
    close(d);
  }
  return true;
}

void plat_descarta_seguro(FlujoSeguro &s) {
  if (!s.f) return;
  std::fclose(s.f);
  s.f = nullptr;
  unlink(s.temporal.c_str());
}
