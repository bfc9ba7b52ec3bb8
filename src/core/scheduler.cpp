// The frame cycle: mainloop, frame_start, frame_end, the clock and the
// frame pacing, and the process built-ins signal, let_me_alone, exit and
// set_fps. Writes the clock globals, timers, fps, executed marks, statuses.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "core/builtin_decls.h"
#include "core/core.h"
#include "core/cadenas.h"
#include "input/input.h"
#include "mode8/mode8.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/text_layer.h"
#include "video/video.h"

int32_t get_reloj() {
  uint32_t t;
  if (opt.headless)
    t = static_cast<uint32_t>(std::floor(virtual_reloj * 10.0 + 1e-6));
  else
    t = plat_ms();
  int32_t ahora = static_cast<int32_t>(t / 10);
  reloj += ahora - o_reloj;
  o_reloj = ahora;
  return reloj;
}

void frame_start() {
  mem[glob::ascii] = 0;
  mem[glob::scan_code] = 0;
  tecla();

  for (int32_t i = id_start; i <= id_end; i += iloc_len)
    if (mem[i + loc::status] == ST_KILLED) elimina_proceso(i);

  int32_t ahora = get_reloj();
  int32_t pasado = ahora - ultimo_reloj;
  for (int i = 0; i < 10; i++)
    mem[glob::timer + i] = static_cast<int32_t>(static_cast<uint32_t>(mem[glob::timer + i]) + pasado);
  if (pasado > 0) {
    ffps = (ffps * 9.0f + 100.0f / static_cast<float>(pasado)) / 10.0f;
    mem[glob::fps] = static_cast<int32_t>(ffps);
    ultimo_reloj = ahora;
  }

  if (opt.headless) {
    // The virtual clock is always on time: no waiting, nothing skipped.
    volcados_saltados = 0;
    saltar_volcado = 0;
    freloj += ireloj;
  } else if (ahora <= freloj + ireloj / 3) {
    int32_t objetivo = static_cast<int32_t>(freloj);
    while (get_reloj() < objetivo) {
      int32_t ms = objetivo - ahora - 1;
      plat_espera(ms > 0 ? static_cast<uint32_t>(ms) : 0);
    }
    volcados_saltados = 0;
    saltar_volcado = 0;
    freloj += ireloj;
  } else if (volcados_saltados < max_saltos) {
    volcados_saltados++;
    saltar_volcado = 1;
    freloj += ireloj;
  } else {
    freloj = ahora + ireloj;
    volcados_saltados = 0;
    saltar_volcado = 0;
  }

  for (int32_t i = id_start; i <= id_end; i += iloc_len) mem[i + loc::executed] = 0;
  revisa_turnos();
  readmouse();
}

// The end of every frame, in this order: the pointer warped where the game
// put it; unless the frame skips its drawing, the background restored, the
// mode-8 objects and views, the paint order, the demo text, one palette step
// and the presentation with the dirty boxes recorded.
void frame_end() {
  mueve_puntero();
  if (saltar_volcado) return;
  asegura_ghost();
  restaura_fondo();
  pasa_m8();
  for (int32_t i = id_start; i <= id_end; i += iloc_len) {
    mem[i + loc::executed] = 0;
    mem[i + loc::box_x1] = -1;
  }
  pinta_pantalla();
  if (demo) pinta_textos(TEXTO_DEMO);
  paso_paleta();
  presenta();
}

// ------------------------------------------------------ turn selection ---

namespace {

struct Turno {
  int32_t prioridad, id;
};
// Heap order: the top is the highest priority, the lowest id among equals.
inline bool detras(const Turno &a, const Turno &b) {
  return a.prioridad < b.prioridad || (a.prioridad == b.prioridad && a.id > b.id);
}

std::vector<Turno> monton;       // runnable records as they were when pushed
std::vector<int32_t> pendientes; // records noted since the last choice
bool revisar_todo = true;        // the next choice re-reads the whole table

inline bool ejecutable(int32_t p) {
  return p >= id_start && p <= id_end && mem[p + loc::status] == ST_ALIVE && mem[p + loc::executed] == 0 &&
         mem[p + loc::priority] != INT_MIN;
}

void empuja(int32_t p) {
  monton.push_back({mem[p + loc::priority], p});
  std::push_heap(monton.begin(), monton.end(), detras);
}

void relee_tabla() {
  monton.clear();
  pendientes.clear();
  for (int32_t i = id_start; i <= id_end; i += iloc_len)
    if (ejecutable(i)) monton.push_back({mem[i + loc::priority], i});
  std::make_heap(monton.begin(), monton.end(), detras);
  revisar_todo = false;
  // Everything from the first record to the end of memory is watched, so
  // records the table grows into are noted too (and the interpreter, whose
  // stores already lie inside mem, needs one compare).
  vig_recip = iloc_len > 0 ? ~uint64_t{0} / static_cast<uint32_t>(iloc_len) + 1 : 0;
  const bool vale = iloc_len > 0 && id_start > 0 && static_cast<uint32_t>(id_start) < mem_words;
  vig_inicio = vale ? id_start : INT32_MAX;
  vig_len = vale ? mem_words - static_cast<uint32_t>(id_start) : 0;
}

}  // namespace

void nota_proceso(int32_t p) {
  // A turn that keeps storing into the same fields is not allowed to grow
  // the list without bound: past a limit the table is read again instead.
  if (pendientes.size() >= 65536) {
    pendientes.clear();
    revisar_todo = true;
  }
  pendientes.push_back(p);
}

void revisa_turnos() { revisar_todo = true; }

void nota_en_tabla(int32_t a) {
  const uint32_t f = campo_de(static_cast<uint32_t>(a) - static_cast<uint32_t>(vig_inicio));
  if (f < 32 && ((CAMPOS_TURNO >> f) & 1)) nota_proceso(a - static_cast<int32_t>(f));
}

void nota_rango(int64_t a, int64_t n) {
  const int64_t lo = vig_inicio, hi = int64_t{vig_inicio} + vig_len;
  if (n <= 0 || a + n <= lo || a >= hi) return;
  if (n > 4 * int64_t{iloc_len}) {
    revisar_todo = true;
    return;
  }
  for (int64_t k = a < lo ? lo : a; k < a + n && k < hi; k++) nota_escritura(static_cast<int32_t>(k));
}

void nota_string(int32_t s) {
  if (static_cast<uint32_t>(s) >= mem_words) return;
  nota_rango(s - 1, int64_t{string_capacity(s)} / 4 + 2);
}

int32_t siguiente_turno_scan() {
  int32_t elegido = 0, mejor = INT_MIN;
  for (int32_t i = id_start; i <= id_end; i += iloc_len)
    if (mem[i + loc::status] == ST_ALIVE && mem[i + loc::executed] == 0 && mem[i + loc::priority] > mejor) {
      mejor = mem[i + loc::priority];
      elegido = i;
    }
  return elegido;
}

int32_t siguiente_turno() {
  if (revisar_todo) {
    relee_tabla();
  } else {
    for (int32_t p : pendientes)
      if (ejecutable(p)) empuja(p);
    pendientes.clear();
  }
  // Entries are checked against their record: one that is no longer
  // runnable is dropped (a change back is noted and pushes it again), one
  // whose priority changed goes back with the priority it has now.
  while (!monton.empty()) {
    const Turno t = monton.front();
    std::pop_heap(monton.begin(), monton.end(), detras);
    monton.pop_back();
    if (!ejecutable(t.id)) continue;
    if (mem[t.id + loc::priority] != t.prioridad) {
      empuja(t.id);
      continue;
    }
    return t.id;
  }
  return 0;
}

// Built-ins that write no status, executed mark or priority and no game
// memory at an address the game gives (signal notes what it changes).
static const char *const respetan_turnos[] = {
    "signal", "key", "out_region", "graphic_info", "collision", "get_id", "get_distx", "get_disty",
    "get_angle", "get_dist", "fade", "write", "write_int", "delete_text", "move_text", "rand",
    "define_region", "xput", "put", "put_screen", "map_xput", "map_put", "put_pixel", "get_pixel",
    "map_put_pixel", "map_get_pixel", "clear_screen", "set_fps", "fget_dist", "fget_angle",
    "advance", "abs", "fade_on", "fade_off", "rand_seed", "sqrt", "pow", "near_angle",
    "let_me_alone", "get_joy_button", "get_joy_position", "set_color", "x_advance",
    "ignore_error", "sin", "cos", "tan", "asin", "acos", "atan", "atan2", "draw", "delete_draw",
    "move_draw", "find_color"};

void tras_builtin(int n) {
  static bool inocuo[NUM_BUILTINS];
  static bool hecho = false;
  if (!hecho) {
    for (const char *nombre : respetan_turnos)
      for (int k = 0; k < NUM_BUILTINS; k++)
        if (std::strcmp(builtins[k].name, nombre) == 0) inocuo[k] = true;
    hecho = true;
  }
  if (n < 0 || n >= NUM_BUILTINS || !inocuo[n]) revisar_todo = true;
}

void mainloop() {
  if (en_splash()) {
    durante_splash();
    return;
  }
  error_kob = 0;
  frame_start();
  old_dump_type = mem[glob::dump_type];
  old_restore_type = mem[glob::restore_type];

  for (;;) {
    const int32_t elegido = siguiente_turno();
    if (!elegido) break;
    if (mem[elegido + loc::frame_pct] < 100) {
      id = ide = elegido;
      ip = mem[elegido + loc::saved_ip];
      if (mem[elegido + loc::saved_stack] == 0) {
        // A turn that starts on an empty stack has its values from pila[1]:
        // move the record's argument base there, so that a function it calls
        // that spans frames saves everything the turn has pushed (the base
        // left from the process's creation may lie higher up and would lose
        // the words below it).
        mem[elegido + loc::params] = static_cast<int32_t>(static_cast<uint32_t>(mem[elegido + loc::nparams]) + 1u);
      }
      carga_pila(elegido);
      max_reloj = reloj + mem[glob::max_process_time];
      nucleo_exec();
      id = elegido;
      nota_proceso(elegido);
      // A turn that ended without its frame statement marking the process
      // (a FRAMEP below 100, or a return into a caller that left) may run again.
    } else {
      mem[elegido + loc::frame_pct] -= 100;
      mem[elegido + loc::executed] = 1;
    }
  }

  frame_end();
  if (error_kob) {
    v_function = -2;
    e(error_kob);
  }
  frames_run++;
  if (opt.frames >= 0 && frames_run >= opt.frames) salir = true;
  if (opt.headless) virtual_reloj += ireloj;
}

// ------------------------------------------------------------ built-ins ---

// Status for signal value s (s < 100 on one process, 100.. on a family).
static inline int32_t estado_senal(int32_t s) { return s < 100 ? s + 1 : s - 99; }

// Gives status st to every descendant of p: from each record's son along the
// bigbro links, and into each one's children. A game can write the family
// links, so a cycle is possible: every record is visited at most once.
static void senal_familia(int32_t p, int32_t st) {
  static std::vector<uint8_t> visto;
  visto.assign(static_cast<size_t>((id_end - id_init) / iloc_len + 1), 0);
  auto marca = [](int32_t r) {
    uint8_t &v = visto[static_cast<size_t>((r - id_init) / iloc_len)];
    const bool nuevo = v == 0;
    v = 1;
    return nuevo;
  };
  marca(p);
  std::vector<int32_t> pendientes{p};
  while (!pendientes.empty()) {
    int32_t q = pendientes.back();
    pendientes.pop_back();
    for (int32_t h = mem[q + loc::son]; h != 0 && es_id(h) && marca(h); h = mem[h + loc::bigbro]) {
      mem[h + loc::status] = st;
      nota_proceso(h);
      pendientes.push_back(h);
    }
  }
}

// Signal values outside 0..3 and 100..103 would store statuses without a
// meaning (a free record that was never removed, among others): they are
// ignored.
static void senal_a(int32_t p, int32_t s) {
  int32_t st = estado_senal(s);
  if (st < ST_KILLED || st > ST_FROZEN) return;
  mem[p + loc::status] = st;
  nota_proceso(p);
  if (s >= 100) senal_familia(p, st);
}

int32_t bi_signal() {
  int32_t target = arg(0), s = arg(1);
  if (es_id(target)) {
    if (mem[target + loc::status] == ST_FREE) return 0;
    senal_a(target, s);
    return target;
  }
  for (int32_t i = id_start; i <= id_end; i += iloc_len)
    if (mem[i + loc::status] != ST_FREE && mem[i + loc::ptype] == target) senal_a(i, s);
  return 0;
}

int32_t bi_let_me_alone() {
  for (int32_t i = id_start; i <= id_end; i += iloc_len)
    if (mem[i + loc::status] != ST_FREE && i != id) mem[i + loc::status] = ST_KILLED;
  return 0;
}

int32_t bi_exit() { termina(arg(builtin_argc - 1)); }

int32_t bi_set_fps() {
  int32_t fps = arg(0), skip = arg(1);
  max_saltos = skip < 0 ? 0 : skip > 10 ? 10 : skip;
  dfps = fps < 4 ? 4 : fps > 100 ? 100 : fps;
  game_fps = dfps;
  ireloj = static_cast<double>(100.0f / static_cast<float>(dfps));
  return dfps;
}
