// Resources: graphic file table, fonts and the graphic record layout.
// Loaders and file access live beside this header.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/paths.h"

constexpr int MAX_FILES = 64;    // graphic file slots
constexpr int MAX_FONTS = 32;    // font slots, 0 = system font
constexpr int GRF_HEADER = 64;   // bytes before the control points of a graphic record
constexpr int FNT_TABLE = 1356;  // byte offset of the character table in a font image
constexpr int FNT_PIXELS = 5452; // first glyph byte of a font file

// Graphic record: header fields at fixed byte offsets (little-endian int32).
namespace grf {
constexpr int code = 0, size = 4, description = 8, filename = 40, width = 52, height = 56,
              num_points = 60, points = 64;
}

constexpr int PAL_BYTES = 768;    // 256 entries of three 6-bit components
constexpr int OWN_HEADER = 1352;  // signature, palette and colour ranges of FPG, PAL and FNT
constexpr int MAP_PREFIX = 1330;  // bytes of a map block before its graphic record
constexpr int MAP_PIXELS = 1394;  // first control point of a MAP file
constexpr int PCX_HEADER = 128;
constexpr int FIRST_MAP = 1000, LAST_MAP = 1999;  // map codes in slot 0

// Reads and writes a little-endian int32 field of a graphic record or file
// image at any alignment.
inline int32_t res_lee32(const uint8_t *p) {
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return static_cast<int32_t>(v);
}
inline void res_pon32(uint8_t *p, int32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
inline int32_t res_lee16(const uint8_t *p) { return p[0] | p[1] << 8; }  // unsigned 16 bits
inline uint8_t *grf_pixels(uint8_t *r) { return r + GRF_HEADER + 4 * res_lee32(r + grf::num_points); }

// One slot of the graphic file table.
struct FileSlot {
  uint8_t *fpg;   // loaded FPG image owned by the slot, null = free
  uint8_t **grf;  // code table: graphic records by graph code
};
inline FileSlot g[MAX_FILES];
inline int32_t next_map_code = 1000;  // where the search for a free map code starts

// Font information record, one per font number.
struct FontInfo {
  int32_t avg_width;    // mean width of the present characters
  int32_t space_width;  // advance of an absent character
  int32_t zero;         // always 0
  int32_t line_height;  // greatest height + yoffset
  int32_t file_crc;     // palette checksum of the file's palette
  int32_t pixels_crc;   // checksum of the palette the glyphs are mapped to
  int32_t file_len;     // file length in bytes
  char name[80];        // name passed to load_fnt
};
inline uint8_t *fonts[MAX_FONTS];  // font images (FNT layout)
inline FontInfo f_i[MAX_FONTS];
inline uint8_t *fnt;               // character table of the font in use

// Character table entry of a font image (four int32 at FNT_TABLE + 16 * c).
struct FntChar {
  int32_t width, height, yoffset, offset;
};

// ------------------------------------------------------------ data files ---

// Packfile directory entry (28 bytes, as in the file).
struct PackEntry {
  char name[16];       // name and extension, upper case; first byte 0 = deleted
  int32_t offset;      // file position of the entry's zlib stream
  int32_t packed_len;  // bytes stored
  int32_t len;         // bytes after decompression
};
static_assert(sizeof(PackEntry) == 28);

constexpr int MAX_TMPNAMES = 256;
inline char full[264];              // path of the file last opened from disk, "" after a failed search
inline uint8_t *packptr;            // bytes of the last successful read_packfile (the caller owns them)
inline void *zip;                   // open archive handle, null between lookups
inline uint8_t *zipptr;             // bytes of the archived file found last
inline char *tmpnames[MAX_TMPNAMES];  // temporary files made by qor_fmemopen
inline int32_t tmpcount;

// Length (> 0) with the bytes in packptr; -1 not in the packfile; -2 no
// memory or the data does not decompress; 0 an entry that lies about its place
// or sizes. Back-slashes in `name` become slashes.
int32_t read_packfile(char *name);
// Marks the entry of that name deleted in memory and in the packfile on disk.
void packfile_del(const char *name);
// Opens a data file by the path variants, the archive and a case-blind
// search; null when none opens. Back-slashes in `name` become slashes.
FILE *qor_open_file(char *name);
// Length found in the archive (0 none), bytes in zipptr.
int32_t qorz_open_file(const char *name);
FILE *memz_open_file(const char *name);
// A read stream on a temporary file holding the bytes.
FILE *qor_fmemopen(const uint8_t *bytes, int32_t len);
// Removes every temporary file made by qor_fmemopen, newest first.
void closefiles();
// Opens a file for writing into the extension-named directory or the working
// directory; the path opened stays in `full`. The stream writes a temporary
// that replaces the file on plat_confirma_seguro(out) (plat_descarta_seguro
// drops it), so a save cut short never leaves a half-written file.
FILE *open_save_file(char *name, FlujoSeguro &out);
// The packfile key of a name: name and extension, no directory, upper case.
std::string clave_packfile(const char *name);

// ------------------------------------------------------ graphic formats ---

inline uint8_t *pcxdac;  // palette of the PCX file being loaded

// Signature checks on the first 7 bytes (the version byte is not read).
bool es_firma(const uint8_t *image, int32_t len, const char *kind);
int es_PCX(const uint8_t *image, int32_t len);
// Decodes the PCX image (len bytes) into width*height bytes of out, takes the
// palette while none was loaded; false when the file has no room for its palette.
bool descomprime_PCX(uint8_t *image, int32_t len, uint8_t *out);
// Width and height of a PCX header (signed 16-bit arithmetic).
void medidas_PCX(const uint8_t *image, int32_t &width, int32_t &height);
// Palette checksum: c = (c + b) * 2 over the 768 bytes.
int32_t crc_paleta(const uint8_t *pal);
// Installs a file's palette as the current one (fading out first when the
// screen is not black).
// Remaps pixels to the current palette while a palette is forced.
void adaptar(uint8_t *pixels, int64_t count, const uint8_t *file_palette, const uint8_t *table);
// Table entry 0 = 0, entry k = nearest current colour to file colour k.
void tabla_adaptacion(const uint8_t *file_palette, uint8_t table[256]);
void checkpal_font(int32_t font);
// A font image whose character table stays inside its len bytes.
bool fnt_valida(const uint8_t *image, int32_t len);

// Reads a whole data file: the packfile first while there is one, then the
// disk (qor_open_file). On LEIDO the caller owns `out` (len bytes, freed with
// std::free); FALTA not found, SIN_MEMORIA no memory, PACK_ROTO a packfile
// entry that is empty or bad.
enum Lectura { LEIDO, FALTA, SIN_MEMORIA, PACK_ROTO };
Lectura lee_recurso(const char *name, uint8_t *&out, int32_t &len);

// Loaders as the built-ins run them: errors raised through e(), then -1.
int32_t carga_fpg(const char *name);
int32_t carga_map(const char *name);
int32_t carga_pal(const char *name);
int32_t carga_fnt(const char *name);
int32_t nuevo_mapa(int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t colour);
// Gives a map block (record at block + MAP_PREFIX) a free code; 0 when all
// 1000 codes are in use (the caller frees the block).
int32_t codigo_mapa(uint8_t *block);
void descarga_mapa(int32_t code);
int32_t descarga_fpg(int32_t file);
void descarga_fnt(int32_t font);
int32_t graba_grafico(int32_t file, int32_t graph, const char *name, bool pcx);
int32_t fuerza_paleta(const char *name);  // result of the palette load; null ends the forcing
// Start-up of the tables: slot 0's 2000-entry code table, map codes, fonts.
void inicia_graficos();
// Frees everything the game loaded and resets the tables (tests, fuzzers).
void libera_recursos();

// Writes a graphic as a PCX or MAP file to an open stream; 0 on success,
// 1 (PCX) when the encoding buffer cannot be allocated.
int graba_PCX(const uint8_t *pixels, int width, int height, FILE *f, const uint8_t *palette);
int graba_MAP(const uint8_t *pixels, int width, int height, FILE *f);

// Graphic lookup shared by every built-in and painter that takes a file and a
// graph code: errors 109, 110, 111, 121 in that order through e(); null after
// an error.
uint8_t *lookup_graphic(int32_t file, int32_t graph);
uint8_t *busca_grafico(int32_t file, int32_t graph);  // same checks, no errors raised

// ------------------------------------------------------------ FLI / FLC ---

constexpr uint16_t FLI_MAGIC = 0xAF11;   // 320x200-era FLI
constexpr uint16_t FLC_MAGIC = 0xAF12;   // FLC
constexpr uint16_t FLI_FRAME = 0xF1FA;   // frame chunk
constexpr uint16_t FLI_PREFIX = 0xF100;  // prefix chunk (read and skipped)
constexpr int FLI_CABECERA = 128;        // file header bytes
constexpr int FLI_CAB_FRAME = 16;        // frame chunk header bytes
constexpr int FLI_CAB_CHUNK = 6;         // sub-chunk header bytes
// Sub-chunk types.
enum : uint16_t {
  FLI_COLOR256 = 4,  // palette, components 0..255
  FLI_SS2 = 7,       // word delta (FLC)
  FLI_COLOR = 11,    // palette, components 0..63
  FLI_LC = 12,       // line-compressed byte delta (FLI)
  FLI_BLACK = 13,    // whole frame colour 0
  FLI_BRUN = 15,     // byte run of the whole frame
  FLI_COPY = 16,     // raw frame
};

struct FliCabecera {
  uint32_t size;    // file size the header states
  uint16_t magic;   // FLI_MAGIC or FLC_MAGIC
  uint16_t frames;  // frames to play
  uint16_t width, height;
  uint16_t depth;   // bits per pixel as stated (8 is assumed)
  uint16_t speed;   // frame delay (not used: one frame per frame_fli)
};
// Reads the 128-byte header; false when the magic is neither FLI nor FLC.
bool fli_cabecera(const uint8_t *p, FliCabecera &c);

struct FliFrame {
  uint32_t size;    // bytes of the frame chunk, its 16-byte header included
  uint16_t type;    // FLI_FRAME or FLI_PREFIX, anything else ends the animation
  uint16_t chunks;  // sub-chunks that follow the header
};
FliFrame fli_frame(const uint8_t *p);  // from 16 header bytes

// Where a frame is decoded: a screen-sized buffer of palette indices, the
// frame's size and the screen position of its top-left pixel. Pixels that
// fall outside the frame or the screen are dropped.
struct FliLienzo {
  uint8_t *pixels;        // an x al bytes, rows an bytes apart
  int32_t an, al;         // screen size
  int32_t x, y;           // screen position of frame pixel (0, 0)
  int32_t ancho, alto;    // frame size
  uint8_t paleta[768];    // colours the palette chunks set, 8-bit components
  int32_t pal_desde;      // first entry a palette chunk changed (256 none)
  int32_t pal_hasta;      // one past the last entry changed
};
// Decodes the `chunks` sub-chunks found in data[0..len) into the canvas.
// False when a sub-chunk's size or contents run past its data; what was
// decoded before stays.
bool fli_decodifica(const uint8_t *data, size_t len, int32_t chunks, FliLienzo &l);

// ------------------------------------------------ encoding and compression ---

inline uint8_t seed_coder[128];  // keystream generator state, laid out as `seed`

// Seeds the keystream: n repeated over the state, the key's bytes (up to its
// zero or 127 of them) XORed in from byte 0, the index's top bit cleared,
// then 2048 steps discarded.
void init_rnd_coder(int32_t n, const char *key);
uint8_t rndb();  // next keystream byte

// Signatures of scrambled and compressed files.
constexpr uint8_t FIRMA_DJ[8] = {'d', 'j', '!', 0x1A, 0x0D, 0x0A, 0xFF, 0x00};
constexpr uint8_t FIRMA_ZX[8] = {'z', 'x', '!', 0x1A, 0x0D, 0x0A, 0xFF, 0x00};
constexpr int64_t MAX_CODIFICADO = 256 << 20;  // larger contents count as out of memory

// Outcome of turning a file's bytes into their new content.
enum class Cambio {
  OMITIDO,      // the file carries the wrong signature for the operation: left alone
  HECHO,        // `out` holds the new content
  SIN_MEMORIA,  // no memory, or zlib failed (error 100)
};
// Scrambling (codifica: add the signature) or unscrambling (drop it) of a
// whole file's bytes with a key.
Cambio cifra_datos(bool codifica, const uint8_t *in, size_t len, const char *key, std::string &out);
// Compression (with signature and length) or expansion of a whole file.
Cambio comprime_datos(bool comprime, const uint8_t *in, size_t len, std::string &out);

// The game's string or character `s` as a file name in buf, bounded by the end
// of its area (game memory or a block) and by the buffer. Back-slashes become
// slashes, in the game's own string too, as the file lookup does.
void nombre_juego(int32_t s, char (&buf)[1100]);
