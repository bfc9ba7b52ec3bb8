// Program image encoding and decoding, and the toolkit's file helpers.
#include "kit/image.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace kit {

// Returns 0 for any other selector, which read_image and locate_image both take as not a program
// image.
int stub_length(uint8_t selector) {
  if (selector == 0x6A) return STUB_SMALL;
  if (selector == 0x90) return STUB_LARGE;
  return 0;
}

std::vector<uint8_t> default_stub() {
  // Byte 2 is the 'j' of "Dzj": the 602-byte stub selector.
  static const char text[] = "Dzj deraz program image\r\n\x1a";
  std::vector<uint8_t> s(STUB_SMALL, 0);
  // sizeof text - 1 leaves out the terminating NUL; the other bytes of the 602 stay zero.
  std::memcpy(s.data(), text, sizeof text - 1);
  return s;
}

bool write_image(const Image &img, std::vector<uint8_t> &out, std::string &err) {
  // Byte 2 must exist and select exactly this stub's length, since read_image finds the header
  // through that byte alone.
  if (img.stub.size() < 3 || stub_length(img.stub[2]) != static_cast<int>(img.stub.size())) {
    err = "stub of " + std::to_string(img.stub.size()) +
          " bytes does not match its selector byte (0x6A: 602 bytes, 0x90: 11984 bytes)";
    return false;
  }
  // compress2 lowers zlen from the worst-case bound to the bytes it wrote, and only those are
  // copied out.
  uLongf zlen = compressBound(static_cast<uLong>(img.stream.size()));
  std::vector<uint8_t> z(zlen);
  if (compress2(z.data(), &zlen, img.stream.data(), static_cast<uLong>(img.stream.size()), 9) != Z_OK) {
    err = "compression failed";
    return false;
  }
  out.clear();
  out.reserve(img.stub.size() + 40 + zlen);
  out.insert(out.end(), img.stub.begin(), img.stub.end());
  for (int32_t w : img.h) put_le32(out, static_cast<uint32_t>(w));
  out.insert(out.end(), z.begin(), z.begin() + static_cast<long>(zlen));
  return true;
}

bool read_image(std::span<const uint8_t> bytes, Image &img, std::string &err) {
  if (bytes.size() < 3) {
    err = "truncated image: " + std::to_string(bytes.size()) + " bytes";
    return false;
  }
  int s = stub_length(bytes[2]);
  if (s == 0) {
    char b[80];
    std::snprintf(b, sizeof b, "not a program image: byte 2 is 0x%02X (expected 0x6A or 0x90)", bytes[2]);
    err = b;
    return false;
  }
  // Example: selector 0x6A needs at least 602 + 40 = 642 bytes.
  if (bytes.size() < static_cast<size_t>(s) + 40) {
    err = "truncated image: " + std::to_string(bytes.size()) + " bytes, the stub and header need " +
          std::to_string(s + 40);
    return false;
  }
  img.stub.assign(bytes.begin(), bytes.begin() + s);
  for (int i = 0; i < HEADER_WORDS; i++) img.h[i] = static_cast<int32_t>(get_le32(&bytes[s + 4 * i]));

  // Inflate in chunks: the header's h9 is only a capacity and may lie.
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) {
    err = "zlib initialisation failed";
    return false;
  }
  // The zlib stream starts right after the header.
  std::span<const uint8_t> in = bytes.subspan(static_cast<size_t>(s) + 40);
  zs.next_in = const_cast<Bytef *>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  img.stream.clear();
  int r = Z_OK;
  uint8_t chunk[65536];
  // The loop ends on Z_STREAM_END, any error, or Z_BUF_ERROR once the input runs out without
  // progress.
  while (r == Z_OK) {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    r = inflate(&zs, Z_NO_FLUSH);
    img.stream.insert(img.stream.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
    // Checked per chunk, so memory stays under MAX_INFLATED plus one chunk however far the stream
    // would inflate.
    if (img.stream.size() > MAX_INFLATED) {
      inflateEnd(&zs);
      err = "inflated data exceeds " + std::to_string(MAX_INFLATED >> 20) + " MiB";
      return false;
    }
  }
  inflateEnd(&zs);
  // Z_BUF_ERROR here means the input ended before the zlib end marker.
  if (r != Z_STREAM_END) {
    err = r == Z_BUF_ERROR ? "truncated image: the zlib stream ends early"
                           : std::string("inflate failed: ") + (zs.msg ? zs.msg : "corrupt zlib stream");
    return false;
  }
  return true;
}

std::span<const uint8_t> locate_image(std::span<const uint8_t> bytes) {
  size_t n = bytes.size();
  if (n >= 3 && stub_length(bytes[2])) return bytes;
  if (n < 10 || bytes[n - 2] != 'D' || bytes[n - 1] != 'X') return bytes;
  // The trailer is the last 10 bytes: length a, length b, then "DX". With n = 1000, a = 300 and b
  // = 100 the image is bytes 590..889, followed by the b bytes at 890..989.
  uint64_t a = get_le32(&bytes[n - 10]), b = get_le32(&bytes[n - 6]);
  // 64-bit sums cannot wrap; a zero a, or lengths reaching past the start of the input, give back
  // the whole input.
  if (a == 0 || a + b + 10 > n) return bytes;
  return bytes.subspan(n - 10 - (a + b), a);
}

bool read_file(const std::string &path, std::vector<uint8_t> &out, std::string &err) {
  std::error_code ec;
  // Checked before fopen so the message names the real cause.
  if (std::filesystem::is_directory(path, ec)) {
    err = path + ": is a directory, not a file";
    return false;
  }
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    err = path + ": " + std::strerror(errno);
    return false;
  }
  out.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  // Saved before fclose, which may change errno.
  const int que = errno;
  bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) {
    err = path + ": " + std::strerror(que);
    return false;
  }
  return true;
}

bool write_file(const std::string &path, std::span<const uint8_t> bytes, std::string &err,
                bool executable) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) {
    err = path + ": " + std::strerror(errno);
    return false;
  }
  // An empty span skips fwrite entirely.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose flushes buffered output, so its failure is a write error too; it runs even after a
  // failed fwrite, so the file is always closed.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    err = path + ": write error";
    return false;
  }
  // Applied only after all the data is written.
  if (executable && chmod(path.c_str(), 0755) != 0) {
    err = path + ": cannot make executable: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace kit
