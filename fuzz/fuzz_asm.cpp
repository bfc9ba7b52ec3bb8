// The toolkit's assembler: arbitrary text as a source file. Every error of
// the file is reported in one run, so statements are laid out and emitted
// after broken lines too; that path must stay safe on any input.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view src(reinterpret_cast<const char *>(data), size);
  // .include reads files (in any letter case); the fuzzer keeps to the text it is given.
  std::string bajo(src);
  for (char &c : bajo) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (bajo.find("include") != std::string::npos) return 0;
  kit::assemble(src, "fuzz.s");
  return 0;
}
