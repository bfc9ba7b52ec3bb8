// Built-in dispatch and runtime errors: the table generated from the
// built-in list, the dispatcher, e(n), ignore_error and crea_cuad.
// Writes v_function, omitidos, nomitidos, cuad, builtin_argc.
#include <cstdlib>
#include <cstring>

#include "core/builtin_decls.h"
#include "core/core.h"

const BuiltinInfo builtins[NUM_BUILTINS] = {
#define DERAZ_ENTRY_H(n, name, argc, file) {#name, argc, bi_##name, file},
#define DERAZ_ENTRY_N(n, name, argc, file) {#name, argc, nullptr, file},
    DERAZ_BUILTINS(DERAZ_ENTRY_H, DERAZ_ENTRY_N)
#undef DERAZ_ENTRY_H
#undef DERAZ_ENTRY_N
};

static_assert(sizeof builtins / sizeof builtins[0] == NUM_BUILTINS);

// --trace: the call is printed before the handler runs (exit never returns)
// and its result after.
static void traza(int n, int32_t quien, int argc) {
  std::fprintf(stderr, "[%d] %s(", quien, builtins[n].name);
  for (int i = 0; i < argc; i++) std::fprintf(stderr, i ? ", %d" : "%d", arg(i));
  std::fprintf(stderr, ")");
  std::fflush(stderr);
}

void function() {
  int n = mem[ip] & 255;
  ip++;
  v_function = n;
  if (n >= NUM_BUILTINS) return;
  const BuiltinInfo &b = builtins[n];
  builtin_argc = b.argc;
  if (sp < b.argc) fallo_memoria("built-in arguments below the stack", sp);
  if (opt.trace) traza(n, id, b.argc);
  // A built-in pointed at translated code may write it.
  if (trad.tspan) nota_args_codigo(n);
  // A number without a handler leaves its first argument (0 without arguments).
  int32_t r = b.handler ? b.handler() : b.argc > 0 ? arg(0) : 0;
  // The handler may have called a built-in through calculate or similar;
  // the count of the outer call is what the stack holds.
  builtin_argc = b.argc;
  tras_builtin(n);
  sp -= b.argc - 1;
  pila[sp] = r;
  if (opt.trace) std::fprintf(stderr, " = %d\n", r);
}

void e(int32_t n) {
  if (v_function == -1) return;
  for (int i = 0; i < nomitidos; i++)
    if (omitidos[i] == n) return;
  if (ignore_errors) return;
  if (opt.diagnostics) {
    const char *name = v_function >= 0 && v_function < NUM_BUILTINS ? builtins[v_function].name
                       : v_function == -2                           ? "mode 8"
                                                                    : "?";
    std::fprintf(stderr, "deraz: runtime error %d in %s (process %d)\n", n, name, id);
  }
  termina(26);
}

int32_t bi_ignore_error() {
  int32_t n = arg(0);
  for (int i = 0; i < nomitidos; i++)
    if (omitidos[i] == n) return 0;
  if (nomitidos >= MAX_OMITIDOS)
    e(168);
  else
    omitidos[nomitidos++] = n;
  return 0;
}

void crea_cuad() {
  if (cuad) return;  // fixed contents: made once per process
  cuad = static_cast<int32_t *>(std::malloc(64 * 64 * sizeof(int32_t)));
  if (!cuad) exer(1, "out of memory");
  for (int i = 0; i < 64; i++)
    for (int j = 0; j < 64; j++) cuad[i * 64 + j] = (i - j) * (i - j);
}
