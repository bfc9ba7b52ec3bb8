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

// Mode-8 engine arithmetic, 16.16 with 64-bit intermediates.
// Product (a x b) >> 16.
constexpr int64_t FixMul(int64_t a, int64_t b) { return (a * b) >> FIX_BITS; }
// Quotient (a << 16) / b; b = 0 gives a unchanged.
constexpr int64_t FixDiv(int64_t a, int64_t b) { return b == 0 ? a : (a * FIX_ONE) / b; }
// Fast distance estimate dx + dy - min(dx, dy) / 2.
constexpr int64_t FixDist(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  int64_t dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
  return dx + dy - (dx < dy ? dx : dy) / 2;
}
// Integer square root, bit by bit, rounded to the nearest integer; n <= 1 gives n.
constexpr uint64_t LongSqrt(uint64_t n) {
  if (n <= 1) return n;
  uint64_t raiz = 0, bit = uint64_t{1} << 62;
  while (bit > n) bit >>= 2;
  uint64_t resto = n;
  while (bit) {
    if (resto >= raiz + bit) {
      resto -= raiz + bit;
      raiz = (raiz >> 1) + bit;
    } else {
      raiz >>= 1;
    }
    bit >>= 2;
  }
  return resto > raiz ? raiz + 1 : raiz;
}
static_assert(LongSqrt(0) == 0 && LongSqrt(1) == 1 && LongSqrt(2) == 1 && LongSqrt(3) == 2 &&
              LongSqrt(16) == 4 && LongSqrt(20) == 4 && LongSqrt(21) == 5);
