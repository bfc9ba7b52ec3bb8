// deraz-kit wld: the text description of a mode-8 world, its WLD encoding
// and decoding. The record layouts match the player's reader (mode8/world.cpp).
#include "kit/world.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "kit/image.h"

namespace kit {

namespace {

// The eight bytes every WLD file starts with; encode_wld writes them first and decode_wld rejects
// a file whose first eight bytes differ.
const uint8_t MAGIC[8] = {'w', 'l', 'd', 0x1A, 0x0D, 0x0A, 0x01, 0x00};

// Writes the low 16 bits little-endian, so -1 becomes FF FF and anything wider than 16 bits loses
// its high bits.
void put16(std::vector<uint8_t> &v, int32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
// Sign-extends, so FF FF reads back as -1, which is how a one-sided wall's back = -1 survives the
// round trip.
int32_t get16s(const uint8_t *p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
int32_t get32s(const uint8_t *p) { return static_cast<int32_t>(get_le32(p)); }

}  // namespace

// Callers must pass valid point indices; parse_world checks them before calling.
void add_loop(World &w, int32_t sector, const std::vector<int32_t> &pts, const WldWall &like) {
  // Engine y runs up (30208 - y): the front region lies to the right of
  // p1 -> p2 there, so the polygon goes clockwise in engine orientation.
  int64_t area = 0;
  // With no points both loops do nothing and no wall is added.
  const size_t n = pts.size();
  for (size_t i = 0; i < n; i++) {
    const WldPoint &a = w.points[pts[i]], &b = w.points[pts[(i + 1) % n]];
    // Shoelace sum with y negated into engine orientation, in 64 bits so large coordinates cannot
    // overflow. Example: game points (0,0),(10,0),(10,10) give 0 - 100 + 0 = -100, which is
    // clockwise in engine orientation, so the edges are kept as given.
    area += int64_t{a.x} * (-b.y) - int64_t{b.x} * (-a.y);
  }
  for (size_t i = 0; i < n; i++) {
    int32_t p1 = pts[i], p2 = pts[(i + 1) % n];
    // A positive sum means counter-clockwise in engine orientation, so every edge is reversed to
    // put the sector on its right.
    if (area > 0) std::swap(p1, p2);
    bool shared = false;
    // A neighbouring loop walks a shared edge in the opposite direction, so a still one-sided wall
    // p2 -> p1 is that edge; only the first match gains this sector as its back.
    for (WldWall &o : w.walls)
      if (o.p1 == p2 && o.p2 == p1 && o.back < 0) {
        o.back = sector;
        shared = true;
        break;
      }
    if (shared) continue;
    // The new wall takes textures, type, light and offsets from `like`; only the points and
    // sectors are set here.
    WldWall nw = like;
    nw.p1 = p1, nw.p2 = p2, nw.front = sector, nw.back = -1;
    w.walls.push_back(nw);
  }
}

std::vector<uint8_t> encode_wld(const World &w) {
  std::vector<uint8_t> v(MAGIC, MAGIC + 8);
  // Editor block length 0, so the counts follow directly at offset 16, where decode_wld looks for
  // them at 16 + length.
  put_le32(v, 0);  // no editor block
  put_le32(v, 0);  // word not read
  put16(v, static_cast<int32_t>(w.points.size()));
  put16(v, static_cast<int32_t>(w.sectors.size()));
  put16(v, static_cast<int32_t>(w.walls.size()));
  put16(v, static_cast<int32_t>(w.flags.size()));
  // 16-byte point record: a zero word, x and y as 32-bit values, then 0 and -1 as 16-bit fields.
  for (const WldPoint &p : w.points) {
    put_le32(v, 0);
    put_le32(v, static_cast<uint32_t>(p.x));
    put_le32(v, static_cast<uint32_t>(p.y));
    put16(v, 0);
    put16(v, -1);
  }
  // 36-byte sector record: type, floor, ceiling, two -1 fields, two texture codes, 10 zero bytes,
  // light at 30 and a zero word.
  for (const WldSector &s : w.sectors) {
    put_le32(v, static_cast<uint32_t>(s.type));
    put16(v, s.floor);
    put16(v, s.ceiling);
    put16(v, -1);
    put16(v, -1);
    put_le32(v, static_cast<uint32_t>(s.floor_tex));
    put_le32(v, static_cast<uint32_t>(s.ceiling_tex));
    for (int i = 0; i < 10; i++) v.push_back(0);
    put16(v, s.light);
    put_le32(v, 0);
  }
  for (const WldWall &m : w.walls) {
    // 0 type, 4 p1, 6 p2, 8 front, 10 back, 12/16/20 textures, 24 unread,
    // 26 light, 28 offset along, 30 offset in height, 32 unused, 34..43 editor data.
    put_le32(v, static_cast<uint32_t>(m.type));
    put16(v, m.p1);
    put16(v, m.p2);
    put16(v, m.front);
    put16(v, m.back);
    for (int k = 0; k < 3; k++) put_le32(v, static_cast<uint32_t>(m.tex[k]));
    put16(v, 0);
    put16(v, m.light);
    put16(v, m.offset_x);
    put16(v, m.offset_y);
    put16(v, 0);
    for (int i = 0; i < 10; i++) v.push_back(0);
  }
  for (const WldFlag &f : w.flags) {
    put_le32(v, static_cast<uint32_t>(f.x));
    put_le32(v, static_cast<uint32_t>(f.y));
    put_le32(v, static_cast<uint32_t>(f.number));
  }
  // General block: title (40 bytes), sky code, then the unused words.
  std::vector<uint8_t> general(68, 0);
  // At most 39 title bytes are copied, so byte 39 stays zero and ends the string.
  std::memcpy(general.data(), w.title.data(), std::min<size_t>(w.title.size(), 39));
  // Sky code as a little-endian 32-bit value at offset 40 of the general block.
  for (int i = 0; i < 4; i++) general[40 + i] = static_cast<uint8_t>(static_cast<uint32_t>(w.sky) >> (8 * i));
  v.insert(v.end(), general.begin(), general.end());
  return v;
}

bool decode_wld(std::span<const uint8_t> b, World &w, std::string &err) {
  // Resets the output so that a failed parse never leaves records from an earlier call.
  w = World{};
  if (b.size() < 24 || std::memcmp(b.data(), MAGIC, 8) != 0) return err = "not a WLD file", false;
  const int64_t h = get32s(b.data() + 8);
  // The 32-bit word at 8 is the editor block length; 24 + h bounds both the block and the four
  // 16-bit counts after it.
  if (h < 0 || 24 + h > static_cast<int64_t>(b.size())) return err = "editor block past the end", false;
  const uint8_t *p = b.data() + 16 + h;
  const int32_t np = get16s(p), nr = get16s(p + 2), nw = get16s(p + 4), nf = get16s(p + 6);
  if (np < 0 || nr < 0 || nw < 0 || nf < 0) return err = "negative counts", false;
  // Computed in 64 bits from the record sizes 16, 36, 44 and 12, so every record read below stays
  // inside the buffer.
  const int64_t need = 24 + h + int64_t{np} * 16 + int64_t{nr} * 36 + int64_t{nw} * 44 + int64_t{nf} * 12;
  if (need > static_cast<int64_t>(b.size())) return err = "file shorter than its counts", false;
  p += 8;
  for (int32_t i = 0; i < np; i++, p += 16) w.points.push_back({get32s(p + 4), get32s(p + 8)});
  for (int32_t i = 0; i < nr; i++, p += 36)
    w.sectors.push_back({get32s(p), get16s(p + 4), get16s(p + 6), get32s(p + 12), get32s(p + 16), get16s(p + 30)});
  for (int32_t i = 0; i < nw; i++, p += 44) {
    WldWall m;
    m.type = get32s(p);
    m.p1 = get16s(p + 4), m.p2 = get16s(p + 6), m.front = get16s(p + 8), m.back = get16s(p + 10);
    for (int k = 0; k < 3; k++) m.tex[k] = get32s(p + 12 + 4 * k);
    m.light = get16s(p + 26), m.offset_x = get16s(p + 28), m.offset_y = get16s(p + 30);
    w.walls.push_back(m);
  }
  for (int32_t i = 0; i < nf; i++, p += 12) w.flags.push_back({get32s(p), get32s(p + 4), get32s(p + 8)});
  // Whatever follows the flags is the general block; it may be short or missing.
  const int64_t rest = b.data() + b.size() - p;
  // The title stops at the first zero or after 40 bytes, whichever comes first; no remaining bytes
  // give an empty title.
  w.title.assign(reinterpret_cast<const char *>(p), strnlen(reinterpret_cast<const char *>(p), std::min<int64_t>(rest, 40)));
  // The sky is read only when the block reaches past its 40-byte title; otherwise it stays 0.
  if (rest >= 44) w.sky = get32s(p + 40);
  return true;
}

// Text description, one statement a line ('#' starts a comment):
//   title TEXT
//   sky CODE
//   point X Y                               (numbered from 0)
//   sector FLOOR CEILING FLOORTEX CEILTEX LIGHT [TYPE]   (numbered from 0)
//   loop SECTOR TEX1 TEX2 TEX3 TYPE LIGHT P P P...
//   wall P1 P2 FRONT BACK TEX1 TEX2 TEX3 TYPE LIGHT [OFFX OFFY]
//   paint P1 P2 TEX1 TEX2 TEX3 TYPE LIGHT   (the wall between two points, either way)
//   flag NUMBER X Y
bool parse_world(const std::string &text, World &w, std::string &err) {
  w = World{};
  std::istringstream in(text);
  std::string line;
  int n = 0;
  auto bad = [&](const std::string &what) {
    err = "line " + std::to_string(n) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    n++;
    // Drops everything from '#' on, so a comment can also follow a statement.
    if (auto c = line.find('#'); c != std::string::npos) line.erase(c);
    std::istringstream ls(line);
    std::string cmd;
    if (!(ls >> cmd)) continue;
    std::vector<int64_t> v;
    if (cmd == "title") {
      // Takes the rest of the line, leading whitespace skipped and trailing whitespace trimmed
      // below, so titles may contain spaces.
      std::getline(ls >> std::ws, w.title);
      while (!w.title.empty() && std::isspace(static_cast<unsigned char>(w.title.back()))) w.title.pop_back();
      continue;
    }
    int64_t x;
    while (ls >> x) v.push_back(x);
    // Reading stops at the first token that is not an integer; only reaching the line's end counts
    // as success.
    if (!ls.eof()) return bad("not a number");
    // Indices are checked against what has been declared so far, so points and sectors must come
    // before the loops and walls that use them.
    auto point_ok = [&](int64_t p) { return p >= 0 && p < static_cast<int64_t>(w.points.size()); };
    auto sector_ok = [&](int64_t s) { return s >= 0 && s < static_cast<int64_t>(w.sectors.size()); };
    if (cmd == "sky" && v.size() == 1) {
      w.sky = static_cast<int32_t>(v[0]);
    } else if (cmd == "point" && v.size() == 2) {
      w.points.push_back({static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1])});
    } else if (cmd == "sector" && (v.size() == 5 || v.size() == 6)) {
      WldSector s;
      s.floor = static_cast<int32_t>(v[0]), s.ceiling = static_cast<int32_t>(v[1]);
      s.floor_tex = static_cast<int32_t>(v[2]), s.ceiling_tex = static_cast<int32_t>(v[3]);
      s.light = static_cast<int32_t>(v[4]);
      if (v.size() == 6) s.type = static_cast<int32_t>(v[5]);
      w.sectors.push_back(s);
    } else if (cmd == "loop" && v.size() >= 9) {
      if (!sector_ok(v[0])) return bad("no such sector");
      WldWall like;
      for (int k = 0; k < 3; k++) like.tex[k] = static_cast<int32_t>(v[1 + k]);
      like.type = static_cast<int32_t>(v[4]);
      like.light = static_cast<int32_t>(v[5]);
      std::vector<int32_t> pts;
      for (size_t i = 6; i < v.size(); i++) {
        if (!point_ok(v[i])) return bad("no such point");
        pts.push_back(static_cast<int32_t>(v[i]));
      }
      add_loop(w, static_cast<int32_t>(v[0]), pts, like);
    } else if (cmd == "wall" && (v.size() == 9 || v.size() == 11)) {
      if (!point_ok(v[0]) || !point_ok(v[1])) return bad("no such point");
      // A back of -1 makes the wall one-sided; any other value must name an existing sector.
      if (!sector_ok(v[2]) || (v[3] != -1 && !sector_ok(v[3]))) return bad("no such sector");
      WldWall m;
      m.p1 = static_cast<int32_t>(v[0]), m.p2 = static_cast<int32_t>(v[1]);
      m.front = static_cast<int32_t>(v[2]), m.back = static_cast<int32_t>(v[3]);
      for (int k = 0; k < 3; k++) m.tex[k] = static_cast<int32_t>(v[4 + k]);
      m.type = static_cast<int32_t>(v[7]), m.light = static_cast<int32_t>(v[8]);
      if (v.size() == 11) m.offset_x = static_cast<int32_t>(v[9]), m.offset_y = static_cast<int32_t>(v[10]);
      w.walls.push_back(m);
    } else if (cmd == "paint" && v.size() == 7) {
      WldWall *m = nullptr;
      for (WldWall &o : w.walls)
        if ((o.p1 == v[0] && o.p2 == v[1]) || (o.p1 == v[1] && o.p2 == v[0])) m = &o;
      if (!m) return bad("no wall between those points");
      for (int k = 0; k < 3; k++) m->tex[k] = static_cast<int32_t>(v[2 + k]);
      m->type = static_cast<int32_t>(v[5]), m->light = static_cast<int32_t>(v[6]);
    } else if (cmd == "flag" && v.size() == 3) {
      // The text gives NUMBER X Y, while WldFlag holds x, y, number.
      w.flags.push_back({static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]), static_cast<int32_t>(v[0])});
    } else {
      return bad("unknown statement or wrong number of values: " + cmd);
    }
  }
  // Limits are checked only after the whole text is parsed.
  if (w.points.size() > 8192 || w.sectors.size() > 8192 || w.walls.size() > 8192 || w.flags.size() > 1000)
    return err = "more records than a world holds", false;
  return true;
}

void print_world(const World &w) {
  std::printf("wld: \"%s\", sky %d, %zu points, %zu sectors, %zu walls, %zu flags\n", w.title.c_str(), w.sky,
              w.points.size(), w.sectors.size(), w.walls.size(), w.flags.size());
  for (size_t i = 0; i < w.points.size(); i++) std::printf("  point %zu: %d %d\n", i, w.points[i].x, w.points[i].y);
  for (size_t i = 0; i < w.sectors.size(); i++) {
    const WldSector &s = w.sectors[i];
    std::printf("  sector %zu: floor %d ceiling %d textures %d %d light %d type %d\n", i, s.floor, s.ceiling,
                s.floor_tex, s.ceiling_tex, s.light, s.type);
  }
  for (size_t i = 0; i < w.walls.size(); i++) {
    const WldWall &m = w.walls[i];
    std::printf("  wall %zu: points %d %d sectors %d %d textures %d %d %d type %d light %d offset %d %d\n", i, m.p1,
                m.p2, m.front, m.back, m.tex[0], m.tex[1], m.tex[2], m.type, m.light, m.offset_x, m.offset_y);
  }
  for (const WldFlag &f : w.flags) std::printf("  flag %d: %d %d\n", f.number, f.x, f.y);
}

int cmd_wld(const std::vector<std::string> &a) {
  if (a.size() != 3 || a[1] != "-o") return std::fprintf(stderr, "usage: deraz-kit wld WORLD.txt -o FILE.wld\n"), 2;
  std::vector<uint8_t> text;
  std::string err;
  World w;
  // Stops at the first step that fails; the message names the input file even when writing the
  // output fails.
  if (!read_file(a[0], text, err) || !parse_world(std::string(text.begin(), text.end()), w, err) ||
      !write_file(a[2], encode_wld(w), err)) {
    std::fprintf(stderr, "deraz-kit wld: %s: %s\n", a[0].c_str(), err.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kit
