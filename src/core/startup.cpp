// Start-up and shutdown: finding and loading the program image, sizing mem,
// copying the arguments, inicializacion, the frame loop's driver and every
// way out of the process. Writes the start-up globals and the header state.
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "builtins/builtins.h"
#include "core/core.h"
#include "input/input.h"
#include "platform/platform.h"
#include "render/planes.h"
#include "render/text_layer.h"
#include "resources/resources.h"
#include "video/video.h"

#ifndef DERAZ_VERSION
#define DERAZ_VERSION "3.01"
#endif

static const char *const USAGE =
    "usage: deraz [options] [--] IMAGE [game arguments...]  (deraz --help for options)";

// Limit on words of mem; beyond it a header is taken as lying.
constexpr int64_t IMEM_ABSURD = 1LL << 28;

static uint32_t rd32(const uint8_t *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

MemSizes calcula_tamanos(int32_t h3, int32_t h5, int32_t h6, int32_t h8) {
  MemSizes m{0, 0, false};
  if (h5 < 0 || h6 < loc::count || h8 < glob::first_free) return m;
  int64_t len = static_cast<int64_t>(h5) + h6;
  len += len & 1;
  if (len > IMEM_ABSURD) return m;
  int64_t words;
  if (h3 > 0) {
    words = h8 + (static_cast<int64_t>(h3) + 1) * len + 2;
  } else {
    words = h8 + 129 * len + 2;
    if (words < IMEM_MIN_AUTO) words = IMEM_MIN_AUTO;
    if (words > IMEM_MAX_AUTO) words = IMEM_MAX_AUTO;
  }
  // The root and main records must fit after the image, made odd.
  if (words > IMEM_ABSURD || words < h8 + 1 + 2 * len) return m;
  m.iloc_len = static_cast<int32_t>(len);
  m.imem_max = static_cast<int32_t>(words);
  m.ok = true;
  return m;
}

// Refuses the image being loaded, noting why for the start-up message.
static LoadResult rechaza(const char *fmt, unsigned v = 0) {
  std::snprintf(motivo_rechazo, sizeof motivo_rechazo, fmt, v);
  return LOAD_REJECT;
}

LoadResult cargar_imagen(FILE *f, long start, long file_end) {
  uint8_t stub[3];
  motivo_rechazo[0] = 0;
  if (start >= 0 && file_end == start) return rechaza("the file is empty");
  if (start < 0 || file_end - start < 3) return rechaza("too short for a header");
  if (fseek(f, start, SEEK_SET) != 0 || fread(stub, 1, 3, f) != 3) return rechaza("its first bytes cannot be read");
  long s;
  if (stub[2] == 0x6A)
    s = 602;
  else if (stub[2] == 0x90)
    s = 11984;
  else
    return rechaza("byte 2 is 0x%02X, not 0x6A or 0x90", stub[2]);
  if (file_end - start < s + 40) return rechaza("too short for a header");

  uint8_t hb[40];
  if (fseek(f, start + s, SEEK_SET) != 0 || fread(hb, 1, 40, f) != 40) return rechaza("its header cannot be read");
  int32_t h[10];
  for (int i = 0; i < 10; i++) h[i] = static_cast<int32_t>(rd32(hb + 4 * i));

  MemSizes m = calcula_tamanos(h[3], h[5], h[6], h[8]);
  if (!m.ok) return rechaza("its header's sizes are out of range");
  // The template must lie inside the image, and the inflated words must fit
  // below the first record.
  if (h[2] < 0 || static_cast<int64_t>(h[2]) + h[6] > h[8])
    return rechaza("its local template lies outside the image");
  if (h[9] < 0 || static_cast<int64_t>(h[9]) > (static_cast<int64_t>(h[8]) - 9) * 4)
    return rechaza("its stream size does not fit the image");

  long zlen = file_end - (start + s + 40);
  std::vector<uint8_t> z;
  try {
    z.resize(static_cast<size_t>(zlen));
  } catch (...) {
    return LOAD_NOMEM;
  }
  if (zlen > 0 && fread(z.data(), 1, z.size(), f) != z.size()) return rechaza("its program cannot be read");

  if (!mem_alloc(m.imem_max)) return LOAD_NOMEM;
  for (int i = 0; i < 10; i++) mem[i] = h[i];
  uLongf out = static_cast<uLongf>(h[9]);
  // uncompress stops at the end of the zlib stream: the archive and the
  // trailer that may follow it are not read.
  int r = uncompress(reinterpret_cast<Bytef *>(mem + 9), &out, z.data(), static_cast<uLong>(z.size()));
  if (r != Z_OK || out != static_cast<uLongf>(h[9])) {
    mem_free();
    return rechaza("its compressed program is damaged or not the size its header gives");
  }
  // Words 0..8 hold the header as read; the stream overwrote word 9 on.
  for (int i = 0; i < 9; i++) mem[i] = h[i];

  uint32_t flags = static_cast<uint32_t>(mem[hdr::flags]);
  trace_program = ignore_errors = demo = false;
  if (flags & 0x80) trace_program = true, flags -= 0x80;
  if (flags & 0x200) ignore_errors = true, flags -= 0x200;
  if (flags & 0x400) demo = true, flags -= 0x400;
  mem[hdr::flags] = static_cast<int32_t>(flags);
  if (flags > FORMATO_MAX) {
    mem_free();
    return rechaza("format %u; this player plays formats 0 and 1", flags);
  }
  hdr_flags = static_cast<int32_t>(flags);
  return LOAD_OK;
}

void copia_argumentos(int n, char **args) {
  if (n > 10) n = 10;
  if (n < 0) n = 0;
  mem[glob::argc] = n;
  int32_t w = imem_max + ARGS_OFFSET;
  // The area's last word stays zero: an argument that finds no room left
  // points at it and reads as an empty string.
  const int32_t fin = w + ARGS_WORDS - 1;
  for (int i = 0; i < 10; i++) mem[glob::argv + i] = 0;
  for (int i = 0; i < n; i++) {
    size_t len = std::strlen(args[i]);
    int32_t words = static_cast<int32_t>((len + 1 + 3) / 4);
    if (w >= fin) {
      mem[glob::argv + i] = fin;
      continue;
    }
    if (w + words > fin) {  // cut to what is left
      words = fin - w;
      len = static_cast<size_t>(words) * 4 - 1;
    }
    std::memcpy(&memb[w * 4], args[i], len);
    memb[w * 4 + len] = 0;
    mem[glob::argv + i] = w;
    w += words;
  }
}

// ------------------------------------------------------------- ways out ---

static bool vuelto = false;

void vuelve_a_qorpath() {
  if (!vuelto && qorpath[0]) plat_cambia_dir(qorpath);
  vuelto = true;
}

// Every way out: the window closed (text mode back), the keyboard restored,
// the start directory current again. Each step runs once.
static bool host_restaurado = false;
static void restaura_host() {
  if (!host_restaurado) {
    host_restaurado = true;
    salida_rvmode();
    kbdReset();
  }
  vuelve_a_qorpath();
}

void termina(int code) {
  if (en_termina) en_termina(code);
  // What the game wrote to streams it never closed still reaches its files,
  // as the host runtime's exit would have flushed it.
  cierra_ficheros();
  restaura_host();
  plat_cierra();
  std::fflush(stdout);
  std::exit(code);
}

void exer(int code, const char *why) {
  if (opt.diagnostics && why) std::fprintf(stderr, "deraz: fatal (%d): %s\n", code, why);
  termina(26);
}

// ------------------------------------------------------- inicializacion ---

void inicializacion() {
  host_restaurado = false;
  libera_pilas();

  iloc = mem[hdr::iloc];
  inicio_privadas = iloc_pub_len = mem[hdr::locals_pub];
  iloc_len = mem[hdr::locals_pub] + mem[hdr::locals_priv];
  if (iloc_len & 1) iloc_len++;
  imem = mem[hdr::imem];
  if (!(imem & 1)) imem++;

  pantalla_inicial();  // copia, copia2, the ghost table
  vacia_bloques();     // no game memory blocks
  crea_cuad();

  procesos = 1;
  id_init = imem;
  imem += iloc_len;
  id_start = id_end = imem;
  mem[iloc + loc::box_x1] = -1;
  for (int32_t r : {id_init, id_start}) {
    std::memcpy(&mem[r], &mem[iloc], static_cast<size_t>(iloc_pub_len) * 4);
    mem[r + loc::id] = r;
    mem[r + loc::idscan] = r;
    mem[r + loc::status] = ST_ALIVE;
  }
  mem[id_start + loc::saved_ip] = mem[hdr::entry];
  mem[id_init + loc::son] = id_start;
  mem[id_start + loc::father] = id_init;

  for (auto &r : region) r = Region{0, vga_an, 0, vga_al};

  inicia_graficos();  // file table, slot 0's code table, fonts
  reset_textos();     // texts and drawings
  std::memset(&mem[glob::video_modes], 0, 96 * 4);

  system_font();
  semilla();

  static const int32_t modos[6][2] = {{320, 200}, {320, 240}, {320, 400},
                                      {360, 240}, {360, 360}, {376, 282}};
  mem[glob::num_video_modes] = 6;
  for (int i = 0; i < 6; i++) {
    mem[glob::video_modes + 3 * i] = modos[i][0];
    mem[glob::video_modes + 3 * i + 1] = modos[i][1];
    mem[glob::video_modes + 3 * i + 2] = modos[i][0] * 1000 + modos[i][1];
  }

  modo_inicial();    // open the video mode
  paleta_inicial();  // palette cleared, fade state

  std::memset(&mem[glob::dirinfo], 0, 1026 * 4);
  mem[glob::mouse + mouse_f::z] = -512;
  mem[glob::mouse + mouse_f::x] = vga_an / 2;
  mem[glob::mouse + mouse_f::y] = vga_al / 2;
  mem[glob::mouse + mouse_f::size] = 100;
  mem[glob::mouse + mouse_f::speed] = 2;
  for (int i = 0; i < 10; i++) {
    int32_t s = glob::scroll + scroll_f::size * i;
    mem[s + scroll_f::z] = 512;
    mem[s + scroll_f::ratio] = 200;
    mem[s + scroll_f::region1] = mem[s + scroll_f::region2] = -1;
    int32_t m = glob::m7 + m7_f::size * i;
    mem[m + m7_f::z] = 256;
    mem[m + m7_f::height] = 32;
    mem[m + m7_f::distance] = 64;
    mem[m + m7_f::focus] = 256;
    mem[glob::m8 + m8_f::size * i + m8_f::z] = 256;
  }

  reloj = ultimo_reloj = o_reloj = 0;
  virtual_reloj = 0;
  ireloj = freloj = 100.0 / 24;
  dfps = game_fps = 24;
  ffps = 24.0f;
  max_saltos = 0;
  volcados_saltados = saltar_volcado = 0;
  nomitidos = 0;
  frames_run = 0;

  init_sin_cos();  // mode 7's sine and cosine tables
  instala_paleta_sistema();

  packfile[0] = 0;
  npackfiles = 0;
  busca_packfile();
  inicia_ficheros();  // the open-file table
  InitSound();        // sound and song tables emptied, the mixer opened
}

void busca_packfile() {
  uint32_t s = 0;
  for (int i = 0; i <= 8; i++) s = (s << 1) ^ static_cast<uint32_t>(mem[i]);
  for (const std::string &name : plat_lista_dir(".")) {
    if (!plat_es_fichero(name.c_str())) continue;
    FILE *f = std::fopen(name.c_str(), "rb");
    if (!f) continue;
    uint8_t h[24];
    bool es = std::fread(h, 1, 24, f) == 24 && std::memcmp(h, "dat\x1a\x0d\x0a\x00", 7) == 0;
    int32_t n = es ? static_cast<int32_t>(rd32(h + 20)) : 0;
    if (es && n > 0 && (rd32(h + 8) == s || rd32(h + 12) == s || rd32(h + 16) == s)) {
      // The directory must lie inside the file; a count that claims more
      // entries than the file can hold is refused like an unreadable one.
      std::fseek(f, 0, SEEK_END);
      long size = std::ftell(f);
      if (size >= 24 && static_cast<int64_t>(n) * 28 <= size - 24) {
        uint8_t *dir = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n) * 28));
        if (dir && std::fseek(f, 24, SEEK_SET) == 0 &&
            std::fread(dir, 28, static_cast<size_t>(n), f) == static_cast<size_t>(n)) {
          std::free(packdir);
          packdir = dir;
          std::snprintf(packfile, sizeof packfile, "%s", name.c_str());
          npackfiles = n;
        } else {
          std::free(dir);
        }
      }
      std::fclose(f);
      return;
    }
    std::fclose(f);
  }
}

void interprete() {
  inicializacion();
  while (procesos != 0 && !(kbdFLAGS[1] && kbdFLAGS[29]) && !alt_x && !salir) mainloop();
  finalizacion();
}

void finalizacion() {
  fundido_final();  // fade out to black
  restaura_host();  // text mode and keyboard back (the directory at the very end)
  mensaje_demo = nullptr;
  finaliza_textos();
  FinSound();       // the animation and the mixer closed
  cierra_ficheros();  // the game's open files
}

// ------------------------------------------------------------ the player ---

// ------------------------------------------------------------- options ---

// The player's options, one line each: name, value placeholder (null when
// the option takes none), what it does, and the action taking the value.
// An action prints its own message and returns false for a bad value.
struct Opcion {
  const char *nombre;
  const char *valor;
  const char *ayuda;
  bool (*accion)(const char *nombre, const char *valor);
};

static bool numero(const char *s, long &v) {
  char *end;
  v = std::strtol(s, &end, 0);
  return *s && !*end;
}

static bool pide_numero(const char *nombre, const char *v, long &n, long minimo) {
  if (numero(v, n) && n >= minimo) return true;
  std::fprintf(stderr, "deraz: %s needs a number\n%s\n", nombre, USAGE);
  return false;
}

static const Opcion opciones_jugador[] = {
    {"--headless", nullptr, "no window, silent sound (dummy driver); frames run back to back on a virtual clock",
     [](const char *, const char *) { return opt.headless = true; }},
    {"--frames", "N", "end after N frames as if the window were closed",
     [](const char *n, const char *v) {
       long f;
       if (!pide_numero(n, v, f, 0)) return false;
       opt.frames = f;
       return true;
     }},
    {"--seed", "N", "start seed of the random generator",
     [](const char *n, const char *v) {
       long f;
       if (!pide_numero(n, v, f, LONG_MIN)) return false;
       opt.seed_given = true;
       opt.seed = static_cast<uint32_t>(f);
       return true;
     }},
    {"--trace", nullptr, "one line per built-in call on stderr",
     [](const char *, const char *) { return opt.trace = true; }},
    {"--diagnostics", nullptr, "on stderr: fatal ends, runtime errors and the data-file search",
     [](const char *, const char *) { return opt.diagnostics = true; }},
    {"--dispatch", "MODE", "interpreter dispatch: translated (default), threaded or switch",
     [](const char *, const char *v) {
       if (std::strcmp(v, "translated") == 0) opt.despacho = DESPACHO_TRADUCIDO;
       else if (std::strcmp(v, "threaded") == 0) opt.despacho = DESPACHO_HILADO;
       else if (std::strcmp(v, "switch") == 0) opt.despacho = DESPACHO_SWITCH;
       else {
         std::fprintf(stderr, "deraz: --dispatch takes translated, threaded or switch\n%s\n", USAGE);
         return false;
       }
       return true;
     }},
    {"--switch-dispatch", nullptr, "the same as --dispatch switch",
     [](const char *, const char *) {
       opt.despacho = DESPACHO_SWITCH;
       return true;
     }},
    {"--scale", "N", "window scale (default: the largest that fits the desktop)",
     [](const char *, const char *v) { return opcion_escala(v); }},
    {"--fullscreen", nullptr, "start in full screen (Alt+Enter toggles)",
     [](const char *, const char *) {
       plat_ventana.completa = true;
       fsmode = 1;
       return true;
     }},
    {"--aspect", nullptr, "show 320x200 and 320x400 stretched to 4:3",
     [](const char *, const char *) { return plat_ventana.aspecto = true; }},
    {"--shot", "N:FILE", "save frame N (from 1) as an indexed PNG, or PCX for *.pcx",
     [](const char *, const char *v) { return opcion_shot(v); }},
    {"--input", "FILE", "replay input from a script (docs/input.md)",
     [](const char *n, const char *v) { return opcion_input(n, v); }},
    {"--record", "FILE", "write the input of this play as such a script",
     [](const char *n, const char *v) { return opcion_input(n, v); }},
};

static void help() {
  std::printf("Deraz " DERAZ_VERSION ": a player for program images of the game-creation system.\n\n"
              "%s\n\nOptions (before the image name; `--` ends them):\n",
              USAGE);
  for (const Opcion &o : opciones_jugador) {
    char izq[40];
    std::snprintf(izq, sizeof izq, "%s%s%s", o.nombre, o.valor ? " " : "", o.valor ? o.valor : "");
    std::printf("  %-18s%s\n", izq, o.ayuda);
  }
  std::printf("  -h, --help\n  -V, --version\n\n"
              "Without an image the player runs the game appended to its own file.\n"
              "Every ending exits with code 26 except the game's own exit.\n");
}

// Parses the player's options; returns the index of the first argument that
// is not one, or -1 when the process must end with `salida`.
static int opciones(int argc, char **argv, int &salida) {
  int i = 1;
  for (; i < argc; i++) {
    const char *a = argv[i];
    if (std::strcmp(a, "--") == 0) return i + 1;
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      help();
      salida = 0;
      return -1;
    }
    if (!std::strcmp(a, "--version") || !std::strcmp(a, "-V")) {
      std::printf("deraz " DERAZ_VERSION " (plays program images of formats 0 to %u)\n", FORMATO_MAX);
      salida = 0;
      return -1;
    }
    if (std::strncmp(a, "--", 2) != 0) return i;
    const Opcion *o = nullptr;
    for (const Opcion &c : opciones_jugador)
      if (!std::strcmp(a, c.nombre)) o = &c;
    if (!o) {
      std::fprintf(stderr, "deraz: unknown option %s\n%s\n", a, USAGE);
      salida = 26;
      return -1;
    }
    const char *v = nullptr;
    if (o->valor) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "deraz: %s needs %s\n%s\n", a, o->valor, USAGE);
        salida = 26;
        return -1;
      }
      v = argv[++i];
    }
    if (!o->accion(a, v)) {
      salida = 26;
      return -1;
    }
  }
  return i;
}

// Start-up refusals: one line on stderr naming the file and the reason, then
// the usual end with 26.
[[noreturn]] static void no_abre(const char *nombre, int err) {
  std::fprintf(stderr, "deraz: cannot open %s: %s\n", nombre, std::strerror(err));
  termina(26);
}

[[noreturn]] static void no_es_imagen(const char *nombre, const char *motivo) {
  std::fprintf(stderr, "deraz: %s is not a program image (%s)\n", nombre, motivo);
  termina(26);
}

void fin_sin_pantalla() {
  std::fprintf(stderr,
               "deraz: no display found (%s); use --headless to play without a window and sound\n",
               *plat_error() ? plat_error() : "no window could be opened");
  termina(26);
}

int deraz_main(int argc, char **argv) {
  int salida = 0;
  int first = opciones(argc, argv, salida);
  if (first < 0) return salida;

  // The game sees the program name followed by what came after the options.
  std::vector<char *> args{argv[0]};
  for (int i = first; i < argc; i++) args.push_back(argv[i]);
  int gargc = static_cast<int>(args.size());

  plat_pon_entorno("SDL_VIDEO_WINDOW_POS", "center");

  std::remove("DEBUGSRC.TXT");
  if (!plat_dir_actual(qorpath, sizeof qorpath)) qorpath[0] = 0;

  std::string self = plat_ejecutable();
  uint32_t a = 0, b = 0;
  FILE *f = std::fopen(self.c_str(), "rb");
  if (f) {
    uint8_t t[10];
    if (std::fseek(f, -10, SEEK_END) == 0 && std::fread(t, 1, 10, f) == 10 && t[8] == 'D' &&
        t[9] == 'X') {
      a = rd32(t);
      b = rd32(t + 4);
    }
    if (a == 0) std::fclose(f), f = nullptr;
  }
  if (a == 0 && gargc < 2) {
    std::fprintf(stderr, "%s\n", USAGE);
    termina(26);
  }

  vga_an = 320;
  vga_al = 200;
  ireloj = 100.0 / 24;
  max_saltos = 0;

  // The image: the player's own file when it carries one, else the file named
  // (resources/EXEC.EXE without arguments). Every refusal names the file.
  FILE *img = f;
  const char *nombre = a != 0 ? self.c_str() : gargc == 1 ? "resources/EXEC.EXE" : args[1];
  // Without arguments the game starts in resources/, even when it is appended.
  if (gargc == 1) plat_cambia_dir("resources");
  if (a == 0) {
    const char *ruta = gargc == 1 ? "EXEC.EXE" : args[1];
    // A directory opens for reading on some systems; it is never an image.
    if (plat_es_directorio(ruta)) no_abre(nombre, EISDIR);
    img = std::fopen(ruta, "rb");
    if (!img) no_abre(nombre, errno);
  }
  // The message texts come from the player's own file; text 91 is the
  // blinking demo text.
  inicializa_textos(self.c_str());
  mensaje_demo = text[MENSAJE_DEMO];

  std::fseek(img, 0, SEEK_END);
  long size = std::ftell(img);
  long start = 0, end = size;
  if (a != 0) {
    int64_t span = static_cast<int64_t>(a) + b + 10;
    if (span > size) {
      std::fclose(img);
      no_es_imagen(nombre, "the trailer's lengths exceed the file");
    }
    start = static_cast<long>(size - span);
    end = start + static_cast<long>(a);
    if (b != 0) {
      datastartpos = start + static_cast<long>(a);
      std::snprintf(exebin, sizeof exebin, "%s", self.c_str());
    }
  }

  LoadResult r = cargar_imagen(img, start, end);
  std::fclose(img);
  if (r == LOAD_NOMEM) {
    std::fprintf(stderr, "deraz: not enough memory to load %s\n", nombre);
    exer(1);
  }
  if (r != LOAD_OK) no_es_imagen(nombre, motivo_rechazo);

  copia_argumentos(gargc - 1, args.data() + 1);
  // The host libraries start once the image is known good, so a refused file
  // is reported the same with or without a display.
  if (!plat_inicia(opt.headless)) fin_sin_pantalla();
  kbdInit();  // keyboard and joystick

  interprete();
  termina(26);
}
