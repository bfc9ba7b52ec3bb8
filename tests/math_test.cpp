// Maths, random and geometry built-ins: the integer trigonometry with its
// single-precision roundings, the random generator's exact sequences, the
// movement built-ins and the process geometry (get_dist, get_angle, get_id).
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "builtins/builtins.h"
#include "core/builtin_list.h"
#include "core/core.h"

#include "support.h"

#include "core/builtin_decls.h"

namespace {

using Handler = int32_t (*)();

// Makes a child process for the geometry and get_id tests: it takes a new process from
// nuevo_proceso_call, links it under id_start, and writes x, y and ptype into its slots in mem.
// The default ptype of 7 is the type that GetIdReturnsEachProcessOncePerScan searches for.
int32_t hijo(int32_t x, int32_t y, int32_t ptype = 7) {
  int32_t n = nuevo_proceso_call();
  enlaza_proceso(n, id_start, true);
  mem[n + loc::x] = x;
  mem[n + loc::y] = y;
  mem[n + loc::ptype] = ptype;
  return n;
}

// One table row: the built-in to call, the arguments passed to it, the exact return value
// expected, and a label printed when the row fails.
struct Caso {
  Handler f;
  std::initializer_list<int32_t> args;
  int32_t esperado;
  const char *que;
};

TEST(Math, TableOfResults) {
  const Caso casos[] = {
      {bi_sin, {90000}, 1000, "sin 90"},
      {bi_sin, {30000}, 500, "sin 30"},
      {bi_sin, {-30000}, -500, "sin -30"},
      {bi_sin, {180000}, 0, "sin 180"},
      {bi_cos, {60000}, 499, "cos 60: single-precision 0.49999997"},
      {bi_cos, {90000}, 0, "cos 90: a tiny value truncates to 0"},
      {bi_cos, {180000}, -1000, "cos 180"},
      {bi_tan, {45000}, 1000, "tan 45"},
      {bi_tan, {30000}, 577, "tan 30"},
      {bi_tan, {135000}, -1000, "tan 135"},
      {bi_tan, {89999}, 57208062, "tan just below the pole: 57208.0625 (float) times 1000, exactly"},
      // Only the sine, cosine or tangent is rounded to single precision; the
      // product by 1000 is exact and then truncated.
      {bi_sin, {51999}, 787, "sin 51999: 0.78799998760... times 1000 = 787.99998760..."},
      {bi_cos, {38001}, 787, "cos 38001, the same value"},
      {bi_tan, {90001}, -57312281, "tan just past the pole, product not rounded to float"},
      {bi_tan, {89990}, 5731358, "tan 89990, product not rounded to float"},
      {bi_tan, {90000}, 2147483647, "tan pole"},
      {bi_tan, {-90000}, -2147483647 - 1, "tan negative pole"},
      {bi_tan, {450000}, 2147483647, "tan pole after a whole turn"},
      {bi_tan, {-270000}, 2147483647, "tan pole reached by adding a turn"},
      {bi_tan, {270000}, -2147483647 - 1, "tan 270 is -90"},
      {bi_asin, {500}, 30000, "asin"},
      {bi_asin, {-1000}, -90000, "asin -1"},
      {bi_acos, {500}, 60000, "acos"},
      {bi_acos, {-1000}, 180000, "acos -1"},
      {bi_acos, {707}, 45008, "acos 0.707"},
      {bi_atan, {1000}, 45000, "atan 1"},
      {bi_atan, {2000}, 63434, "atan 2"},
      {bi_atan2, {1, 1}, 45000, "atan2 first quadrant"},
      {bi_atan2, {0, -1}, 180000, "atan2 left"},
      {bi_atan2, {-1, 0}, -90000, "atan2 down"},
      {bi_abs, {-5}, 5, "abs"},
      {bi_abs, {-2147483647 - 1}, -2147483647 - 1, "abs of the most negative wraps"},
      {bi_sqrt, {-16}, 4, "sqrt of |n|"},
      {bi_sqrt, {15}, 3, "sqrt truncates"},
      {bi_sqrt, {-2147483647 - 1}, 46340, "sqrt of 2^31"},
      {bi_pow, {2, 31}, -2147483647 - 1, "pow wraps"},
      {bi_pow, {-3, 0}, 1, "pow 0"},
      {bi_pow, {7, -1}, 0, "pow negative"},
      {bi_pow, {7, 1}, 7, "pow 1"},
      {bi_pow, {3, 5}, 243, "pow 3^5"},
      {bi_pow, {3, 2147483647}, -1431655765, "pow with a huge exponent, wrapped"},
      {bi_near_angle, {350000, 10000, 5000}, -5000, "near_angle the short way round"},
      {bi_near_angle, {0, 3000, 5000}, 3000, "near_angle stops on the target"},
      {bi_near_angle, {0, 3000, -1000}, 1000, "near_angle takes |step|"},
      {bi_near_angle, {10000, 0, 4000}, 6000, "near_angle downward"},
      {bi_near_angle, {-1000000, 0, 0}, 80000, "near_angle brought within half a turn"},
      {bi_fget_dist, {0, 0, 3, 4}, 5, "fget_dist"},
      {bi_fget_dist, {0, 0, 100000, 0}, 100000, "fget_dist with halving"},
      {bi_fget_dist, {0, 0, 2147483647, 2147483647}, 2147483647, "fget_dist saturates"},
      {bi_fget_angle, {0, 0, 0, -10}, 90000, "fget_angle up"},
      {bi_fget_angle, {0, 0, -10, 0}, 180000, "fget_angle left"},
      {bi_fget_angle, {5, 5, 5, 5}, 0, "fget_angle of a point"},
  };
  // EXPECT_EQ does not stop the test on a mismatch, so every row runs and each failing row reports
  // its own label.
  for (const Caso &c : casos)
    EXPECT_EQ(llama(c.f, c.args), c.esperado) << c.que;
}

// Builds 3^100001 in unsigned arithmetic, where wrapping modulo 2^32 is defined: r starts at 3 and
// the loop multiplies by 3 a further 100000 times. bi_pow must return the same wrapped bits, read
// as int32_t.
TEST(Math, PowOfOddBaseMatchesRepeatedMultiplication) {
  uint32_t r = 3;
  for (int k = 1; k < 100001; k++) r *= 3;
  EXPECT_EQ(llama(bi_pow, {3, 100001}), static_cast<int32_t>(r));
}

// Arguments are scaled by 1000, so 1000 is the last value accepted. One step past it in either
// direction, 1001 or -1001, raises error 171; error_de reports 0 for the accepted call.
TEST(Math, InverseSineAndCosineRejectOutOfRange) {
  for (Handler f : {bi_asin, bi_acos}) {
    EXPECT_EQ(error_de([&] { llama(f, {1001}); }), 171);
    EXPECT_EQ(error_de([&] { llama(f, {-1001}); }), 171);
    EXPECT_EQ(error_de([&] { llama(f, {1000}); }), 0);
  }
}

// bi_rand_seed returns its own argument. Seeding with 1234 must then reproduce this exact sequence
// of draws.
TEST(Random, SequenceAfterRandSeedIsFixed) {
  EXPECT_EQ(llama(bi_rand_seed, {1234}), 1234);
  const int32_t esperado[] = {23, 35, 84, 34, 77, 58, 88, 26};
  for (int32_t v : esperado) EXPECT_EQ(llama(bi_rand, {1, 100}), v);
  // With the widest possible bounds, the draw is returned unchanged.
  EXPECT_EQ(llama(bi_rand, {-2147483647 - 1, 2147483647}), 1646404330) << "full range: v itself";
  EXPECT_EQ(llama(bi_rand, {0, 1000000}), 79519);
  // A seed whose top byte is 128 or more starts with the index past the pool.
  llama(bi_rand_seed, {-1});
  // After seeding with -1, the draws continue from that starting state and must match these five
  // values.
  for (int32_t v : {0, 4, 6, 0, 4}) EXPECT_EQ(llama(bi_rand, {0, 9}), v);
}

// The bounds may be given in either order. When both bounds are equal, that value is the only
// result.
TEST(Random, BoundsInEitherOrder) {
  init_rnd(7);
  EXPECT_EQ(llama(bi_rand, {5, 5}), 5);
  for (int i = 0; i < 1000; i++) {
    // With the bounds reversed as (10, 1), every one of the 1000 draws still has to fall in 1..10.
    int32_t v = llama(bi_rand, {10, 1});
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 10);
    int32_t w = llama(bi_rand, {-2147483647 - 1, 2147483000});  // width wraps negative
    ASSERT_GE(w, -2147483647 - 1);
    ASSERT_LE(w, 2147483000);
  }
}

// semilla without a seed option must leave the 128-byte seed table identical to what init_rnd(0)
// produces.
TEST(Random, HeadlessStartSeedIsZeroUnlessGiven) {
  juego_de_prueba();
  semilla();
  uint8_t cero[128];
  std::memcpy(cero, seed, 128);
  init_rnd(0);
  EXPECT_EQ(std::memcmp(cero, seed, 128), 0);
  opt.seed_given = true;
  opt.seed = 1234;
  // Once a seed is given through the options, the first draw matches the one after
  // rand_seed(1234), which was 23.
  semilla();
  EXPECT_EQ(llama(bi_rand, {1, 100}), 23);
}

// The y component has the opposite sign to the sine. For example, 30000 with d 1000 gives x 866
// and y -500.
TEST(Geometry, DistanceComponents) {
  struct {
    int32_t angle, d, x, y;
  } casos[] = {{45000, 100, 70, -70}, {30000, 1000, 866, -500}, {90000, 50, 0, -50},
               {180000, 7, -7, 0},
               // The cosine or sine is single precision, the product by d exact:
               // 0.866025388 x 2911 = 2520.99..., and distances beyond 2^24 keep
               // their last unit.
               {30000, 2911, 2520, -1455},
               {0, 16777217, 16777217, 0},
               // Negated after truncation; the float cosine of 90 degrees is
               // -4.37e-8, which a distance this long turns into 93.
               {90000, -2147483647, 93, 2147483647}};
  // For each case, get_distx and get_disty are checked separately on the same angle and distance.
  for (auto c : casos) {
    EXPECT_EQ(llama(bi_get_distx, {c.angle, c.d}), c.x) << c.angle;
    EXPECT_EQ(llama(bi_get_disty, {c.angle, c.d}), c.y) << c.angle;
  }
}

// Checks that bi_advance moves the caller from its own x, y and angle.
TEST(Geometry, AdvanceMovesTheCallerAlongAnAngle) {
  juego_de_prueba();
  mem[id + loc::x] = 100;
  mem[id + loc::y] = 100;
  mem[id + loc::angle] = 30000;
  // Starting at (100, 100) at angle 30000, moving 1000 adds 866 to x and -500 to y, giving (966,
  // -400).
  EXPECT_EQ(llama(bi_advance, {1000}), 0);
  EXPECT_EQ(mem[id + loc::x], 966);
  EXPECT_EQ(mem[id + loc::y], -400);
  // x_advance takes its angle as an argument: 180000 with 66 gives x 966 - 66 = 900, and y is
  // unchanged.
  llama(bi_x_advance, {180000, 66});
  EXPECT_EQ(mem[id + loc::x], 900);
  EXPECT_EQ(mem[id + loc::y], -400);
  // The movement uses the exact product: 2520, not the float product's 2521.
  mem[id + loc::x] = mem[id + loc::y] = 0;
  llama(bi_advance, {2911});
  EXPECT_EQ(mem[id + loc::x], 2520);
}

// Distances and angles are measured from the caller at (100, 100) to each child. Take the child at
// (130, 140): dx is 30 and dy is 40, so the distance is 50. Because y grows downward, the angle is
// -53130.
TEST(Geometry, AngleAndDistanceToAProcess) {
  juego_de_prueba();
  mem[id + loc::x] = 100;
  mem[id + loc::y] = 100;
  struct {
    int32_t x, y, angle, dist;
  } casos[] = {{100, 50, 90000, 50},    {100, 150, -90000, 50}, {40, 100, 180000, 60},
               {130, 140, -53130, 50},  {100, 100, 0, 0},       {100100, 100, 0, 100000}};
  for (auto c : casos) {
    int32_t p = hijo(c.x, c.y);
    EXPECT_EQ(llama(bi_get_angle, {p}), c.angle) << c.x << "," << c.y;
    EXPECT_EQ(llama(bi_get_dist, {p}), c.dist) << c.x << "," << c.y;
  }
  // Adding 1 to a process id gives an even number, for which get_dist returns 0.
  EXPECT_EQ(llama(bi_get_dist, {hijo(0, 0) + 1}), 0) << "an even id";
  EXPECT_EQ(llama(bi_get_dist, {-8}), 0) << "an even id outside the table";
  EXPECT_EQ(llama(bi_get_angle, {-7}), 0) << "an id outside the table";
}

// The scan position lives in the caller's idscan and typescan slots, as the reset further down
// shows.
TEST(Geometry, GetIdReturnsEachProcessOncePerScan) {
  juego_de_prueba();
  // a and c are type 7 and b is type 9.
  int32_t a = hijo(0, 0, 7), b = hijo(0, 0, 9), c = hijo(0, 0, 7);
  mem[id_start + loc::ptype] = 7;  // the caller itself is never returned
  // c is frozen and yet is still expected to be found.
  mem[c + loc::status] = ST_FROZEN;
  (void)b;
  EXPECT_EQ(llama(bi_get_id, {7}), a);
  EXPECT_EQ(llama(bi_get_id, {7}), c);
  // Once the scan has passed the last match, it returns 0 and keeps returning 0.
  EXPECT_EQ(llama(bi_get_id, {7}), 0);
  EXPECT_EQ(llama(bi_get_id, {7}), 0) << "a finished scan stays finished this frame";
  // Searching for a different type restarts the scan from the beginning.
  EXPECT_EQ(llama(bi_get_id, {9}), b) << "another type starts over";
  EXPECT_EQ(llama(bi_get_id, {7}), a) << "and back again";
  mem[id + loc::idscan] = mem[id + loc::typescan] = 0;  // what the frame statement does
  EXPECT_EQ(llama(bi_get_id, {7}), a);
  mem[id + loc::idscan] = -12345;  // a scan position the game scribbled over
  // An invalid scan position still restarts the scan at the first match.
  EXPECT_EQ(llama(bi_get_id, {7}), a);
}

}  // namespace
