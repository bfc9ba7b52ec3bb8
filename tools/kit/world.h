// deraz-kit wld: WLD worlds for mode 8 from a small text description, and
// their description read back (deraz-kit info).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kit {

struct WldPoint {
  int32_t x = 0, y = 0;  // game orientation (y down)
};
struct WldSector {
  int32_t type = 0;                // bit 1: textures anchored at its first wall
  int32_t floor = 0, ceiling = 64; // heights
  int32_t floor_tex = 0, ceiling_tex = 0;  // codes, 0 = sky
  int32_t light = 0;               // stored fade level 0..15
};
struct WldWall {
  int32_t type = 0;
  int32_t p1 = 0, p2 = 0;
  int32_t front = 0, back = -1;
  int32_t tex[3] = {0, 0, 0};
  int32_t light = 0;
  int32_t offset_x = 0, offset_y = 0;
};
struct WldFlag {
  int32_t x = 0, y = 0, number = 0;
};
struct World {
  std::string title;
  int32_t sky = 0;
  std::vector<WldPoint> points;
  std::vector<WldSector> sectors;
  std::vector<WldWall> walls;
  std::vector<WldFlag> flags;
};

// Adds the walls of a closed polygon of points around `sector`, turned so
// that the sector is their front region; an edge that another loop already
// made (in the opposite direction) becomes two-sided instead.
void add_loop(World &w, int32_t sector, const std::vector<int32_t> &points, const WldWall &like);
// The WLD file (the wall record as the player reads it: 44 bytes).
std::vector<uint8_t> encode_wld(const World &w);
bool decode_wld(std::span<const uint8_t> bytes, World &w, std::string &err);
// Parses the text description (see docs/mode8.md).
bool parse_world(const std::string &text, World &w, std::string &err);
void print_world(const World &w);

int cmd_wld(const std::vector<std::string> &args);

}  // namespace kit
