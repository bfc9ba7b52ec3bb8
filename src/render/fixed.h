// Fixed-point helpers of the painters: 16.16 for rotation walkers and screen
// positions, 8.8 for scaling steps.
#pragma once
#include <cstdint>

constexpr int FIX_BITS = 16;
constexpr int64_t FIX_ONE = int64_t{1} << FIX_BITS;  // 1.0 in 16.16
constexpr int64_t FIX_FRAC = FIX_ONE - 1;            // fraction bits of a 16.16 value

// Integer part of a 16.16 value, rounding toward minus infinity.
constexpr int64_t fix_int(int64_t v) { return v >> FIX_BITS; }
constexpr int64_t int_fix(int64_t v) { return v * FIX_ONE; }

constexpr int ESC_BITS = 8;
constexpr int32_t ESC_ONE = 1 << ESC_BITS;  // 1.0 in 8.8

constexpr int64_t esc_int(int64_t v) { return v >> ESC_BITS; }
