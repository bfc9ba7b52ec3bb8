// Mode 8: the sector engine. World tables loaded from a WLD file, the
// objects that mirror ctype-3 processes, the view and fade state, and the
// entry points the frame cycle, the process removal and advance call.
// Positions and heights are 16.16 fixed point in engine orientation
// (engine y = M8_FLIP_Y - game y); angles are 0..2047 per turn.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "render/fixed.h"

// ------------------------------------------------------------- constants ---

constexpr int32_t M8_MAX_REGISTROS = 8192;  // records per world table
constexpr int32_t M8_MAX_FLAGS = 1000;      // flags of a world
constexpr int32_t M8_VISTAS = 10;           // views on screen at once
constexpr int32_t M8_FLIP_Y = 30208;        // engine y = 30208 - game y
constexpr int32_t M8_ANGULOS = 2048;        // engine angle units per turn
constexpr int32_t M8_MASCARA_ANGULO = M8_ANGULOS - 1;
constexpr int32_t M8_MAX_COORD = 32767;     // engine coordinates are kept within +-this (units)
constexpr int32_t M8_NIVELES_FADE = 16;     // fade levels, 0 = full light
constexpr int32_t M8_MAX_VDRAW = 4999;      // scan records per view
constexpr int32_t M8_MAX_MLINES = 1919;     // masked spans per view
constexpr int32_t M8_COLUMNAS_FONDO = 682;  // background columns per repeat (engine angle units)
constexpr int32_t M8_MEDIO_CAMPO = 205;     // half the field of view in engine units (72 degrees)
constexpr int64_t M8_CERCA = 8 * FIX_ONE;   // nearest drawn depth, 8.0
constexpr int64_t M8_PROYECCION = 0x1605B;  // 1.3764: half-width to projection distance (72 degrees)
constexpr int64_t M8_INV_COS_MEDIO = 0x13C71;  // 1.2361 = 1 / cos 36 degrees
constexpr int32_t M8_WLD_CABECERA = 8;      // magic bytes
constexpr int32_t M8_NO_TEXTURA = -1;       // texture index: none

// Type-word bits of a wall.
constexpr int32_t MURO_TEX_1_3 = 1;       // two-sided: upper and lower parts show textures 1 and 3, middle masked
constexpr int32_t MURO_SOLIDO = 2;        // never passed by objects
constexpr int32_t MURO_OCULTO_BUSQUEDA = 4;  // skipped by the sector search of objects with flag 0x40
constexpr int32_t MURO_TRANSLUCIDO = 8;   // middle part drawn through the translucency table
// Type-word bit of a region.
constexpr int32_t REGION_ANCLADA = 2;     // floor/ceiling textures anchored at its first wall's first point
// Object flag bits.
constexpr int32_t OBJ_FLAGS_INICIALES = 0x32;
constexpr int32_t OBJ_SIN_OCULTOS = 0x40;     // sector search skips MURO_OCULTO_BUSQUEDA walls
constexpr int32_t OBJ_TRANSLUCIDO = 0x100;
constexpr int32_t OBJ_MAS_CERCA = 0x10000;    // depth lowered by 16/65536 to win ties
constexpr int32_t OBJ_MAS_LEJOS = 0x20000;    // depth raised likewise

// Engine error numbers (raised at the end of the frame).
constexpr int32_t ERR_M8_FUERA = 156, ERR_M8_TEXTURA = 158, ERR_M8_NO_WLD = 159, ERR_M8_FORMATO = 160,
                  ERR_M8_FLAG = 161, ERR_M8_CODIGO = 176;

// ---------------------------------------------------------------- tables ---

// A texture in use (world texture or background): its pixels are a private,
// column-major copy (column c holds alto texels), so a wall column and a
// floor texel both read one column at a time.
struct M8Textura {
  int32_t codigo;      // graph code in its file
  int32_t fichero;     // file number
  int32_t ancho, alto; // texels
  int32_t cx, cy;      // centre (control point 0, x and y swapped, or (ancho - 1, alto / 2))
  int32_t log2_ancho;  // ancho = 1 << log2_ancho
  int32_t mascara_u;   // ancho - 1
  int32_t mascara_v;   // largest power of two <= alto, minus 1
  int32_t usos;        // regions and walls using it
  std::vector<uint8_t> pixeles;  // ancho columns of alto texels
};

struct M8Punto {
  int32_t tipo;  // type word, kept as read
  int32_t x, y;  // 16.16, engine orientation
  int32_t enlace;  // another point, -1 none (kept, not used)
};

struct M8Region {
  int32_t tipo;          // type word (REGION_ANCLADA)
  int32_t suelo, techo;  // heights, 16.16
  int32_t cod_suelo, cod_techo;  // texture codes, 0 none
  int32_t tex_suelo, tex_techo;  // index in m8_texturas, M8_NO_TEXTURA none (background shows)
  int32_t luz;           // stored light: fade level added to every texel, 0..15
  int32_t primer_muro;   // first entry in m8_muros_region
  int32_t num_muros;     // walls that have it as front or back region
};

struct M8Muro {
  int32_t tipo;         // type word (MURO_* bits)
  int32_t p1, p2;       // points
  int32_t delante, detras;  // regions; detras -1 for a one-sided wall
  int32_t cod[3];       // texture codes 1..3, 0 none
  int32_t tex[3];       // index in m8_texturas, M8_NO_TEXTURA none
  int32_t luz;          // stored light, 0..15
  int32_t desp_x, desp_y;  // texture offsets along the wall and in height (texels)
  int32_t largo;        // length, 16.16
};

struct M8Flag {
  int32_t x, y;    // game orientation, 16.16 (units within +-32767)
  int32_t numero;  // flag number
};

// What an object shows in one view this frame.
struct M8Vista {
  const uint8_t *grafico;  // graphic record (row-major pixels), null = nothing
  bool espejo;             // texel columns mirrored
};

struct M8Objeto {
  int32_t proceso;      // id of the process it mirrors
  int32_t flags;        // OBJ_* bits
  int32_t x, y;         // position, 16.16 engine orientation
  int32_t z;            // base height, 16.16
  int32_t angulo;       // 0..2047
  int32_t altura, radio;  // 16.16
  int32_t paso;         // step height, 16.16
  int32_t region;       // region it stands in
  int32_t muro;         // wall touched, -1 none
  int32_t sig_region;   // region beyond the wall touched, -1 none
  int32_t velocidad;    // displacement of the next movement step, 16.16
  int32_t luz;          // fade level added to its texels
  M8Vista vista[M8_VISTAS];
  // What went in last, through the process's resolution, so that an
  // unchanged value is not written back.
  int32_t ent_x, ent_y, ent_z;
};

struct M8Niebla {
  bool activa;
  int32_t inicio;       // depth where fog starts, 16.16
  int32_t profundidad;  // depth over which it reaches level 15, 16.16
};

// ----------------------------------------------------------------- state ---

inline bool m8_activo;                    // a world is loaded (load_wld succeeded)
inline int32_t num_fpg_aux;               // file number of the world's textures
inline std::vector<M8Textura> m8_texturas;  // Pics
inline std::vector<M8Punto> m8_puntos;      // Points (objects keep their position in their record)
inline std::vector<M8Region> m8_regiones;   // Regions
inline std::vector<M8Muro> m8_muros;        // Walls
inline std::vector<int32_t> m8_muros_region;  // per-region wall lists, in wall order
inline std::vector<M8Objeto> m8_objetos;    // Objects
inline std::vector<M8Flag> m8_flags;        // flags
inline std::string m8_titulo;               // title of the general block
inline int32_t m8_fondo = M8_NO_TEXTURA;    // background (sky) texture
inline M8Niebla m8_niebla;                  // fog of the world's view
inline int32_t mode8_list[M8_VISTAS];       // screen region of each view, -1 off
inline uint8_t m8_fade[M8_NIVELES_FADE][256];  // fade levels: level 0 identity, 15 the fog colour
inline bool m8_color_fijado;                // set_env_color has been called
inline int32_t m8_color[3] = {0, 0, 0};     // fog colour (6-bit components)
inline int32_t m8_sello;                    // visit stamp of the current render
inline std::vector<int32_t> m8_sello_muro;    // last stamp each wall was scanned in
inline std::vector<int32_t> m8_sello_region;  // last stamp each region was scanned in
inline uint32_t m8_cuadros;                 // frames rendered (for the stamps)
inline char m8_mensaje[160];                // text of the last engine error 176

// Sine and cosine in 16.16 at 2048 steps per turn (16 spare entries).
inline int32_t m8_seno[M8_ANGULOS + 16];
inline int32_t m8_coseno[M8_ANGULOS + 16];
inline int32_t m8_arcotan[1024];            // FixITan: angle x 65536 for ratios -1..1

// ----------------------------------------------------------- fixed point ---

inline int32_t FixSin(int32_t a) { return m8_seno[a & M8_MASCARA_ANGULO]; }
inline int32_t FixCos(int32_t a) { return m8_coseno[a & M8_MASCARA_ANGULO]; }
// Angle of (x, y) in engine units x 65536 (0 .. 2048 x 65536).
int32_t FixITan(int32_t x, int32_t y);
void m8_tablas_trigonometricas();

// ------------------------------------------------------------- the world ---

// Loads a WLD image; false (with engine error 160 stored) when it is not one.
// Every table is cleared first; textures come from file num_fpg_aux.
bool LoadZone(const uint8_t *imagen, int64_t largo);
// Frees the world and every object (kob_fin); mode 8 goes off.
void kob_fin();
// Finds or creates the texture record of a world graphic; M8_NO_TEXTURA for
// code 0, a placeholder with an engine error when the code or width is bad.
int32_t TexAlloc(int32_t codigo);
// Rebuilds the 16 fade levels toward (r, g, b) (6-bit) or to identity.
void set_fog_table(bool on, int32_t r, int32_t g, int32_t b);
// Region that contains (x, y) (16.16 engine), -1 outside the world.
int32_t FindRegion(int32_t x, int32_t y, int32_t mask);
// Stores an engine error to be raised at the end of the frame.
void error_m8(int32_t n);

// ------------------------------------------------------ process bridge ---

int32_t create_object(int32_t id);
void _object_data_input(int32_t id);
void _object_data_output(int32_t id);
void _object_destroy(int32_t index);
void _object_avance(int32_t id, int32_t angle, int32_t distance);
// Game angle (thousandths of a degree) to engine angle, never a multiple of 512.
int32_t m8_angulo(int32_t angle);
// The frame pass: objects created and destroyed, data in, engine update and
// render of every view, data out. Run in drawn frames after the restore.
void pasa_m8();
// Removes the engine object `index` of a process that died (process removal).
void destruye_objeto_m8(int32_t index);
// Moves the object of process `proceso` by d along angle (advance and
// x_advance of a process in a mode-8 view).
void avanza_m8(int32_t proceso, int32_t angle, int32_t d);

// -------------------------------------------------------------- movement ---

// Moves every object one step with its current speed (KOB_Update).
void KOB_Update();
void DoObjectUpdate(int32_t objeto);

// -------------------------------------------------------------- renderer ---

// Draws view n (0..9) of the world into screen region `reg` with its camera's
// object; eye height and vertical look as the m8 block gives them.
void KOB_Render_vista(int32_t n, int32_t objeto, int32_t eye, int32_t look, int32_t reg);
