// Names of the predefined globals and locals as the game language spells them,
// with their word indexes and record offsets. The assembler, the disassembler
// and the documentation all read these two tables.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/core.h"

// A named word inside a block record.
struct PredefField {
  std::string_view name;
  int32_t offset;  // words from the start of the record
};

// A predefined global: a single word, an array of words, one record with
// fields, or an array of records.
//   scalar:            count 1, stride 1, no fields        `fps`
//   array of words:    count n, stride 1                   `timer[3]`
//   one record:        count 1, stride n                   `mouse.x`, `setup[2]`
//   array of records:  count n, stride m                   `scroll[0].camera`
// A bare block name is its first word. Blocks whose fields have no names in
// the language are reached by index only (`joy[3]`, `fileinfo[40]`).
struct PredefGlobal {
  std::string_view name;
  int32_t base;    // word index in mem
  int32_t count;   // elements (records or words)
  int32_t stride;  // words per element
  std::span<const PredefField> fields;

  constexpr int32_t words() const { return count * stride; }
  constexpr bool record_array() const { return count > 1 && stride > 1; }
};

namespace predef {

inline constexpr PredefField mouse_fields[] = {
    {"x", mouse_f::x},         {"y", mouse_f::y},           {"z", mouse_f::z},
    {"file", mouse_f::file},   {"graph", mouse_f::graph},   {"angle", mouse_f::angle},
    {"size", mouse_f::size},   {"flags", mouse_f::flags},   {"region", mouse_f::region},
    {"left", mouse_f::left},   {"middle", mouse_f::middle}, {"right", mouse_f::right},
    {"cursor", mouse_f::cursor}, {"speed", mouse_f::speed},
};

inline constexpr PredefField scroll_fields[] = {
    {"z", scroll_f::z},         {"camera", scroll_f::camera}, {"ratio", scroll_f::ratio},
    {"speed", scroll_f::speed}, {"region1", scroll_f::region1}, {"region2", scroll_f::region2},
    {"x0", scroll_f::x0},       {"y0", scroll_f::y0},         {"x1", scroll_f::x1},
    {"y1", scroll_f::y1},
};

inline constexpr PredefField m7_fields[] = {
    {"z", m7_f::z},           {"camera", m7_f::camera},   {"height", m7_f::height},
    {"distance", m7_f::distance}, {"horizon", m7_f::horizon}, {"focus", m7_f::focus},
    {"color", m7_f::color},
};

// Word 0 is set to 256 at start like the other planes' depth; the engine
// reads words 1..3 (camera, eye height, vertical look).
inline constexpr PredefField m8_fields[] = {
    {"z", m8_f::z}, {"camera", m8_f::camera}, {"height", m8_f::height}, {"angle", m8_f::angle},
};

// Only the three sound volumes of the set-up block have names.
inline constexpr PredefField setup_fields[] = {
    {"master_volume", setup_f::master_volume},
    {"voc_volume", setup_f::voc_volume},
    {"cd_volume", setup_f::cd_volume},
};

inline constexpr PredefField video_mode_fields[] = {
    {"width", 0}, {"height", 1}, {"mode", 2},
};

inline constexpr std::span<const PredefField> no_fields{};

}  // namespace predef

// Every predefined global, in word order. Words 1544 and 1561..1592 have no name.
inline constexpr PredefGlobal predefined_globals[] = {
    {"mouse", glob::mouse, 1, 14, predef::mouse_fields},
    {"scroll", glob::scroll, 10, scroll_f::size, predef::scroll_fields},
    {"m7", glob::m7, 10, m7_f::size, predef::m7_fields},
    {"joy", glob::joy, 8, 1, predef::no_fields},
    {"setup", glob::setup, 1, 11, predef::setup_fields},
    {"net", glob::net, 9, 1, predef::no_fields},
    {"m8", glob::m8, 10, m8_f::size, predef::m8_fields},
    {"dirinfo", glob::dirinfo, 1026, 1, predef::no_fields},
    {"fileinfo", glob::fileinfo, 146, 1, predef::no_fields},
    {"video_modes", glob::video_modes, 32, 3, predef::video_mode_fields},
    {"timer", glob::timer, 10, 1, predef::no_fields},
    {"text_z", glob::text_z, 1, 1, predef::no_fields},
    {"fading", glob::fading, 1, 1, predef::no_fields},
    {"shift_state", glob::shift_state, 1, 1, predef::no_fields},
    {"ascii", glob::ascii, 1, 1, predef::no_fields},
    {"scan_code", glob::scan_code, 1, 1, predef::no_fields},
    {"joy_status", glob::joy_status, 1, 1, predef::no_fields},
    {"restore_type", glob::restore_type, 1, 1, predef::no_fields},
    {"dump_type", glob::dump_type, 1, 1, predef::no_fields},
    {"max_process_time", glob::max_process_time, 1, 1, predef::no_fields},
    {"fps", glob::fps, 1, 1, predef::no_fields},
    {"argc", glob::argc, 1, 1, predef::no_fields},
    {"argv", glob::argv, 10, 1, predef::no_fields},
    {"vsync", glob::vsync, 1, 1, predef::no_fields},
    {"draw_z", glob::draw_z, 1, 1, predef::no_fields},
    {"num_video_modes", glob::num_video_modes, 1, 1, predef::no_fields},
    {"unit_size", glob::unit_size, 1, 1, predef::no_fields},
};

// The blocks must follow one another without overlap and end below the game's data.
constexpr bool predefined_globals_ordered() {
  int32_t next = 9;
  for (const PredefGlobal &g : predefined_globals) {
    if (g.base < next || g.count < 1 || g.stride < 1) return false;
    for (const PredefField &f : g.fields)
      if (f.offset < 0 || f.offset >= g.stride) return false;
    next = g.base + g.words();
  }
  return next == glob::first_free;
}
static_assert(predefined_globals_ordered(), "predefined global table out of order");

// A predefined local: its name and its word offset in a process record.
struct PredefLocal {
  std::string_view name;
  int32_t offset;
};

inline constexpr PredefLocal predefined_locals[] = {
    {"id", loc::id},
    {"idscan", loc::idscan},
    {"ptype", loc::ptype},
    {"typescan", loc::typescan},
    {"status", loc::status},
    {"nparams", loc::nparams},
    {"params", loc::params},
    {"saved_ip", loc::saved_ip},
    {"saved_stack", loc::saved_stack},
    {"executed", loc::executed},
    {"painted", loc::painted},
    {"m8object", loc::m8object},
    {"oldctype", loc::oldctype},
    {"frame_pct", loc::frame_pct},
    {"box_x0", loc::box_x0},
    {"box_y0", loc::box_y0},
    {"box_x1", loc::box_x1},
    {"box_y1", loc::box_y1},
    {"fdepth", loc::fdepth},
    {"caller", loc::caller},
    {"father", loc::father},
    {"son", loc::son},
    {"smallbro", loc::smallbro},
    {"bigbro", loc::bigbro},
    {"priority", loc::priority},
    {"ctype", loc::ctype},
    {"x", loc::x},
    {"y", loc::y},
    {"z", loc::z},
    {"graph", loc::graph},
    {"flags", loc::flags},
    {"size", loc::size},
    {"angle", loc::angle},
    {"region", loc::region},
    {"file", loc::file},
    {"xgraph", loc::xgraph},
    {"height", loc::height},
    {"cnumber", loc::cnumber},
    {"resolution", loc::resolution},
    {"radius", loc::radius},
    {"m8_wall", loc::m8_wall},
    {"m8_sector", loc::m8_sector},
    {"m8_nextsector", loc::m8_nextsector},
    {"m8_step", loc::m8_step},
};

constexpr bool predefined_locals_ordered() {
  int32_t k = 0;
  for (const PredefLocal &l : predefined_locals)
    if (l.offset != k++) return false;
  return k == loc::count;
}
static_assert(predefined_locals_ordered(), "predefined local table must list offsets 0..43 in order");

// Initial value of predefined local `offset` in the template of a new image.
constexpr int32_t predefined_local_initial(int32_t offset) {
  switch (offset) {
    case loc::status: return ST_ALIVE;
    case loc::size: return 100;
    case loc::height: return 1;
    case loc::m8object:
    case loc::m8_wall:
    case loc::m8_sector:
    case loc::m8_nextsector: return -1;
    case loc::m8_step: return 32;
    default: return 0;
  }
}

inline const PredefGlobal *find_predefined_global(std::string_view name) {
  for (const PredefGlobal &g : predefined_globals)
    if (g.name == name) return &g;
  return nullptr;
}

inline const PredefLocal *find_predefined_local(std::string_view name) {
  for (const PredefLocal &l : predefined_locals)
    if (l.name == name) return &l;
  return nullptr;
}

inline const PredefField *find_predefined_field(const PredefGlobal &g, std::string_view name) {
  for (const PredefField &f : g.fields)
    if (f.name == name) return &f;
  return nullptr;
}

// The most specific spelling of word `w` of the predefined area
// ("scroll[2].camera", "timer[0]", "fps"), or "" when the word has no name.
inline std::string predefined_global_name(int32_t w) {
  for (const PredefGlobal &g : predefined_globals) {
    if (w < g.base || w >= g.base + g.words()) continue;
    int32_t off = w - g.base;
    std::string s(g.name);
    if (g.count == 1 && g.stride == 1) return s;
    if (g.count > 1) {
      s += '[' + std::to_string(off / g.stride) + ']';
      off %= g.stride;
      if (g.stride == 1) return s;
    }
    for (const PredefField &f : g.fields)
      if (f.offset == off) return s + '.' + std::string(f.name);
    // One record without a name for this word: its word index.
    if (g.count == 1) return s + '[' + std::to_string(off) + ']';
    return s + " + " + std::to_string(off);
  }
  return "";
}
