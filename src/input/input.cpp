// Keyboard, mouse and joystick as the game sees them: events (from the
// window or from an input script) become the key table, shift_state, ascii,
// scan_code, the mouse block and the joystick state; plus the key and
// joystick built-ins and the --input / --record options.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/builtin_decls.h"
#include "core/core.h"
#include "input/input.h"
#include "video/video.h"

// ----------------------------------------------------------------- keys ---

int ascii_de_scan(int scan) {
  // Four rows of 16 characters, read as fila[scan / 16][scan % 16]; a zero entry means the key
  // gives no character. For example, scan 16 gives fila[1][0] = 'q' and scan 28 gives fila[1][12]
  // = '\r'. The bound scan < 58 keeps row 3 within its ten entries.
  static const char *const fila[] = {
      "\0\0331234567890-=\b\t",     // 0..15 (\033 is Escape)
      "qwertyuiop[]\r\0as",         // 16..31
      "dfghjkl;'`\0\\zxcv",         // 32..47
      "bnm,./\0*\0 ",               // 48..57
  };
  if (scan >= 0 && scan < 58) {
    char c = fila[scan / 16][scan % 16];
    if (scan == 57) c = ' ';
    if (c) return static_cast<unsigned char>(c);
  }
  // These three scan codes lie beyond the table but still get characters.
  if (scan == 74) return '-';
  if (scan == 78) return '+';
  if (scan == 83) return 127;
  // Any other scan code in 0..255 gives itself back, e.g. scan 59 gives 59.
  return scan & 0xFF;  // keys without a character: a stable per-key code
}

// Modifier bits from the keys held now and the lock keys' states.
static int32_t modificadores() {
  // Modifier bits 1, 2, 4 and 8 come only from kbdFLAGS, so they follow the keys actually held;
  // 0x20 and 0x40 come from the lock toggles.
  int32_t m = 0;
  if (kbdFLAGS[54]) m |= 1;
  if (kbdFLAGS[42]) m |= 2;
  if (kbdFLAGS[29]) m |= 4;
  if (kbdFLAGS[56]) m |= 8;
  if (bloq_num) m |= 0x20;
  if (bloq_mayus) m |= 0x40;
  return m;
}

void aplica_evento(const PlatEvento &ev) {
  int32_t &ss = mem[glob::shift_state];
  int32_t *raton = &mem[glob::mouse];
  // A scan code outside 0..127 is treated as 0 so that every kbdFLAGS index stays within the
  // table.
  const int scan = ev.a >= 0 && ev.a < 128 ? ev.a : 0;
  switch (ev.tipo) {
    case EV_CERRAR:
      alt_x = 1;
      break;
    case EV_TECLA:
      if (ev.b) {
        switch (scan) {
          // Bit 0x80 is set only here and modificadores never produces it, so it lasts until the
          // next key release recomputes shift_state.
          case 82: ss |= 0x80; break;
          case 54: ss |= 1; break;
          case 42: ss |= 2; break;
          case 29: ss |= 4; break;
          case 56: ss |= 8; break;
          default: break;
        }
        // A lock key changes state on its press, not on the repeats of a held key.
        if (scan == 58 && !kbdFLAGS[58]) bloq_mayus = !bloq_mayus;
        if (scan == 69 && !kbdFLAGS[69]) bloq_num = !bloq_num;
        // Only presses update scan_code and ascii; a release leaves the last pressed key's values
        // in place.
        mem[glob::scan_code] = scan;
        mem[glob::ascii] = ev.c & 0xFF;
        // The held flag is set after the lock checks above, so those checks still see the state
        // from before this event.
        kbdFLAGS[scan] = 1;
        // OR-ing keeps any 0x80 bit set by this press.
        ss |= modificadores();
      } else {
        kbdFLAGS[scan] = 0;
        // Recomputing from scratch drops the released modifier and any 0x80 bit.
        ss = modificadores();
      }
      break;
    case EV_TEXTO:
      // Only codes 1..127 reach ascii; larger codes, which a script may give, are ignored.
      if (ev.a > 0 && ev.a < 128) mem[glob::ascii] = ev.a;
      break;
    case EV_RATON:
      raton[mouse_f::x] = ev.a;
      raton[mouse_f::y] = ev.b;
      break;
    case EV_BOTON:
      // Buttons 1, 2 and 3 map to the left, middle and right fields; any other number changes
      // nothing.
      if (ev.a == 1) raton[mouse_f::left] = ev.b != 0;
      if (ev.a == 2) raton[mouse_f::middle] = ev.b != 0;
      if (ev.a == 3) raton[mouse_f::right] = ev.b != 0;
      break;
    case EV_JOY_BOTON:
      if (ev.a >= 0 && ev.a < JOY_BOTONES) joy_botones[ev.a] = ev.b != 0;
      break;
    case EV_JOY_EJE:
      // The axis value is clamped to -32768..32767.
      if (ev.a >= 0 && ev.a < JOY_EJES) joy_ejes[ev.a] = ev.b < -32768 ? -32768 : ev.b > 32767 ? 32767 : ev.b;
      break;
    case EV_JOY_CONECTA:
      // Plugged in: the game has a joystick again. Unplugged: nothing stays held.
      std::memset(joy_botones, 0, sizeof joy_botones);
      std::memset(joy_ejes, 0, sizeof joy_ejes);
      joy_abierto = ev.a != 0;
      mem[glob::joy_status] = ev.a != 0;
      break;
    default:
      break;
  }
  // This test runs after every event, including mouse and joystick ones, because scan_code keeps
  // its last value.
  if ((ss & 8) && mem[glob::scan_code] == 45) alt_x = 1;
}

void tecla() {
  // Scripted events whose frame is at most the coming frame are applied first, in file order;
  // guion_sig advances so that each is applied once. Window events are then recorded under the
  // same frame number, after their missing ascii has been filled in, so that a replay gives the
  // same ascii. Scripted events are not recorded.
  const long frame = frames_run + 1;
  while (guion_sig < guion.size() && guion[guion_sig].frame <= frame) aplica_evento(guion[guion_sig++].ev);
  PlatEvento ev;
  while (plat_evento(ev)) {
    if (ev.tipo == EV_TECLA && ev.c < 0) ev.c = ascii_de_scan(ev.a);
    if (grabacion) escribe_evento(grabacion, frame, ev);
    aplica_evento(ev);
  }
}

void set_mouse(int32_t x, int32_t y) {
  mem[glob::mouse + mouse_f::x] = x;
  mem[glob::mouse + mouse_f::y] = y;
  plat_mueve_raton(x, y);
}

void readmouse() {
  // Example with vga_an 320: an x of 400 becomes 319 and is written back through set_mouse, which
  // also moves the system pointer.
  tecla();
  int32_t x = mem[glob::mouse + mouse_f::x], y = mem[glob::mouse + mouse_f::y];
  const int32_t cx = x < 0 ? 0 : x >= vga_an ? vga_an - 1 : x;
  const int32_t cy = y < 0 ? 0 : y >= vga_al ? vga_al - 1 : y;
  if (cx != x || cy != y) set_mouse(cx, cy);
  // Storing the clamped position means mueve_puntero sees no change until the game itself writes
  // the mouse block.
  _mouse_x = cx;
  _mouse_y = cy;
}

// Frame end: a pointer the game moved is moved on the screen too.
void mueve_puntero() {
  const int32_t x = mem[glob::mouse + mouse_f::x], y = mem[glob::mouse + mouse_f::y];
  if (x == _mouse_x && y == _mouse_y) return;
  plat_mueve_raton(x, y);
  _mouse_x = x;
  _mouse_y = y;
}

void kbdInit() {
  std::memset(kbdFLAGS, 0, sizeof kbdFLAGS);
  bloq_mayus = bloq_num = false;
  std::memset(joy_botones, 0, sizeof joy_botones);
  std::memset(joy_ejes, 0, sizeof joy_ejes);
  // Reads guion and grabacion, so a script or a recording counts only if the options were handled
  // before this call. A joystick counts as present when a device opened or when the script holds
  // any joystick event.
  const bool enchufado = plat_abre_joystick();
  // A recorded play notes the device found at start-up, so that its replay
  // has one from the first frame too.
  if (enchufado && grabacion) escribe_evento(grabacion, 1, {EV_JOY_CONECTA, 1, 0, 0});
  bool hay = enchufado;
  for (const EventoGuion &g : guion)
    if (g.ev.tipo == EV_JOY_BOTON || g.ev.tipo == EV_JOY_EJE || g.ev.tipo == EV_JOY_CONECTA) hay = true;
  joy_abierto = hay;
  mem[glob::joy_status] = hay ? 1 : 0;
}

void kbdReset() {
  // Closing the recording also flushes what escribe_evento wrote.
  if (grabacion) std::fclose(grabacion);
  grabacion = nullptr;
}

// ------------------------------------------------------------- built-ins ---

int32_t bi_key() {
  const int32_t k = arg(0);
  // Scan code 0 and codes above 127 are rejected with error 101.
  if (k < 1 || k > 127) {
    e(101);
    return 0;
  }
  return kbdFLAGS[k];
}

int32_t bi_get_joy_button() {
  const int32_t b = arg(0);
  // A bad button number returns 0 and raises no error.
  if (!joy_abierto || mem[glob::joy_status] == 0 || b < 0 || b >= JOY_BOTONES) return 0;
  return joy_botones[b];
}

int32_t bi_get_joy_position() {
  const int32_t eje = arg(0);
  // Only axes 0..3 are accepted, although JOY_EJES holds 8.
  if (eje < 0 || eje > 3) {
    e(134);
    return 0;
  }
  if (!joy_abierto || mem[glob::joy_status] == 0) return 0;
  // Division truncates toward zero, so 32767 gives 327 and -32768 gives -327.
  return joy_ejes[eje] / 100;
}

// -------------------------------------------------------- input scripts ---

void escribe_evento(FILE *f, long frame, const PlatEvento &ev) {
  switch (ev.tipo) {
    case EV_CERRAR: std::fprintf(f, "%ld quit\n", frame); break;
    case EV_TECLA:
      // The ascii is written too, so that a replayed press gives the same character even where it
      // differs from ascii_de_scan.
      if (ev.b) std::fprintf(f, "%ld down %d %d\n", frame, ev.a, ev.c & 0xFF);
      else std::fprintf(f, "%ld up %d\n", frame, ev.a);
      break;
    case EV_TEXTO: std::fprintf(f, "%ld text %d\n", frame, ev.a); break;
    case EV_RATON: std::fprintf(f, "%ld mouse %d %d\n", frame, ev.a, ev.b); break;
    case EV_BOTON: std::fprintf(f, "%ld button %d %s\n", frame, ev.a, ev.b ? "down" : "up"); break;
    case EV_JOY_BOTON: std::fprintf(f, "%ld joy-button %d %s\n", frame, ev.a, ev.b ? "down" : "up"); break;
    case EV_JOY_EJE: std::fprintf(f, "%ld joy-axis %d %d\n", frame, ev.a, ev.b); break;
    case EV_JOY_CONECTA: std::fprintf(f, "%ld %s\n", frame, ev.a ? "joy-connect" : "joy-disconnect"); break;
    default: break;
  }
}

// The whole token must be a decimal number within lo..hi; any trailing character or an empty token
// fails.
static bool entero(const std::string &s, long lo, long hi, int &v) {
  if (s.empty()) return false;
  char *fin = nullptr;
  long n = std::strtol(s.c_str(), &fin, 10);
  if (*fin || n < lo || n > hi) return false;
  v = static_cast<int>(n);
  return true;
}

// Parsing stops at the first bad line, and out then keeps the events read before it. The line
// count includes blank and comment lines, so messages point at the line in the file.
bool lee_guion(const char *texto, std::vector<EventoGuion> &out, char *err, size_t errlen) {
  out.clear();
  int linea = 0;
  long ultimo = 0;
  const char *p = texto;
  while (*p) {
    const char *fin = std::strchr(p, '\n');
    std::string l = fin ? std::string(p, fin) : std::string(p);
    // A last line without a newline moves p onto the terminating zero, which ends the loop.
    p = fin ? fin + 1 : p + l.size();
    linea++;
    if (size_t h = l.find('#'); h != std::string::npos) l.resize(h);
    std::vector<std::string> t;
    for (size_t i = 0; i < l.size();) {
      while (i < l.size() && (l[i] == ' ' || l[i] == '\t' || l[i] == '\r')) i++;
      size_t j = i;
      while (j < l.size() && l[j] != ' ' && l[j] != '\t' && l[j] != '\r') j++;
      if (j > i) t.emplace_back(l, i, j - i);
      i = j;
    }
    if (t.empty()) continue;
    auto falla = [&](const char *que) {
      std::snprintf(err, errlen, "line %d: %s", linea, que);
      return false;
    };
    int frame = 0;
    if (!entero(t[0], 1, 2000000000L, frame)) return falla("a frame number from 1 first");
    // Equal frame numbers are allowed; events on one frame keep their file order.
    if (frame < ultimo) return falla("frame numbers must not go down");
    ultimo = frame;
    EventoGuion g{frame, {EV_CERRAR, 0, 0, 0}};
    PlatEvento &ev = g.ev;
    // A line with only a frame number gets an empty op and falls through to "unknown event".
    const std::string &op = t.size() > 1 ? t[1] : std::string();
    const size_t n = t.size();
    auto arriba_abajo = [&](const std::string &s, int &b) {
      if (s == "down") return b = 1, true;
      if (s == "up") return b = 0, true;
      return false;
    };
    if (op == "quit" && n == 2) {
      ev.tipo = EV_CERRAR;
    } else if ((op == "joy-connect" || op == "joy-disconnect") && n == 2) {
      ev.tipo = EV_JOY_CONECTA, ev.a = op == "joy-connect";
    } else if (op == "down" && (n == 3 || n == 4)) {
      ev.tipo = EV_TECLA, ev.b = 1;
      if (!entero(t[2], 0, 127, ev.a)) return falla("a scan code from 0 to 127");
      // The default ascii comes from the scan code, and an optional fourth token overrides it.
      ev.c = ascii_de_scan(ev.a);
      if (n == 4 && !entero(t[3], 0, 255, ev.c)) return falla("an ascii code from 0 to 255");
    } else if (op == "up" && n == 3) {
      ev.tipo = EV_TECLA, ev.b = 0;
      if (!entero(t[2], 0, 127, ev.a)) return falla("a scan code from 0 to 127");
    } else if (op == "text" && n == 3) {
      ev.tipo = EV_TEXTO;
      // One character stands for itself; a longer token is its code.
      if (t[2].size() == 1) ev.a = static_cast<unsigned char>(t[2][0]);
      else if (!entero(t[2], 1, 0x10FFFF, ev.a)) return falla("a character or its code");
    } else if (op == "mouse" && n == 4) {
      ev.tipo = EV_RATON;
      if (!entero(t[2], -100000, 100000, ev.a) || !entero(t[3], -100000, 100000, ev.b))
        return falla("a position in game pixels");
    } else if (op == "button" && n == 4) {
      ev.tipo = EV_BOTON;
      if (!entero(t[2], 1, 3, ev.a) || !arriba_abajo(t[3], ev.b)) return falla("button 1..3 down|up");
    } else if (op == "joy-button" && n == 4) {
      ev.tipo = EV_JOY_BOTON;
      if (!entero(t[2], 0, JOY_BOTONES - 1, ev.a) || !arriba_abajo(t[3], ev.b))
        return falla("joy-button 0..31 down|up");
    } else if (op == "joy-axis" && n == 4) {
      ev.tipo = EV_JOY_EJE;
      if (!entero(t[2], 0, JOY_EJES - 1, ev.a) || !entero(t[3], -32768, 32767, ev.b))
        return falla("joy-axis 0..7 and a value from -32768 to 32767");
    } else {
      return falla("unknown event");
    }
    out.push_back(g);
  }
  return true;
}

// ------------------------------------------------------------- options ---

bool opcion_input(const char *opcion, const char *nombre) {
  if (!std::strcmp(opcion, "--record")) {
    // A second --record closes the file opened by the first; the new file is truncated.
    if (grabacion) std::fclose(grabacion);
    grabacion = std::fopen(nombre, "w");
    if (!grabacion) {
      std::fprintf(stderr, "deraz: cannot write %s: %s\n", nombre, std::strerror(errno));
      return false;
    }
    return true;
  }
  // Any option other than --record is read as a script to replay.
  if (plat_es_directorio(nombre)) {
    std::fprintf(stderr, "deraz: %s needs a file; %s is a directory\n", opcion, nombre);
    return false;
  }
  FILE *f = std::fopen(nombre, "rb");
  std::string texto;
  if (f) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) texto.append(buf, n);
    std::fclose(f);
  }
  char err[128];
  if (!f) {
    std::fprintf(stderr, "deraz: cannot read %s: %s\n", nombre, std::strerror(errno));
    return false;
  }
  // lee_guion reads a C string, so a NUL byte would silently cut the script short.
  if (texto.find('\0') != std::string::npos) {
    std::fprintf(stderr, "deraz: %s is not an input script (it holds NUL bytes)\n", nombre);
    return false;
  }
  if (!lee_guion(texto.c_str(), guion, err, sizeof err)) {
    std::fprintf(stderr, "deraz: %s: %s\n", nombre, err);
    return false;
  }
  // Replay restarts at the script's first event; sin_splash is also set.
  guion_sig = 0;
  sin_splash = true;
  return true;
}
