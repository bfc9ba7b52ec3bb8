// PNG reading and writing for the resource commands: paletted images are
// kept index for index, true-colour ones as RGBA.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct Picture {
  int width = 0, height = 0;
  bool paletted = false;
  std::vector<uint8_t> pixels;   // paletted: one index a pixel; else RGBA, 4 bytes a pixel
  std::vector<uint8_t> palette;  // paletted: 256 entries of 8-bit R, G, B (missing entries 0)
};

bool read_png(const std::string &path, Picture &pic, std::string &err);
// Writes an 8-bit paletted PNG; `palette6` holds 256 entries of 6-bit components.
bool write_png_indexed(const std::string &path, int width, int height, const uint8_t *pixels,
                       const uint8_t *palette6, std::string &err);

// 6-bit palette component to 8 bits and back (exact round trip).
inline uint8_t comp8(uint8_t v) { return static_cast<uint8_t>((v << 2) | ((v >> 4) & 3)); }
inline uint8_t comp6(uint8_t v) { return static_cast<uint8_t>(v >> 2); }

}  // namespace kit
