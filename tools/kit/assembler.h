// The assembler: source text of the toolkit's assembly language (described in
// docs/assembly.md) to a program image.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct AsmResult {
  std::vector<uint8_t> image;              // empty when there were errors
  std::vector<std::string> errors;         // "FILE:LINE: message", in line order
  std::map<std::string, int32_t> symbols;  // labels, processes, globals (addresses), locals (offsets)
  bool ok() const { return errors.empty(); }
};

AsmResult assemble(std::string_view source, std::string_view file_name);

// `deraz-kit asm FILE.s -o IMAGE`
int cmd_asm(const std::vector<std::string> &args);

}  // namespace kit
