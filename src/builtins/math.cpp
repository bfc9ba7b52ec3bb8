// Maths, random numbers and movement: the game's integer trigonometry with
// its exact single-precision roundings, the byte-pool random generator whose
// sequences games replay after rand_seed, and advance/x_advance.
// Writes `seed` and the caller's x, y.
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "core/builtin_decls.h"
#include "builtins/builtins.h"
#include "core/core.h"
#include "mode8/mode8.h"

namespace {

constexpr double RAD_A_ANGULO = 57295.77951;  // thousandths of a degree per radian
constexpr int32_t VUELTA = 360000;           // a full turn
constexpr int32_t MEDIA_VUELTA = 180000;
constexpr uint8_t INDICE_RND = 127;          // byte of `seed` holding the index
constexpr uint8_t MASCARA_POOL = 0x7F;

// Angle in thousandths of a degree to radians, rounded to single precision.
float radianes(int32_t a) { return static_cast<float>(a / RAD_A_ANGULO); }

int32_t envuelve(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

}  // namespace

// A single-precision value times an integer, exactly, then truncated: only
// the value is rounded to float, never the product. The product needs up to
// 24 + 32 bits of mantissa, which long double (64 bits on x86-64) holds.
int32_t producto_exacto(float f, int32_t n) {
  const long double p = static_cast<long double>(f) * n;
  if (std::isnan(p)) return 0;
  if (p >= 2147483647.0L) return INT32_MAX;
  if (p <= -2147483648.0L) return INT32_MIN;
  return static_cast<int32_t>(p);
}

int32_t trunca(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// ------------------------------------------------------------------ random --

uint8_t rnd_de(uint8_t *estado) {
  uint8_t i = estado[INDICE_RND];
  // Right after seeding with a value whose top byte is 128 or more the index
  // lies past the pool: it is read modulo the state size, inside it.
  uint8_t j = static_cast<uint8_t>(i + estado[i & MASCARA_POOL]) & MASCARA_POOL;
  if (j == INDICE_RND) j = 0;
  estado[INDICE_RND] = j;
  uint8_t r = static_cast<uint8_t>(i + estado[j] + 1);
  estado[j] = r;
  return r;
}

uint8_t rnd() { return rnd_de(seed); }

void init_rnd(int32_t n) {
  uint32_t u = static_cast<uint32_t>(n);
  for (int k = 0; k < 128; k++) seed[k] = static_cast<uint8_t>(u >> (8 * (k & 3)));
  for (int k = 0; k < 2048; k++) rnd();
}

int32_t _random(int32_t a, int32_t b) {
  if (b < a) std::swap(a, b);
  uint32_t r1 = rnd(), r2 = rnd(), r3 = rnd(), r4 = rnd();
  int32_t v = static_cast<int32_t>(((r1 & 0x7F) << 24) | (r2 << 16) | (r3 << 8) | r4);
  if (a < -2147483640 && b > 2147483640) return v;
  // The width wraps in 32 bits; it is never 0 here (that needs the full range,
  // answered above) and v is never negative, so the remainder is defined.
  int32_t n = envuelve(static_cast<int64_t>(b) - a + 1);
  return envuelve(static_cast<int64_t>(a) + v % n);
}

int32_t bi_rand() { return _random(arg(0), arg(1)); }

int32_t bi_rand_seed() {
  init_rnd(arg(0));
  return arg(0);
}

// ---------------------------------------------------------------- geometry --

int32_t get_distx(int32_t angle, int32_t d) {
  float c = static_cast<float>(std::cos(static_cast<double>(radianes(angle))));
  return producto_exacto(c, d);
}

int32_t get_disty(int32_t angle, int32_t d) {
  float s = static_cast<float>(std::sin(static_cast<double>(radianes(angle))));
  return envuelve(-static_cast<int64_t>(producto_exacto(s, d)));
}

int32_t distancia(int32_t dx, int32_t dy) {
  // In 64 bits, so that |INT32_MIN| and the sum of two large components stay
  // what they mean instead of wrapping negative.
  int64_t ax = std::llabs(dx), ay = std::llabs(dy), escala = 1;
  while (ax + ay >= 46000) {
    escala *= 2;
    ax /= 2;
    ay /= 2;
  }
  return trunca(static_cast<double>(escala) * std::sqrt(static_cast<double>(ax * ax + ay * ay)));
}

int32_t angulo(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return 0;
  float a = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
  return trunca(a * RAD_A_ANGULO);
}

int32_t bi_fget_dist() {
  return distancia(envuelve(int64_t{arg(2)} - arg(0)), envuelve(int64_t{arg(3)} - arg(1)));
}

int32_t bi_fget_angle() {
  return angulo(envuelve(int64_t{arg(2)} - arg(0)), envuelve(int64_t{arg(1)} - arg(3)));
}

namespace {
// Moves the calling process by d along angle (mode-8 objects through their engine).
void avanza(int32_t angle, int32_t d) {
  if (mem[id + loc::ctype] == 3) {
    avanza_m8(id, angle, d);
    return;
  }
  mem[id + loc::x] = envuelve(int64_t{mem[id + loc::x]} + get_distx(angle, d));
  mem[id + loc::y] = envuelve(int64_t{mem[id + loc::y]} + get_disty(angle, d));
}
}  // namespace

int32_t bi_advance() {
  avanza(mem[id + loc::angle], arg(0));
  return 0;
}

int32_t bi_x_advance() {
  avanza(arg(0), arg(1));
  return 0;
}

// ------------------------------------------------------------ integer maths --

int32_t bi_abs() {
  int32_t n = arg(0);
  return n < 0 ? envuelve(-int64_t{n}) : n;
}

int32_t bi_sqrt() {
  return static_cast<int32_t>(std::sqrt(static_cast<double>(std::llabs(arg(0)))));
}

int32_t bi_pow() {
  int32_t base = arg(0), ex = arg(1);
  if (ex == 0) return 1;
  if (ex < 0) return 0;
  // Repeated multiplication modulo 2^32, by squaring: the same product in
  // 31 steps at most instead of up to two thousand million.
  uint32_t r = 1, b = static_cast<uint32_t>(base);
  for (uint32_t n = static_cast<uint32_t>(ex); n; n >>= 1, b *= b)
    if (n & 1) r *= b;
  return static_cast<int32_t>(r);
}

int32_t bi_near_angle() {
  int64_t a = arg(0), t = arg(1), s = std::llabs(arg(2));
  if (a < t - MEDIA_VUELTA) a += ((t - MEDIA_VUELTA - a + VUELTA - 1) / VUELTA) * VUELTA;
  if (a > t + MEDIA_VUELTA) a -= ((a - t - MEDIA_VUELTA + VUELTA - 1) / VUELTA) * VUELTA;
  if (a < t) {
    a += s;
    if (a >= t) a = t;
  } else {
    a -= s;
    if (a <= t) a = t;
  }
  return envuelve(a);
}

// ------------------------------------------------------------ trigonometry --

int32_t bi_sin() {
  float s = static_cast<float>(std::sin(static_cast<double>(radianes(arg(0)))));
  return producto_exacto(s, 1000);
}

int32_t bi_cos() {
  float c = static_cast<float>(std::cos(static_cast<double>(radianes(arg(0)))));
  return producto_exacto(c, 1000);
}

int32_t bi_tan() {
  int32_t a = arg(0) % VUELTA;  // same as stepping by whole turns into -179999..179999
  if (a > 179999) a -= VUELTA;
  if (a < -179999) a += VUELTA;
  if (a == 90000) return INT32_MAX;
  if (a == -90000) return INT32_MIN;
  float t = static_cast<float>(std::tan(static_cast<double>(radianes(a))));
  return producto_exacto(t, 1000);
}

namespace {
// asin and acos: the argument in thousandths, 171 outside -1000..1000.
int32_t inversa(double (*f)(double), int32_t v) {
  if (v < -1000 || v > 1000) {
    e(171);
    return 0;
  }
  return trunca(static_cast<float>(f(v / 1000.0)) * RAD_A_ANGULO);
}
}  // namespace

int32_t bi_asin() { return inversa(std::asin, arg(0)); }
int32_t bi_acos() { return inversa(std::acos, arg(0)); }

int32_t bi_atan() { return trunca(static_cast<float>(std::atan(arg(0) / 1000.0)) * RAD_A_ANGULO); }

int32_t bi_atan2() {
  float a = static_cast<float>(std::atan2(static_cast<double>(arg(0)), static_cast<double>(arg(1))));
  return trunca(a * RAD_A_ANGULO);
}

// ---------------------------------------------------------------- start-up --

// The start seed: --seed when given, 0 headless (runs must repeat), else the
// calendar time in seconds.
void semilla() {
  int32_t n = opt.seed_given ? static_cast<int32_t>(opt.seed)
              : opt.headless ? 0
                             : static_cast<int32_t>(std::time(nullptr));
  init_rnd(n);
}

