// Loaders, creators and unloaders of graphics, palettes and fonts.
// Writes g, next_map_code, fonts, f_i, paleta (through toma_paleta).
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core.h"
#include "render/planes.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {
constexpr int64_t MAX_FILE = 256 << 20;     // larger files are refused as out of memory
constexpr int64_t MAX_PIXELS = 64 << 20;    // larger PCX pictures likewise
}  // namespace

// A pack file is tried first: -2 means no memory, a positive value is the length, -1 means not in
// the pack and falls through to disk, and any other value means a broken pack.
Lectura lee_recurso(const char *name, uint8_t *&out, int32_t &len) {
  out = nullptr;
  len = 0;
  char copia_nombre[1100];
  std::snprintf(copia_nombre, sizeof copia_nombre, "%s", name);
  if (npackfiles != 0) {
    int32_t r = read_packfile(copia_nombre);
    if (r == -2) return SIN_MEMORIA;
    if (r > 0) {
      // Ownership of the pack buffer moves to the caller, who frees it; packptr is cleared so it
      // no longer refers to it.
      out = packptr;
      packptr = nullptr;
      len = r;
      return LEIDO;
    }
    if (r != -1) return PACK_ROTO;
  }
  FILE *f = qor_open_file(copia_nombre);
  if (!f) return FALTA;
  long tam = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  // A size over MAX_FILE is reported as out of memory; a failed seek or tell is reported as
  // missing.
  if (tam < 0 || tam > MAX_FILE || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return tam > MAX_FILE ? SIN_MEMORIA : FALTA;
  }
  // One zero byte beyond the data is allocated.
  out = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(tam) + 1, 1));
  if (!out) {
    std::fclose(f);
    return SIN_MEMORIA;
  }
  // len is what fread actually delivered, which can be less than the measured size.
  len = static_cast<int32_t>(std::fread(out, 1, static_cast<size_t>(tam), f));
  std::fclose(f);
  return LEIDO;
}

namespace {

// Raises the error of a failed read; `falta` is the loader's not-found error.
void error_lectura(Lectura l, int32_t falta, int32_t sin_memoria = 100) {
  // A broken pack, or any result other than missing or out of memory, raises 200.
  e(l == FALTA ? falta : l == SIN_MEMORIA ? sin_memoria : 200);
}

// Bytes an FPG entry at `off` occupies when it is well formed, else 0.
int64_t entrada_valida(const uint8_t *img, int64_t off, int64_t len) {
  if (off + GRF_HEADER > len) return 0;
  const uint8_t *r = img + off;
  int64_t size = res_lee32(r + grf::size), w = res_lee32(r + grf::width), h = res_lee32(r + grf::height),
          np = res_lee32(r + grf::num_points);
  // Dimensions are capped at 32768 and points at 0xFFFF, which keeps w*h and the sums below within
  // 64 bits.
  if (w <= 0 || h <= 0 || np < 0 || w > 32768 || h > 32768 || np > 0xFFFF) return 0;
  // The entry must hold its header, 4 bytes per point and w*h pixels: w = h = 10 and np = 2 need
  // GRF_HEADER + 8 + 100 bytes, all before len.
  if (size < GRF_HEADER + 4 * np + w * h || off + size > len) return 0;
  return size;
}

}  // namespace

void inicia_graficos() {
  // A second start-up (a test, or a game restarted in place) first gives
  // back what the previous one loaded.
  libera_recursos();
  // Only file 0's table is this large; codigo_mapa stores the map codes FIRST_MAP..LAST_MAP in it.
  g[0].grf = static_cast<uint8_t **>(std::calloc(2 * FIRST_MAP, sizeof(uint8_t *)));
  if (!g[0].grf) exer(1, "no memory for the graphic table");
  next_map_code = FIRST_MAP;
  // Font slot 0 is never touched here; loaded fonts use slots from 1.
  for (int i = 1; i < MAX_FONTS; i++) fonts[i] = nullptr, f_i[i] = FontInfo{};
  // With both flags cleared, the next loaded resource sets the palette again, and remapping is
  // off.
  paleta_cargada = adaptar_paleta = 0;
}

void libera_recursos() {
  reinicia_ventanas();  // the windows show graphics about to be freed
  for (int i = 0; i < MAX_FILES; i++) {
    std::free(g[i].fpg);
    // Map pointers sit MAP_PREFIX bytes into their blocks, so the block start is recovered before
    // freeing.
    if (i == 0 && g[0].grf)
      for (int c = FIRST_MAP; c <= LAST_MAP; c++)
        if (g[0].grf[c]) std::free(g[0].grf[c] - MAP_PREFIX);
    std::free(g[i].grf);
    g[i] = FileSlot{nullptr, nullptr};
  }
  for (int i = 1; i < MAX_FONTS; i++) std::free(fonts[i]), fonts[i] = nullptr;
  next_map_code = FIRST_MAP;
}

int32_t codigo_mapa(uint8_t *block) {
  uint8_t **t = g[0].grf;
  if (!t) return 0;
  // The search starts at the last code handed out, wraps from LAST_MAP to FIRST_MAP and tries each
  // code once; 0 means every code is taken.
  int32_t c = next_map_code < FIRST_MAP || next_map_code > LAST_MAP ? FIRST_MAP : next_map_code;
  for (int i = 0; i < LAST_MAP - FIRST_MAP + 1; i++) {
    if (!t[c]) {
      t[c] = block + MAP_PREFIX;
      next_map_code = c;
      return c;
    }
    c = c == LAST_MAP ? FIRST_MAP : c + 1;
  }
  return 0;
}

// ---------------------------------------------------------------- FPG ---

int32_t carga_fpg(const char *name) {
  // Slot 0 is used while it holds no FPG; otherwise the first free slot from 1 is taken.
  int32_t slot = 0;
  if (g[0].fpg) {
    for (slot = 1; slot < MAX_FILES && g[slot].fpg; slot++) {}
    if (slot == MAX_FILES) return e(104), -1;
  }
  uint8_t **tabla = g[slot].grf;
  if (slot != 0) {
    tabla = static_cast<uint8_t **>(std::calloc(FIRST_MAP, sizeof(uint8_t *)));
    if (!tabla) return e(100), -1;
  } else if (!tabla) {
    return e(100), -1;
  }
  // For slot 0 only the FPG codes below FIRST_MAP are cleared, so loaded maps survive.
  std::memset(tabla, 0, FIRST_MAP * sizeof(uint8_t *));
  // Only a table allocated for a non-zero slot is freed on failure; slot 0 keeps its shared table.
  auto suelta = [&] {
    if (slot != 0) std::free(tabla);
    if (slot != 0) g[slot].grf = nullptr;
  };

  uint8_t *img;
  int32_t len;
  if (Lectura l = lee_recurso(name, img, len); l != LEIDO) return suelta(), error_lectura(l, 105), -1;
  if (len < OWN_HEADER || !es_firma(img, len, "fpg")) {
    std::free(img);
    return suelta(), e(106), -1;
  }
  const uint8_t *pal = img + 8;
  // The first resource loaded while no palette is set provides it.
  if (!paleta_cargada) toma_paleta(pal);
  uint8_t tabla_col[256];
  // The remap table is built once per file and only when the file's palette checksum differs from
  // palcrc.
  const bool remapea = crc_paleta(pal) != palcrc;
  if (remapea) tabla_adaptacion(pal, tabla_col);

  // The walk ends at the end of the data, at the first code outside 1..999
  // and at the first entry that does not hold its own header, points and
  // pixels inside the file; the entries before it stay loaded.
  for (int64_t off = OWN_HEADER; off < len;) {
    // The entry's header is checked to lie in the file before its code is
    // read: a file may end a few bytes into an entry.
    int64_t size = entrada_valida(img, off, len);
    if (size == 0) break;
    int32_t code = res_lee32(img + off);
    if (code < 1 || code >= FIRST_MAP) break;
    uint8_t *r = img + off;
    // Entries point into img, which is kept as the slot's fpg, so they stay valid until
    // descarga_fpg frees it.
    tabla[code] = r;
    if (remapea)
      adaptar(grf_pixels(r), static_cast<int64_t>(res_lee32(r + grf::width)) * res_lee32(r + grf::height), pal, tabla_col);
    off += size;
  }
  g[slot].fpg = img;
  g[slot].grf = tabla;
  return slot;
}

int32_t descarga_fpg(int32_t file) {
  // An out-of-range file raises 109 and changes nothing.
  if (file < 0 || file >= MAX_FILES) return e(109), 0;
  uint8_t *img = g[file].fpg;
  std::free(img);
  g[file].fpg = nullptr;
  if (file == 0) {
    // For file 0 only the FPG codes are cleared; the map codes in the same table are kept.
    if (g[0].grf) std::memset(g[0].grf, 0, FIRST_MAP * sizeof(uint8_t *));
  } else {
    std::free(g[file].grf);
    g[file].grf = nullptr;
  }
  revisa_ventanas();  // no window may go on showing freed pixels
  // An already empty slot is still cleared, and then raises 109.
  if (!img) e(109);
  return 0;
}

// --------------------------------------------------------- MAP and PCX ---

int32_t carga_map(const char *name) {
  uint8_t *img;
  int32_t len;
  if (Lectura l = lee_recurso(name, img, len); l != LEIDO) return error_lectura(l, 143), -1;
  uint8_t *bloque;
  if (es_firma(img, len, "map")) {
    // The 16-bit width, height and point count are read only when the file reaches MAP_PIXELS;
    // otherwise they stay 0 and the file is refused.
    int64_t w = len >= MAP_PIXELS ? res_lee16(img + 8) : 0, h = len >= MAP_PIXELS ? res_lee16(img + 10) : 0;
    int64_t n = len >= MAP_PIXELS ? res_lee16(img + 1392) : 0;
    // Sizes that claim more pixels than the file holds are refused.
    if (w == 0 || h == 0 || MAP_PIXELS + 4 * n + w * h > len) {
      std::free(img);
      return e(144), -1;
    }
    if (!paleta_cargada) toma_paleta(img + 48);
    adaptar(img + MAP_PIXELS + 4 * n, w * h, img + 48, nullptr);
    // These fields give the block the same grf layout as an FPG entry, MAP_PREFIX bytes in.
    res_pon32(img + MAP_PREFIX + grf::width, static_cast<int32_t>(w));
    res_pon32(img + MAP_PREFIX + grf::height, static_cast<int32_t>(h));
    res_pon32(img + MAP_PREFIX + grf::num_points, static_cast<int32_t>(n));
    bloque = img;
  } else {
    int32_t w = 0, h = 0;
    if (es_PCX(img, len)) medidas_PCX(img, w, h);
    // A PCX without room for its header and the trailing palette is refused.
    if (w <= 0 || h <= 0 || len < PCX_HEADER + PAL_BYTES) {
      std::free(img);
      return e(144), -1;
    }
    const int64_t px = static_cast<int64_t>(w) * h;
    // The block holds MAP_PIXELS bytes of header room before the pixels, zeroed so unwritten
    // header fields read 0.
    bloque = px > MAX_PIXELS ? nullptr : static_cast<uint8_t *>(std::calloc(static_cast<size_t>(px) + MAP_PIXELS, 1));
    if (!bloque) {
      std::free(img);
      return e(100), -1;
    }
    descomprime_PCX(img, len, bloque + MAP_PIXELS);
    adaptar(bloque + MAP_PIXELS, px, pcxdac, nullptr);
    std::free(img);
    // pcxdac pointed into img, which has just been freed.
    pcxdac = nullptr;
    res_pon32(bloque + MAP_PREFIX + grf::width, w);
    res_pon32(bloque + MAP_PREFIX + grf::height, h);
    res_pon32(bloque + MAP_PREFIX + grf::num_points, 0);
  }
  int32_t code = codigo_mapa(bloque);
  // With no free map code, the block is freed and an out-of-memory error is raised.
  if (code == 0) {
    std::free(bloque);
    return e(100), -1;
  }
  return code;
}

int32_t nuevo_mapa(int32_t w, int32_t h, int32_t cx, int32_t cy, int32_t colour) {
  if (w < 1 || w > 32768 || h < 1 || h > 32768) return e(153), -1;
  if (colour < 0 || colour > 255) return e(154), -1;
  if (cx < 0 || cx >= w || cy < 0 || cy >= h) return e(155), -1;
  // The limits keep the product at or below 2^30.
  const size_t px = static_cast<size_t>(w) * static_cast<size_t>(h);
  // The extra 4 bytes hold the one control point.
  uint8_t *b = static_cast<uint8_t *>(std::calloc(px + MAP_PIXELS + 4, 1));
  if (!b) return e(100), -1;
  uint8_t *r = b + MAP_PREFIX;
  res_pon32(r + grf::width, w);
  res_pon32(r + grf::height, h);
  res_pon32(r + grf::num_points, 1);
  // The control point is stored as two little-endian 16-bit values.
  r[grf::points] = static_cast<uint8_t>(cx), r[grf::points + 1] = static_cast<uint8_t>(cx >> 8);
  r[grf::points + 2] = static_cast<uint8_t>(cy), r[grf::points + 3] = static_cast<uint8_t>(cy >> 8);
  // Pixels start right after the header and the 4-byte point.
  std::memset(r + GRF_HEADER + 4, colour, px);
  int32_t code = codigo_mapa(b);
  if (code == 0) {
    std::free(b);
    return e(100), -1;
  }
  return code;
}

void descarga_mapa(int32_t code) {
  // Invalid or already free codes are ignored without an error.
  if (code < FIRST_MAP || code > LAST_MAP || !g[0].grf || !g[0].grf[code]) return;
  std::free(g[0].grf[code] - MAP_PREFIX);
  g[0].grf[code] = nullptr;
  revisa_ventanas();  // no window may go on showing freed pixels
}

// ------------------------------------------------------------- palettes ---

int32_t carga_pal(const char *name) {
  // While a palette is forced, loading another one raises 183.
  if (adaptar_paleta == 1) return e(183), 0;
  uint8_t *img;
  int32_t len;
  if (Lectura l = lee_recurso(name, img, len); l != LEIDO) return error_lectura(l, 102), 0;
  const uint8_t *pal = nullptr;
  // Own formats keep their palette at offset 8 and MAP at 48; a PCX keeps it in its last 768
  // bytes, shifted here to 6 bits.
  if (len >= OWN_HEADER && (es_firma(img, len, "pal") || es_firma(img, len, "fpg") || es_firma(img, len, "fnt")))
    pal = img + 8;
  else if (len >= MAP_PIXELS && es_firma(img, len, "map"))
    pal = img + 48;
  else if (es_PCX(img, len) && len >= PCX_HEADER + PAL_BYTES) {
    uint8_t *p = img + len - PAL_BYTES;
    for (int i = 0; i < PAL_BYTES; i++) p[i] >>= 2;
    pal = p;
  }
  if (!pal) {
    std::free(img);
    return e(103), 0;
  }
  toma_paleta(pal);
  std::free(img);
  return 1;
}

int32_t fuerza_paleta(const char *name) {
  // The flag is cleared first so that carga_pal does not refuse the load; it is set again only on
  // success, and a null name just clears it and returns 0.
  adaptar_paleta = 0;
  int32_t r = name ? carga_pal(name) : 0;
  if (r == 1) adaptar_paleta = 1;
  return r;
}

// ---------------------------------------------------------------- fonts ---

int32_t carga_fnt(const char *name) {
  int32_t slot = 1;
  while (slot < MAX_FONTS && fonts[slot]) slot++;
  if (slot == MAX_FONTS) return e(113), -1;
  uint8_t *img;
  int32_t len;
  // A missing font raises 114 and lack of memory raises 118.
  if (Lectura l = lee_recurso(name, img, len); l != LEIDO) return error_lectura(l, 114, 118), -1;
  // A character table that points outside the file is refused like a foreign file.
  if (!fnt_valida(img, len)) {
    std::free(img);
    return e(115), -1;
  }
  FontInfo &fi = f_i[slot];
  fi = FontInfo{};
  int64_t suma = 0, cuantos = 0, alto = 0;
  for (int c = 0; c < 256; c++) {
    const uint8_t *en = img + FNT_TABLE + 16 * c;
    // Each 16-byte glyph entry holds the width, the height and a y offset; its pixel offset
    // follows, as checked in fnt_valida.
    int32_t w = res_lee32(en), h = res_lee32(en + 4), yo = res_lee32(en + 8);
    if (w != 0) suma += w, cuantos++;
    // The line height is the largest h + yo: h = 8 with yo = 2 gives 10.
    if (h != 0 && static_cast<int64_t>(h) + yo > alto) alto = static_cast<int64_t>(h) + yo;
  }
  // A font without any character advances like the system font.
  fi.avg_width = cuantos ? static_cast<int32_t>(suma / cuantos) : 6;
  fi.space_width = fi.avg_width / 2;
  fi.line_height = static_cast<int32_t>(alto);
  // file_crc is the font's own palette; pixels_crc records the palette its pixels currently match.
  fi.file_crc = fi.pixels_crc = crc_paleta(img + 8);
  fi.file_len = len;
  // A name too long for fi.name is not stored and stays as FontInfo{} left it.
  if (std::strlen(name) < sizeof fi.name) std::snprintf(fi.name, sizeof fi.name, "%s", name);
  if (adaptar_paleta == 1) {
    // Every byte from FNT_PIXELS to the end of the file is treated as glyph pixels.
    adaptar(img + FNT_PIXELS, len - FNT_PIXELS, img + 8, nullptr);
    fi.pixels_crc = palcrc;
  }
  fonts[slot] = img;
  return slot;
}

void descarga_fnt(int32_t font) {
  if (font < 1 || font >= MAX_FONTS || !fonts[font]) return;
  std::free(fonts[font]);
  fonts[font] = nullptr;
}

void checkpal_font(int32_t font) {
  if (font < 1 || font >= MAX_FONTS || !fonts[font]) return;
  FontInfo &fi = f_i[font];
  // Nothing to do when the pixels already match the current palette.
  if (fi.pixels_crc == palcrc) return;
  uint8_t *img = fonts[font];
  // The pixels were remapped for another palette, so the file's own pixels are read again before a
  // new remap.
  if (fi.pixels_crc != fi.file_crc) {
    uint8_t *otra;
    int32_t len;
    if (lee_recurso(fi.name, otra, len) != LEIDO) return;
    // Only the same file, still sound, may replace the glyphs.
    bool vale = len == fi.file_len && fnt_valida(otra, len);
    // The reload is accepted only when it has the recorded length and passes fnt_valida; otherwise
    // the glyphs stay as they were.
    if (vale) std::memcpy(img, otra, static_cast<size_t>(len));
    std::free(otra);
    if (!vale) return;
  }
  // When the font's own palette already equals the current one, the reloaded pixels need no remap.
  if (fi.file_crc != palcrc) adaptar(img + FNT_PIXELS, fi.file_len - FNT_PIXELS, img + 8, nullptr);
  fi.pixels_crc = palcrc;
}

// --------------------------------------------------------------- saving ---

int32_t graba_grafico(int32_t file, int32_t graph, const char *name, bool pcx) {
  uint8_t *r = lookup_graphic(file, graph);
  // An unknown graphic returns 0 without raising an error.
  if (!r) return 0;
  char nombre[1100];
  std::snprintf(nombre, sizeof nombre, "%s", name);
  FlujoSeguro s;
  // The file is written through a FlujoSeguro and is afterwards either confirmed or discarded.
  FILE *f = open_save_file(nombre, s);
  if (!f) return e(123), 0;
  const int32_t w = res_lee32(r + grf::width), h = res_lee32(r + grf::height);
  // A nonzero result from the writer means the write failed.
  int fallo = pcx ? graba_PCX(grf_pixels(r), w, h, f, paleta) : graba_MAP(grf_pixels(r), w, h, f);
  if (fallo) {
    plat_descarta_seguro(s);
    return e(100), 0;
  }
  // A file that could not be written out whole keeps its old content.
  if (!plat_confirma_seguro(s)) return e(123), 0;
  return 1;
}
