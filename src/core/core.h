// Runtime core: word memory and process records, start-up, interpreter,
// scheduler and frame cycle, built-in dispatch and runtime errors.
// Every global the core owns is declared (and defined) here.
#pragma once
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------- memory ----

// Areas after the game's words (word offsets from imem_max).
constexpr int32_t STRBUF_WORDS = 258;         // one temporary string buffer: header + 1028 bytes
constexpr int32_t STRBUF_HEADER = 0xDAD00402; // 0xDAD mark, capacity 1026
constexpr int32_t ARGS_OFFSET = 1032;         // argument strings start here
constexpr int32_t ARGS_WORDS = 258;           // room for all argument strings
constexpr int32_t FILENAMES_OFFSET = ARGS_OFFSET + ARGS_WORDS;
constexpr int32_t FILENAMES_BYTES = 16400;    // directory listing names
constexpr int32_t EXTRA_WORDS = FILENAMES_OFFSET + FILENAMES_BYTES / 4;
constexpr int32_t MEM_SLACK = 16;             // unaddressable words after the end (see mem_alloc)
constexpr int32_t IMEM_MIN_AUTO = 0x80000;    // automatic sizing clamps
constexpr int32_t IMEM_MAX_AUTO = 0x200000;
constexpr uint32_t STRING_MARK = 0xDAD00000u; // top 12 bits of a string header
constexpr uint32_t STRING_MARK_MASK = 0xFFF00000u;
constexpr uint32_t STRING_CAP_MASK = 0x000FFFFFu;

inline int32_t *mem;          // game word memory: imem_max words, then EXTRA_WORDS
inline uint8_t *memb;         // byte view of mem (byte address = word * 4 + k)
inline uint16_t *memw;        // 16-bit view of mem (address = word * 2 + k)
inline uint32_t mem_words;    // words the game may address: imem_max + EXTRA_WORDS
inline int32_t nullstring[4]; // word index of the text of each temporary string buffer
inline int32_t nstring;       // next temporary string buffer, 0..3
inline char *filenames;       // directory listing name buffer (FILENAMES_BYTES, inside mem)

// Predefined global variables (word indexes).
namespace glob {
constexpr int32_t mouse = 9, scroll = 23, m7 = 123, joy = 193, setup = 201, net = 212, m8 = 221,
                  dirinfo = 261, fileinfo = 1287, video_modes = 1433, timer = 1529, text_z = 1539,
                  fading = 1540, shift_state = 1541, ascii = 1542, scan_code = 1543,
                  joy_status = 1545, restore_type = 1546, dump_type = 1547,
                  max_process_time = 1548, fps = 1549, argc = 1550, argv = 1551, vsync = 1593,
                  draw_z = 1594, num_video_modes = 1595, unit_size = 1596;
constexpr int32_t first_free = 1597;  // first word of the game's own data
}  // namespace glob

// Fields of the mouse block.
namespace mouse_f {
constexpr int32_t x = 0, y = 1, z = 2, file = 3, graph = 4, angle = 5, size = 6, flags = 7,
                  region = 8, left = 9, middle = 10, right = 11, cursor = 12, speed = 13;
}

// Fields of one record of the scroll block (10 records of scroll_f::size words).
namespace scroll_f {
constexpr int32_t z = 0, camera = 1, ratio = 2, speed = 3, region1 = 4, region2 = 5, x0 = 6,
                  y0 = 7, x1 = 8, y1 = 9;
constexpr int32_t size = 10;
}  // namespace scroll_f

// Fields of one record of the mode-7 block (10 records of m7_f::size words).
namespace m7_f {
constexpr int32_t z = 0, camera = 1, height = 2, distance = 3, horizon = 4, focus = 5, color = 6;
constexpr int32_t size = 7;
}  // namespace m7_f

// Fields of one record of the mode-8 block (10 records of m8_f::size words).
namespace m8_f {
constexpr int32_t z = 0, camera = 1, height = 2, angle = 3;
constexpr int32_t size = 4;
}  // namespace m8_f

// Named words of the set-up block.
namespace setup_f {
constexpr int32_t master_volume = 5, voc_volume = 6, cd_volume = 7;
}

// Words of the directory listing block (from glob::dirinfo).
namespace dirinfo_f {
constexpr int32_t count = 0,  // number of names listed
    names = 1;                // word offsets of the names, in ascending byte order
constexpr int32_t words = 1026;
}  // namespace dirinfo_f

// Byte offsets of the file information block (from glob::fileinfo).
namespace fileinfo_f {
constexpr int32_t path = 4,  // the path as passed, upper case (up to the drive field)
    drive = 260,             // drive number (int32)
    dir = 268,               // directory part
    name = 528,              // name part (16 bytes)
    ext = 544,               // extension with its dot (8 bytes)
    size = 552,              // size in units, rounded up
    day = 556, month = 560, year = 564, hour = 568, minute = 572, second = 576,
    attrib = 580;            // attribute byte (int32)
constexpr int32_t words = 146;
}  // namespace fileinfo_f
static_assert(fileinfo_f::attrib + 4 == fileinfo_f::words * 4);
static_assert(glob::dirinfo + dirinfo_f::words == glob::fileinfo);

// Words of the program image's header (mem[0..9] after loading).
namespace hdr {
constexpr int32_t flags = 0,      // format version and flag bits
    entry = 1,                    // first instruction of the main process
    iloc = 2,                     // local-variable template
    max_procesos = 3,             // simultaneous processes to size memory for, 0 automatic
    locals_priv = 5,              // private locals per record
    locals_pub = 6,               // public locals per record (predefined included)
    wld_base = 7,                 // base address of load_wld's file name
    imem = 8,                     // first free word after the image's data
    inflated = 9;                 // words of the inflated image
constexpr int32_t words = 10;
}  // namespace hdr

// Predefined locals: word offsets inside a process record.
namespace loc {
constexpr int32_t id = 0, idscan = 1, ptype = 2, typescan = 3, status = 4, nparams = 5,
                  params = 6, saved_ip = 7, saved_stack = 8, executed = 9, painted = 10,
                  m8object = 11, oldctype = 12, frame_pct = 13, box_x0 = 14, box_y0 = 15,
                  box_x1 = 16, box_y1 = 17, fdepth = 18, caller = 19, father = 20, son = 21,
                  smallbro = 22, bigbro = 23, priority = 24, ctype = 25, x = 26, y = 27, z = 28,
                  graph = 29, flags = 30, size = 31, angle = 32, region = 33, file = 34,
                  xgraph = 35, height = 36, cnumber = 37, resolution = 38, radius = 39,
                  m8_wall = 40, m8_sector = 41, m8_nextsector = 42, m8_step = 43;
constexpr int32_t count = 44;  // predefined locals in every record
}  // namespace loc

// Process status values.
enum : int32_t { ST_FREE = 0, ST_KILLED = 1, ST_ALIVE = 2, ST_ASLEEP = 3, ST_FROZEN = 4 };

// Process table.
inline int32_t imem;            // first free word; after start-up the first table record
inline int32_t imem_max;        // words of mem proper
inline int32_t iloc;            // address of the local-variable template
inline int32_t iloc_len;        // record length in words (even)
inline int32_t iloc_pub_len;    // public words copied on creation
inline int32_t inicio_privadas; // next private local to initialise
inline int32_t procesos;        // records in use in the table, root excluded
inline int32_t id_init;         // root record
inline int32_t id_start;        // first table record (main process)
inline int32_t id_end;          // last table record in use
inline int32_t id;              // record whose locals are addressed
inline int32_t id2;             // creator during CALL and CLONE
inline int32_t ide;             // process the scheduler started

// Game memory layout for an image with these header sizes. Returns false when
// the block cannot be allocated. Zero-fills mem and the string/argument areas,
// stores the string buffer headers and points the views.
bool mem_alloc(int32_t words);
void mem_free();

// ------------------------------------------------------------ game blocks --

// Blocks given to the game by malloc live in a reserved, zero-filled region
// of the same allocation, after mem's areas and slack, so that a block's word
// offset addresses it like any other word. Offsets are odd.
constexpr int32_t ZONA_BLOQUES_WORDS = 8 << 20;  // words reserved for blocks (32 MiB)
constexpr int MAX_BLOQUES = 256;

struct BloqueJuego {
  int32_t *host;   // the block's first word, null when the entry is free
  int32_t start;   // word offset of the first word
  int32_t end;     // start + size in words
};
inline BloqueJuego qormalloc[MAX_BLOQUES];  // the game's memory blocks
inline uint32_t zona_bloques;               // first word of the block region
inline uint32_t zona_bloques_fin;           // one past its last word

void vacia_bloques();  // forgets every block (start-up and a new mem)
// Entry of the live block whose words [start, end) hold w, -1 none.
int busca_bloque(uint32_t w);
inline bool en_zona_bloques(uint32_t w) { return w >= zona_bloques && w < zona_bloques_fin; }
// True when w is a word of a live block (the interpreter's slow path).
inline bool en_bloque(uint32_t w) { return en_zona_bloques(w) && busca_bloque(w) >= 0; }
// Words addressable from w to the end of its area (mem with its areas, or a
// block); 0 when w addresses nothing.
int64_t palabras_desde(int32_t w);
// Game address check: p when it lies in mem (0 < p <= imem_max) or within a
// block from its start to its end, both included; otherwise 0.
int32_t capar(int32_t p);
// Places a zeroed block of n >= 1 words in the region for free entry k and
// returns its offset, 0 when the region has no room.
int32_t coloca_bloque(int k, int32_t n);
void suelta_bloque(int k);  // frees entry k's block

// True when v is the id of a record in use (odd, within the table, mem[v] = v).
inline bool es_id(int32_t v) {
  return (v & 1) && v >= id_init && v <= id_end && mem[v] == v;
}

// True when v lies inside the process table, so that v plus any field offset
// stays inside mem. Links read from game-writable locals are checked with it
// before they are followed.
inline bool en_tabla(int32_t v) { return v >= id_init && v <= id_end; }

// First free record at or after `from`, extending the table when needed;
// ends the program through exer(2) when the table is full.
int32_t busca_libre(int32_t from);

// Record for CALL: a copy of the template's public words. While the table is
// dense (no free record) it goes right after the last one, otherwise in the
// first free record. Inline: every function call of the game comes here.
inline int32_t nuevo_proceso_call() {
  const int32_t len = iloc_len, fin = id_end;
  const int32_t antes = procesos++;
  int32_t i;
  if (id_start + (antes - 1) * len == fin && fin + len <= imem_max - len) [[likely]]
    id_end = i = fin + len;
  else
    i = busca_libre(id_start + (antes - 1) * len == fin ? fin + len : id_start);
  int32_t *const m = mem;
  std::memcpy(&m[i], &m[iloc], static_cast<size_t>(iloc_pub_len) * 4);
  m[i + loc::id] = i;
  return i;
}

// Record for CLONE: a copy of every word of `from`, in the first free record.
int32_t nuevo_proceso_clone(int32_t from);

// Links the new record n as the youngest child of c; the call form also
// makes c its caller, the clone form clears the links copied from c.
inline void enlaza_proceso(int32_t n, int32_t c, bool call_form) {
  int32_t *const m = mem;
  const int32_t hermano = m[c + loc::son];
  m[n + loc::bigbro] = hermano;
  if (hermano != 0 && en_tabla(hermano)) m[hermano + loc::smallbro] = n;
  m[c + loc::son] = n;
  m[n + loc::father] = c;
  if (call_form) {
    m[n + loc::caller] = c;
  } else {
    m[n + loc::caller] = 0;
    m[n + loc::smallbro] = 0;
    m[n + loc::son] = 0;
  }
}
void elimina_proceso(int32_t p);

// --------------------------------------------------------------- start-up ---

inline int32_t hdr_flags;          // header word 0 with the flag bits removed
inline bool trace_program;         // header flag 0x80 (kept, not acted on)
inline bool ignore_errors;         // header flag 0x200: every runtime error is ignored
inline bool demo;                  // header flag 0x400: blinking demo text
inline char qorpath[4096];         // working directory at start-up
inline long datastartpos;          // offset of the appended data archive, 0 none
inline char exebin[4096];          // path of the player's own file when it carries an archive
inline char packfile[4096];        // packed data file name, empty none
inline int32_t npackfiles;         // entries of the packed data file
inline uint8_t *packdir;           // its directory (28 bytes an entry)

// Options of the player's command line (never seen by the game).
// Interpreter dispatch: translated code (the default), a table of labels
// per opcode, or the plain switch kept as the reference.
enum : int { DESPACHO_TRADUCIDO = 0, DESPACHO_HILADO = 1, DESPACHO_SWITCH = 2 };
struct Options {
  bool headless = false;     // no window, no sound, virtual clock, no splash
  long frames = -1;          // end after this many frames, -1 never
  bool seed_given = false;
  uint32_t seed = 0;         // random generator's start seed
  bool trace = false;        // one line per built-in call on stderr
  bool diagnostics = false;  // one line on stderr for each fatal end and runtime error
  int despacho = DESPACHO_TRADUCIDO;  // how the interpreter dispatches
};
inline Options opt;

// Load result codes of cargar_imagen.
enum LoadResult { LOAD_OK = 0, LOAD_REJECT, LOAD_NOMEM };

// Highest format number (header word 0 without its flag bits) this player
// plays; every format from 0 up to it is accepted.
constexpr uint32_t FORMATO_MAX = 1;

// Reads a program image starting at `start` in f (whose readable end is
// `file_end`), validates and inflates it into a freshly allocated mem.
// Nothing is printed; on LOAD_REJECT `motivo_rechazo` says why.
LoadResult cargar_imagen(FILE *f, long start, long file_end);
inline char motivo_rechazo[96];  // why cargar_imagen refused the last image, in a few words

// Copies up to 10 game arguments into mem (argc, argv words and strings).
void copia_argumentos(int n, char **args);

void inicializacion();
void interprete();
void finalizacion();
void busca_packfile();
int deraz_main(int argc, char **argv);

// No window could be opened and --headless was not given: says so on stderr,
// with how to play without one, and ends with 26.
[[noreturn]] void fin_sin_pantalla();
// Fatal stop: restore the screen and keyboard, return to the start
// directory and exit with code 26. `why` is printed with --diagnostics.
[[noreturn]] void exer(int code, const char *why = nullptr);
// Ends the process with `code` after restoring the host state (used by exit).
[[noreturn]] void termina(int code);
// The one seam for tests: the fuzzers set this to leave a run without ending
// the process (it must not return). Null in the player.
inline void (*en_termina)(int code) = nullptr;
// Leaves the start directory as it was and ends the process.
void vuelve_a_qorpath();

// Sizes computed from the header words, exposed for tests.
struct MemSizes {
  int32_t iloc_len;
  int32_t imem_max;
  bool ok;  // false when the header sizes are absurd
};
MemSizes calcula_tamanos(int32_t h3, int32_t h5, int32_t h6, int32_t h8);

// ---------------------------------------------------------- message texts ---

constexpr int MAX_MENSAJES = 256;        // numbered texts
constexpr int MENSAJE_DEMO = 91;         // the blinking text of demo mode
constexpr char CLAVE_TEXTOS[] = "ruda";  // key of the scrambled text block

inline const char *text[MAX_MENSAJES];  // the texts by number, null when absent
inline char *textos;                    // the loaded block, texts compacted inside it
inline char *fin_textos;                // end of the loaded bytes

// Reads the text block appended to the file at `path` (the player's own):
// its last 4 bytes are the block's length L (little-endian), the L bytes
// before them the block. A length that does not fit leaves no texts.
void inicializa_textos(const char *path);
// The same from a block in memory (tests and the fuzzer).
void carga_textos(const uint8_t *bloque, size_t l);
// Unscrambles the block when it starts with "Zk!" and a zero, then parses
// numbers, quoted texts and comments into `text`.
void analiza_textos();
// XORs length bytes with the file keystream seeded by length and key
// (applying it twice restores the bytes).
void coder(uint8_t *buffer, int32_t length, const char *key);
void finaliza_textos();  // frees the block and forgets every text

// ------------------------------------------------------------ interpreter ---

constexpr int32_t PILA_LEN = 2624;   // interpreter stack words
constexpr int32_t PILA_GUARD = 8;    // slack before and after for one opcode's overrun
constexpr int32_t PILA_CALL_MAX = 2048;
constexpr int32_t STACK_SLOTS = 65535;

inline int32_t pila_storage[PILA_GUARD + PILA_LEN + PILA_GUARD];
inline int32_t *const pila = pila_storage + PILA_GUARD;  // pila[1] is the first pushed word
inline int32_t ip;   // word index of the next instruction
inline int32_t sp;   // index of the top of pila, 0 = empty

// A suspended stack: bounds and the saved words.
struct SavedStack {
  int32_t from, to;
  int32_t words[1];  // to - from + 1 words follow
};
inline SavedStack *stack[STACK_SLOTS];  // slot 0 unused

void nucleo_exec();

// Translated code: for each word of the image's own area (after the
// predefined globals, before the process table) the interpreter keeps the
// handler it chose for the instruction starting there, a single instruction
// or a fused sequence of them, so that running it again costs one table read.
// A choice depends on the words of its sequence: any store into them drops
// the choices that read them, and they are made again when next run.
struct Traduccion {
  int32_t *xt = nullptr;  // handler offset per word from lo (0: not chosen), then slots that leave
  uint64_t *aux = nullptr; // per word: what a division by a constant precomputes (made on first need)
  int32_t lo = 0, len = 0; // words [lo, lo + len) may be translated
  int32_t tmin = 0;        // first word a choice depends on
  uint32_t tspan = 0;      // words from tmin that choices depend on (0: no choice made)
  int32_t alto = 0;        // slots from this one on hold no choice
};
inline Traduccion trad;
constexpr int32_t TRAD_ALCANCE = 8;  // most words a fused sequence reads
void descarta_traduccion();          // every choice dropped, the table freed (new memory)
void invalida_desde(int32_t a);      // any word from a on may have been written
void nota_args_codigo(int n);        // built-in n is about to run on the stack's arguments
void texto_escrito(int32_t s);       // the string at s may have been written
// True when word a lies where choices were made (one compare).
inline bool en_codigo(int64_t a) {
  return static_cast<uint64_t>(a - trad.tmin) < trad.tspan;
}
void guarda_pila(int32_t p, int32_t from, int32_t to);
void carga_pila(int32_t p);
void actualiza_pila(int32_t p, int32_t v);
void libera_pilas();  // frees every saved stack (start-up and exit)
void libera_pila_de(int32_t p);  // frees p's saved stack, if any

// A memory violation of the game ends it like a fatal error.
[[noreturn]] void fallo_memoria(const char *what, int64_t addr);

// --------------------------------------------------------------- scheduler --

inline int32_t reloj;              // clock in hundredths of a second
inline int32_t o_reloj;            // last tick reading / 10
inline int32_t ultimo_reloj;       // clock at the previous frame start
inline double ireloj = 100.0 / 24; // frame interval in hundredths
inline double freloj = 100.0 / 24; // clock time at which the next frame is due
inline double virtual_reloj;       // headless clock (hundredths, with fraction)
inline int32_t dfps = 24;          // requested frame rate, 4..100
inline float ffps = 24.0f;         // smoothed measured rate
inline int32_t game_fps = 24;
inline int32_t max_saltos;         // frames that may skip drawing in a row, 0..10
inline int32_t volcados_saltados;  // frames skipped so far in the current run
inline int32_t saltar_volcado;     // 1 when the current frame skips its drawing
inline int32_t old_restore_type, old_dump_type;
inline int32_t error_kob;          // deferred mode-8 error, 0 none
inline int32_t max_reloj;          // deadline of the current turn (not enforced)
inline long frames_run;            // frames run since the first one
inline bool salir;                 // the frame loop must end (window closed, frame limit)
inline int32_t alt_x;              // Alt+X or window close requested

int32_t get_reloj();
void mainloop();

// Turn selection. The scheduler keeps the runnable records in a heap keyed
// on (priority, id) and re-reads each record when it comes to the top, so a
// record only has to be noted when it may have become runnable or changed
// its priority: nota_escritura for every word the interpreter stores,
// nota_proceso for a record changed by the runtime, revisa_turnos when
// anything of the table may have changed (the frame start, a built-in that
// writes where the game tells it).
inline int32_t vig_inicio = INT32_MAX;  // first watched word: id_start while frames run
inline uint32_t vig_len;     // watched words from vig_inicio: the rest of mem (0: nothing watched)
inline uint64_t vig_recip;   // 2^64 / iloc_len rounded up, for the record offset of a word
constexpr uint32_t CAMPOS_TURNO = (1u << loc::status) | (1u << loc::executed) | (1u << loc::priority);
void nota_proceso(int32_t p);
void revisa_turnos();
// Offset of word a inside its record (a - vig_inicio < vig_len).
inline uint32_t campo_de(uint32_t d) {
  return static_cast<uint32_t>((static_cast<unsigned __int128>(vig_recip * d) * static_cast<uint32_t>(iloc_len)) >> 64);
}
// Word a, at or after vig_inicio, was written: notes its record when a is a
// turn field. Out of line, so that the interpreter's stores stay small.
void nota_en_tabla(int32_t a);
// Word a (inside mem) was written: one compare for words below the table.
// The loop passes the first watched word in a local.
inline void nota_escritura_en(int32_t a, int32_t lo) {
  if (static_cast<uint32_t>(a) >= static_cast<uint32_t>(lo)) [[unlikely]] nota_en_tabla(a);
}
inline void nota_escritura(int32_t a) {
  if (static_cast<uint32_t>(a) - static_cast<uint32_t>(vig_inicio) < vig_len) nota_escritura_en(a, vig_inicio);
}
// The text of the string at word s may have been written, up to its capacity.
void nota_string(int32_t s);
// Words [a, a + n) were written.
void nota_rango(int64_t a, int64_t n);
// Next record to run this frame (0 none), as the plain scan would choose it:
// status alive, not executed, highest priority above the lowest 32-bit
// value, lowest id among equals.
int32_t siguiente_turno();
int32_t siguiente_turno_scan();  // the plain scan itself, kept as the reference
// After built-in n ran: anything but the built-ins known to leave every
// status, executed mark and priority alone makes the next choice re-read the table.
void tras_builtin(int n);
void frame_start();
void frame_end();

// ---------------------------------------------------------------- built-ins -

constexpr int NUM_BUILTINS = 166;
constexpr int MAX_OMITIDOS = 127;

inline int32_t v_function;          // built-in being executed; -1 mouse pointer, -2 mode 8
inline int32_t omitidos[MAX_OMITIDOS];
inline int32_t nomitidos;
inline int32_t *cuad;               // 64 x 64 squared differences
inline int32_t last_c1 = 1;         // ink colour of the system font

// A handler reads its arguments with arg(i) and returns the call's result;
// the dispatcher removes the arguments and leaves the result.
using BuiltinHandler = int32_t (*)();
struct BuiltinInfo {
  const char *name;
  int argc;
  BuiltinHandler handler;  // nullptr: no handler (see builtin_list.h)
  const char *file;        // owning file under src/, or "none"
};
extern const BuiltinInfo builtins[NUM_BUILTINS];

// Dispatcher: reads the built-in number at ip, advances ip, runs the handler.
void function();
// Runtime error n: returns when ignored, otherwise ends the game.
void e(int32_t n);
void crea_cuad();
void system_font();

// Argument access for handlers: arg(0) is the first argument.
inline int32_t builtin_argc;  // arguments of the built-in being executed
inline int32_t arg(int i) { return pila[sp - builtin_argc + 1 + i]; }
