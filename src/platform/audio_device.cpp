// The audio device through SDL_mixer: opening it in the game's fixed format,
// effect chunks on the mixer's channels (each with the frequency effect
// registered), and songs. A headless run opens SDL's dummy driver, which
// consumes sound at its real pace without a sound card, and opens it only
// when the game first loads a sound or a song: the dummy device's thread
// costs tens of milliseconds to stop, which a run without sound should not
// pay.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>

#include "audio/audio.h"
#include "platform/platform.h"

struct PlatChunk {
  Mix_Chunk *chunk;
};
struct PlatMusica {
  Mix_Music *music;  // owns its memory stream (freed with it)
};

static bool abierto;   // the mixer is open
static bool pendiente; // headless: the mixer opens on the first load
static bool iniciado;  // start-up was tried (it is tried once)
static char error_audio[256];

const char *plat_error_audio() { return error_audio; }

static bool abre_mezclador() {
  Mix_Init(MIX_INIT_FLAC | MIX_INIT_MOD | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_MID);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::snprintf(error_audio, sizeof error_audio, "%s", SDL_GetError());
    return false;
  }
  // No changes allowed: SDL converts to the device, so the channel blocks the
  // frequency effect sees are always 44100 Hz stereo 16-bit frames.
  if (Mix_OpenAudioDevice(AUDIO_FRECUENCIA, AUDIO_S16LSB, AUDIO_CANALES, AUDIO_BLOQUE, nullptr, 0) != 0) {
    std::snprintf(error_audio, sizeof error_audio, "%s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  abierto = true;
  return true;
}

bool plat_abre_audio(bool headless) {
  if (iniciado) return abierto || pendiente;
  iniciado = true;
  if (!headless) return abre_mezclador();
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  pendiente = true;
  return true;
}

// The open mixer, opened now when it was left for the first load.
static bool mezclador() {
  if (pendiente) {
    pendiente = false;
    abre_mezclador();
  }
  return abierto;
}

void plat_cierra_audio() {
  if (abierto) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  abierto = false;
  pendiente = false;
  iniciado = false;
}

bool plat_hay_audio() { return abierto || pendiente; }

PlatChunk *plat_carga_sonido(const uint8_t *bytes, size_t len) {
  if (!mezclador() || !bytes || len == 0 || len > INT32_MAX) return nullptr;
  SDL_RWops *rw = SDL_RWFromConstMem(bytes, static_cast<int>(len));
  if (!rw) return nullptr;
  Mix_Chunk *c = Mix_LoadWAV_RW(rw, 1);
  if (!c) return nullptr;
  return new PlatChunk{c};
}

void plat_libera_sonido(PlatChunk *c) {
  if (!c) return;
  Mix_FreeChunk(c->chunk);  // halts the channels that play it
  delete c;
}

uint32_t plat_frames_sonido(const PlatChunk *c) { return c ? c->chunk->alen / AUDIO_BYTES_FRAME : 0; }

// Runs on the audio thread for every block of a channel that plays an
// effect chunk: the block is replaced by the resampled chunk. A sound that
// ended is expired rather than halted here: halting would free the effect
// list that the mixer is walking.
static void efecto(int canal, void *stream, int len, void *) {
  Mix_Chunk *c = Mix_GetChunk(canal);
  const int32_t frames = len / AUDIO_BYTES_FRAME;
  int16_t *out = static_cast<int16_t *>(stream);
  if (!c) {
    for (int32_t i = 0; i < frames * AUDIO_CANALES; i++) out[i] = 0;
    return;
  }
  if (freqEffect(canal, out, frames, reinterpret_cast<const int16_t *>(c->abuf),
                 static_cast<int32_t>(c->alen / AUDIO_BYTES_FRAME)))
    Mix_ExpireChannel(canal, 1);
}

int plat_canal_libre() { return mezclador() ? Mix_GroupAvailable(-1) : -1; }

bool plat_toca_sonido(int canal, PlatChunk *c, int volumen) {
  if (!abierto || !c || canal < 0 || canal >= AUDIO_MEZCLAS) return false;
  // The effect is in place before the first block is mixed.
  Mix_UnregisterAllEffects(canal);
  Mix_RegisterEffect(canal, efecto, nullptr, nullptr);
  Mix_Volume(canal, volumen);
  if (Mix_PlayChannelTimed(canal, c->chunk, -1, -1) == canal) return true;
  Mix_UnregisterAllEffects(canal);
  return false;
}

void plat_volumen_canal(int canal, int volumen) {
  if (abierto && canal >= 0 && canal < AUDIO_MEZCLAS) Mix_Volume(canal, volumen);
}

void plat_para_canal(int canal) {
  if (abierto && canal >= 0 && canal < AUDIO_MEZCLAS && Mix_Playing(canal)) Mix_HaltChannel(canal);
}

bool plat_suena_canal(int canal) {
  return abierto && canal >= 0 && canal < AUDIO_MEZCLAS && Mix_Playing(canal) != 0;
}

PlatMusica *plat_carga_musica(const uint8_t *bytes, size_t len) {
  if (!mezclador() || !bytes || len == 0 || len > INT32_MAX) return nullptr;
  SDL_RWops *rw = SDL_RWFromConstMem(bytes, static_cast<int>(len));
  if (!rw) return nullptr;
  Mix_Music *m = Mix_LoadMUS_RW(rw, 1);
  if (!m) return nullptr;
  return new PlatMusica{m};
}

void plat_libera_musica(PlatMusica *m) {
  if (!m) return;
  Mix_FreeMusic(m->music);  // halts it when it plays
  delete m;
}

bool plat_toca_musica(PlatMusica *m, bool repite) {
  return abierto && m && Mix_PlayMusic(m->music, repite ? -1 : 0) == 0;
}

void plat_para_musica() {
  if (abierto) Mix_HaltMusic();
}

bool plat_suena_musica() { return abierto && Mix_PlayingMusic() != 0; }
