// Declarations of every built-in handler, generated from the built-in list.
// Each file that defines handlers includes this header, so a handler whose
// name is not in the list fails to compile (-Wmissing-declarations) and a
// listed handler that no file defines fails to link.
#pragma once
#include <cstdint>

#include "core/builtin_list.h"

#define DERAZ_DECL_H(n, name, argc, file) int32_t bi_##name();
#define DERAZ_DECL_N(n, name, argc, file)
DERAZ_BUILTINS(DERAZ_DECL_H, DERAZ_DECL_N)
#undef DERAZ_DECL_H
#undef DERAZ_DECL_N
