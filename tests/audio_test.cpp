// Audio and animation: the frequency effect (speed, end, loop, stereo), the
// sound and song tables over SDL's dummy driver, the sound built-ins and
// their errors, the FLI/FLC decoder and the animation built-ins on the
// background, with files made by the toolkit's encoders.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "core/builtin_decls.h"
#include "kit/media.h"
#include "platform/platform.h"
#include "support.h"
#include "video/video.h"

namespace {

// ------------------------------------------------------- frequency effect --

// A channel playing `total` frames of a sound from the start.
void canal_de_prueba(int c, int32_t freq, bool loop) {
  // pos 0 starts the channel at the sound's first frame. The tests read freq and pos back from
  // this entry after calling freqEffect.
  channels[c].freq = freq;
  channels[c].pos = 0;
  channels[c].loop = loop;
  channels[c].channel = c;
  channels[c].sound = 0;
}

// Blocks the effect needs before it reports the end of a one-shot sound.
int bloques_hasta_el_fin(int32_t freq, int32_t total) {
  // Calls the effect one block at a time and returns the 1-based number of the call that reports
  // the end, or -1 after 999 calls. For example, freq 256 with 4096 frames reaches the end on the
  // fourth 1024-frame block.
  std::vector<int16_t> src(2 * static_cast<size_t>(total), 100), out(2 * AUDIO_BLOQUE);
  canal_de_prueba(3, freq, false);
  for (int b = 1; b < 1000; b++)
    if (freqEffect(3, out.data(), AUDIO_BLOQUE, src.data(), total)) return b;
  return -1;
}

// The cases show the frames consumed per block as 1024 * freq / 256, so 512 halves the block
// count. They also show freq 5000 behaving as 1024, and a 4097th frame needing a fifth block.
TEST(FreqEffect, SpeedDecidesWhenTheSoundEnds) {
  struct Caso {
    int32_t freq, total, bloques;
  } casos[] = {
      {256, 4096, 4},  // as recorded: 1024 frames a block
      {512, 4096, 2},  // twice as fast, half the time
      {1024, 4096, 1},
      {128, 4096, 8},
      {5000, 4096, 1},  // clamped to 1024
      {256, 4097, 5},  // one frame more needs one block more
  };
  for (const Caso &c : casos) EXPECT_EQ(bloques_hasta_el_fin(c.freq, c.total), c.bloques) << "freq " << c.freq;
}

// The clamped value is written back into the channel: 5000 becomes 1024 and -7 becomes 0.
TEST(FreqEffect, FreqIsClampedAndStoredBack) {
  std::vector<int16_t> src(200), out(2 * AUDIO_BLOQUE);
  canal_de_prueba(1, 5000, true);
  freqEffect(1, out.data(), AUDIO_BLOQUE, src.data(), 100);
  EXPECT_EQ(channels[1].freq.load(), 1024);
  canal_de_prueba(1, -7, true);
  freqEffect(1, out.data(), AUDIO_BLOQUE, src.data(), 100);
  EXPECT_EQ(channels[1].freq.load(), 0);
}

// Each frame holds its 1-based index. The first block takes frames 1 to 1024. The second gets the
// remaining 476 (values 1025 to 1500) at out[0] to out[2*475], then silence. Only the one-shot
// sound reports its end, and the looping one rewinds pos to 0.
TEST(FreqEffect, LoopingSoundRestartsAndOneShotHalts) {
  const int32_t total = 1500;
  std::vector<int16_t> src(2 * total), out(2 * AUDIO_BLOQUE);
  for (int32_t i = 0; i < total; i++) src[2 * i] = src[2 * i + 1] = static_cast<int16_t>(i + 1);
  for (bool loop : {true, false}) {
    canal_de_prueba(2, 256, loop);
    EXPECT_FALSE(freqEffect(2, out.data(), AUDIO_BLOQUE, src.data(), total));
    EXPECT_EQ(channels[2].pos.load(), 1024);
    // The block that reaches the end: the rest of the sound, then silence.
    EXPECT_EQ(freqEffect(2, out.data(), AUDIO_BLOQUE, src.data(), total), !loop);
    EXPECT_EQ(out[0], 1025);
    EXPECT_EQ(out[2 * 475], 1500);
    EXPECT_EQ(out[2 * 476], 0);
    EXPECT_EQ(out[2 * 1023 + 1], 0);
    if (loop) {
      EXPECT_EQ(channels[2].pos.load(), 0);
      EXPECT_FALSE(freqEffect(2, out.data(), AUDIO_BLOQUE, src.data(), total));
      EXPECT_EQ(out[0], 1) << "restarts from the first frame";
    }
  }
}

// At 512 each output frame takes every second source frame, so output frame k holds source frame
// 2k. That gives 1000 + 2k on the left and -1000 - 2k on the right. The 600 source frames fill 300
// output frames, and the rest of the block is zeroed over the 77 it was filled with.
TEST(FreqEffect, StereoAt512KeepsLeftAndRightApart) {
  const int32_t total = 600;
  std::vector<int16_t> src(2 * total), out(2 * AUDIO_BLOQUE, 77);
  for (int32_t i = 0; i < total; i++) {
    src[2 * i] = static_cast<int16_t>(1000 + i);
    src[2 * i + 1] = static_cast<int16_t>(-1000 - i);
  }
  canal_de_prueba(4, 512, false);
  EXPECT_TRUE(freqEffect(4, out.data(), AUDIO_BLOQUE, src.data(), total));
  for (int k = 0; k < 300; k++) {
    ASSERT_EQ(out[2 * k], 1000 + 2 * k) << "left of frame " << k;
    ASSERT_EQ(out[2 * k + 1], -1000 - 2 * k) << "right of frame " << k;
  }
  for (int k = 300; k < AUDIO_BLOQUE; k++) ASSERT_EQ(out[2 * k] | out[2 * k + 1], 0) << "past the end " << k;
  // A block filled to its last frame keeps that frame.
  canal_de_prueba(4, 256, false);
  std::vector<int16_t> largo(2 * 4096, 5);
  freqEffect(4, out.data(), AUDIO_BLOQUE, largo.data(), 4096);
  EXPECT_EQ(out[2 * AUDIO_BLOQUE - 1], 5);
  EXPECT_EQ(out[2 * AUDIO_BLOQUE - 2], 5);
}

// ---------------------------------------------------------- sound tables --

class Sonidos : public testing::Test {
 protected:
  // Setup stops the test when no audio device is present and prints the platform's reason.
  // TearDown frees every sound and ends any animation, so each test starts with sound entry 0
  // free.
  void SetUp() override {
    juego_de_prueba();
    ASSERT_TRUE(plat_hay_audio()) << plat_error_audio();
  }
  void TearDown() override {
    libera_sonidos();
    EndFli();
  }
};

// A game string at word w.
int32_t texto(int32_t w, const std::string &s) {
  // Copies the string and its terminator into memb at byte w * 4. w is returned so it can be
  // passed as a built-in's string argument.
  std::memcpy(&memb[static_cast<size_t>(w) * 4], s.c_str(), s.size() + 1);
  return w;
}

std::string temporal(const std::string &name) {
  // The process id in the name keeps test runs that happen at the same time from writing the same
  // file.
  return testing::TempDir() + std::to_string(getpid()) + "_" + name;
}

void escribe(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  // ASSERT_NE inside a void helper leaves only the helper, not the calling test.
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Builds a 440 Hz tone as PCM at PCM_FRECUENCIA. As the next test shows, 1000 ms gives 11025
// bytes.
std::vector<uint8_t> pcm(int ms) {
  kit::ToneSpec s;
  s.rate = PCM_FRECUENCIA;
  s.tones = {{440, ms}};
  return kit::make_pcm(s);
}

TEST_F(Sonidos, RawPcmIsTakenAs8BitMono11025Hz) {
  const std::vector<uint8_t> raw = pcm(1000);
  // The 11025 bytes are one second at one byte per sample, and the loaded chunk holds about 44100
  // output frames.
  ASSERT_EQ(raw.size(), 11025u);
  const int32_t n = LoadSound(raw.data(), static_cast<int32_t>(raw.size()), 0);
  ASSERT_EQ(n, 0);
  // One second at the output rate.
  EXPECT_NEAR(static_cast<double>(plat_frames_sonido(sonido[n].chunk)), 44100.0, 64.0);
  std::vector<uint8_t> wav;
  // Adding the 44-byte header gives 0; bytes that are already a WAV give 1.
  EXPECT_EQ(pcm2wav(raw.data(), static_cast<int32_t>(raw.size()), wav), 0);
  EXPECT_EQ(wav.size(), 44u + raw.size());
  EXPECT_EQ(pcm2wav(wav.data(), static_cast<int32_t>(wav.size()), wav), 1) << "already a WAV";
  // A WAV file is read as what it says: half a second of 16-bit stereo.
  kit::ToneSpec s;
  s.channels = 2;
  s.tones = {{300, 500}};
  const std::vector<uint8_t> w = kit::make_wav(s);
  // The third argument 1 is kept as the entry's loop flag.
  const int32_t m = LoadSound(w.data(), static_cast<int32_t>(w.size()), 1);
  ASSERT_EQ(m, 1);
  EXPECT_NEAR(static_cast<double>(plat_frames_sonido(sonido[m].chunk)), 22050.0, 64.0);
  EXPECT_EQ(sonido[m].loop, 1);
  // A module loaded as a sound is raw PCM, its bytes one sample each: played
  // out by the mixer it would fill memory for as long as it loops.
  std::vector<uint8_t> mod;
  std::string err;
  ASSERT_TRUE(kit::make_mod({"C-2", "E-2", "G-2", "---"}, 4, 6, mod, err)) << err;
  const int32_t k = LoadSound(mod.data(), static_cast<int32_t>(mod.size()), 0);
  ASSERT_EQ(k, 2);
  // Each module byte is read as one 11025 Hz sample, so it becomes about four output frames.
  EXPECT_NEAR(static_cast<double>(plat_frames_sonido(sonido[k].chunk)), mod.size() * 4.0, 64.0);
}

TEST_F(Sonidos, ACutWavIsReadForWhatItHolds) {
  kit::ToneSpec s;
  s.rate = 44100;
  s.channels = 2;
  s.tones = {{300, 1000}};
  std::vector<uint8_t> w = kit::make_wav(s);
  // The header still claims the full 176400 data bytes. acota_wav rewrites the data size at offset
  // 40 to the 88200 bytes present, and the RIFF size at offset 4 to 36 + 88200. 88200 bytes of
  // 4-byte frames give 22050 frames.
  w.resize(44 + 44100 * 2);  // half of the 4-byte frames
  std::vector<uint8_t> cortado = w;
  EXPECT_TRUE(acota_wav(cortado));
  EXPECT_EQ(res_lee32(&cortado[40]), 44100 * 2);
  EXPECT_EQ(res_lee32(&cortado[4]), 36 + 44100 * 2);
  EXPECT_FALSE(acota_wav(cortado)) << "nothing left to cut";
  const int32_t n = LoadSound(w.data(), static_cast<int32_t>(w.size()), 0);
  ASSERT_EQ(n, 0);
  EXPECT_NEAR(static_cast<double>(plat_frames_sonido(sonido[n].chunk)), 22050.0, 64.0);
  // A chunk size near 4 GiB does not make the loader reserve it.
  res_pon32(&w[40], -100);
  EXPECT_EQ(LoadSound(w.data(), static_cast<int32_t>(w.size()), 0), 1);
}

TEST_F(Sonidos, The129thLoadFails) {
  const std::vector<uint8_t> raw = pcm(20);
  // Fills entries 0 to MAX_SONIDOS - 1 in order, then one more load finds no free entry.
  for (int32_t i = 0; i < MAX_SONIDOS; i++)
    ASSERT_EQ(LoadSound(raw.data(), static_cast<int32_t>(raw.size()), 0), i);
  EXPECT_EQ(LoadSound(raw.data(), static_cast<int32_t>(raw.size()), 0), -1);
  llama(bi_unload_pcm, {17});
  EXPECT_EQ(LoadSound(raw.data(), static_cast<int32_t>(raw.size()), 0), 17) << "the freed entry is taken";
}

TEST_F(Sonidos, MissingFilesRaise128And167) {
  texto(2000, "no_such_sound.wav");
  // error_de returns the error number the call raised: 128 for a missing sound and 167 for a
  // missing song. Once both numbers are listed in omitidos, the same calls return -1 instead of
  // raising.
  EXPECT_EQ(error_de([] { llama(bi_load_pcm, {2000, 0}); }), 128);
  EXPECT_EQ(error_de([] { llama(bi_load_song, {2000, 0}); }), 167);
  omitidos[0] = 128, omitidos[1] = 167, nomitidos = 2;
  EXPECT_EQ(llama(bi_load_pcm, {2000, 0}), -1);
  EXPECT_EQ(llama(bi_load_song, {2000, 0}), -1);
}

TEST_F(Sonidos, PlayChangeAndStopThroughTheBuiltIns) {
  const std::string f = temporal("beep.pcm");
  escribe(f, pcm(3000));
  texto(2000, f);
  const int32_t n = llama(bi_load_pcm, {2000, 0});
  ASSERT_EQ(n, 0);
  // The arguments are the sound, volume 900 and freq 1. The existing notes give the clamped
  // values.
  const int32_t c = llama(bi_sound, {n, 900, 1});
  ASSERT_GE(c, 0);
  EXPECT_EQ(channels[c].volume.load(), 511) << "volume clamped";
  EXPECT_EQ(channels[c].freq.load(), 8) << "freq raised to 8";
  EXPECT_EQ(llama(bi_is_playing_sound, {c}), 1);
  // change_sound returns the channel, and volume -4 is clamped to 0.
  EXPECT_EQ(llama(bi_change_sound, {c, -4, 700}), c);
  EXPECT_EQ(channels[c].volume.load(), 0);
  EXPECT_EQ(channels[c].freq.load(), 700);
  EXPECT_EQ(llama(bi_stop_sound, {c}), 0);
  EXPECT_EQ(llama(bi_is_playing_sound, {c}), 0);
  // Numbers outside the tables are ignored with an empty entry's result.
  EXPECT_EQ(llama(bi_sound, {128, 100, 256}), 0);
  EXPECT_EQ(llama(bi_sound, {-1, 100, 256}), 0);
  EXPECT_EQ(llama(bi_is_playing_sound, {64}), 0);
  EXPECT_EQ(llama(bi_is_playing_sound, {-1}), 0);
  EXPECT_EQ(llama(bi_stop_sound, {99}), 0);
  EXPECT_EQ(llama(bi_change_channel, {c, 999, 999}), c);
  std::remove(f.c_str());
}

TEST_F(Sonidos, SongOfAnUnloadedNumberKeepsThePlayingSong) {
  std::vector<uint8_t> mod;
  std::string err;
  ASSERT_TRUE(kit::make_mod({"C-2", "E-2", "G-2", "---"}, 4, 6, mod, err)) << err;
  const std::string f = temporal("tune.mod");
  escribe(f, mod);
  texto(2000, f);
  const int32_t n = llama(bi_load_song, {2000, 1});
  ASSERT_EQ(n, 0);
  EXPECT_EQ(cancion[n].loop, 1);
  EXPECT_EQ(llama(bi_song, {n}), n);
  EXPECT_EQ(llama(bi_is_playing_song, {}), 1);
  // Empty entries (1, 127) and numbers outside the table (128, -1) return the argument, while song
  // n keeps playing.
  for (int32_t otro : {1, 127, 128, -1}) {
    EXPECT_EQ(llama(bi_song, {otro}), otro);
    EXPECT_EQ(llama(bi_is_playing_song, {}), 1) << "song " << otro;
  }
  // PlaySong on an entry with nothing loaded gives -1.
  EXPECT_EQ(PlaySong(5), -1);
  EXPECT_EQ(llama(bi_stop_song, {}), 0);
  EXPECT_EQ(llama(bi_is_playing_song, {}), 0);
  // Unloading returns the number and clears the entry's data pointer.
  EXPECT_EQ(llama(bi_unload_song, {n}), n);
  EXPECT_EQ(cancion[n].data, nullptr);
  // Bytes the mixer cannot play are no song.
  const std::vector<uint8_t> nada(10, 0);
  EXPECT_EQ(LoadSong(nada.data(), 10, 0), -1);
  std::remove(f.c_str());
}

TEST_F(Sonidos, SetVolumeFoldsTheThreeVolumes) {
  struct Caso {
    int32_t dado, queda;
  } casos[] = {{20, 15}, {-3, 0}, {7, 7}, {15, 15}, {0, 0}, {INT32_MIN, 0}};
  for (const Caso &c : casos) {
    // Each case writes the same value into all three setup volumes, and set_volume clamps each one
    // to 0 to 15. INT32_MIN must also end at 0.
    for (int32_t w : {setup_f::master_volume, setup_f::voc_volume, setup_f::cd_volume}) mem[glob::setup + w] = c.dado;
    EXPECT_EQ(llama(bi_set_volume, {}), 0);
    for (int32_t w : {setup_f::master_volume, setup_f::voc_volume, setup_f::cd_volume})
      EXPECT_EQ(mem[glob::setup + w], c.queda) << c.dado;
  }
  // play_cd returns its first argument, yet nothing is reported as playing.
  EXPECT_EQ(llama(bi_play_cd, {3, 1}), 3);
  EXPECT_EQ(llama(bi_is_playing_cd, {}), 0);
  EXPECT_EQ(llama(bi_stop_cd, {}), 0);
  EXPECT_EQ(llama(bi_reset_sound, {}), 0);
}

// ------------------------------------------------------------- animation --

// Frame k of a w x h animation: colour k + 1 on the left half, a diagonal
// pattern on the right.
kit::FliFrameIn cuadro(int w, int h, int k) {
  // The left half holds colour k + 1, so it names the frame. The right-half pattern shifts with k,
  // so every frame changes pixels on both halves. Palette entry i has red i and no green or blue.
  kit::FliFrameIn f;
  f.pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      f.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x < w / 2 ? k + 1 : (x + y + 3 * k) % 7 + 20);
  f.palette.assign(768, 0);
  for (int i = 0; i < 256; i++) f.palette[3 * i] = static_cast<uint8_t>(i);
  return f;
}

int32_t abre(const std::string &path, int32_t x = 0, int32_t y = 0) {
  texto(2000, path);
  return llama(bi_start_fli, {2000, x, y});
}

// The background holds frame f placed at (x, y), clipped; elsewhere `fondo`.
void comprueba(const kit::FliFrameIn &f, int w, int h, int x, int y, uint8_t fondo) {
  // Checks every screen pixel of copia2, not just the frame's rectangle. This catches writes
  // outside the clipped placement.
  for (int sy = 0; sy < vga_al; sy++)
    for (int sx = 0; sx < vga_an; sx++) {
      const int fx = sx - x, fy = sy - y;
      const uint8_t esperado = fx >= 0 && fx < w && fy >= 0 && fy < h ? f.pixels[static_cast<size_t>(fy) * w + fx] : fondo;
      ASSERT_EQ(copia2[static_cast<size_t>(sy) * vga_an + sx], esperado) << "at " << sx << "," << sy;
    }
}

TEST_F(Sonidos, FliAndFlcOfTenFramesGiveOneToTenThenZero) {
  for (bool flc : {false, true}) {
    std::vector<kit::FliFrameIn> frames;
    for (int k = 0; k < 10; k++) frames.push_back(cuadro(64, 40, k));
    const std::string f = temporal(flc ? "ten.flc" : "ten.fli");
    // The last argument of make_fli is the file's speed value, which differs between the two
    // formats.
    escribe(f, kit::make_fli(frames, 64, 40, flc, flc ? 70 : 3));
    std::memset(copia2, 0, static_cast<size_t>(vga_an) * vga_al);
    // start_fli returns the file's frame count and places the animation at (10, 20).
    EXPECT_EQ(abre(f, 10, 20), 10);
    for (int k = 0; k < 10; k++) {
      // frame_fli returns the number of the frame it drew. The sequence continues with 6 after the
      // reset_fli below.
      ASSERT_EQ(llama(bi_frame_fli, {}), k + 1);
      comprueba(frames[k], 64, 40, 10, 20, 0);
      if (k == 4) {
        EXPECT_EQ(llama(bi_reset_fli, {}), 0);
      }
    }
    // Past the last frame it returns 0 and stays at 0. end_fli closes the file.
    EXPECT_EQ(llama(bi_frame_fli, {}), 0);
    EXPECT_EQ(llama(bi_frame_fli, {}), 0);
    EXPECT_EQ(llama(bi_end_fli, {}), 0);
    EXPECT_EQ(::flc.file, nullptr);
    EXPECT_EQ(llama(bi_frame_fli, {}), 0) << "nothing open";
    std::remove(f.c_str());
  }
}

TEST_F(Sonidos, SixtyFourLevelColourBecomes252) {
  kit::FliFrameIn a = cuadro(8, 8, 0);
  // Entry 5 gets 252, 4 and 128, which the encoder stores as 64-level values.
  a.palette[3 * 5] = 252, a.palette[3 * 5 + 1] = 4, a.palette[3 * 5 + 2] = 128;
  const std::string f = temporal("pal.fli");
  const std::vector<uint8_t> bytes = kit::make_fli({a}, 8, 8, false, 1);
  escribe(f, bytes);
  uint8_t antes[768];
  std::memcpy(antes, paleta, sizeof antes);
  ASSERT_EQ(abre(f), 1);
  ASSERT_EQ(llama(bi_frame_fli, {}), 1);
  // The 64-level file holds 63, 1, 32; the shown palette takes them times 4.
  EXPECT_EQ(dac[15] * 4, 252);
  EXPECT_EQ(dac[16] * 4, 4);
  EXPECT_EQ(dac[17] * 4, 128);
  // Only the shown palette takes the file's colours, and paleta must keep the game's bytes.
  EXPECT_EQ(std::memcmp(antes, paleta, sizeof antes), 0) << "the game's palette is not touched";
  std::remove(f.c_str());
}

TEST_F(Sonidos, LineDeltaFromLine20LeavesRowsAbove) {
  const int w = 32, h = 40;
  kit::FliFrameIn a, b;
  a.palette.assign(768, 0);
  a.pixels.assign(static_cast<size_t>(w) * h, 1);
  b = a;
  for (int y = 20; y < h; y++)
    for (int x = 0; x < w; x += 3) b.pixels[static_cast<size_t>(y) * w + x] = 2;
  const std::vector<uint8_t> bytes = kit::make_fli({a, b}, w, h, false, 1);
  // The second frame's only chunk is a line delta starting at line 20.
  const size_t f2 = 128 + res_lee32(&bytes[128]);
  ASSERT_EQ(res_lee16(&bytes[f2 + 16 + 4]), FLI_LC);
  ASSERT_EQ(res_lee16(&bytes[f2 + 16 + 6]), 20);
  const std::string f = temporal("delta.fli");
  escribe(f, bytes);
  ASSERT_EQ(abre(f), 2);
  ASSERT_EQ(llama(bi_frame_fli, {}), 1);
  // The rows above 20 are painted 9 between frames. They must still be 9 afterwards, which shows
  // the delta never touched them.
  for (int y = 0; y < 20; y++) std::memset(copia2 + static_cast<size_t>(y) * vga_an, 9, w);
  ASSERT_EQ(llama(bi_frame_fli, {}), 2);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      ASSERT_EQ(copia2[static_cast<size_t>(y) * vga_an + x], y < 20 ? 9 : b.pixels[static_cast<size_t>(y) * w + x])
          << x << "," << y;
  std::remove(f.c_str());
}

TEST_F(Sonidos, OversizedAnimationsAreClippedToTheScreen) {
  // 400 x 260 is larger than the screen. The cases place it at the origin, partly off each edge,
  // at the last pixel and wholly off screen.
  const int w = 400, h = 260;
  std::vector<kit::FliFrameIn> frames = {cuadro(w, h, 0), cuadro(w, h, 1), cuadro(w, h, 2)};
  struct Caso {
    bool flc;
    int x, y;
  } casos[] = {{true, 0, 0}, {false, -30, -20}, {true, 100, 80}, {false, 319, 199}, {true, -400, 0}, {false, 5000, -9000}};
  for (const Caso &c : casos) {
    const std::string f = temporal("big.fl");
    escribe(f, kit::make_fli(frames, w, h, c.flc, 1));
    std::memset(copia2, 0, static_cast<size_t>(vga_an) * vga_al + vga_an);
    // A marker in copia2's spare row must survive clipping.
    copia2[static_cast<size_t>(vga_an) * vga_al] = 0xEE;  // the extra row after the screen
    ASSERT_EQ(abre(f, c.x, c.y), 3);
    for (int k = 0; k < 3; k++) {
      ASSERT_EQ(llama(bi_frame_fli, {}), k + 1);
      comprueba(frames[k], w, h, c.x, c.y, 0);
    }
    EXPECT_EQ(copia2[static_cast<size_t>(vga_an) * vga_al], 0xEE);
    std::remove(f.c_str());
  }
}

TEST_F(Sonidos, TruncatedOrLyingFilesEndTheAnimation) {
  std::vector<kit::FliFrameIn> frames;
  for (int k = 0; k < 5; k++) frames.push_back(cuadro(50, 30, k));
  const std::vector<uint8_t> bytes = kit::make_fli(frames, 50, 30, true, 1);
  // Offset of frame k's header.
  std::vector<size_t> at = {128};
  // Each frame begins with its own size, so at[k] is where frame k + 1 starts. The final entry
  // must equal the file size.
  for (int k = 0; k < 5; k++) at.push_back(at.back() + res_lee32(&bytes[at.back()]));
  ASSERT_EQ(at.back(), bytes.size());
  const std::string f = temporal("cut.flc");
  auto juega = [&](const std::vector<uint8_t> &b) {
    escribe(f, b);
    std::vector<int32_t> r;
    // start_fli reports the 5 frames the header announces even when the body is damaged.
    EXPECT_EQ(abre(f), 5);
    for (int i = 0; i < 7; i++) r.push_back(llama(bi_frame_fli, {}));
    return r;
  };
  // Cut inside frame 3.
  EXPECT_EQ(juega({bytes.begin(), bytes.begin() + static_cast<long>(at[2] + 30)}),
            (std::vector<int32_t>{1, 2, 0, 0, 0, 0, 0}));
  // Cut inside the header of frame 4.
  EXPECT_EQ(juega({bytes.begin(), bytes.begin() + static_cast<long>(at[3] + 7)}),
            (std::vector<int32_t>{1, 2, 3, 0, 0, 0, 0}));
  // Frame 2's first sub-chunk claims more bytes than its frame holds.
  std::vector<uint8_t> mala = bytes;
  // at[1] + 16 is the size field of frame 2's first sub-chunk, just past the 16-byte frame header.
  res_pon32(&mala[at[1] + 16], 1 << 20);
  EXPECT_EQ(juega(mala), (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0}));
  // Frame 3 is of an unknown kind.
  mala = bytes;
  // at[2] + 4 is frame 3's type field.
  mala[at[2] + 4] = 0x12;
  EXPECT_EQ(juega(mala), (std::vector<int32_t>{1, 2, 0, 0, 0, 0, 0}));
  // A header that ends after the first frame header.
  EXPECT_EQ(juega({bytes.begin(), bytes.begin() + 130}), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0}));
  std::remove(f.c_str());
}

TEST_F(Sonidos, StartFliErrors) {
  texto(2000, "no_such_animation.fli");
  // A missing file raises 147, and 300 bytes of 7 that are not an animation raise 130.
  EXPECT_EQ(error_de([] { llama(bi_start_fli, {2000, 0, 0}); }), 147);
  const std::string f = temporal("not.fli");
  escribe(f, std::vector<uint8_t>(300, 7));
  texto(2000, f);
  EXPECT_EQ(error_de([] { llama(bi_start_fli, {2000, 0, 0}); }), 130);
  std::remove(f.c_str());
}

// ---------------------------------------------------------------- decoder --

struct Lienzo {
  std::vector<uint8_t> px;
  FliLienzo l{};
  // The buffer is an pixels wide while the animation is ancho wide. pal_desde 256 and pal_hasta 0
  // start the changed-colour range empty. The decoder narrows it to the lowest changed colour and
  // one past the highest.
  Lienzo(int an, int al, int ancho, int alto) : px(static_cast<size_t>(an) * al, 0) {
    l.pixels = px.data();
    l.an = an, l.al = al, l.ancho = ancho, l.alto = alto;
    l.pal_desde = 256, l.pal_hasta = 0;
  }
  bool decodifica(const std::vector<uint8_t> &chunk) { return fli_decodifica(chunk.data(), chunk.size(), 1, l); }
};

// Prefixes a 6-byte header: a 32-bit little-endian size that counts the header, then the 16-bit
// type.
std::vector<uint8_t> sub_chunk(uint16_t type, std::vector<uint8_t> data) {
  const size_t n = data.size() + 6;
  std::vector<uint8_t> c = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 0, 0,
                            static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8)};
  for (uint8_t b : data) c.push_back(b);
  return c;
}

TEST(FliDecoder, WordDeltaSkipsLinesAndSetsTheOddLastPixel) {
  // The buffer is 8 wide and the animation 5. Trace: 2 lines; 0xFFFE skips 2 lines to row 2;
  // 0x8009 sets row 2's last animation pixel, column 4, to 9; one packet skips 2 and copies the
  // pair 4 5. Row 3: one packet with skip 0 and count 0xFE, read as -2, repeats 6 7 twice. Rows 0
  // and 1 stay 0.
  Lienzo z(8, 6, 5, 6);
  // Two lines: skip 2 lines, last pixel 9, one packet (skip 2, one pair 4 5);
  // then the next line: one packet repeating the pair 6 7 twice.
  const std::vector<uint8_t> d = {2, 0,  0xFE, 0xFF, 9, 0x80, 1, 0, 2, 1, 4, 5,
                                  1, 0,  0,    0xFE, 6, 7};
  ASSERT_TRUE(z.decodifica(sub_chunk(FLI_SS2, d)));
  const std::vector<uint8_t> fila2 = {0, 0, 4, 5, 9, 0, 0, 0}, fila3 = {6, 7, 6, 7, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(z.px.begin() + 16, z.px.begin() + 24), fila2);
  EXPECT_EQ(std::vector<uint8_t>(z.px.begin() + 24, z.px.begin() + 32), fila3);
  for (int i = 0; i < 16; i++) EXPECT_EQ(z.px[i], 0);
}

TEST(FliDecoder, ColourPacketsSkipFromARunningIndex) {
  // Packet 1 skips to colour 2 and sets it to 10, 20, 30, stored times 4 so paleta[6] is 40.
  // Packet 2 skips 3 from index 3 to colour 6 and sets 6 and 7. That gives paleta[18] = 4 and
  // paleta[21] = 252, and the range ends at 8.
  Lienzo z(4, 4, 4, 4);
  // Packet 1: skip 2, one colour; packet 2: skip 3 more, two colours.
  const std::vector<uint8_t> d = {2, 0, 2, 1, 10, 20, 30, 3, 2, 1, 2, 3, 63, 63, 63};
  ASSERT_TRUE(z.decodifica(sub_chunk(FLI_COLOR, d)));
  EXPECT_EQ(z.l.pal_desde, 2);
  EXPECT_EQ(z.l.pal_hasta, 8);
  EXPECT_EQ(z.l.paleta[6], 40);
  EXPECT_EQ(z.l.paleta[18], 4);
  EXPECT_EQ(z.l.paleta[21], 252);
}

// Each chunk's data promises more bytes than it holds, so decoding returns false instead of
// reading past the chunk.
TEST(FliDecoder, RunsThatPassTheirChunkAreRefused) {
  struct Caso {
    uint16_t type;
    std::vector<uint8_t> data;
  } casos[] = {
      {FLI_BRUN, {1, 0x80}},          // copies 128 bytes that are not there
      {FLI_LC, {0, 0, 1, 0, 1, 0, 5}},  // one line, one packet copying 5 of 0
      {FLI_SS2, {1, 0, 1, 0, 0, 3}},  // three pairs of none
      {FLI_COPY, {1, 2, 3}},
      {FLI_COLOR256, {1, 0, 0, 0, 1, 2}},
  };
  for (const Caso &c : casos) {
    Lienzo z(16, 4, 16, 4);
    EXPECT_FALSE(z.decodifica(sub_chunk(c.type, c.data))) << c.type;
  }
  Lienzo z(16, 4, 16, 4);
  std::vector<uint8_t> corto = sub_chunk(FLI_BLACK, {});
  // A FLI_BLACK chunk claiming 3 bytes, fewer than its 6-byte header, is also refused.
  res_pon32(corto.data(), 3);  // smaller than its own header
  EXPECT_FALSE(z.decodifica(corto));
}

}  // namespace
