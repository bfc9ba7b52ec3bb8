// Mnemonics and built-in names as the assembler reads them and the
// disassembler writes them, generated from opcodes.h and builtin_list.h.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Opcode number of a mnemonic (any letter case), -1 when unknown.
int opcode_number(std::string_view mnemonic);
// Lower-case mnemonic of an opcode number, nullptr for a no-operation number.
const char *opcode_mnemonic(int op);

// Built-in number of a name (any letter case; the second spellings load_pcx,
// unload_pcx, load_wav and unload_wav included), -1 when unknown.
int builtin_number(std::string_view name);
// Built-in name of a number 0..165, nullptr otherwise.
const char *builtin_name(int n);

// Lower-case copy.
std::string lower(std::string_view s);

// Reads the arguments `IN [-o OUT]` of command `cmd`; on anything else prints
// the argument and `usage` and returns false.
bool in_out_args(const std::vector<std::string> &args, const char *cmd, const char *usage, std::string &in,
                 std::string &out);

// `deraz-kit names [opcodes|builtins|globals|locals]`: the tables the
// assembler reads, as text.
int cmd_names(const std::vector<std::string> &args);
// `deraz-kit where [N|NAME|MNEMONIC]...`: the file that holds a built-in (by
// number or name) or an opcode; with no argument, every built-in and opcode.
int cmd_where(const std::vector<std::string> &args);

}  // namespace kit
