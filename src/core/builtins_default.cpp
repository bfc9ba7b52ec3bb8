// Default handlers: a weak definition for every built-in, replaced by the
// subsystem that owns it. The default leaves the first argument (0 for a
// built-in without arguments) as the call's value. The numbers that have no
// handler in this player (system, net_join_game, net_get_games, getdrive,
// disk_free) keep it, so `system(command)` leaves its argument, as games
// expect, and the others leave the stack balanced.
#include "core/builtin_list.h"
#include "core/core.h"

static int32_t sin_manejador() { return builtin_argc > 0 ? arg(0) : 0; }

#define DERAZ_WEAK(n, name, argc) \
  __attribute__((weak)) int32_t bi_##name() { return sin_manejador(); }
DERAZ_BUILTINS(DERAZ_WEAK)
#undef DERAZ_WEAK
