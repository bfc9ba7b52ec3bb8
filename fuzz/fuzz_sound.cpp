// Sound loading: arbitrary bytes through LoadSound (the formats the mixer
// decodes to a sound that ends, else raw PCM wrapped as a WAV file) over
// SDL's dummy driver.
#include <vector>

#include "audio/audio.h"
#include "fuzz_res.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_res_inicio();
  static bool abierto = plat_abre_audio(true);
  if (!abierto) std::abort();
  const int32_t n = LoadSound(data, static_cast<int32_t>(size), size ? data[0] & 1 : 0);
  if (n >= 0) UnloadSound(n);
  std::vector<uint8_t> wav;
  pcm2wav(data, static_cast<int32_t>(size), wav);
  return 0;
}
