// Resource files for deraz-kit: encoding, decoding, PNG extraction, the
// manifest, packfiles and the command front ends.
#include "kit/resfiles.h"
#include "kit/world.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <zlib.h>

#include "kit/image.h"
#include "kit/png_io.h"
#include "resources/resources.h"
#include "video/video.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

// signature writes the first four of these bytes after the kind letters, and kind_of compares the
// same four.
constexpr uint8_t SIG_TAIL[5] = {0x1A, 0x0D, 0x0A, 0x00, 0x00};

// Low byte first.
void put16(std::vector<uint8_t> &v, int x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
// Three kind letters, four tail bytes and the version make an 8-byte signature; decode reads the
// version back from byte 7.
void signature(std::vector<uint8_t> &v, const std::string &kind, uint8_t version) {
  v.insert(v.end(), kind.begin(), kind.end());
  v.insert(v.end(), SIG_TAIL, SIG_TAIL + 4);
  v.push_back(version);
}
// Writes a fixed-width field: "abc" with n = 12 gives the three letters and nine zeros. Longer
// text is cut at n.
void raw(std::vector<uint8_t> &v, const std::string &s, size_t n) {
  for (size_t i = 0; i < n; i++) v.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}
// Only trailing zero bytes are removed; zeros inside the field stay in the text.
std::string raw_text(const uint8_t *p, size_t n) {
  while (n > 0 && p[n - 1] == 0) n--;
  return std::string(reinterpret_cast<const char *>(p), n);
}
uint32_t rd(const uint8_t *p) { return get_le32(p); }
// Sign-extends: bytes FF FF give -1.
int16_t rd16s(const uint8_t *p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// Text fields of the manifest: bytes outside printable ASCII, '%' and
// spaces are written %XX.
std::string escape(const std::string &s) {
  // Example: "a b%" becomes "a%20b%25". Spaces must be escaped because the manifest splits its
  // fields on whitespace.
  std::string o;
  for (unsigned char c : s) {
    if (c <= 32 || c > 126 || c == '%') {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", c);
      o += b;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o.empty() ? "%" : o;  // a lone % stands for the empty text
}
// A '%' without two characters after it is kept as is. Non-hex digits make stoi throw, which
// load_manifest reports as a bad number.
std::string unescape(const std::string &s) {
  if (s == "%") return "";
  std::string o;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '%' && i + 2 < s.size()) {
      o += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      o += s[i];
    }
  }
  return o;
}
// Two lower-case hex digits a byte; unhex reads them back.
std::string hex(const std::vector<uint8_t> &v) {
  std::string o;
  char b[3];
  for (uint8_t c : v) std::snprintf(b, sizeof b, "%02x", c), o += b;
  return o;
}

// Needs at least 8 bytes, the kind letters and the four tail bytes. Anything else is offered to
// the PCX test, with its size clamped to INT32_MAX.
const char *kind_of(std::span<const uint8_t> b) {
  for (const char *k : {"pal", "fpg", "map", "fnt"})
    if (b.size() >= 8 && std::memcmp(b.data(), k, 3) == 0 && std::memcmp(b.data() + 3, SIG_TAIL, 4) == 0) return k;
  if (es_PCX(b.data(), static_cast<int32_t>(std::min<size_t>(b.size(), INT32_MAX)))) return "pcx";
  return nullptr;
}

}  // namespace

// Sixteen 36-byte records make 576 bytes: {16,0,0,0} followed by 32 copies of 16*i, so record 3
// holds thirty-two 48s. encode falls back to this table, and extract omits ranges equal to it.
std::vector<uint8_t> default_ranges() {
  std::vector<uint8_t> r;
  for (int i = 0; i < 16; i++) {
    r.insert(r.end(), {16, 0, 0, 0});
    r.insert(r.end(), 32, static_cast<uint8_t>(16 * i));
  }
  return r;
}

// The palette is padded or cut to PAL_BYTES. An empty result means failure, which finish reports
// as "cannot encode".
std::vector<uint8_t> encode(const ResFile &r) {
  std::vector<uint8_t> o;
  std::vector<uint8_t> pal = r.palette, ranges = r.ranges;
  pal.resize(PAL_BYTES, 0);
  if (ranges.size() != 576) ranges = default_ranges();
  // The PCX encoder writes to a FILE, so the image goes through a temporary file and is read back,
  // sized by ftell.
  if (r.kind == "pcx") {
    const Graphic &gr = r.graphs.at(0);
    FILE *f = tmpfile();
    if (!f) return o;
    graba_PCX(gr.pixels.data(), gr.width, gr.height, f, pal.data());
    long n = std::ftell(f);
    o.resize(static_cast<size_t>(n));
    std::rewind(f);
    // A short read empties the result, which finish reports as a failure.
    if (std::fread(o.data(), 1, o.size(), f) != o.size()) o.clear();
    std::fclose(f);
    return o;
  }
  signature(o, r.kind, r.version);
  // MAP layout: signature, 16-bit width and height, 32-bit code, 32-byte description, palette,
  // ranges, 16-bit point count, points, then pixels. decode reads the same offsets (8, 10, 12, 16,
  // 48, 816, 1392).
  if (r.kind == "map") {
    const Graphic &gr = r.graphs.at(0);
    put16(o, gr.width);
    put16(o, gr.height);
    put_le32(o, static_cast<uint32_t>(gr.code));
    raw(o, gr.desc, 32);
    o.insert(o.end(), pal.begin(), pal.end());
    o.insert(o.end(), ranges.begin(), ranges.end());
    put16(o, static_cast<int>(gr.points.size()));
    for (auto [x, y] : gr.points) put16(o, x), put16(o, y);
    o.insert(o.end(), gr.pixels.begin(), gr.pixels.end());
    return o;
  }
  o.insert(o.end(), pal.begin(), pal.end());
  o.insert(o.end(), ranges.begin(), ranges.end());
  // Each FPG entry holds code, entry size, description, name, width, height, point count, points
  // and pixels. The entry size counts the header, 4 bytes a point and the pixels, and decode steps
  // by that size.
  if (r.kind == "fpg") {
    for (const Graphic &gr : r.graphs) {
      put_le32(o, static_cast<uint32_t>(gr.code));
      put_le32(o, static_cast<uint32_t>(GRF_HEADER + 4 * gr.points.size() + gr.pixels.size()));
      raw(o, gr.desc, 32);
      raw(o, gr.name, 12);
      put_le32(o, static_cast<uint32_t>(gr.width));
      put_le32(o, static_cast<uint32_t>(gr.height));
      put_le32(o, static_cast<uint32_t>(gr.points.size()));
      for (auto [x, y] : gr.points) put16(o, x), put16(o, y);
      o.insert(o.end(), gr.pixels.begin(), gr.pixels.end());
    }
  } else if (r.kind == "fnt") {
    // The glyph table follows: 256 records of width, height, yoffset and pixel offset. Offsets
    // start at FNT_PIXELS and grow by each glyph's pixel count; a zero-width glyph gets offset 0
    // and no pixels.
    put_le32(o, static_cast<uint32_t>(r.fnt_extra));
    uint32_t off = FNT_PIXELS;
    for (int c = 0; c < 256; c++) {
      const Glyph gl = c < static_cast<int>(r.glyphs.size()) ? r.glyphs[c] : Glyph{};
      put_le32(o, static_cast<uint32_t>(gl.width));
      put_le32(o, static_cast<uint32_t>(gl.height));
      put_le32(o, static_cast<uint32_t>(gl.yoffset));
      put_le32(o, gl.width ? off : 0);
      if (gl.width) off += static_cast<uint32_t>(gl.pixels.size());
    }
    // Pixels are appended in the same character order as the offsets were counted, so each offset
    // lands on its glyph.
    for (const Glyph &gl : r.glyphs)
      if (gl.width) o.insert(o.end(), gl.pixels.begin(), gl.pixels.end());
  }
  return o;
}

bool decode(std::span<const uint8_t> b, ResFile &r, std::string &err) {
  // `r` is reset first; on failure it keeps whatever fields were read before the error.
  r = ResFile{};
  const char *k = kind_of(b);
  if (!k) return err = "not a PAL, FPG, MAP, FNT or PCX file", false;
  r.kind = k;
  const int64_t len = static_cast<int64_t>(b.size());
  const uint8_t *p = b.data();
  if (r.kind == "pcx") {
    int32_t w, h;
    medidas_PCX(p, w, h);
    // Caps the area at 64 << 20 = 67108864 pixels and requires room for a header and a palette.
    if (w <= 0 || h <= 0 || len < PCX_HEADER + PAL_BYTES || static_cast<int64_t>(w) * h > (64 << 20))
      return err = "PCX sizes out of range", false;
    // Decoded from a mutable copy, since descomprime_PCX takes a non-const pointer.
    std::vector<uint8_t> copy(b.begin(), b.end());
    Graphic gr;
    gr.width = w, gr.height = h;
    gr.pixels.assign(static_cast<size_t>(w) * h, 0);
    const int32_t cargada = paleta_cargada;
    paleta_cargada = 1;  // decoding here must not touch the player's palette
    descomprime_PCX(copy.data(), static_cast<int32_t>(copy.size()), gr.pixels.data());
    paleta_cargada = cargada;
    // The decoded palette is copied out of pcxdac, and pcxdac is then cleared.
    r.palette.assign(pcxdac, pcxdac + PAL_BYTES);
    pcxdac = nullptr;
    r.graphs.push_back(std::move(gr));
    return true;
  }
  // The version is byte 7, the last byte that signature writes.
  r.version = p[7];
  if (r.kind == "map") {
    if (len < MAP_PIXELS) return err = "MAP file too short", false;
    Graphic gr;
    gr.width = res_lee16(p + 8), gr.height = res_lee16(p + 10);
    gr.code = static_cast<int32_t>(rd(p + 12));
    gr.desc = raw_text(p + 16, 32);
    r.palette.assign(p + 48, p + 48 + PAL_BYTES);
    r.ranges.assign(p + 816, p + 816 + 576);
    int64_t n = res_lee16(p + 1392);
    int64_t px = static_cast<int64_t>(gr.width) * gr.height;
    // Checked in 64 bits so a large width*height cannot wrap. For example, 320x200 with 2 points
    // needs MAP_PIXELS + 8 + 64000 bytes.
    if (MAP_PIXELS + 4 * n + px > len) return err = "MAP sizes beyond the end of the file", false;
    for (int64_t i = 0; i < n; i++) gr.points.emplace_back(rd16s(p + MAP_PIXELS + 4 * i), rd16s(p + MAP_PIXELS + 4 * i + 2));
    const uint8_t *px0 = p + MAP_PIXELS + 4 * n;
    gr.pixels.assign(px0, px0 + px);
    r.graphs.push_back(std::move(gr));
    return true;
  }
  // A font needs its whole glyph table present; PAL and FPG need the palette-and-ranges header.
  const int64_t need = r.kind == "fnt" ? FNT_PIXELS : OWN_HEADER;
  if (len < need) return err = r.kind + " file too short", false;
  r.palette.assign(p + 8, p + 8 + PAL_BYTES);
  r.ranges.assign(p + 776, p + 776 + 576);
  if (r.kind == "fpg") {
    // FPG entries follow each other to the end of the file, each stepped over by its own declared
    // size.
    for (int64_t off = OWN_HEADER; off < len;) {
      if (off + GRF_HEADER > len) return err = "FPG entry cut short", false;
      const uint8_t *e = p + off;
      Graphic gr;
      gr.code = static_cast<int32_t>(rd(e));
      // The size is read as signed 32 bits, so a value with the top bit set is negative and fails
      // the size check below.
      int64_t size = static_cast<int32_t>(rd(e + 4));
      gr.desc = raw_text(e + 8, 32);
      gr.name = raw_text(e + 40, 12);
      gr.width = static_cast<int32_t>(rd(e + 52)), gr.height = static_cast<int32_t>(rd(e + 56));
      int64_t n = static_cast<int32_t>(rd(e + 60));
      // Sides must be 1..32768 and points 0..65535. The size must cover the header, points and
      // pixels, and the entry must end inside the file.
      if (gr.width <= 0 || gr.height <= 0 || n < 0 || gr.width > 32768 || gr.height > 32768 || n > 0xFFFF ||
          size < GRF_HEADER + 4 * n + static_cast<int64_t>(gr.width) * gr.height || off + size > len)
        return err = "malformed FPG entry at offset " + std::to_string(off), false;
      for (int64_t i = 0; i < n; i++)
        gr.points.emplace_back(rd16s(e + GRF_HEADER + 4 * i), rd16s(e + GRF_HEADER + 4 * i + 2));
      const uint8_t *px0 = e + GRF_HEADER + 4 * n;
      gr.pixels.assign(px0, px0 + static_cast<size_t>(gr.width) * gr.height);
      r.graphs.push_back(std::move(gr));
      off += size;
    }
  } else if (r.kind == "fnt") {
    if (!fnt_valida(p, static_cast<int32_t>(std::min<int64_t>(len, INT32_MAX))))
      return err = "font table points outside the file", false;
    r.fnt_extra = static_cast<int32_t>(rd(p + OWN_HEADER));
    r.glyphs.resize(256);
    for (int c = 0; c < 256; c++) {
      const uint8_t *e = p + FNT_TABLE + 16 * c;
      Glyph &gl = r.glyphs[c];
      gl.width = static_cast<int32_t>(rd(e)), gl.height = static_cast<int32_t>(rd(e + 4));
      gl.yoffset = static_cast<int32_t>(rd(e + 8));
      if (gl.width) {
        const uint8_t *px0 = p + rd(e + 12);
        gl.pixels.assign(px0, px0 + static_cast<size_t>(gl.width) * gl.height);
      }
    }
  }
  return true;
}

// ----------------------------------------------------------- extraction ---

bool extract(const ResFile &r, const std::string &dir, std::string &err) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::ostringstream m;
  m << "deraz-kit manifest\nkind " << r.kind << "\n";
  if (r.kind != "pcx") m << "version " << int(r.version) << "\n";
  std::vector<uint8_t> muestra(256);
  for (int i = 0; i < 256; i++) muestra[i] = static_cast<uint8_t>(i);
  if (!write_png_indexed(dir + "/palette.png", 16, 16, muestra.data(), r.palette.data(), err)) return false;
  m << "palette palette.png\n";
  // Only ranges that differ from the defaults are written, since encode restores the defaults when
  // none are given.
  if (!r.ranges.empty() && r.ranges != default_ranges()) m << "ranges " << hex(r.ranges) << "\n";
  auto puntos = [&](const Graphic &gr) {
    for (auto [x, y] : gr.points) m << " point " << x << "," << y;
  };
  char nombre[32];
  if (r.kind == "fpg") {
    for (const Graphic &gr : r.graphs) {
      // PNG names come from the graph code: code 7 gives g007.png.
      std::snprintf(nombre, sizeof nombre, "g%03d.png", gr.code);
      if (!write_png_indexed(dir + "/" + nombre, gr.width, gr.height, gr.pixels.data(), r.palette.data(), err))
        return false;
      m << "graph " << gr.code << " " << nombre;
      puntos(gr);
      m << " desc " << escape(gr.desc) << " name " << escape(gr.name) << "\n";
    }
  } else if (r.kind == "map" || r.kind == "pcx") {
    const Graphic &gr = r.graphs.at(0);
    if (!write_png_indexed(dir + "/image.png", gr.width, gr.height, gr.pixels.data(), r.palette.data(), err))
      return false;
    m << "image image.png";
    puntos(gr);
    if (r.kind == "map") m << " code " << gr.code << " desc " << escape(gr.desc);
    m << "\n";
  } else if (r.kind == "fnt") {
    m << "extra " << r.fnt_extra << "\n";
    for (int c = 0; c < 256; c++) {
      const Glyph &gl = r.glyphs[c];
      // Glyphs that are all zero are left out; load_manifest's 256 zeroed glyphs restore them.
      if (!gl.width && !gl.height && !gl.yoffset) continue;
      // The character number, its yoffset, then the file; load_manifest reads the yoffset into
      // `code`.
      m << "char " << c << " " << gl.yoffset << " ";
      if (gl.width > 0 && gl.height > 0) {
        std::snprintf(nombre, sizeof nombre, "c%03d.png", c);
        if (!write_png_indexed(dir + "/" + nombre, gl.width, gl.height, gl.pixels.data(), r.palette.data(), err))
          return false;
        m << nombre << "\n";
      } else {
        // A glyph with no pixel area has no PNG: "-" plus a size field that load_manifest reads
        // back.
        m << "- size " << gl.width << "," << gl.height << "\n";
      }
    }
  }
  // Reached only when every PNG was written, so a failed extraction leaves no manifest.
  std::ofstream f(dir + "/manifest.txt");
  f << m.str();
  // Checked after writing, so both a failed open and a failed write are reported.
  if (!f) return err = "cannot write " + dir + "/manifest.txt", false;
  return true;
}

// ------------------------------------------------------------ palettes ---

namespace {

// A palette from a PNG's own palette or from any resource file that has one.
bool palette_from(const std::string &path, std::vector<uint8_t> &pal, std::string &err) {
  // A case-sensitive ".png" suffix selects the PNG's own palette, scaled to 6 bits. Any other file
  // must decode as a resource and lends its palette.
  if (path.size() > 4 && path.substr(path.size() - 4) == ".png") {
    Picture pic;
    if (!read_png(path, pic, err)) return false;
    if (!pic.paletted) return err = path + ": a palette PNG must be paletted", false;
    pal.resize(PAL_BYTES);
    // comp6 drops the two low bits: 255 gives 63.
    for (int i = 0; i < PAL_BYTES; i++) pal[i] = comp6(pic.palette[i]);
    return true;
  }
  std::vector<uint8_t> bytes;
  if (!read_file(path, bytes, err)) return false;
  ResFile r;
  if (!decode(bytes, r, err)) return err = path + ": " + err, false;
  pal = r.palette;
  return true;
}

// Pixels of a PNG as indices of `pal`: a paletted PNG index for index, a
// true-colour one reduced to the nearest of colours 1..255 (transparent
// pixels become colour 0).
bool indices(const Picture &pic, const std::vector<uint8_t> &pal, std::vector<uint8_t> &out) {
  // Paletted PNGs keep their indices as they are; their palette is not compared with `pal`.
  if (pic.paletted) {
    out = pic.pixels;
    return true;
  }
  out.resize(static_cast<size_t>(pic.width) * pic.height);
  std::map<uint32_t, uint8_t> cache;
  for (size_t i = 0; i < out.size(); i++) {
    const uint8_t *c = &pic.pixels[4 * i];
    // Pixels with alpha below 128 become colour 0.
    if (c[3] < 128) {
      out[i] = 0;
      continue;
    }
    // Cached by 24-bit RGB, so each distinct colour is searched for only once.
    uint32_t key = c[0] | c[1] << 8 | c[2] << 16;
    auto it = cache.find(key);
    if (it == cache.end()) {
      int best = 1, dmin = 1 << 30;
      // Colour 0 is skipped because it stands for transparency. Distances are taken in 8-bit
      // space, and the strict < keeps the lowest index on ties.
      for (int k = 1; k < 256; k++) {
        int dr = comp8(pal[3 * k]) - c[0], dg = comp8(pal[3 * k + 1]) - c[1], db = comp8(pal[3 * k + 2]) - c[2];
        int d = dr * dr + dg * dg + db * db;
        if (d < dmin) dmin = d, best = k;
      }
      it = cache.emplace(key, static_cast<uint8_t>(best)).first;
    }
    out[i] = it->second;
  }
  return true;
}

// Loads a PNG as a graphic in `pal` (taking the PNG's palette when pal is empty).
bool graphic_from(const std::string &path, std::vector<uint8_t> &pal, Graphic &gr, std::string &err) {
  Picture pic;
  if (!read_png(path, pic, err)) return false;
  // `pal` is a reference: an empty palette is taken from this PNG and stays set, so later graphics
  // are matched against it.
  if (pal.empty()) {
    if (!pic.paletted) return err = path + ": a true-colour PNG needs --palette", false;
    pal.resize(PAL_BYTES);
    for (int i = 0; i < PAL_BYTES; i++) pal[i] = comp6(pic.palette[i]);
  }
  gr.width = pic.width, gr.height = pic.height;
  return indices(pic, pal, gr.pixels);
}

bool parse_point(const std::string &s, std::pair<int16_t, int16_t> &pt) {
  int x, y;
  char extra;
  // %c catches trailing text: "3,4" matches two fields and is accepted, while "3,4x" matches three
  // and is rejected. Values are narrowed to int16_t.
  if (std::sscanf(s.c_str(), "%d,%d%c", &x, &y, &extra) != 2) return false;
  pt = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
  return true;
}

std::vector<uint8_t> unhex(const std::string &s) {
  std::vector<uint8_t> v;
  // An odd trailing character is ignored. A pair that starts with no hex digit makes stoi throw.
  for (size_t i = 0; i + 1 < s.size(); i += 2) v.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
  return v;
}

}  // namespace

// First collects every line, then loads the palette and the PNGs. The palette line may therefore
// appear anywhere, and file names are taken relative to the manifest's directory.
bool load_manifest(const std::string &path, const std::string &kind, ResFile &r, std::string &err) {
  std::ifstream f(path);
  if (!f) return err = "cannot open " + path, false;
  const std::string base = fs::path(path).parent_path().string();
  auto rel = [&](const std::string &n) { return base.empty() ? n : base + "/" + n; };
  r = ResFile{};
  r.kind = kind;
  std::string linea, palette_file;
  struct Pending { std::string file; Graphic gr; int c = -1; };
  std::vector<Pending> items;
  int num = 0;
  while (std::getline(f, linea)) {
    num++;
    std::istringstream in(linea);
    std::string w;
    // Skips blank lines, '#' comments and the "deraz-kit manifest" heading.
    if (!(in >> w) || w[0] == '#' || w == "deraz-kit") continue;
    auto fail = [&](const std::string &what) { return err = path + ":" + std::to_string(num) + ": " + what, false; };
    try {
      if (w == "kind") {
        std::string k;
        in >> k;
        // The kind line is optional, but when present it must match the command's kind.
        if (k != kind) return fail("manifest of a " + k + " file, not " + kind);
      } else if (w == "version") {
        int v;
        in >> v;
        r.version = static_cast<uint8_t>(v);
      } else if (w == "palette") {
        in >> palette_file;
      } else if (w == "ranges") {
        std::string h;
        in >> h;
        r.ranges = unhex(h);
        if (r.ranges.size() != 576) return fail("ranges must be 576 bytes");
      } else if (w == "extra") {
        in >> r.fnt_extra;
      } else if (w == "graph" || w == "image" || w == "char") {
        Pending p;
        if (w == "graph") in >> p.gr.code;
        if (w == "char") in >> p.c >> p.gr.code;  // the glyph's yoffset rides in code
        in >> p.file;
        std::string k, v;
        // Reads key and value pairs to the end of the line; a lone trailing word is ignored.
        while (in >> k >> v) {
          std::pair<int16_t, int16_t> pt;
          if (k == "point" && parse_point(v, pt)) p.gr.points.push_back(pt);
          else if (k == "size" && parse_point(v, pt)) p.gr.width = pt.first, p.gr.height = pt.second;
          else if (k == "desc") p.gr.desc = unescape(v);
          else if (k == "name") p.gr.name = unescape(v);
          else if (k == "code") p.gr.code = std::stoi(v);
          else return fail("unknown field '" + k + "'");
        }
        items.push_back(std::move(p));
      } else {
        return fail("unknown line '" + w + "'");
      }
    } catch (...) {
      // stoi errors from code fields, ranges or escapes all end here.
      return fail("bad number");
    }
  }
  // The palette is loaded before the graphics so true-colour PNGs are matched against it. Without
  // a palette line, the first paletted PNG supplies one through graphic_from.
  if (!palette_file.empty() && !palette_from(rel(palette_file), r.palette, err)) return false;
  if (kind == "fnt") r.glyphs.resize(256);
  for (Pending &p : items) {
    // A "-" file loads no PNG; the item keeps its size field and empty pixels.
    if (p.file != "-" && !graphic_from(rel(p.file), r.palette, p.gr, err)) return false;
    if (kind == "fnt") {
      if (p.c < 0 || p.c > 255) return err = path + ": character outside 0..255", false;
      // The glyph's yoffset comes from `code`, where the char line stored it.
      r.glyphs[p.c] = Glyph{p.gr.width, p.gr.height, p.gr.code, p.gr.pixels};
    } else {
      r.graphs.push_back(std::move(p.gr));
    }
  }
  if (r.palette.empty()) return err = path + ": no palette", false;
  // MAP and PCX manifests need exactly one image line.
  if ((kind == "map" || kind == "pcx") && r.graphs.size() != 1) return err = path + ": needs one image", false;
  return true;
}

// ------------------------------------------------------------- packfile ---

uint32_t pack_signature(std::span<const uint8_t> bytes, std::string &err, bool &ok) {
  Image img;
  ok = read_image(locate_image(bytes), img, err);
  if (!ok) return 0;
  uint32_t s = 0;
  for (int i = 0; i <= 8; i++) {
    uint32_t h = static_cast<uint32_t>(img.h[i]);
    if (i == 0) h &= ~0x680u;  // the player removes the flag bits first
    s = (s << 1) ^ h;
  }
  return s;
}

// Layout: the 8-byte "dat" signature, three copies of `sig` and the file count (24 bytes), then
// one 28-byte entry per file, then the compressed data in the same order.
bool make_pack(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &files, uint32_t sig,
               std::vector<uint8_t> &out, std::string &err) {
  if (files.empty()) return err = "a packfile needs at least one file", false;
  out.clear();
  signature(out, "dat", 0);
  for (int i = 0; i < 3; i++) put_le32(out, sig);
  put_le32(out, static_cast<uint32_t>(files.size()));
  std::vector<std::vector<uint8_t>> packed;
  for (const auto &[name, data] : files) {
    // compressBound sizes the buffer for the worst case; compress2 at level 9 sets `n` to the real
    // size, and the buffer is trimmed to it.
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> z(n);
    if (compress2(z.data(), &n, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK)
      return err = "cannot compress " + name, false;
    z.resize(n);
    packed.push_back(std::move(z));
  }
  // The first data offset follows the header and table: two files give 24 + 56 = 80.
  uint32_t off = static_cast<uint32_t>(24 + 28 * files.size());
  for (size_t i = 0; i < files.size(); i++) {
    std::string key = clave_packfile(files[i].first.c_str());
    // The key must leave room for a terminating zero in its 16-byte field.
    if (key.size() > 15) return err = files[i].first + ": name longer than 15 characters", false;
    raw(out, key, 16);
    put_le32(out, off);
    put_le32(out, static_cast<uint32_t>(packed[i].size()));
    put_le32(out, static_cast<uint32_t>(files[i].second.size()));
    off += static_cast<uint32_t>(packed[i].size());
  }
  for (const auto &z : packed) out.insert(out.end(), z.begin(), z.end());
  return true;
}

// ------------------------------------------------------------- commands ---

namespace {

struct Args {
  std::vector<std::string> inputs;
  std::string out, palette, image;
  std::vector<std::pair<int16_t, int16_t>> points;
  int code = -1, cell_w = 8, cell_h = 8, first = 0;
};

// Shared by every resource command. Options take a value; a lone "-" counts as an input. Every
// caller gets -o and at least one input enforced here.
bool parse(const std::vector<std::string> &a, Args &o, std::string &err) {
  for (size_t i = 0; i < a.size(); i++) {
    // Consumes the next argument only when one exists.
    auto val = [&]() -> const std::string * { return i + 1 < a.size() ? &a[++i] : nullptr; };
    const std::string &s = a[i];
    const std::string *v = nullptr;
    if (s == "-o" || s == "--palette" || s == "--point" || s == "--code" || s == "--cell" || s == "--first" ||
        s == "--image") {
      if (!(v = val())) return err = s + " needs a value", false;
      if (s == "-o") o.out = *v;
      else if (s == "--palette") o.palette = *v;
      else if (s == "--image") o.image = *v;
      else if (s == "--point") {
        std::pair<int16_t, int16_t> pt;
        if (!parse_point(*v, pt)) return err = "--point needs X,Y", false;
        o.points.push_back(pt);
      } else if (s == "--cell") {
        // Example: "--cell 16x12" sets 16 by 12 cells.
        if (std::sscanf(v->c_str(), "%dx%d", &o.cell_w, &o.cell_h) != 2 || o.cell_w <= 0 || o.cell_h <= 0)
          return err = "--cell needs WxH", false;
      } else {
        try {
          (s == "--code" ? o.code : o.first) = std::stoi(*v);
        } catch (...) {
          return err = s + " needs a number", false;
        }
      }
    } else if (s.size() > 1 && s[0] == '-') {
      return err = "unknown option " + s, false;
    } else {
      o.inputs.push_back(s);
    }
  }
  if (o.out.empty()) return err = "-o OUTPUT is required", false;
  if (o.inputs.empty()) return err = "no input", false;
  return true;
}

bool ends_with(const std::string &s, const char *t) {
  size_t n = std::strlen(t);
  return s.size() >= n && s.compare(s.size() - n, n, t) == 0;
}

int finish(const ResFile &r, const std::string &out) {
  std::string err;
  std::vector<uint8_t> bytes = encode(r);
  if (bytes.empty() || !write_file(out, bytes, err)) {
    std::fprintf(stderr, "deraz-kit: %s\n", err.empty() ? "cannot encode" : err.c_str());
    return 1;
  }
  return 0;
}

int fail(const std::string &err) {
  std::fprintf(stderr, "deraz-kit: %s\n", err.c_str());
  return 1;
}

// Builds a file of `kind` from a manifest or from the command line.
int build(const std::string &kind, const std::vector<std::string> &a) {
  Args o;
  std::string err;
  if (!parse(a, o, err)) {
    std::fprintf(stderr, "deraz-kit %s: %s\n", kind.c_str(), err.c_str());
    return 2;
  }
  ResFile r;
  r.kind = kind;
  // A first input ending in .txt is a manifest, and the other options are then ignored.
  if (ends_with(o.inputs[0], ".txt")) {
    if (!load_manifest(o.inputs[0], kind, r, err)) return fail(err);
    return finish(r, o.out);
  }
  // --palette is read first so graphic_from matches true-colour pixels against it; otherwise the
  // first paletted PNG supplies the palette.
  if (!o.palette.empty() && !palette_from(o.palette, r.palette, err)) return fail(err);
  if (kind == "pal") {
    // The input gives the palette only when --palette did not.
    if (r.palette.empty() && !palette_from(o.inputs[0], r.palette, err)) return fail(err);
  } else if (kind == "map" || kind == "pcx") {
    Graphic gr;
    if (!graphic_from(o.inputs[0], r.palette, gr, err)) return fail(err);
    // MAP and PCX use only the first input, with the command-line points and code.
    gr.points = o.points;
    if (o.code >= 0) gr.code = o.code;
    r.graphs.push_back(std::move(gr));
  } else if (kind == "fpg") {
    // CODE:FILE.png[:X,Y...]
    for (const std::string &in : o.inputs) {
      std::vector<std::string> parts;
      std::stringstream ss(in);
      // Splits on ':'. "12:ship.png:3,4:10,0" gives code 12, the file and two points.
      for (std::string p; std::getline(ss, p, ':');) parts.push_back(p);
      Graphic gr;
      try {
        // A missing file part is reported with the same message as a bad code.
        if (parts.size() < 2) throw 0;
        gr.code = std::stoi(parts[0]);
      } catch (...) {
        return fail("fpg inputs are CODE:FILE.png[:X,Y...], not '" + in + "'");
      }
      if (gr.code < 1 || gr.code > 999) return fail("graph codes are 1..999");
      if (!graphic_from(parts[1], r.palette, gr, err)) return fail(err);
      for (size_t i = 2; i < parts.size(); i++) {
        std::pair<int16_t, int16_t> pt;
        if (!parse_point(parts[i], pt)) return fail("bad point '" + parts[i] + "'");
        gr.points.push_back(pt);
      }
      r.graphs.push_back(std::move(gr));
    }
  } else if (kind == "fnt") {
    // A grid of 16 cells a row, from character --first on; each glyph is cut
    // to its rightmost and its lowest non-zero pixels, from its first row.
    Graphic grid;
    if (!graphic_from(o.inputs[0], r.palette, grid, err)) return fail(err);
    r.glyphs.resize(256);
    // Cells run left to right, 16 a row, starting with character --first. Example: --first 32 with
    // 8x8 cells puts character 65 in cell k = 33, at x = 8, y = 16.
    for (int c = o.first, k = 0; c < 256; c++, k++) {
      int cx = (k % 16) * o.cell_w, cy = (k / 16) * o.cell_h;
      // Stops at the first cell that reaches past the grid's right or bottom edge; later
      // characters stay empty.
      if (cy + o.cell_h > grid.height || cx + o.cell_w > grid.width) break;
      // `w` is one past the rightmost non-zero column, and y0..y1 are the first and last non-zero
      // rows. A glyph using rows 2..6 gets height 5 and yoffset 2, with columns kept from 0.
      int w = 0, y0 = o.cell_h, y1 = -1;
      for (int y = 0; y < o.cell_h; y++)
        for (int x = 0; x < o.cell_w; x++)
          if (grid.pixels[static_cast<size_t>(cy + y) * grid.width + cx + x])
            w = std::max(w, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y);
      // A cell of only colour 0 leaves its glyph zeroed.
      if (w == 0) continue;
      Glyph &gl = r.glyphs[c];
      gl.width = w, gl.height = y1 - y0 + 1, gl.yoffset = y0;
      for (int y = y0; y <= y1; y++)
        for (int x = 0; x < w; x++) gl.pixels.push_back(grid.pixels[static_cast<size_t>(cy + y) * grid.width + cx + x]);
    }
  }
  return finish(r, o.out);
}

}  // namespace

int cmd_pal(const std::vector<std::string> &a) { return build("pal", a); }
int cmd_fpg(const std::vector<std::string> &a) { return build("fpg", a); }
int cmd_map(const std::vector<std::string> &a) { return build("map", a); }
int cmd_fnt(const std::vector<std::string> &a) { return build("fnt", a); }
int cmd_pcx(const std::vector<std::string> &a) { return build("pcx", a); }

// Decodes the first input and extracts it into the -o directory.
int cmd_extract(const std::vector<std::string> &a) {
  Args o;
  std::string err;
  if (!parse(a, o, err)) return std::fprintf(stderr, "deraz-kit extract: %s\n", err.c_str()), 2;
  std::vector<uint8_t> bytes;
  ResFile r;
  if (!read_file(o.inputs[0], bytes, err) || !decode(bytes, r, err) || !extract(r, o.out, err)) return fail(err);
  return 0;
}

// The first input is a directory and --image the program image that gives the signature. Only
// regular files are packed, sorted by path so the order is stable, and each is named by its file
// name.
int cmd_pack(const std::vector<std::string> &a) {
  Args o;
  std::string err;
  if (!parse(a, o, err)) return std::fprintf(stderr, "deraz-kit pack: %s\n", err.c_str()), 2;
  if (o.image.empty()) return std::fprintf(stderr, "deraz-kit pack: --image IMAGE is required\n"), 2;
  std::vector<uint8_t> img, out;
  bool ok;
  if (!read_file(o.image, img, err)) return fail(err);
  uint32_t sig = pack_signature(img, err, ok);
  if (!ok) return fail(o.image + ": " + err);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  std::vector<fs::path> paths;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(o.inputs[0], ec))
    if (e.is_regular_file()) paths.push_back(e.path());
  // `ec` is set when the directory cannot be opened.
  if (ec) return fail("cannot list " + o.inputs[0]);
  std::sort(paths.begin(), paths.end());
  for (const fs::path &p : paths) {
    std::vector<uint8_t> data;
    if (!read_file(p.string(), data, err)) return fail(err);
    files.emplace_back(p.filename().string(), std::move(data));
  }
  if (!make_pack(files, sig, out, err) || !write_file(o.out, out, err)) return fail(err);
  return 0;
}

namespace {

// A program image's header in words: format, flags, sizes.
void info_imagen(const Image &img, size_t file_size, std::span<const uint8_t> sp) {
  const int32_t *h = img.h;
  // The three flag bits are split off, and the rest of word 0 is the format.
  const uint32_t flags = static_cast<uint32_t>(h[0]) & (0x80 | 0x200 | 0x400);
  const uint32_t formato = static_cast<uint32_t>(h[0]) - flags;
  // When the located image spans the whole file it stands alone; otherwise it sits inside a larger
  // bundled file.
  if (sp.size() == file_size)
    std::printf("program image: %zu bytes, stub %zu bytes\n", file_size, img.stub.size());
  else
    std::printf("bundled game: %zu bytes, program image of %zu bytes, stub %zu bytes\n", file_size, sp.size(),
                img.stub.size());
  std::printf("  format %u%s, flags 0x%03x%s%s%s\n", formato, formato > 1 ? " (the player plays 0 and 1)" : "",
              flags, flags & 0x80 ? " trace" : "", flags & 0x200 ? " ignore-errors" : "",
              flags & 0x400 ? " demo" : "");
  std::printf("  main process at word %d, local template at word %d\n", h[1], h[2]);
  // A positive word 3 is a process limit; zero or less leaves the count to the player.
  if (h[3] > 0)
    std::printf("  at most %d processes\n", h[3]);
  else
    std::printf("  process count sized by the player (header word 3 = %d)\n", h[3]);
  std::printf("  %d public and %d private local words a process\n", h[6], h[5]);
  std::printf("  code and data fill words 0..%d; the stream inflates to %d bytes\n", h[8] - 1, h[9]);
  std::printf("  header words 4 and 7: %d %d\n", h[4], h[7]);
}

}  // namespace

int cmd_info(const std::vector<std::string> &a) {
  if (a.size() != 1) return std::fprintf(stderr, "usage: deraz-kit info FILE\n"), 2;
  std::vector<uint8_t> bytes;
  std::string err;
  if (!read_file(a[0], bytes, err)) return fail(err);
  // Matches the "dat" kind plus the four tail bytes that make_pack writes, and needs the 24-byte
  // header.
  if (bytes.size() >= 24 && std::memcmp(bytes.data(), "dat\x1a\x0d\x0a\x00", 7) == 0) {
    uint32_t n = get_le32(bytes.data() + 20);
    std::printf("packfile: %u entries, signatures %08x %08x %08x\n", n, get_le32(bytes.data() + 8),
                get_le32(bytes.data() + 12), get_le32(bytes.data() + 16));
    // Stops at the entry count or at the last whole 28-byte entry, whichever comes first; 64-bit
    // arithmetic keeps a huge count from wrapping.
    for (uint64_t i = 0; i < n && 24 + 28 * (i + 1) <= bytes.size(); i++) {
      const uint8_t *e = bytes.data() + 24 + 28 * i;
      // A zero first name byte prints as "(deleted)"; names print at most 15 characters.
      std::printf("  %-15.15s offset %u packed %u length %u\n", e[0] ? reinterpret_cast<const char *>(e) : "(deleted)",
                  get_le32(e + 16), get_le32(e + 20), get_le32(e + 24));
    }
    return 0;
  }
  // World files are recognised by "wld" before the resource decoder is tried.
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "wld", 3) == 0) {
    World w;
    if (!decode_wld(bytes, w, err)) return fail(a[0] + ": " + err);
    print_world(w);
    return 0;
  }
  ResFile r;
  // Anything that is not a resource is tried as a program image, alone or found inside a bundled
  // game.
  if (!decode(bytes, r, err)) {
    // Not a resource: a program image, alone or at the end of a bundled game.
    const std::span<const uint8_t> sp = locate_image(bytes);
    Image img;
    std::string err_img;
    if (!read_image(sp, img, err_img))
      return fail(a[0] + ": not a packfile, program image, PAL, FPG, MAP, FNT or PCX file");
    info_imagen(img, bytes.size(), sp);
    return 0;
  }
  // The palette's CRC-32 tells palettes apart (the player's own palette
  // checksum only sees the last 31 bytes).
  std::printf("%s: %zu bytes, palette crc32 %08lx\n", r.kind.c_str(), bytes.size(),
              crc32(0L, r.palette.data(), static_cast<uInt>(r.palette.size())));
  // PAL files have no graphs, so only their size and palette line print.
  for (const Graphic &gr : r.graphs) {
    std::printf("  graph %d: %dx%d, %zu control point%s", gr.code, gr.width, gr.height, gr.points.size(),
                gr.points.size() == 1 ? "" : "s");
    for (auto [x, y] : gr.points) std::printf(" (%d,%d)", x, y);
    std::printf("\n");
  }
  if (r.kind == "fnt") {
    int n = 0;
    // Counts glyphs with a non-zero width.
    for (const Glyph &gl : r.glyphs) n += gl.width != 0;
    std::printf("  %d characters\n", n);
  }
  return 0;
}

}  // namespace kit
