// Sound and animation commands of deraz-kit: WAV files and raw PCM from
// generated tones, a small four-channel MOD module, and FLI/FLC animations
// encoded from PNG frames (byte-run first frame, delta frames after).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// One tone of a generated sound: frequency in Hz (0 = silence) and length.
struct Tone {
  double hz = 440;
  int ms = 100;
};
enum class Wave { sine, square, noise };

struct ToneSpec {
  std::vector<Tone> tones;
  int rate = 22050;    // samples per second
  int bits = 16;       // 8 (unsigned) or 16 (signed)
  int channels = 1;    // 1 or 2 (stereo: the right side is the left side negated)
  Wave wave = Wave::sine;
  int volume = 80;     // percent of full scale
  bool fade = false;   // fades each tone out to silence
};

// Interleaved samples as 16-bit values (8-bit output scales them down).
std::vector<int16_t> tone_samples(const ToneSpec &s);
std::vector<uint8_t> make_wav(const ToneSpec &s);
// Raw 8-bit unsigned samples (the rate the caller gives, normally 11025).
std::vector<uint8_t> make_pcm(const ToneSpec &s);
// A four-channel "M.K." module playing `notes` ("C-2", "A#1", "---" rest),
// each for `rows` rows at `speed` ticks a row, with an octave-lower echo.
bool make_mod(const std::vector<std::string> &notes, int rows, int speed, std::vector<uint8_t> &out,
              std::string &err);

// One frame of an animation: width * height palette indices and the palette
// (768 bytes, 8-bit components).
struct FliFrameIn {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;
};
// An FLI (magic 0xAF11, 64-level colour and line deltas) or FLC (0xAF12,
// 256-level colour and word deltas) file of the frames.
std::vector<uint8_t> make_fli(const std::vector<FliFrameIn> &frames, int width, int height, bool flc,
                              int speed);

int cmd_wav(const std::vector<std::string> &args);
int cmd_pcm(const std::vector<std::string> &args);
int cmd_mod(const std::vector<std::string> &args);
int cmd_fli(const std::vector<std::string> &args);

}  // namespace kit
