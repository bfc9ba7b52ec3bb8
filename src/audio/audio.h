// Audio and animation: the sound table, the song table, the per-channel
// state the frequency effect reads on the audio thread, and the state of the
// FLI/FLC animation player.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "resources/resources.h"

struct PlatChunk;
struct PlatMusica;

// Output format of the mixer.
constexpr int AUDIO_FRECUENCIA = 44100;  // frames per second
constexpr int AUDIO_CANALES = 2;         // stereo: left, right interleaved
constexpr int AUDIO_BYTES_FRAME = 4;     // one signed 16-bit value per side
constexpr int AUDIO_BLOQUE = 1024;       // frames the mixer asks for at a time
constexpr int AUDIO_MEZCLAS = 8;         // mixer channels (SDL_mixer's default, never changed)

constexpr int MAX_SONIDOS = 128;
constexpr int MAX_CANCIONES = 128;
constexpr int MAX_CANALES = 64;          // entries of `channels`

// Raw PCM effects (files the mixer cannot read): 8-bit unsigned mono.
constexpr int PCM_FRECUENCIA = 11025;

constexpr int32_t FREQ_NORMAL = 256;     // plays the sound as recorded
constexpr int32_t FREQ_MAX = 1024;       // four times as fast
constexpr int32_t FREQ_MIN_JUEGO = 8;    // the built-ins raise lower values to this
constexpr int32_t VOLUMEN_MAX = 511;     // volume the game may give

struct Sonido {
  uint8_t used;      // 1 = entry holds a sound
  PlatChunk *chunk;  // samples already in the output format
  uint8_t loop;      // 1 = repeats from the start when it ends
};
inline Sonido sonido[MAX_SONIDOS];

struct Cancion {
  uint8_t *data;      // private copy of the whole song file; null = entry free
  int32_t len;        // its bytes
  int32_t loop;       // not 0 = repeats forever when played
  PlatMusica *music;  // the mixer's song, streaming from data
};
inline Cancion cancion[MAX_CANCIONES];

// One mixer channel as the frequency effect sees it. Written by the game
// thread when an effect starts or changes, read and advanced by the audio
// thread: every field is one lock-free 32-bit word.
struct Canal {
  std::atomic<int32_t> freq;     // 256 = as recorded; clamped to 0..1024 by the effect
  std::atomic<int32_t> volume;   // volume the game gave, 0..511
  std::atomic<int32_t> channel;  // mixer channel number
  std::atomic<int32_t> sound;    // index in sonido of the sound playing
  std::atomic<int32_t> pos;      // play position in frames from the start of the samples
  std::atomic<int32_t> loop;     // the sound's loop byte, taken when it started
};
static_assert(std::atomic<int32_t>::is_always_lock_free);
inline Canal channels[MAX_CANALES];

// Sound start-up: opens the mixer once (a diagnostic line on failure with
// --diagnostics) and empties the sound and song tables.
void InitSound();
// Shutdown: ends the animation and closes the mixer (sounds and songs stop).
void FinSound();
// Frees every loaded sound and song (a second start-up, the fuzzers).
void libera_sonidos();

int32_t LoadSound(const uint8_t *image, int32_t len, int32_t loop);
void UnloadSound(int32_t n);
int32_t QorPlaySound(int32_t n, int32_t volume, int32_t freq);
void StopSound(int32_t canal);
void ChangeSound(int32_t canal, int32_t volume, int32_t freq);
int32_t IsPlayingSound(int32_t canal);
int32_t LoadSong(const uint8_t *image, int32_t len, int32_t loop);
int32_t PlaySong(int32_t n);
void StopSong();
void UnloadSong(int32_t n);
int32_t IsPlayingSong();

// The frequency effect (audio thread): replaces one block of `frames` stereo
// frames of mixer channel `canal` by its sound resampled at the channel's
// freq from its pos, advancing pos; `src` holds the sound's `total` frames.
// Frames past the sound's end are silent. True when a sound that does not
// loop reached its end: the caller stops the channel.
bool freqEffect(int canal, int16_t *out, int32_t frames, const int16_t *src, int32_t total);

// Raw PCM wrapped as a WAV file (8-bit mono 11025 Hz).
bool _IsWAV(const uint8_t *image, int32_t len);
// Cuts the RIFF size and every chunk size of a WAV file down to the bytes
// that follow it in the file; true when one was cut.
bool acota_wav(std::vector<uint8_t> &wav);
// The WAV file for `len` bytes of raw PCM; false only when out of memory.
bool SaveWAV(const uint8_t *data, int32_t len, std::vector<uint8_t> &out);
// 0 converted into `out`; 1 the input is already a WAV file (out untouched);
// 4 out of memory.
int pcm2wav(const uint8_t *data, int32_t len, std::vector<uint8_t> &out);

// ------------------------------------------------------------ animation ---

// The animation player: one FLI/FLC file open at a time, decoded frame by
// frame into the background at (x, y).
struct Flc {
  FILE *file;                   // the open animation, null = none
  std::vector<uint8_t> buffer;  // last block read: a frame's sub-chunks, then the next frame header
  size_t leido;                 // bytes of the last read
  int32_t frame;                // last frame decoded, 0 after opening
  bool terminada;               // a bad or missing frame ended it: every frame_fli gives 0
  FliCabecera cab;              // header of the file
  int32_t x, y;                 // screen position of the frames' top-left pixel
};
inline Flc flc;

// Closes the animation, if any, and frees its buffer.
void EndFli();

