// The bridge between ctype-3 processes and engine objects: creation and
// removal, the exchange of position, angle, size and graphic each frame,
// advance through the engine, and the frame pass that ends in the views.
// Writes m8_objetos and the mode-8 locals of the processes.
#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "mode8/mode8.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {

// Clamps a whole-unit value to plus or minus M8_MAX_COORD before it becomes fixed point, so
// a_fijo's multiply by FIX_ONE works on a bounded value.
int32_t coordenada(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -M8_MAX_COORD, M8_MAX_COORD)); }
int32_t a_fijo(int64_t unidades) { return coordenada(unidades) * static_cast<int32_t>(FIX_ONE); }

// A value of the process through its resolution (2 or more divides).
int32_t entra(int32_t v, int32_t res) { return res >= 2 ? v / res : v; }
// entra truncates toward zero and sale multiplies in unsigned arithmetic, which wraps modulo 2^32
// instead of overflowing a signed int. A round trip can lose the remainder: with res 2, entra(7)
// is 3 and sale(3) is 6.
int32_t sale(int32_t v, int32_t res) { return res >= 2 ? static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(res)) : v; }

// Object index a process names, -1 when it names none or a stale one.
int32_t objeto_de(int32_t p) {
  // The index is game-writable, and _object_destroy moves objects between slots, so it counts only
  // if it is in range and the object names p back as its process.
  const int32_t o = mem[p + loc::m8object];
  if (o < 0 || o >= static_cast<int32_t>(m8_objetos.size()) || m8_objetos[o].proceso != p) return -1;
  return o;
}

// The view must be active. A cnumber of 0 shows the process in every view; otherwise bit n selects
// view n, so c = 5 (binary 101) shows it in views 0 and 2.
bool vista_muestra(int32_t p, int n) {
  const int32_t c = mem[p + loc::cnumber];
  return mode8_list[n] >= 0 && (c == 0 || (c >> n) & 1);
}

// Height, radius and step height of the process.
void medidas(M8Objeto &o, int32_t p) {
  // Negative height and radius count as 0.
  o.altura = a_fijo(std::max(mem[p + loc::height], 0));
  o.radio = a_fijo(std::max(mem[p + loc::radius], 0));
  // The clamped step is written back, so the process reads the value the engine uses.
  const int32_t paso = std::clamp(mem[p + loc::m8_step], 0, 4095);
  mem[p + loc::m8_step] = paso;
  o.paso = paso * static_cast<int32_t>(FIX_ONE);
}

// The graphic each view shows this frame.
void graficos(M8Objeto &o, int32_t p) {
  // Every view is cleared first, so each early return leaves the object invisible everywhere.
  for (M8Vista &v : o.vista) v = {};
  const int32_t st = mem[p + loc::status];
  if (st != ST_ALIVE && st != ST_FROZEN) return;
  const int32_t xgraph = mem[p + loc::xgraph], file = mem[p + loc::file];
  if (mem[p + loc::flags] & 4)
    o.flags |= OBJ_TRANSLUCIDO;
  else
    o.flags &= ~OBJ_TRANSLUCIDO;
  // Without a direction table, the single graphic in graph goes to every view that shows the
  // process, mirrored when flags bit 1 is set.
  if (xgraph <= 0) {
    if (mem[p + loc::graph] == 0) return;
    const uint8_t *rec = busca_grafico(file, mem[p + loc::graph]);
    for (int n = 0; n < M8_VISTAS; n++)
      if (vista_muestra(p, n)) o.vista[n] = {rec, (mem[p + loc::flags] & 1) != 0};
    return;
  }
  // xgraph addresses a table in mem: a count of 1 to 256, then that many graphic codes. Both ends
  // are checked against mem_words before reading.
  if (static_cast<uint32_t>(xgraph) >= mem_words) return;
  const int32_t cuenta = mem[xgraph];
  if (cuenta < 1 || cuenta > 256 || static_cast<int64_t>(xgraph) + cuenta >= mem_words) return;
  const int32_t res = mem[p + loc::resolution];
  const int32_t ox = entra(mem[p + loc::x], res), oy = entra(mem[p + loc::y], res);
  for (int n = 0; n < M8_VISTAS; n++) {
    if (!vista_muestra(p, n)) continue;
    const int32_t cam = mem[glob::m8 + n * m8_f::size + m8_f::camera];
    if (!es_id(cam)) continue;
    const int32_t cres = mem[cam + loc::resolution];
    const int64_t cx = entra(mem[cam + loc::x], cres), cy = entra(mem[cam + loc::y], cres);
    // A camera within 32 units on both axes skips the object, so its entry for that view stays
    // empty from the reset above.
    if (std::llabs(cx - ox) <= 32 && std::llabs(cy - oy) <= 32) continue;
    // Bearing of the object from the camera (game angles, y up), and the
    // object's facing relative to it: 0 seen from behind, 180000 facing the camera.
    const double rad = std::atan2(static_cast<double>(cy - oy), static_cast<double>(ox - cx));
    // Radians become thousandths of a degree, then fold into 0..359999.
    int64_t rumbo = static_cast<int64_t>(rad * 57295.77951);
    rumbo = ((rumbo % 360000) + 360000) % 360000;
    const int32_t rel = (o.angulo - static_cast<int32_t>(rumbo * M8_ANGULOS / 360000)) & M8_MASCARA_ANGULO;
    // Adding half a sector rounds to the nearest of cuenta sectors. With cuenta 4 and rel at half
    // a turn, (M8_ANGULOS/2 + M8_ANGULOS/8) * 4 / M8_ANGULOS truncates to 2. Only rel near a full
    // turn reaches cuenta, which wraps to 0.
    int32_t dir = static_cast<int32_t>((int64_t{rel} + M8_ANGULOS / (2 * cuenta)) * cuenta / M8_ANGULOS);
    if (dir >= cuenta) dir = 0;
    int32_t code = mem[xgraph + 1 + dir];
    // A negative code means mirrored. The flags bit is rewritten for each view, so after the loop
    // it reflects the last view handled.
    mem[p + loc::flags] &= ~1;
    bool espejo = false;
    if (code < 0) {
      code = static_cast<int32_t>(0u - static_cast<uint32_t>(code));  // -2147483648 stays unfound
      espejo = true;
      mem[p + loc::flags] |= 1;
    }
    o.vista[n] = {busca_grafico(file, code), espejo};
  }
}

}  // namespace

// Folds thousandths of a degree into 0..359999 and scales to engine angle units. A result whose
// low 9 bits are zero is bumped by one, so angle 0 comes out as 1.
int32_t m8_angulo(int32_t angle) {
  int64_t a = ((int64_t{angle} % 360000) + 360000) % 360000;
  int32_t e = static_cast<int32_t>(a * M8_ANGULOS / 360000) & M8_MASCARA_ANGULO;
  if ((e & 511) == 0) e++;
  return e;
}

int32_t create_object(int32_t p) {
  // Objects and points share one capacity, M8_MAX_REGISTROS.
  if (static_cast<int64_t>(m8_objetos.size()) + static_cast<int64_t>(m8_puntos.size()) >= M8_MAX_REGISTROS) {
    error_m8(100);
    return -1;
  }
  M8Objeto o{};
  o.proceso = p;
  o.flags = OBJ_FLAGS_INICIALES;
  o.angulo = m8_angulo(mem[p + loc::angle]);
  const int32_t res = mem[p + loc::resolution];
  o.ent_x = entra(mem[p + loc::x], res);
  o.ent_y = entra(mem[p + loc::y], res);
  o.ent_z = entra(mem[p + loc::z], res);
  o.x = a_fijo(o.ent_x);
  // The engine's y runs the other way: fixed y is M8_FLIP_Y minus the game y.
  o.y = a_fijo(int64_t{M8_FLIP_Y} - o.ent_y);
  o.z = a_fijo(o.ent_z);
  medidas(o, p);
  o.muro = o.sig_region = -1;
  o.region = FindRegion(o.x, o.y, o.flags);
  // Outside every region, the process stops being a mode-8 process and gets no object.
  if (o.region < 0) {
    error_m8(ERR_M8_FUERA);
    mem[p + loc::ctype] = 0;
    mem[p + loc::oldctype] = 3;
    return -1;
  }
  m8_objetos.push_back(o);
  // The index lasts only until a removal, because _object_destroy fills holes from the end.
  return static_cast<int32_t>(m8_objetos.size() - 1);
}

void _object_data_input(int32_t p) {
  const int32_t i = objeto_de(p);
  if (i < 0) return;
  M8Objeto &o = m8_objetos[i];
  // The angle is folded into 0..359999 and written back to the process.
  int64_t a = ((int64_t{mem[p + loc::angle]} % 360000) + 360000) % 360000;
  mem[p + loc::angle] = static_cast<int32_t>(a);
  o.angulo = m8_angulo(mem[p + loc::angle]);
  const int32_t res = mem[p + loc::resolution];
  const int32_t gz = entra(mem[p + loc::z], res);
  o.z = a_fijo(gz);
  o.ent_z = gz;
  const int32_t gx = entra(mem[p + loc::x], res), gy = entra(mem[p + loc::y], res);
  // x and y are taken only when they differ from the last exchanged values. Otherwise the engine's
  // fractional position from earlier moves is kept.
  if (gx != o.ent_x || gy != o.ent_y) {
    o.ent_x = gx;
    o.ent_y = gy;
    o.x = a_fijo(gx);
    o.y = a_fijo(int64_t{M8_FLIP_Y} - gy);
    o.region = FindRegion(o.x, o.y, o.flags);
    if (o.region < 0) {
      _object_destroy(i);
      mem[p + loc::m8object] = -1;
      mem[p + loc::status] = ST_KILLED;
      error_m8(ERR_M8_FUERA);
      return;
    }
  }
  medidas(o, p);
  graficos(o, p);
}

void _object_data_output(int32_t p) {
  const int32_t i = objeto_de(p);
  if (i < 0) return;
  M8Objeto &o = m8_objetos[i];
  const int32_t res = mem[p + loc::resolution];
  // Fixed values return to whole units, and y is flipped back. Only changed values are written, so
  // a value like x = 7 at res 2 is not rewritten as 6 while the engine still holds 3.
  const int32_t vx = o.x >> FIX_BITS;
  const int32_t vy = static_cast<int32_t>((int64_t{M8_FLIP_Y} * FIX_ONE - o.y) >> FIX_BITS);
  const int32_t vz = o.z >> FIX_BITS;
  if (vx != o.ent_x) mem[p + loc::x] = sale(vx, res), o.ent_x = vx;
  if (vy != o.ent_y) mem[p + loc::y] = sale(vy, res), o.ent_y = vy;
  if (vz != o.ent_z) mem[p + loc::z] = sale(vz, res), o.ent_z = vz;
  // Wall, sector and next sector are narrowed to 16 bits; -1 stays -1.
  mem[p + loc::m8_wall] = static_cast<int16_t>(o.muro);
  mem[p + loc::m8_sector] = static_cast<int16_t>(o.region);
  mem[p + loc::m8_nextsector] = static_cast<int16_t>(o.sig_region);
}

// Swap removal: the last object fills the hole. Its process's local is redirected only if it still
// named the old last index.
void _object_destroy(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(m8_objetos.size())) return;
  const int32_t muerto = m8_objetos[index].proceso;
  if (en_tabla(muerto) && mem[muerto + loc::m8object] == index) mem[muerto + loc::m8object] = -1;
  const int32_t ultimo = static_cast<int32_t>(m8_objetos.size()) - 1;
  if (index != ultimo) {
    m8_objetos[index] = m8_objetos[ultimo];
    const int32_t movido = m8_objetos[index].proceso;
    if (en_tabla(movido) && mem[movido + loc::m8object] == ultimo) mem[movido + loc::m8object] = index;
  }
  m8_objetos.pop_back();
}

// Input runs first, so the move starts from the process's current values. The given angle replaces
// the object's own only for this move. muro and sig_region are reset, so afterwards they report
// only what this move touched.
void _object_avance(int32_t p, int32_t angle, int32_t distance) {
  _object_data_input(p);
  const int32_t i = objeto_de(p);
  if (i < 0) return;
  M8Objeto &o = m8_objetos[i];
  const int32_t res = mem[p + loc::resolution];
  // Distance is in process units: 10 at resolution 2 becomes 5 * FIX_ONE.
  const int64_t d = int64_t{distance} * FIX_ONE / (res >= 2 ? res : 1);
  o.velocidad = static_cast<int32_t>(std::clamp<int64_t>(d, -int64_t{M8_MAX_COORD} * FIX_ONE, int64_t{M8_MAX_COORD} * FIX_ONE));
  const int32_t propio = o.angulo;
  o.angulo = m8_angulo(angle);
  o.muro = o.sig_region = -1;
  DoObjectUpdate(i);
  m8_objetos[i].angulo = propio;
  _object_data_output(p);
}

void destruye_objeto_m8(int32_t index) {
  if (m8_activo) _object_destroy(index);
}

void avanza_m8(int32_t proceso, int32_t angle, int32_t d) {
  if (m8_activo && en_tabla(proceso)) _object_avance(proceso, angle, d);
}

// The frame runs in this order: create and remove objects on ctype changes, input, hide killed
// processes, move every object, render each view, then output. Output therefore reports positions
// after movement.
void pasa_m8() {
  if (!m8_activo || !mem) return;
  for (int32_t i = id_start; i <= id_end; i += iloc_len) {
    const int32_t st = mem[i + loc::status];
    if (st == ST_FREE || st == ST_KILLED) continue;
    // Object creation happens only on the frame ctype becomes 3, and a failed creation kills the
    // process.
    if (mem[i + loc::ctype] == 3 && mem[i + loc::oldctype] != 3) {
      const int32_t o = create_object(i);
      mem[i + loc::m8object] = o;
      if (o < 0) mem[i + loc::status] = ST_KILLED;
    } else if (mem[i + loc::ctype] != 3 && mem[i + loc::oldctype] == 3) {
      // Only its own object: m8object is a game-writable local.
      _object_destroy(objeto_de(i));
      mem[i + loc::m8object] = -1;
    }
    // Recording ctype here makes each transition act once.
    mem[i + loc::oldctype] = mem[i + loc::ctype];
    if (mem[i + loc::ctype] == 3 && mem[i + loc::status] != ST_KILLED) _object_data_input(i);
  }
  // A killed process keeps its object until its record is freed, but shows
  // nothing: its graphic may belong to a file unloaded since.
  for (M8Objeto &o : m8_objetos)
    if (!en_tabla(o.proceso) || mem[o.proceso + loc::status] == ST_KILLED)
      for (M8Vista &v : o.vista) v = {};
  // Each object moves by its velocity, which the update then sets to 0.
  KOB_Update();
  for (int n = 0; n < M8_VISTAS; n++) {
    const int32_t reg = mode8_list[n];
    if (reg < 0 || reg >= MAX_REGIONS) continue;
    int32_t *m8 = &mem[glob::m8 + n * m8_f::size];
    const int32_t cam = m8[m8_f::camera];
    if (!es_id(cam) || mem[cam + loc::ctype] != 3) continue;
    const int32_t o = objeto_de(cam);
    if (o < 0) continue;
    // The camera's height is at least 16. The eye is then clamped to 8..height-8, so a height of
    // 16 puts the eye at exactly 8.
    if (mem[cam + loc::height] < 16) mem[cam + loc::height] = 16;
    m8_objetos[o].altura = a_fijo(mem[cam + loc::height]);
    m8[m8_f::height] = std::clamp(m8[m8_f::height], 8, mem[cam + loc::height] - 8);
    m8[m8_f::angle] = std::clamp(m8[m8_f::angle], -128, 128);
    KOB_Render_vista(n, o, m8[m8_f::height], m8[m8_f::angle], reg);
  }
  // The frame count rises once per pass, whether or not any view was drawn.
  m8_cuadros++;
  for (int32_t i = id_start; i <= id_end; i += iloc_len)
    if (mem[i + loc::ctype] == 3 && mem[i + loc::status] != ST_FREE) _object_data_output(i);
}
