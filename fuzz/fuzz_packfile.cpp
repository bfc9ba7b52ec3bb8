// Packfiles: arbitrary bytes bound to the running image, searched, read and written through.
#include <cstring>

#include "fuzz_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_res_inicio();
  std::string b(reinterpret_cast<const char *>(data), size);
  if (b.size() < 24) b.resize(24);
  uint32_t s = 0;
  // Words 0 to 8 of mem are folded into s by shift and xor. s goes at byte 8, after the 7-byte
  // mark, so the file is bound to the running image. The 24-byte minimum keeps this header inside
  // the buffer.
  for (int i = 0; i <= 8; i++) s = (s << 1) ^ static_cast<uint32_t>(mem[i]);
  std::memcpy(&b[0], "dat\x1a\x0d\x0a\x00", 7);
  std::memcpy(&b[8], &s, 4);
  fuzz_res_fichero("x.dat", reinterpret_cast<const uint8_t *>(b.data()), b.size());
  busca_packfile();
  for (int32_t i = 0; i < npackfiles && i < 8; i++) {
    // Only the first 8 directory entries are read, each 28 bytes long with a 16-byte name. name
    // has 17 bytes, so a full name still ends in a zero.
    char name[17] = {};
    std::memcpy(name, packdir + 28 * i, 16);
    if (read_packfile(name) > 0) std::free(packptr);
  }
  if (npackfiles > 0) {
    char name[17] = {};
    std::memcpy(name, packdir, 16);
    packfile_del(name);
    carga_fpg(name);
  }
  // Clearing packdir and npackfiles lets the next input's busca_packfile start with no packfile.
  std::free(packdir);
  packdir = nullptr;
  npackfiles = 0;
  libera_recursos();
  return 0;
}
