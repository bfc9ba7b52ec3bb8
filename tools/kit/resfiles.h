// The resource commands of deraz-kit: palettes, graphic collections, maps,
// fonts, PCX pictures and packfiles built from PNG images or a manifest,
// extracted back to them, and described.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kit {

struct Graphic {
  int32_t code = 1;                        // FPG graph code, or the MAP file's code field
  std::string desc, name;                  // description (32 bytes) and file name (12 bytes), raw
  int32_t width = 0, height = 0;
  std::vector<std::pair<int16_t, int16_t>> points;  // control points
  std::vector<uint8_t> pixels;             // width * height indices
};

struct Glyph {
  int32_t width = 0, height = 0, yoffset = 0;
  std::vector<uint8_t> pixels;
};

// One resource file of any kind, as the commands see it.
struct ResFile {
  std::string kind;              // "pal", "fpg", "map", "fnt" or "pcx"
  uint8_t version = 0;           // version byte of the own formats
  std::vector<uint8_t> palette;  // 768 bytes, 6-bit components
  std::vector<uint8_t> ranges;   // 576 bytes of colour ranges (own formats)
  std::vector<Graphic> graphs;   // fpg: every graphic; map and pcx: one
  std::vector<Glyph> glyphs;     // fnt: 256 characters
  int32_t fnt_extra = 0;         // the font's unread word at 1352
};

// Colour ranges as the player's MAP writer makes them.
std::vector<uint8_t> default_ranges();
// The file's bytes. PCX follows the player's own writer.
std::vector<uint8_t> encode(const ResFile &r);
// Parses any of the five kinds (the kind is found from the bytes).
bool decode(std::span<const uint8_t> bytes, ResFile &r, std::string &err);
// PNG images and "manifest.txt" in dir, which load_manifest takes back.
bool extract(const ResFile &r, const std::string &dir, std::string &err);
bool load_manifest(const std::string &path, const std::string &kind, ResFile &r, std::string &err);

// Packfile signature of a program image (as the player computes it).
uint32_t pack_signature(std::span<const uint8_t> image_bytes, std::string &err, bool &ok);
// Packfile of (name, bytes) entries bound to `signature`.
bool make_pack(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &files, uint32_t signature,
               std::vector<uint8_t> &out, std::string &err);

int cmd_pal(const std::vector<std::string> &args);
int cmd_fpg(const std::vector<std::string> &args);
int cmd_map(const std::vector<std::string> &args);
int cmd_fnt(const std::vector<std::string> &args);
int cmd_pcx(const std::vector<std::string> &args);
int cmd_extract(const std::vector<std::string> &args);
int cmd_pack(const std::vector<std::string> &args);
int cmd_info(const std::vector<std::string> &args);

}  // namespace kit
