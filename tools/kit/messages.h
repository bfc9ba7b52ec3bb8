// The player's message-text block: a text source (numbers, quoted texts,
// comments) stored as the block the player reads from the end of its own
// file, plain or scrambled, followed by its length.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// The source's bytes as a block, with a carriage return before every bare
// line feed (behind the "Zk!" mark and scrambled with the player's key when
// `scramble`), then the block's length as 4 little-endian bytes.
std::vector<uint8_t> make_message_block(const std::vector<uint8_t> &source, bool scramble);

// `deraz-kit messages SOURCE.txt [--plain] (-o FILE | --append FILE)`
int cmd_messages(const std::vector<std::string> &args);

}  // namespace kit
