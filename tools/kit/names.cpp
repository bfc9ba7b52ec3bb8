// Name tables of the toolkit, generated from the opcode and built-in lists.
#include "kit/names.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/builtin_list.h"
#include "core/core.h"
#include "core/opcodes.h"
#include "core/predefined.h"

namespace kit {

namespace {

struct Lowered {
  char text[24];
};

// Copies at most 23 characters, so the zeroed 24th byte from `Lowered l{}` always terminates the
// text. Only A to Z are folded, which keeps this usable at compile time.
constexpr Lowered lowered(const char *s) {
  Lowered l{};
  for (int i = 0; s[i] && i < 23; i++) l.text[i] = (s[i] >= 'A' && s[i] <= 'Z') ? s[i] - 'A' + 'a' : s[i];
  return l;
}

struct OpName {
  int op;
  Lowered name;
};

// One entry per DERAZ_OPCODES row, in list order. opcode_number and opcode_mnemonic both search it
// linearly.
constexpr OpName op_names[] = {
#define DERAZ_KIT_OP(n, name, ops, eff) {n, lowered(#name)},
    DERAZ_OPCODES(DERAZ_KIT_OP)
#undef DERAZ_KIT_OP
};

// Rows of both macro arguments (handled and not) add a name. The two static_asserts below make the
// index equal the built-in number, which builtin_number and builtin_name rely on.
constexpr const char *builtin_names[] = {
#define DERAZ_KIT_BI(n, name, argc, file) #name,
    DERAZ_BUILTINS(DERAZ_KIT_BI, DERAZ_KIT_BI)
#undef DERAZ_KIT_BI
};
static_assert(sizeof builtin_names / sizeof builtin_names[0] == NUM_BUILTINS);

// Compile-time check that the n of each DERAZ_BUILTINS row equals its position in the list.
constexpr bool builtins_numbered_in_order() {
  int k = 0;
#define DERAZ_KIT_BI(n, name, argc, file) \
  if (n != k++) return false;
  DERAZ_BUILTINS(DERAZ_KIT_BI, DERAZ_KIT_BI)
#undef DERAZ_KIT_BI
  return true;
}
static_assert(builtins_numbered_in_order(), "builtin_list.h must list numbers 0..165 in order");

// The language spells these built-ins two ways (see builtin_list.h).
struct Alias {
  const char *name;
  int number;
};
// Searched only after the main table gives no match, so a main name always wins.
constexpr Alias builtin_aliases[] = {
    {"load_wav", 37}, {"unload_wav", 38}, {"load_pcx", 73}, {"unload_pcx", 75}};

}  // namespace

std::string lower(std::string_view s) {
  std::string r(s);
  for (char &c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The input is lowered before comparing, so any letter case of a mnemonic matches the lower-case
// table.
int opcode_number(std::string_view mnemonic) {
  std::string m = lower(mnemonic);
  for (const OpName &o : op_names)
    if (m == o.name.text) return o.op;
  return -1;
}

// The pointer refers to the static table and stays valid for the whole run.
const char *opcode_mnemonic(int op) {
  for (const OpName &o : op_names)
    if (o.op == op) return o.name.text;
  return nullptr;
}

// The lowered input is compared with the names exactly as builtin_list.h spells them, then with
// the second spellings.
int builtin_number(std::string_view name) {
  std::string m = lower(name);
  for (int i = 0; i < NUM_BUILTINS; i++)
    if (m == builtin_names[i]) return i;
  for (const Alias &a : builtin_aliases)
    if (m == a.name) return a.number;
  return -1;
}

const char *builtin_name(int n) { return n >= 0 && n < NUM_BUILTINS ? builtin_names[n] : nullptr; }

// Takes at most one argument; with none, every table is printed.
int cmd_names(const std::vector<std::string> &args) {
  std::string what = args.empty() ? "all" : args[0];
  if (args.size() > 1 || (what != "all" && what != "opcodes" && what != "builtins" && what != "globals" &&
                          what != "locals")) {
    std::fprintf(stderr, "usage: deraz-kit names [opcodes|builtins|globals|locals]\n");
    return 2;
  }
  bool all = what == "all";
  if (all || what == "opcodes") {
    std::printf("# opcodes: number mnemonic operands stack\n");
#define DERAZ_KIT_OP(n, name, ops, eff) std::printf("%d %s %d %s\n", n, lowered(#name).text, ops, eff);
    DERAZ_OPCODES(DERAZ_KIT_OP)
#undef DERAZ_KIT_OP
  }
  if (all || what == "builtins") {
    std::printf("# built-ins: number name arguments file\n");
#define DERAZ_KIT_BI(n, name, argc, file) std::printf("%d %s %d %s\n", n, #name, argc, file);
    DERAZ_BUILTINS(DERAZ_KIT_BI, DERAZ_KIT_BI)
#undef DERAZ_KIT_BI
    for (const Alias &a : builtin_aliases) std::printf("%d %s (second spelling)\n", a.number, a.name);
  }
  if (all || what == "globals") {
    std::printf("# predefined globals: word name\n");
    // Scans words 9 up to glob::first_free and prints only the words that predefined_global_name
    // gives a non-empty name.
    for (int32_t w = 9; w < glob::first_free; w++) {
      std::string n = predefined_global_name(w);
      if (!n.empty()) std::printf("%d %s\n", w, n.c_str());
    }
  }
  if (all || what == "locals") {
    std::printf("# predefined locals: offset name start-value\n");
    for (const PredefLocal &l : predefined_locals)
      std::printf("%d %s %d\n", l.offset, std::string(l.name).c_str(), predefined_local_initial(l.offset));
  }
  return 0;
}

// `in` is taken only while still empty, so a second plain argument is an error. A trailing "-o"
// without a value also falls to the error branch. Missing IN or OUT are left as the caller passed
// them.
bool in_out_args(const std::vector<std::string> &args, const char *cmd, const char *usage, std::string &in,
                 std::string &out) {
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      out = args[++i];
    } else if (in.empty() && !args[i].empty() && args[i][0] != '-') {
      in = args[i];
    } else {
      std::fprintf(stderr, "deraz-kit %s: unexpected argument '%s'\nusage: %s\n", cmd, args[i].c_str(), usage);
      return false;
    }
  }
  return true;
}

namespace {

struct BuiltinHome {
  int number;
  const char *name;
  int argc;
  const char *file;
  bool handled;
};
// `handled` records which of the two DERAZ_BUILTINS macro arguments produced the row.
constexpr BuiltinHome builtin_homes[] = {
#define DERAZ_KIT_H(n, name, argc, file) {n, #name, argc, file, true},
#define DERAZ_KIT_N(n, name, argc, file) {n, #name, argc, file, false},
    DERAZ_BUILTINS(DERAZ_KIT_H, DERAZ_KIT_N)
#undef DERAZ_KIT_H
#undef DERAZ_KIT_N
};

// A "none" file means the built-in has no handler; any other unhandled file is printed as not
// built yet.
void print_home(const BuiltinHome &b) {
  if (b.handled)
    std::printf("%d %s %d src/%s\n", b.number, b.name, b.argc, b.file);
  else if (!std::strcmp(b.file, "none"))
    std::printf("%d %s %d (no handler: the call leaves its first argument)\n", b.number, b.name, b.argc);
  else
    std::printf("%d %s %d (not built yet: src/%s)\n", b.number, b.name, b.argc, b.file);
}

}  // namespace

int cmd_where(const std::vector<std::string> &args) {
  if (args.empty()) {
    std::printf("# built-ins: number name arguments file\n");
    for (const BuiltinHome &b : builtin_homes) print_home(b);
    std::printf("# opcodes: number mnemonic operands (every case in src/core/interp_loop.inc)\n");
#define DERAZ_KIT_OP(n, name, ops, eff) std::printf("%d %s %d\n", n, lowered(#name).text, ops);
    DERAZ_OPCODES(DERAZ_KIT_OP)
#undef DERAZ_KIT_OP
    return 0;
  }
  int status = 0;
  for (const std::string &a : args) {
    char *end = nullptr;
    // Base 0 accepts decimal, 0x hex and leading-zero octal, so "37" and "0x25" both give 37. An
    // empty or partly numeric argument is looked up as a name instead; "load_wav" also gives 37
    // through its alias.
    long n = std::strtol(a.c_str(), &end, 0);
    if (a.empty() || *end) n = builtin_number(a);
    // Indexing builtin_homes by number relies on the in-order numbering asserted above.
    if (n >= 0 && n < NUM_BUILTINS) {
      print_home(builtin_homes[n]);
      continue;
    }
    // Reached for unknown names and out-of-range numbers; a number such as "200" then fails here
    // as a mnemonic and is reported.
    int op = opcode_number(a);
    if (op >= 0) {
      std::printf("opcode %d %s: src/core/interp_loop.inc\n", op, a.c_str());
      continue;
    }
    std::fprintf(stderr, "deraz-kit where: no built-in or opcode '%s'\n", a.c_str());
    status = 1;
  }
  return status;
}

}  // namespace kit

