// Sound effects and songs: the tables sonido and cancion, the per-channel
// state channels shared with the audio thread, the frequency effect, raw PCM
// wrapped as WAV in memory, and every sound, song and CD built-in.
// Writes sonido, cancion, channels, max_reloj and the volumes of `setup`.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/audio.h"
#include "core/builtin_decls.h"
#include "core/core.h"
#include "resources/resources.h"
#include "platform/platform.h"

// ---------------------------------------------------------------- tables ---

void libera_sonidos() {
  for (int32_t n = 0; n < MAX_SONIDOS; n++) UnloadSound(n);
  for (int32_t n = 0; n < MAX_CANCIONES; n++) UnloadSong(n);
}

void InitSound() {
  libera_sonidos();
  if (!plat_abre_audio(opt.headless) && opt.diagnostics)
    std::fprintf(stderr, "Unable to initialize audio: %s\n", plat_error_audio());
}

void FinSound() {
  EndFli();
  plat_cierra_audio();
}

static bool sonido_valido(int32_t n) { return n >= 0 && n < MAX_SONIDOS && sonido[n].used; }
static bool canal_valido(int32_t c) { return c >= 0 && c < MAX_CANALES; }

// ------------------------------------------------------------------ PCM ---

bool _IsWAV(const uint8_t *image, int32_t len) {
  return len >= 12 && std::memcmp(image, "RIFF", 4) == 0 && std::memcmp(image + 8, "WAVE", 4) == 0;
}

bool SaveWAV(const uint8_t *data, int32_t len, std::vector<uint8_t> &out) {
  constexpr int CABECERA = 44;
  try {
    out.resize(CABECERA + static_cast<size_t>(len));
  } catch (const std::bad_alloc &) {
    return false;
  }
  uint8_t *p = out.data();
  auto pon = [&p](const char *s) { std::memcpy(p, s, 4), p += 4; };
  auto pon32 = [&p](uint32_t v) { res_pon32(p, static_cast<int32_t>(v)), p += 4; };
  auto pon16 = [&p](uint16_t v) { p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8), p += 2; };
  pon("RIFF");
  pon32(static_cast<uint32_t>(len) + 36);
  pon("WAVE");
  pon("fmt ");
  pon32(16);
  pon16(1);  // PCM
  pon16(1);  // one channel
  pon32(PCM_FRECUENCIA);
  pon32(PCM_FRECUENCIA);  // bytes per second
  pon16(1);  // block align
  pon16(8);  // bits per sample
  pon("data");
  pon32(static_cast<uint32_t>(len));
  if (len > 0) std::memcpy(p, data, static_cast<size_t>(len));
  return true;
}

int pcm2wav(const uint8_t *data, int32_t len, std::vector<uint8_t> &out) {
  if (_IsWAV(data, len)) return 1;
  if (!SaveWAV(data, len, out)) {
    if (opt.diagnostics) std::fprintf(stderr, "\n\nError: Memoria insuficiente.");
    return 4;
  }
  return 0;
}

bool acota_wav(std::vector<uint8_t> &wav) {
  if (!_IsWAV(wav.data(), static_cast<int32_t>(std::min<size_t>(wav.size(), INT32_MAX)))) return false;
  bool cambiado = false;
  auto acota = [&](size_t at, size_t max) {
    if (static_cast<uint32_t>(res_lee32(&wav[at])) > max) {
      res_pon32(&wav[at], static_cast<int32_t>(max));
      cambiado = true;
    }
  };
  acota(4, wav.size() - 8);
  for (size_t off = 12; off + 8 <= wav.size();) {
    const size_t resto = wav.size() - off - 8;
    acota(off + 4, resto);
    const size_t n = static_cast<uint32_t>(res_lee32(&wav[off + 4]));
    off += 8 + n + (n & 1);
  }
  return cambiado;
}

// ---------------------------------------------------------------- sounds ---

// Files the mixer decodes into a sound that ends: WAV, Ogg Vorbis, FLAC,
// AIFF, Creative Voice and tagged MP3. A module or a MIDI file would be
// played out into memory for as long as it plays, without end when it
// loops, so anything else is raw PCM, as the system's own sounds are.
static bool sonido_con_fin(const uint8_t *p, int32_t len) {
  auto empieza = [&](const char *firma) {
    const size_t n = std::strlen(firma);
    return static_cast<size_t>(len) >= n && std::memcmp(p, firma, n) == 0;
  };
  return _IsWAV(p, len) || empieza("OggS") || empieza("fLaC") || empieza("FORM") ||
         empieza("Creative Voice File") || empieza("ID3");
}

int32_t LoadSound(const uint8_t *image, int32_t len, int32_t loop) {
  int32_t n = 0;
  while (n < MAX_SONIDOS && sonido[n].used) n++;
  if (n == MAX_SONIDOS || len < 0) return -1;
  // A WAV file whose chunks claim more bytes than it holds is read for what
  // it holds: the mixer would otherwise reserve what the sizes claim.
  std::vector<uint8_t> cortado;
  if (_IsWAV(image, len)) {
    cortado.assign(image, image + len);
    if (acota_wav(cortado)) image = cortado.data();
  }
  PlatChunk *c = sonido_con_fin(image, len) ? plat_carga_sonido(image, static_cast<size_t>(len)) : nullptr;
  if (!c) {
    // Not a format the mixer reads: raw 8-bit mono PCM. A file that already
    // says it is a WAV was refused above, and is refused again.
    std::vector<uint8_t> wav;
    const int r = pcm2wav(image, len, wav);
    if (r == 0) c = plat_carga_sonido(wav.data(), wav.size());
  }
  if (!c) return -1;
  sonido[n] = Sonido{1, c, static_cast<uint8_t>(loop)};
  return n;
}

void UnloadSound(int32_t n) {
  if (n < 0 || n >= MAX_SONIDOS || !sonido[n].used) return;
  plat_libera_sonido(sonido[n].chunk);
  sonido[n] = Sonido{};
}

int32_t QorPlaySound(int32_t n, int32_t volume, int32_t freq) {
  if (!sonido_valido(n) || !sonido[n].chunk) return 0;
  // The channel's state is in place before the effect first runs.
  const int c = plat_canal_libre();
  if (c < 0 || c >= MAX_CANALES) return 0;
  Canal &k = channels[c];
  k.freq = freq;
  k.volume = volume;
  k.channel = c;
  k.sound = n;
  k.pos = 0;
  k.loop = sonido[n].loop == 1;
  return plat_toca_sonido(c, sonido[n].chunk, volume / 2) ? c : 0;
}

void StopSound(int32_t canal) {
  if (canal_valido(canal)) plat_para_canal(canal);
}

void ChangeSound(int32_t canal, int32_t volume, int32_t freq) {
  if (!canal_valido(canal)) return;
  channels[canal].freq = freq;
  channels[canal].volume = volume;
  plat_volumen_canal(canal, volume / 2);
}

int32_t IsPlayingSound(int32_t canal) { return canal_valido(canal) && plat_suena_canal(canal) ? 1 : 0; }

bool freqEffect(int canal, int16_t *out, int32_t frames, const int16_t *src, int32_t total) {
  if (canal < 0 || canal >= MAX_CANALES || frames <= 0) {
    if (frames > 0) std::memset(out, 0, static_cast<size_t>(frames) * AUDIO_BYTES_FRAME);
    return false;
  }
  Canal &k = channels[canal];
  int32_t freq = k.freq.load(std::memory_order_relaxed);
  if (freq < 0 || freq > FREQ_MAX) {
    freq = std::clamp(freq, 0, FREQ_MAX);
    k.freq.store(freq, std::memory_order_relaxed);
  }
  const float step = static_cast<float>(freq) / static_cast<float>(FREQ_NORMAL);
  const int64_t pos = std::max(k.pos.load(std::memory_order_relaxed), 0);
  // Whole frames are taken, so left and right stay apart at every speed.
  int32_t count = 0;
  float f = 0.0f;
  if (pos < total) {
    for (; count < frames; count++, f += step) {
      const int64_t i = pos + static_cast<int64_t>(f);
      if (i >= total) break;
      out[2 * count] = src[2 * i];
      out[2 * count + 1] = src[2 * i + 1];
    }
  }
  int64_t nueva = pos + static_cast<int64_t>(f);
  bool fin = false;
  if (nueva >= total) {
    if (k.loop.load(std::memory_order_relaxed))
      nueva = 0;  // starts again at the next block
    else
      fin = true;
  }
  k.pos.store(static_cast<int32_t>(std::min<int64_t>(nueva, INT32_MAX)), std::memory_order_relaxed);
  // Only what lies past the end is silent.
  std::memset(out + 2 * count, 0, static_cast<size_t>(frames - count) * AUDIO_BYTES_FRAME);
  return fin;
}

// ----------------------------------------------------------------- songs ---

int32_t LoadSong(const uint8_t *image, int32_t len, int32_t loop) {
  if (len <= 0) return -1;
  // A trial load first: a song the mixer cannot play takes no entry.
  PlatMusica *prueba = plat_carga_musica(image, static_cast<size_t>(len));
  if (!prueba) return -1;
  plat_libera_musica(prueba);
  int32_t n = 0;
  while (n < MAX_CANCIONES && cancion[n].data) n++;
  if (n == MAX_CANCIONES) return -1;
  uint8_t *data = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(len)));
  if (!data) return -1;
  std::memcpy(data, image, static_cast<size_t>(len));
  PlatMusica *m = plat_carga_musica(data, static_cast<size_t>(len));
  if (!m) {
    std::free(data);
    return -1;
  }
  cancion[n] = Cancion{data, len, loop, m};
  return n;
}

int32_t PlaySong(int32_t n) {
  if (n < 0 || n >= MAX_CANCIONES || !cancion[n].data) return -1;
  StopSong();
  if (cancion[n].music) plat_toca_musica(cancion[n].music, cancion[n].loop != 0);
  return 1;
}

void StopSong() { plat_para_musica(); }

void UnloadSong(int32_t n) {
  if (n < 0 || n >= MAX_CANCIONES || !cancion[n].data) return;
  plat_libera_musica(cancion[n].music);  // before the bytes it streams from
  std::free(cancion[n].data);
  cancion[n] = Cancion{};
}

int32_t IsPlayingSong() { return plat_suena_musica() ? 1 : 0; }

// ------------------------------------------------------------- built-ins ---

namespace {

// Reads the named file and hands it to the table's loader; the time taken
// moves the turn's deadline later. Errors: `falta` not found, 100 no memory,
// 200 a bad packfile entry (result 0 for the last two).
template <class F>
int32_t carga(int32_t nombre, int32_t falta, F cargador) {
  char n[1100];
  nombre_juego(nombre, n);
  const int32_t antes = get_reloj();
  uint8_t *img = nullptr;
  int32_t len = 0;
  const Lectura l = lee_recurso(n, img, len);
  if (l != LEIDO) {
    if (l == FALTA) return e(falta), -1;
    e(l == SIN_MEMORIA ? 100 : 200);
    return 0;
  }
  const int32_t r = cargador(img, len);
  std::free(img);
  max_reloj += get_reloj() - antes;
  return r;
}

int32_t volumen(int32_t v) { return std::clamp(v, 0, VOLUMEN_MAX); }
int32_t frecuencia(int32_t f) { return std::max(f, FREQ_MIN_JUEGO); }

}  // namespace

int32_t bi_load_pcm() {
  const int32_t loop = arg(1);
  return carga(arg(0), 128, [loop](const uint8_t *img, int32_t len) { return LoadSound(img, len, loop); });
}

int32_t bi_unload_pcm() {
  UnloadSound(arg(0));
  return arg(0);
}

int32_t bi_sound() { return QorPlaySound(arg(0), volumen(arg(1)), frecuencia(arg(2))); }

int32_t bi_stop_sound() {
  StopSound(arg(0));
  return 0;
}

int32_t bi_change_sound() {
  ChangeSound(arg(0), volumen(arg(1)), frecuencia(arg(2)));
  return arg(0);
}

// Volume and panning are folded into range and then have no effect.
int32_t bi_change_channel() { return arg(0); }

int32_t bi_is_playing_sound() { return IsPlayingSound(arg(0)); }

int32_t bi_load_song() {
  const int32_t loop = arg(1);
  return carga(arg(0), 167, [loop](const uint8_t *img, int32_t len) { return LoadSong(img, len, loop); });
}

int32_t bi_unload_song() {
  UnloadSong(arg(0));
  return arg(0);
}

int32_t bi_song() {
  PlaySong(arg(0));
  return arg(0);
}

int32_t bi_stop_song() {
  StopSong();
  return 0;
}

// Songs have no position the player can report or set.
int32_t bi_set_song_pos() { return arg(0); }
int32_t bi_get_song_pos() { return 0; }
int32_t bi_get_song_line() { return 0; }

int32_t bi_is_playing_song() { return IsPlayingSong(); }

int32_t bi_reset_sound() { return 0; }

// The three volumes of `setup` folded into 0..15; the mixer's output does
// not follow them.
int32_t bi_set_volume() {
  for (int32_t w : {setup_f::master_volume, setup_f::voc_volume, setup_f::cd_volume})
    mem[glob::setup + w] = std::clamp(mem[glob::setup + w], 0, 15);
  return 0;
}

// No CD audio is driven.
int32_t bi_play_cd() { return arg(0); }
int32_t bi_stop_cd() { return 0; }
int32_t bi_is_playing_cd() { return 0; }
