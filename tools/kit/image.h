// Program image layout shared by the assembler, the disassembler and the
// bundler: stub, ten header words, zlib stream of words 9 onward; plus the
// toolkit's small file helpers.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kit {

constexpr int STUB_SMALL = 602;     // stub length selected by byte 2 = 0x6A
constexpr int STUB_LARGE = 11984;   // stub length selected by byte 2 = 0x90
constexpr int HEADER_WORDS = 10;
constexpr int FIRST_STREAM_WORD = 9;         // the stream overwrites mem from here
constexpr size_t MAX_INFLATED = 64u << 20;   // larger streams are refused

// Stub length chosen by the selector byte (byte 2 of the image), 0 when invalid.
int stub_length(uint8_t selector);

// The toolkit's own 602-byte stub: a short text, byte 2 = 0x6A, zeros.
std::vector<uint8_t> default_stub();

struct Image {
  std::vector<uint8_t> stub;      // S bytes, byte 2 selects S
  int32_t h[HEADER_WORDS] = {};   // h0..h9
  std::vector<uint8_t> stream;    // inflated bytes: words 9 onward, little-endian
};

// Stub, header and the stream compressed with zlib level 9.
// Fails (with `err`) when the stub length does not match its selector byte.
bool write_image(const Image &img, std::vector<uint8_t> &out, std::string &err);

// Validates the stub selector and the header's presence and inflates the
// stream (bytes after the end of the zlib stream are ignored).
bool read_image(std::span<const uint8_t> bytes, Image &img, std::string &err);

// The image inside `bytes`: all of it when byte 2 is a stub selector, else the
// image of a bundle's "DX" trailer when there is one, else all of it.
std::span<const uint8_t> locate_image(std::span<const uint8_t> bytes);

// Little-endian helpers.
inline uint32_t get_le32(const uint8_t *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void put_le32(std::vector<uint8_t> &v, uint32_t x) {
  for (int i = 0; i < 4; i++) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

bool read_file(const std::string &path, std::vector<uint8_t> &out, std::string &err);
bool write_file(const std::string &path, std::span<const uint8_t> bytes, std::string &err,
                bool executable = false);

}  // namespace kit
