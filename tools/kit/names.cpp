// Name tables of the toolkit, generated from the opcode and built-in lists.
#include "kit/names.h"

#include <cctype>

#include "core/builtin_list.h"
#include "core/core.h"
#include "core/opcodes.h"

namespace kit {

namespace {

struct Lowered {
  char text[24];
};

constexpr Lowered lowered(const char *s) {
  Lowered l{};
  for (int i = 0; s[i] && i < 23; i++) l.text[i] = (s[i] >= 'A' && s[i] <= 'Z') ? s[i] - 'A' + 'a' : s[i];
  return l;
}

struct OpName {
  int op;
  Lowered name;
};

constexpr OpName op_names[] = {
#define DERAZ_KIT_OP(n, name, ops, eff) {n, lowered(#name)},
    DERAZ_OPCODES(DERAZ_KIT_OP)
#undef DERAZ_KIT_OP
};

constexpr const char *builtin_names[] = {
#define DERAZ_KIT_BI(n, name, argc) #name,
    DERAZ_BUILTINS(DERAZ_KIT_BI)
#undef DERAZ_KIT_BI
};
static_assert(sizeof builtin_names / sizeof builtin_names[0] == NUM_BUILTINS);

constexpr bool builtins_numbered_in_order() {
  int k = 0;
#define DERAZ_KIT_BI(n, name, argc) \
  if (n != k++) return false;
  DERAZ_BUILTINS(DERAZ_KIT_BI)
#undef DERAZ_KIT_BI
  return true;
}
static_assert(builtins_numbered_in_order(), "builtin_list.h must list numbers 0..165 in order");

// The language spells these built-ins two ways (see builtin_list.h).
struct Alias {
  const char *name;
  int number;
};
constexpr Alias builtin_aliases[] = {
    {"load_wav", 37}, {"unload_wav", 38}, {"load_pcx", 73}, {"unload_pcx", 75}};

}  // namespace

std::string lower(std::string_view s) {
  std::string r(s);
  for (char &c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

int opcode_number(std::string_view mnemonic) {
  std::string m = lower(mnemonic);
  for (const OpName &o : op_names)
    if (m == o.name.text) return o.op;
  return -1;
}

const char *opcode_mnemonic(int op) {
  for (const OpName &o : op_names)
    if (o.op == op) return o.name.text;
  return nullptr;
}

int builtin_number(std::string_view name) {
  std::string m = lower(name);
  for (int i = 0; i < NUM_BUILTINS; i++)
    if (m == builtin_names[i]) return i;
  for (const Alias &a : builtin_aliases)
    if (m == a.name) return a.number;
  return -1;
}

const char *builtin_name(int n) { return n >= 0 && n < NUM_BUILTINS ? builtin_names[n] : nullptr; }

}  // namespace kit
