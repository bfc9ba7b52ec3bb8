// The bundler: a player executable with a program image and a zip archive of
// the game's data files appended, followed by the "DX" trailer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// A zip archive of the regular files under `dir` (names relative to it, with
// '/' separators, in sorted order, deflated). An empty `dir` gives an empty
// archive.
bool make_zip(const std::string &dir, std::vector<uint8_t> &zip, std::string &err);

// player bytes, image (A bytes), archive (B bytes), A and B little-endian, "DX".
// The image must be a readable program image.
bool make_bundle(const std::vector<uint8_t> &player, const std::vector<uint8_t> &image,
                 const std::vector<uint8_t> &zip, std::vector<uint8_t> &out, std::string &err);

// `deraz-kit bundle --player PLAYER --image IMAGE [--data DIR] -o GAME`
int cmd_bundle(const std::vector<std::string> &args);

}  // namespace kit
