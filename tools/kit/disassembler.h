// The disassembler: a program image to a listing that the assembler turns
// back into the same image.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kit {

// Listing of the image in `bytes` (or of the image in a bundle's trailer).
// Returns false with `err` for a file that is not a readable image.
bool disassemble(std::span<const uint8_t> bytes, std::string &listing, std::string &err);

// `deraz-kit dis IMAGE [-o FILE.s]`
int cmd_dis(const std::vector<std::string> &args);

}  // namespace kit
