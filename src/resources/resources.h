// Resources: graphic file table, fonts and the graphic record layout.
// Loaders and file access live beside this header.
#pragma once
#include <cstdint>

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

#include <cstdio>
// Writes a graphic as a PCX or MAP file to an open stream; 0 on success,
// 1 (PCX) when the encoding buffer cannot be allocated.
int graba_PCX(const uint8_t *pixels, int width, int height, FILE *f, const uint8_t *palette);
int graba_MAP(const uint8_t *pixels, int width, int height, FILE *f);

// Graphic lookup shared by every built-in and painter that takes a file and a
// graph code: errors 109, 110, 111, 121 in that order through e(); null after
// an error.
uint8_t *lookup_graphic(int32_t file, int32_t graph);
uint8_t *busca_grafico(int32_t file, int32_t graph);  // same checks, no errors raised
