// The game's own files: whole memory ranges (save, load), streams (fopen and
// its companions) through the open-file table, the directory listing and file
// information blocks, and directory changes, creation and removal.
// Writes tabfiles, full, unit_size, dirinfo, fileinfo and the filenames buffer.
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtin_decls.h"
#include "builtins/builtins.h"
#include "core/cadenas.h"
#include "core/core.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace {

constexpr int32_t MAX_NOMBRES = 1024;  // names dirinfo has room for
constexpr int32_t SLOT_NOMBRE = 16;    // bytes of one filenames slot: 15 characters and a zero

// Every file built-in first raises unit_size to 1 and counts in it.
int64_t unidad() {
  if (mem[glob::unit_size] < 1) mem[glob::unit_size] = 1;
  return mem[glob::unit_size];
}

// Moves the turn's deadline later by the time a file operation took.
struct Cronometro {
  int32_t antes = get_reloj();
  ~Cronometro() { max_reloj += get_reloj() - antes; }
};

int32_t redondea_unidades(int64_t bytes, int64_t u) {
  return static_cast<int32_t>(std::min<int64_t>((bytes + u - 1) / u, INT32_MAX));
}

uint8_t *bytes_de(int32_t word) { return memb + static_cast<size_t>(word) * 4; }

// The table entry of handle h, or null when h is not an open handle.
FlujoSeguro *flujo(int32_t h) {
  if (!(h & 1) || h < 1 || h > 2 * MAX_TABFILES - 1) return nullptr;
  FlujoSeguro &s = tabfiles[(h - 1) / 2];
  return s.f ? &s : nullptr;
}

// Closes a stream; a written one replaces its file now. True when all went well.
bool cierra(FlujoSeguro &s) {
  if (!s.f) return false;
  bool ok;
  if (s.temporal.empty()) {
    ok = std::fclose(s.f) == 0;
    s.f = nullptr;
  } else {
    ok = plat_confirma_seguro(s);
  }
  s = FlujoSeguro{};
  return ok;
}


// Path or mask of a directory built-in: back-slashes read as slashes (the
// game's string is left as it is).
bool ruta_juego(int32_t s, char (&buf)[MAX_PATH_LEN]) {
  if (!texto_juego(s, buf, sizeof buf)) return false;
  std::replace(buf, buf + std::strlen(buf), '\\', '/');
  return true;
}

// Opens one of fopen's paths: read-only streams directly, every other mode
// through a temporary that replaces the file when the stream is closed.
bool abre_flujo(const std::string &path, const std::string &modo, FlujoSeguro &s) {
  s = FlujoSeguro{};
  if (modo == "rb") {
    s.f = std::fopen(path.c_str(), "rb");
    return s.f != nullptr;
  }
  return plat_abre_seguro(path, modo.c_str(), nullptr, s);
}

void escribe_campo(int32_t byte, const std::string &texto, size_t cap) {
  uint8_t *d = bytes_de(glob::fileinfo) + byte;
  size_t n = std::min(texto.size(), cap - 1);
  std::memcpy(d, texto.data(), n);
  std::memset(d + n, 0, cap - n);
}
void escribe_entero(int32_t byte, int32_t v) { std::memcpy(bytes_de(glob::fileinfo) + byte, &v, 4); }

}  // namespace

bool texto_juego(int32_t s, char *buf, size_t cap, bool barras) {
  const int32_t lim = static_cast<int32_t>(std::min<size_t>(cap - 1, STR_SCRATCH));
  const int32_t n = lee_string(s, buf, lim);
  if (n == lim && string_len(s) > n) {
    buf[0] = 0;
    return false;
  }
  if (barras && static_cast<uint32_t>(s) >= 256)
    for (int32_t i = 0; i < n; i++)
      if (buf[i] == '\\') buf[i] = '/', memb[static_cast<size_t>(s) * 4 + static_cast<size_t>(i)] = '/';
  return true;
}

bool rango_juego(int64_t p, int64_t words) {
  if (words < 0 || p < INT32_MIN || p + words > INT32_MAX) return false;
  const int32_t a = static_cast<int32_t>(p), b = static_cast<int32_t>(p + words);
  if (!capar(a) || !capar(b)) return false;
  // A range that starts in the game's words ends there; one that starts in a
  // game block ends in that block.
  if (a <= imem_max) return b <= imem_max;
  if (words == 0) return true;
  const int k = busca_bloque(static_cast<uint32_t>(a));
  return k >= 0 && b <= qormalloc[k].end;
}

void inicia_ficheros() {
  for (FlujoSeguro &s : tabfiles) {
    if (s.temporal.empty() && s.f) std::fclose(s.f);
    else plat_descarta_seguro(s);
    s = FlujoSeguro{};
  }
}

void cierra_ficheros() {
  for (FlujoSeguro &s : tabfiles)
    if (s.f) cierra(s);
}

// ------------------------------------------------------ save and load ---

int32_t bi_save() {
  const int64_t u = unidad(), offset = arg(1), count = arg(2);
  if (offset < 9 || count < 0 || offset + count > imem_max || offset * 4 + count * u > int64_t{imem_max} * 4)
    return e(122), 0;
  char nombre[MAX_PATH_LEN];
  if (!texto_juego(arg(0), nombre, sizeof nombre, true)) return 0;
  Cronometro c;
  FlujoSeguro s;
  if (!open_save_file(nombre, s)) return 0;
  const size_t n = static_cast<size_t>(count * u);
  if (std::fwrite(bytes_de(static_cast<int32_t>(offset)), 1, n, s.f) != n) {
    plat_descarta_seguro(s);
    return 0;
  }
  return plat_confirma_seguro(s) ? arg(0) : 0;
}

int32_t bi_load() {
  const int64_t u = unidad();
  const int32_t offset = arg(1);
  if (!capar(offset)) return e(125), 0;
  char nombre[MAX_PATH_LEN];
  if (!texto_juego(arg(0), nombre, sizeof nombre, true)) return 0;
  Cronometro c;
  FILE *f = qor_open_file(nombre);
  if (!f) return 0;
  int64_t largo = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  const int64_t palabras = largo / 4;
  if (largo < 0 || std::fseek(f, 0, SEEK_SET) != 0 || !rango_juego(offset, palabras)) {
    std::fclose(f);
    return e(125), 0;
  }
  const size_t unidades = static_cast<size_t>(palabras * 4 / u);
  const size_t leidas = std::fread(bytes_de(offset), static_cast<size_t>(u), unidades, f);
  std::fclose(f);
  if (leidas < unidades) return e(127), 0;
  return arg(0);
}

// ------------------------------------------------------------- streams ---

int32_t bi_fopen() {
  char modo[64], nombre[MAX_PATH_LEN];
  bool modo_valido = texto_juego(arg(1), modo, sizeof modo);
  for (const char *m = modo; modo_valido && *m; m++) modo_valido = std::strchr("rwa+", *m) != nullptr;
  if (!modo_valido) return e(166), 0;
  if (!texto_juego(arg(0), nombre, sizeof nombre, true)) return 0;
  packfile_del(nombre);

  // The first letter chooses reading, writing or appending; a '+' anywhere
  // adds the other direction (so "rw+" reads and writes without truncating).
  const std::string anunciado = std::string(modo) + "b";
  std::string host;
  if (modo[0] == 'r' || modo[0] == 'w' || modo[0] == 'a')
    host = std::string(1, modo[0]) + (std::strchr(modo, '+') ? "+" : "") + "b";

  char fname[MAX_PATH_LEN], ext[MAX_PATH_LEN];
  _splitpath(nombre, nullptr, nullptr, fname, ext);
  const std::string N = fname, E = ext, X = E.empty() ? "" : E.substr(1), pasado = nombre;
  const std::string x_barra = X.empty() ? "" : X + "/";
  const std::string caminos[] = {pasado,
                                 (nombre[0] == '/' ? "" : x_barra) + pasado,
                                 N + E,
                                 mayusculas(N + E),
                                 minusculas(N + E),
                                 x_barra + N + E};
  FlujoSeguro s;
  bool abierto = false, demasiados = false;
  for (const std::string &c : caminos) {
    if (opt.diagnostics) std::fprintf(stderr, "Trying %s,%s\n", c.c_str(), anunciado.c_str());
    errno = 0;
    if (!host.empty() && abre_flujo(c, host, s)) {
      if (opt.diagnostics) std::fprintf(stderr, "Found it %s\n", c.c_str());
      std::snprintf(full, sizeof full, "%s", c.c_str());
      abierto = true;
      break;
    }
    if (errno == EMFILE || errno == ENFILE) demasiados = true;
  }
  if (!abierto) {
    full[0] = 0;
    if (demasiados) e(169);
    return 0;
  }
  for (int k = 0; k < MAX_TABFILES; k++) {
    if (!tabfiles[k].f) {
      tabfiles[k] = std::move(s);
      return 2 * k + 1;
    }
  }
  // No free entry: the stream goes without touching its file.
  if (s.temporal.empty()) std::fclose(s.f);
  else plat_descarta_seguro(s);
  return e(169), 0;
}

int32_t bi_fclose() {
  const int32_t h = arg(0);
  if (h == 0) {
    cierra_ficheros();
    return 0;
  }
  if (!(h & 1) || h < 1 || h > 2 * MAX_TABFILES - 1) return 0;
  FlujoSeguro *s = flujo(h);
  if (!s) return e(170), 0;
  return cierra(*s) ? 1 : 0;
}

int32_t bi_fread() {
  FlujoSeguro *s = flujo(arg(2));
  if (!s) return e(170), 0;
  const int64_t u = unidad(), offset = arg(0), count = arg(1);
  const int64_t bytes = count * u;
  if (count < 0 || !rango_juego(offset, (bytes + 3) / 4)) return e(125), 0;
  Cronometro c;
  uint8_t *d = bytes_de(static_cast<int32_t>(offset));
  const size_t n = std::fread(d, 1, static_cast<size_t>(bytes), s->f);
  if (redondea_unidades(static_cast<int64_t>(n), u) < count) return e(127), 0;
  // A short last unit is completed with zero bytes.
  if (const size_t resto = n % static_cast<size_t>(u)) std::memset(d + n, 0, static_cast<size_t>(u) - resto);
  return 1;
}

int32_t bi_fwrite() {
  FlujoSeguro *s = flujo(arg(2));
  if (!s) return e(170), 0;
  const int64_t u = unidad(), offset = arg(0), count = arg(1);
  if (count < 0 || !rango_juego(offset, (count * u + 3) / 4)) return e(122), 0;
  Cronometro c;
  const size_t n = std::fwrite(bytes_de(static_cast<int32_t>(offset)), static_cast<size_t>(u),
                               static_cast<size_t>(count), s->f);
  if (n < static_cast<size_t>(count)) return e(124), 0;
  return 1;
}

int32_t bi_fseek() {
  FlujoSeguro *s = flujo(arg(0));
  if (!s) return e(170), 0;
  const int64_t u = unidad();
  static constexpr int origenes[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  const int32_t origen = arg(2);
  if (origen >= 0 && origen <= 2)
    if (std::fseek(s->f, static_cast<long>(int64_t{arg(1)} * u), origenes[origen]) != 0) {
      /* a position before the start leaves the stream where it was; the result is 0 all the same */
    }
  return 0;
}

int32_t bi_ftell() {
  FlujoSeguro *s = flujo(arg(0));
  if (!s) return e(170), 0;
  const int64_t u = unidad();
  const long p = std::ftell(s->f);
  return p < 0 ? 0 : redondea_unidades(p, u);
}

int32_t bi_filelength() {
  FlujoSeguro *s = flujo(arg(0));
  if (!s) return e(170), 0;
  const int64_t u = unidad();
  const long p = std::ftell(s->f);
  long largo = -1;
  if (p >= 0 && std::fseek(s->f, 0, SEEK_END) == 0) largo = std::ftell(s->f);
  if (p >= 0 && std::fseek(s->f, p, SEEK_SET) != 0) { /* the position stays at the end */ }
  return largo < 0 ? 0 : redondea_unidades(largo, u);
}

int32_t bi_flush() { return 0; }
int32_t bi_memory_free() { return 0; }

// ----------------------------------------------------------- directory ---

int32_t bi_get_dirinfo() {
  std::memset(&mem[glob::dirinfo], 0, dirinfo_f::words * 4);
  std::memset(filenames, 0, static_cast<size_t>(MAX_NOMBRES) * SLOT_NOMBRE);
  char mask[MAX_PATH_LEN];
  if (!ruta_juego(arg(0), mask)) return 0;
  // Names that would not fit a slot are left out (cut, they would name
  // another file), and so is everything past the 1024th name.
  std::vector<std::array<char, SLOT_NOMBRE>> nombres;
  find_t r{};
  for (unsigned k = _dos_findfirst(mask, static_cast<unsigned>(arg(1)), &r); k == 0; k = _dos_findnext(&r)) {
    const size_t n = std::strlen(r.name);
    if (n >= SLOT_NOMBRE) continue;
    std::array<char, SLOT_NOMBRE> slot{};
    std::memcpy(slot.data(), r.name, n);
    nombres.push_back(slot);
    if (static_cast<int32_t>(nombres.size()) == MAX_NOMBRES) break;
  }
  // Zero-padded slots compare byte by byte as their names do.
  std::sort(nombres.begin(), nombres.end());
  const int32_t n = static_cast<int32_t>(nombres.size());
  for (int32_t i = 0; i < n; i++) {
    std::memcpy(filenames + static_cast<size_t>(i) * SLOT_NOMBRE, nombres[static_cast<size_t>(i)].data(), SLOT_NOMBRE);
    mem[glob::dirinfo + dirinfo_f::names + i] = imem_max + FILENAMES_OFFSET + i * (SLOT_NOMBRE / 4);
  }
  mem[glob::dirinfo + dirinfo_f::count] = n;
  return n;
}

int32_t bi_get_fileinfo() {
  const int64_t u = unidad();
  char nombre[MAX_PATH_LEN];
  if (!ruta_juego(arg(0), nombre) || !nombre[0]) return 0;
  find_t r{};
  if (_dos_findfirst(nombre, 0x16, &r) != 0) return 0;
  std::memset(&mem[glob::fileinfo], 0, fileinfo_f::words * 4);
  const std::string ruta = mayusculas(nombre);
  char dir[MAX_PATH_LEN], fname[MAX_PATH_LEN], ext[MAX_PATH_LEN];
  _splitpath(ruta.c_str(), nullptr, dir, fname, ext);
  escribe_campo(fileinfo_f::path, ruta, fileinfo_f::drive - fileinfo_f::path);
  escribe_entero(fileinfo_f::drive, 0);  // paths carry no drive letter here
  escribe_campo(fileinfo_f::dir, dir, fileinfo_f::name - fileinfo_f::dir);
  escribe_campo(fileinfo_f::name, fname, fileinfo_f::ext - fileinfo_f::name);
  escribe_campo(fileinfo_f::ext, ext, fileinfo_f::size - fileinfo_f::ext);
  escribe_entero(fileinfo_f::size, redondea_unidades(r.size, u));
  escribe_entero(fileinfo_f::day, r.wr_date & 0x1F);
  escribe_entero(fileinfo_f::month, (r.wr_date >> 5) & 0x0F);
  escribe_entero(fileinfo_f::year, (r.wr_date >> 9) + 1980);
  escribe_entero(fileinfo_f::hour, r.wr_time >> 11);
  escribe_entero(fileinfo_f::minute, (r.wr_time >> 5) & 0x3F);
  escribe_entero(fileinfo_f::second, (r.wr_time & 0x1F) * 2);
  escribe_entero(fileinfo_f::attrib, r.attrib);
  return 1;
}

int32_t bi_setdrive() {
  unsigned total;
  _dos_setdrive(static_cast<unsigned>(arg(0)), &total);
  return 0;
}

int32_t bi_chdir() {
  char ruta[MAX_PATH_LEN];
  if (!ruta_juego(arg(0), ruta) || !ruta[0]) return 0;
  if (plat_cambia_dir(ruta)) return 1;
  // A directory written in another letter case than on disk.
  std::string real;
  return resuelve_sin_caso(ruta, real) && plat_cambia_dir(real.c_str()) ? 1 : 0;
}

int32_t bi_mkdir() {
  char ruta[MAX_PATH_LEN];
  if (!ruta_juego(arg(0), ruta)) return 0;
  const size_t n = std::strlen(ruta);
  if (n > 0 && ruta[n - 1] == '/') ruta[n - 1] = 0;
  plat_crea_dirs(ruta);
  return 0;
}

int32_t bi_remove() {
  char mask[MAX_PATH_LEN];
  if (!ruta_juego(arg(0), mask)) return 0;
  // Each pass lists first and deletes afterwards, in the directory the search
  // listed (the mask's own, as it is spelt on disk).
  auto lista = [&](unsigned attr) {
    std::vector<std::string> v;
    find_t r{};
    for (unsigned k = _dos_findfirst(mask, attr, &r); k == 0; k = _dos_findnext(&r))
      if (std::strcmp(r.name, ".") && std::strcmp(r.name, "..")) v.push_back(r.dir + r.name);
    return v;
  };
  for (const std::string &f : lista(0x06)) plat_borra_fichero(f.c_str());
  for (const std::string &d : lista(0x10)) plat_borra_dir(d.c_str());
  return 0;
}
