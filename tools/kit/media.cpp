// Sound and animation files for deraz-kit: generated tones as WAV or raw
// PCM, a tiny MOD module, and FLI/FLC animations from PNG frames.
#include "kit/media.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/image.h"
#include "kit/png_io.h"

namespace kit {

namespace {

// Low byte first; only the low 16 bits of x are kept, so negative values land as two's complement.
void put16(std::vector<uint8_t> &v, int x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void put16be(std::vector<uint8_t> &v, int x) {
  v.push_back(static_cast<uint8_t>(x >> 8));
  v.push_back(static_cast<uint8_t>(x));
}
// Overwrites bytes already in v, for header fields known only after later data has been built.
void set16(std::vector<uint8_t> &v, size_t at, int x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void set32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; i++) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
void text(std::vector<uint8_t> &v, const char *s) { v.insert(v.end(), s, s + std::strlen(s)); }

// Prints under the subcommand's name; the return value is the exit code, 1 by default and 2 for
// usage errors.
int fail(const char *cmd, const std::string &err, int code = 1) {
  std::fprintf(stderr, "deraz-kit %s: %s\n", cmd, err.c_str());
  return code;
}

}  // namespace

// ----------------------------------------------------------------- tones ---

std::vector<int16_t> tone_samples(const ToneSpec &s) {
  std::vector<int16_t> out;
  // Peak sample value: volume is clamped to 0..100, so 50 gives 16383.5 and 100 gives 32767, which
  // keeps every sample inside int16_t.
  const double amp = 32767.0 * std::clamp(s.volume, 0, 100) / 100.0;
  // Fixed seed, so the same spec always yields the same noise; the state carries on across tones.
  uint32_t ruido = 12345;
  for (const Tone &t : s.tones) {
    // Computed in 64 bits: 44100 Hz for 250 ms gives 11025 samples; with two channels each sample
    // adds a second value.
    const int64_t n = static_cast<int64_t>(s.rate) * t.ms / 1000;
    for (int64_t i = 0; i < n; i++) {
      double v = 0;
      // Cycles since the start of this tone, so every tone begins at phase 0; a 0 Hz tone skips
      // the switch and stays silent.
      const double fase = t.hz * static_cast<double>(i) / s.rate;
      if (t.hz > 0) {
        switch (s.wave) {
          case Wave::sine: v = std::sin(2 * M_PI * fase); break;
          case Wave::square: v = fase - std::floor(fase) < 0.5 ? 1 : -1; break;
          case Wave::noise:
            ruido = ruido * 1103515245u + 12345u;
            // Bits 16..30 of the generator give 0..32767, mapped onto -1..+1: 0 gives -1 and 32767
            // gives +1.
            v = static_cast<double>((ruido >> 16) & 0x7FFF) / 16383.5 - 1.0;
            break;
        }
      }
      // Linear fade from full level at the first sample toward zero at the last.
      if (s.fade) v *= 1.0 - static_cast<double>(i) / static_cast<double>(n);
      const int16_t x = static_cast<int16_t>(std::lround(v * amp));
      out.push_back(x);
      // The right channel is the left one inverted, stored interleaved left, right.
      if (s.channels == 2) out.push_back(static_cast<int16_t>(-x));
    }
  }
  return out;
}

std::vector<uint8_t> make_wav(const ToneSpec &s) {
  const std::vector<int16_t> m = tone_samples(s);
  // m already holds both channels' values: 11025 stereo frames at 16 bits are 22050 values, 44100
  // bytes.
  const uint32_t bytes = static_cast<uint32_t>(m.size()) * (s.bits / 8);
  std::vector<uint8_t> v;
  text(v, "RIFF");
  // 36 is the rest of the header after this field: "WAVE", the 24-byte fmt chunk and the 8-byte
  // data chunk header.
  put_le32(v, bytes + 36);
  text(v, "WAVEfmt ");
  put_le32(v, 16);
  put16(v, 1);
  put16(v, s.channels);
  put_le32(v, static_cast<uint32_t>(s.rate));
  put_le32(v, static_cast<uint32_t>(s.rate * s.channels * (s.bits / 8)));
  put16(v, s.channels * (s.bits / 8));
  put16(v, s.bits);
  text(v, "data");
  put_le32(v, bytes);
  for (int16_t x : m) {
    // 8-bit WAV is unsigned: the high byte plus 128 maps -32767 to 0, 0 to 128 and 32767 to 255.
    if (s.bits == 8)
      v.push_back(static_cast<uint8_t>((x >> 8) + 128));
    else
      put16(v, x);
  }
  return v;
}

std::vector<uint8_t> make_pcm(const ToneSpec &s) {
  // Forced to mono and written with no header; rate, wave, volume and fade still come from s.
  ToneSpec mono = s;
  mono.channels = 1;
  std::vector<uint8_t> v;
  for (int16_t x : tone_samples(mono)) v.push_back(static_cast<uint8_t>((x >> 8) + 128));
  return v;
}

// ------------------------------------------------------------------- MOD ---

namespace {

// Amiga periods of octaves 1 to 3, C to B.
constexpr int PERIODOS[3][12] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
    {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
    {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113}};

// Period of "C-2", "F#1"...; 0 for a rest ("---"), -1 when not a note.
int periodo(const std::string &n) {
  if (n == "---") return 0;
  static const char *nombres[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  // Exactly three characters with octave 1..3, matched case-sensitively: "F#1" is row 0, column 6,
  // period 604, while "c-2" is not a note.
  if (n.size() != 3 || n[2] < '1' || n[2] > '3') return -1;
  for (int i = 0; i < 12; i++)
    if (n.compare(0, 2, nombres[i]) == 0) return PERIODOS[n[2] - '1'][i];
  return -1;
}

// Packs one 4-byte cell; sample 1 with period 428 (0x1AC) gives 0x01, 0xAC, 0x10 | effect, then
// param.
void nota(std::vector<uint8_t> &v, int sample, int period, int effect, int param) {
  v.push_back(static_cast<uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F)));
  v.push_back(static_cast<uint8_t>(period));
  v.push_back(static_cast<uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F)));
  v.push_back(static_cast<uint8_t>(param));
}

}  // namespace

bool make_mod(const std::vector<std::string> &notes, int rows, int speed, std::vector<uint8_t> &out,
              std::string &err) {
  if (notes.empty()) return err = "no notes", false;
  if (rows < 1 || rows > 64 || speed < 1 || speed > 31) return err = "rows must be 1..64 and speed 1..31", false;
  std::vector<int> per;
  for (const std::string &n : notes) {
    int p = periodo(n);
    if (p < 0) return err = "not a note: " + n + " (C-1 .. B-3, or ---)", false;
    per.push_back(p);
  }
  // Each note holds rows rows: 10 notes at 4 rows are 40 rows in one 64-row pattern, 17 notes are
  // 68 rows in two.
  const size_t filas = per.size() * static_cast<size_t>(rows);
  const size_t patrones = (filas + 63) / 64;
  // Caps the pattern count written into the song-length byte and the order table.
  if (patrones > 64) return err = "too many notes", false;
  // Two looped samples: a square lead and a triangle bass, one cycle each.
  std::vector<int8_t> lead(32), bass(32);
  // Lead is a square wave of +64 and -64; bass rises from -96 by 12 to 84, jumps to 96 and falls
  // to -84.
  for (int i = 0; i < 32; i++) {
    lead[i] = static_cast<int8_t>(i < 16 ? 64 : -64);
    bass[i] = static_cast<int8_t>(i < 16 ? -96 + 12 * i : 96 - 12 * (i - 16));
  }
  out.clear();
  std::string titulo = "deraz-kit tune";
  titulo.resize(20, '\0');
  out.insert(out.end(), titulo.begin(), titulo.end());
  // 31 sample headers of 30 bytes each; only the first two describe data.
  for (int s = 0; s < 31; s++) {
    std::string nombre = s == 0 ? "lead" : s == 1 ? "bass" : "";
    nombre.resize(22, '\0');
    out.insert(out.end(), nombre.begin(), nombre.end());
    const bool usado = s < 2;
    // 16 words are the 32 bytes of each cycle appended after the patterns.
    put16be(out, usado ? 16 : 0);     // length in words
    out.push_back(0);                 // finetune
    out.push_back(usado ? (s == 0 ? 40 : 48) : 0);  // volume
    put16be(out, 0);                  // repeat start
    put16be(out, usado ? 16 : 1);     // repeat length (the whole cycle)
  }
  out.push_back(static_cast<uint8_t>(patrones));
  out.push_back(127);
  for (size_t i = 0; i < 128; i++) out.push_back(static_cast<uint8_t>(i < patrones ? i : 0));
  text(out, "M.K.");
  // Every row of every pattern is written, 64 per pattern; rows past the tune stay empty.
  for (size_t f = 0; f < patrones * 64; f++) {
    const size_t k = f / static_cast<size_t>(rows);
    // A note starts on the first row of its slot: with rows = 4, rows 0, 4 and 8 start notes 0, 1
    // and 2, and the cells between carry no sample or period.
    const bool inicio = f % static_cast<size_t>(rows) == 0 && k < per.size();
    const int p = inicio ? per[k] : 0;
    // Channel 0 the note, channel 1 its octave below; the first row sets the speed.
    nota(out, p ? 1 : 0, p, f == 0 ? 0xF : 0, f == 0 ? speed : 0);
    // Doubling the period sounds an octave lower, e.g. 428 becomes 856, played on the bass sample.
    nota(out, p ? 2 : 0, p && p * 2 <= 856 * 2 ? p * 2 : 0, 0, 0);
    nota(out, 0, 0, 0, 0);
    // The last row of the tune jumps back to the start.
    const bool ultima = f + 1 == filas;
    nota(out, 0, 0, ultima ? 0xB : 0, 0);
  }
  out.insert(out.end(), lead.begin(), lead.end());
  out.insert(out.end(), bass.begin(), bass.end());
  return true;
}

// ----------------------------------------------------------------- FLI ---

namespace {

// One row as byte-run packets: a run of 3 or more equal bytes is a
// repeat (positive count), anything else literal bytes (negative count).
// Rows needing more than 255 packets are written as literals only.
void fila_brun(const uint8_t *p, int w, std::vector<uint8_t> &v) {
  std::vector<uint8_t> pk;
  int paquetes = 0;
  for (int x = 0; x < w;) {
    int r = 1;
    while (x + r < w && r < 127 && p[x + r] == p[x]) r++;
    // Example row 5 5 5 5 1 2 7 7 7: the four 5s become (4, 5), then 1 2 becomes (-2, 1, 2),
    // stopping before the three 7s, which become (3, 7).
    if (r >= 3) {
      pk.push_back(static_cast<uint8_t>(r));
      pk.push_back(p[x]);
      x += r;
    } else {
      int n = 0;
      while (x + n < w && n < 127) {
        int rr = 1;
        while (x + n + rr < w && rr < 3 && p[x + n + rr] == p[x + n]) rr++;
        if (rr >= 3) break;
        n++;
      }
      pk.push_back(static_cast<uint8_t>(-n));
      pk.insert(pk.end(), p + x, p + x + n);
      x += n;
    }
    paquetes++;
  }
  // The packet count must fit one byte; the fallback needs (w + 126) / 127 packets, e.g. 3 for a
  // 320-pixel row (127, 127, 66).
  if (paquetes > 255) {
    pk.clear();
    paquetes = 0;
    for (int x = 0; x < w; x += 127, paquetes++) {
      const int n = std::min(127, w - x);
      pk.push_back(static_cast<uint8_t>(-n));
      pk.insert(pk.end(), p + x, p + x + n);
    }
  }
  v.push_back(static_cast<uint8_t>(paquetes));
  v.insert(v.end(), pk.begin(), pk.end());
}

// Runs of changed pixels of one row against the previous frame: (start,
// length) pairs in pixels.
std::vector<std::pair<int, int>> cambios(const uint8_t *a, const uint8_t *b, int w) {
  std::vector<std::pair<int, int>> r;
  for (int x = 0; x < w;) {
    if (a[x] == b[x]) {
      x++;
      continue;
    }
    // Example: changes at 2, 3 and 6 with 4, 5 and 7 onward unchanged give one run (2, 5); three
    // unchanged pixels in a row end a run.
    int e = x;
    // Short unchanged gaps are carried along rather than cut into packets.
    while (e < w && (a[e] != b[e] || (e + 1 < w && a[e + 1] != b[e + 1]) || (e + 2 < w && a[e + 2] != b[e + 2])))
      e++;
    r.push_back({x, e - x});
    x = e;
  }
  return r;
}

// Line-compressed delta of one row (FLI): packets of a column skip and a
// signed count. False when the row needs more than 255 packets.
bool fila_lc(const uint8_t *prev, const uint8_t *cur, int w, std::vector<uint8_t> &v) {
  std::vector<uint8_t> pk;
  int paquetes = 0, x = 0;
  // x is the column just after the previous packet, since each skip counts from there.
  for (auto [a, n] : cambios(prev, cur, w)) {
    while (a - x > 255) pk.push_back(255), pk.push_back(0), x += 255, paquetes++;
    while (n > 0) {
      // Runs longer than 127 are split, the later pieces with skip 0.
      const int k = std::min(n, 127);
      pk.push_back(static_cast<uint8_t>(a - x));
      pk.push_back(static_cast<uint8_t>(k));
      pk.insert(pk.end(), cur + a, cur + a + k);
      a += k, n -= k, x = a, paquetes++;
    }
  }
  if (paquetes > 255) return false;
  v.push_back(static_cast<uint8_t>(paquetes));
  v.insert(v.end(), pk.begin(), pk.end());
  return true;
}

void literal_lc(const uint8_t *cur, int w, std::vector<uint8_t> &v) {
  // Whole row as literal packets with skip 0, e.g. 3 packets for a 320-pixel row.
  v.push_back(static_cast<uint8_t>((w + 126) / 127));
  for (int x = 0; x < w; x += 127) {
    const int n = std::min(127, w - x);
    v.push_back(0);
    v.push_back(static_cast<uint8_t>(n));
    v.insert(v.end(), cur + x, cur + x + n);
  }
}

// Word delta of one row (FLC): pairs of pixels; an odd last pixel goes in
// its own word. Returns the packet words of the row (without line skips).
void fila_ss2(const uint8_t *prev, const uint8_t *cur, int w, std::vector<uint8_t> &v) {
  const int pares = w / 2;
  std::vector<uint8_t> pk;
  int paquetes = 0, x = 0;  // x in pixels
  for (int p = 0; p < pares;) {
    if (prev[2 * p] == cur[2 * p] && prev[2 * p + 1] == cur[2 * p + 1]) {
      p++;
      continue;
    }
    // A run covers up to 127 consecutive changed pairs.
    int e = p;
    while (e < pares && e - p < 127 && (prev[2 * e] != cur[2 * e] || prev[2 * e + 1] != cur[2 * e + 1])) e++;
    while (2 * p - x > 254) pk.push_back(254), pk.push_back(0), x += 254, paquetes++;
    // The skip is in pixels from x and stays even; gaps over 254 were first cut into filler
    // packets of skip 254 and no words.
    pk.push_back(static_cast<uint8_t>(2 * p - x));
    pk.push_back(static_cast<uint8_t>(e - p));
    pk.insert(pk.end(), cur + 2 * p, cur + 2 * e);
    x = 2 * e, p = e, paquetes++;
  }
  // An odd width's last pixel, when changed, goes before the packet count as 0x8000 with the pixel
  // in the low byte, e.g. 0x802A.
  if (w & 1 && prev[w - 1] != cur[w - 1]) put16(v, 0x8000 | cur[w - 1]);
  put16(v, paquetes);
  v.insert(v.end(), pk.begin(), pk.end());
}

void chunk(std::vector<uint8_t> &frame, int type, const std::vector<uint8_t> &data, int &chunks) {
  // The size includes the 6-byte chunk header; an odd total gets one zero byte, e.g. 7 data bytes
  // give 13, stored as 14.
  size_t n = data.size() + 6;
  const bool impar = n & 1;  // chunks keep even sizes
  put_le32(frame, static_cast<uint32_t>(n + impar));
  put16(frame, type);
  frame.insert(frame.end(), data.begin(), data.end());
  if (impar) frame.push_back(0);
  chunks++;
}

std::vector<uint8_t> paleta_chunk(const std::vector<uint8_t> &pal, bool flc) {
  std::vector<uint8_t> d;
  // One packet: skip 0 and a count byte of 0 for all 256 colours, so pal must hold 768 bytes.
  put16(d, 1);
  d.push_back(0);  // skip
  d.push_back(0);  // 256 colours
  // FLI colour chunks take 0..63 components, so 255 becomes 63; FLC keeps all 8 bits.
  for (int i = 0; i < 768; i++) d.push_back(flc ? pal[i] : static_cast<uint8_t>(pal[i] >> 2));
  return d;
}

}  // namespace

std::vector<uint8_t> make_fli(const std::vector<FliFrameIn> &frames, int width, int height, bool flc,
                              int speed) {
  // The 128-byte file header is filled in now and its total size patched at the end.
  std::vector<uint8_t> out(128, 0);
  set16(out, 4, flc ? 0xAF12 : 0xAF11);
  set16(out, 6, static_cast<int>(frames.size()));
  set16(out, 8, width);
  set16(out, 10, height);
  set16(out, 12, 8);
  set16(out, 14, 3);
  set16(out, 16, speed);
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  for (size_t k = 0; k < frames.size(); k++) {
    const FliFrameIn &f = frames[k];
    // FLC records the file offsets of the first and second frames in the header; out.size() is
    // where frame k starts.
    if (flc && k < 2) set32(out, k == 0 ? 80 : 84, static_cast<uint32_t>(out.size()));
    std::vector<uint8_t> body;
    int chunks = 0;
    if (k == 0 || f.palette != frames[k - 1].palette)
      chunk(body, flc ? 4 : 11, paleta_chunk(f.palette, flc), chunks);
    if (k == 0) {
      // An all-zero first frame needs only a data-less chunk 13.
      if (std::all_of(f.pixels.begin(), f.pixels.end(), [](uint8_t p) { return p == 0; })) {
        chunk(body, 13, {}, chunks);
      } else {
        std::vector<uint8_t> d;
        for (size_t y = 0; y < h; y++) fila_brun(&f.pixels[y * w], width, d);
        // When run-length data is no smaller than the raw pixels, the raw bytes are stored as
        // chunk 16 instead of chunk 15.
        if (d.size() >= w * h) d.assign(f.pixels.begin(), f.pixels.end());
        chunk(body, d.size() == w * h ? 16 : 15, d, chunks);
      }
    } else {
      const std::vector<uint8_t> &prev = frames[k - 1].pixels;
      size_t y0 = 0, y1 = h;
      while (y0 < h && std::equal(&prev[y0 * w], &prev[y0 * w] + w, &f.pixels[y0 * w])) y0++;
      while (y1 > y0 && std::equal(&prev[(y1 - 1) * w], &prev[(y1 - 1) * w] + w, &f.pixels[(y1 - 1) * w])) y1--;
      if (y0 < y1) {
        std::vector<uint8_t> d;
        if (flc) {
          put16(d, 0);  // line count, set below
          int lineas = 0;
          size_t salto = 0;
          // FLC lists changed lines only; the unchanged ones before each become skip words of
          // 65536 - n, at most 16384 lines each, so a skip of 20000 is written as 16384 and 3616.
          for (size_t y = 0; y < y1; y++) {
            if (std::equal(&prev[y * w], &prev[y * w] + w, &f.pixels[y * w])) {
              salto++;
              continue;
            }
            for (; salto > 0; salto -= std::min<size_t>(salto, 16384))
              put16(d, static_cast<int>(65536 - std::min<size_t>(salto, 16384)));
            fila_ss2(&prev[y * w], &f.pixels[y * w], width, d);
            lineas++;
          }
          set16(d, 0, lineas);
        } else {
          // FLI starts at line y0 and covers y1 - y0 lines, unchanged ones included, which fila_lc
          // writes with no packets.
          put16(d, static_cast<int>(y0));
          put16(d, static_cast<int>(y1 - y0));
          for (size_t y = y0; y < y1; y++)
            if (!fila_lc(&prev[y * w], &f.pixels[y * w], width, d)) literal_lc(&f.pixels[y * w], width, d);
        }
        chunk(body, flc ? 7 : 12, d, chunks);
      }
    }
    // Frame header: size including its own 16 bytes, the frame magic, the chunk count and 8 zero
    // bytes.
    put_le32(out, static_cast<uint32_t>(body.size() + 16));
    put16(out, 0xF1FA);
    put16(out, chunks);
    out.insert(out.end(), 8, 0);
    out.insert(out.end(), body.begin(), body.end());
  }
  set32(out, 0, static_cast<uint32_t>(out.size()));
  return out;
}

// -------------------------------------------------------------- commands ---

namespace {

bool numero(const std::string &s, double &v) {
  char *end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && *end == 0;
}

// Options shared by wav and pcm; tones are HZ:MS.
bool parse_tones(const char *cmd, const std::vector<std::string> &a, ToneSpec &s, std::string &out, bool pcm,
                 std::string &err) {
  for (size_t i = 0; i < a.size(); i++) {
    const std::string &o = a[i];
    auto val = [&](double &v) {
      if (i + 1 >= a.size() || !numero(a[i + 1], v)) return err = o + " needs a number", false;
      i++;
      return true;
    };
    double v = 0;
    if (o == "-o") {
      if (i + 1 >= a.size()) return err = "-o needs a file", false;
      out = a[++i];
    } else if (o == "--rate" && !pcm) {
      if (!val(v) || v < 1000 || v > 192000) return err = "--rate must be 1000..192000", false;
      s.rate = static_cast<int>(v);
    } else if (o == "--bits" && !pcm) {
      if (!val(v) || (v != 8 && v != 16)) return err = "--bits must be 8 or 16", false;
      s.bits = static_cast<int>(v);
    } else if (o == "--stereo" && !pcm) {
      s.channels = 2;
    } else if (o == "--volume") {
      if (!val(v) || v < 0 || v > 100) return err = "--volume must be 0..100", false;
      s.volume = static_cast<int>(v);
    } else if (o == "--fade") {
      s.fade = true;
    } else if (o == "--wave") {
      if (i + 1 >= a.size()) return err = "--wave needs sine, square or noise", false;
      const std::string &w = a[++i];
      if (w == "sine") s.wave = Wave::sine;
      else if (w == "square") s.wave = Wave::square;
      else if (w == "noise") s.wave = Wave::noise;
      else return err = "--wave needs sine, square or noise", false;
    } else if (!o.empty() && o[0] == '-') {
      return err = "unknown option " + o, false;
    } else {
      // A tone such as 440:250 is 440 Hz for 250 ms; ms is truncated to whole milliseconds.
      const size_t c = o.find(':');
      double hz = 0, ms = 0;
      if (c == std::string::npos || !numero(o.substr(0, c), hz) || !numero(o.substr(c + 1), ms) || hz < 0 ||
          ms <= 0 || ms > 600000)
        return err = "a tone is HZ:MS, got " + o, false;
      s.tones.push_back({hz, static_cast<int>(ms)});
    }
  }
  if (out.empty()) return err = "-o OUTPUT is required", false;
  if (s.tones.empty()) return err = "no tones (HZ:MS...)", false;
  (void)cmd;
  return true;
}

int tonos(const char *cmd, const std::vector<std::string> &a, bool pcm) {
  ToneSpec s;
  // Raw PCM defaults to 11025 Hz at 8 bits, which pcm's options cannot change.
  if (pcm) s.rate = 11025, s.bits = 8;
  std::string out, err;
  if (!parse_tones(cmd, a, s, out, pcm, err)) return fail(cmd, err, 2);
  const std::vector<uint8_t> bytes = pcm ? make_pcm(s) : make_wav(s);
  if (!write_file(out, bytes, err)) return fail(cmd, err);
  return 0;
}

}  // namespace

int cmd_wav(const std::vector<std::string> &a) { return tonos("wav", a, false); }
int cmd_pcm(const std::vector<std::string> &a) { return tonos("pcm", a, true); }

int cmd_mod(const std::vector<std::string> &a) {
  std::vector<std::string> notes;
  std::string out, err;
  int rows = 4, speed = 6;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i] == "-o" && i + 1 < a.size()) {
      out = a[++i];
    } else if ((a[i] == "--rows" || a[i] == "--speed") && i + 1 < a.size()) {
      double v = 0;
      if (!numero(a[i + 1], v)) return fail("mod", a[i] + " needs a number", 2);
      (a[i] == "--rows" ? rows : speed) = static_cast<int>(v);
      i++;
    } else if (a[i].size() > 1 && a[i][0] == '-' && a[i] != "---") {
      return fail("mod", "unknown option " + a[i], 2);
    } else {
      notes.push_back(a[i]);
    }
  }
  if (out.empty()) return fail("mod", "-o OUTPUT is required", 2);
  std::vector<uint8_t> bytes;
  if (!make_mod(notes, rows, speed, bytes, err)) return fail("mod", err, 2);
  if (!write_file(out, bytes, err)) return fail("mod", err);
  return 0;
}

int cmd_fli(const std::vector<std::string> &a) {
  std::vector<std::string> inputs;
  std::string out, err;
  int speed = 5;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i] == "-o" && i + 1 < a.size()) {
      out = a[++i];
    } else if (a[i] == "--speed" && i + 1 < a.size()) {
      double v = 0;
      if (!numero(a[++i], v) || v < 0 || v > 65535) return fail("fli", "--speed needs 0..65535", 2);
      speed = static_cast<int>(v);
    } else if (a[i].size() > 1 && a[i][0] == '-') {
      return fail("fli", "unknown option " + a[i], 2);
    } else {
      inputs.push_back(a[i]);
    }
  }
  if (out.empty() || inputs.empty()) return fail("fli", "FRAME.png... -o FILE.fli|FILE.flc", 2);
  if (inputs.size() > 65535) return fail("fli", "too many frames", 2);
  // The extension picks the format: .flc or .FLC gives FLC, anything else FLI.
  const bool flc = out.size() >= 4 && (out.compare(out.size() - 4, 4, ".flc") == 0 ||
                                       out.compare(out.size() - 4, 4, ".FLC") == 0);
  std::vector<FliFrameIn> frames;
  int w = 0, h = 0;
  for (const std::string &in : inputs) {
    Picture pic;
    if (!read_png(in, pic, err)) return fail("fli", err);
    if (!pic.paletted) return fail("fli", in + ": frames must be paletted PNGs");
    if (frames.empty()) w = pic.width, h = pic.height;
    if (pic.width != w || pic.height != h) return fail("fli", in + ": every frame must have the first one's size");
    if (w > 65535 || h > 65535) return fail("fli", in + ": too large");
    frames.push_back({pic.pixels, pic.palette});
    // Padded to 768 bytes so the colour chunks can read all 256 entries.
    frames.back().palette.resize(768, 0);
  }
  if (!write_file(out, make_fli(frames, w, h, flc, speed), err)) return fail("fli", err);
  return 0;
}

}  // namespace kit
