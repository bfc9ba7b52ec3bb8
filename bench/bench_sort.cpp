// sort on the game's memory: 200,000 one-word records by integer key and
// 50,000 four-word records by a text key inside the record (mean of five
// rounds), next to std::sort of the same keys in a host array (which the
// player cannot use: the game's integer order is not consistent).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/builtin_decls.h"
#include "core/core.h"

namespace {

using reloj_t = std::chrono::steady_clock;
constexpr int32_t BASE = 20000;
constexpr int ENTEROS = 200000, TEXTOS = 50000, RONDAS = 5;

double segundos(reloj_t::time_point t0) {
  return std::chrono::duration<double>(reloj_t::now() - t0).count();
}

uint32_t azar = 1;
uint32_t siguiente() { return azar = azar * 1103515245u + 12345u; }

int32_t llama_sort(int32_t tam, int32_t n, int32_t clase) {
  sp = 0;
  for (int32_t a : {BASE, tam, n, 0, clase, 0}) pila[++sp] = a;
  builtin_argc = 6;
  return bi_sort();
}

}  // namespace

int main() {
  if (!mem_alloc(0x100000)) return 1;
  // Keys below 2^30: their differences never wrap, so both sorts agree.
  std::vector<int32_t> claves(ENTEROS);
  double ours = 0, host = 0;
  for (int r = 0; r < RONDAS; r++) {
    for (int32_t &k : claves) k = static_cast<int32_t>(siguiente() >> 2);
    std::memcpy(&mem[BASE], claves.data(), claves.size() * 4);
    auto t0 = reloj_t::now();
    llama_sort(1, ENTEROS, 0);
    ours += segundos(t0);
    t0 = reloj_t::now();
    std::sort(claves.begin(), claves.end());
    host += segundos(t0);
    if (std::memcmp(&mem[BASE], claves.data(), claves.size() * 4) != 0) return 2;
  }
  std::printf("== sort: %d integer keys, %d text keys of up to 15 letters, mean of %d rounds ==\n",
              ENTEROS, TEXTOS, RONDAS);
  std::printf("sort, integer keys  %8.1f ms   std::sort %8.1f ms   ratio %.2f\n", ours * 1e3 / RONDAS,
              host * 1e3 / RONDAS, host / ours);

  std::vector<std::array<char, 16>> nombres(TEXTOS);
  ours = host = 0;
  for (int r = 0; r < RONDAS; r++) {
    for (auto &nm : nombres) {
      nm.fill(0);
      const int largo = 4 + static_cast<int>(siguiente() % 11);
      for (int i = 0; i < largo; i++) nm[i] = static_cast<char>('a' + siguiente() % 26);
    }
    std::memcpy(&mem[BASE], nombres.data(), nombres.size() * 16);
    auto t0 = reloj_t::now();
    llama_sort(4, TEXTOS, 1);
    ours += segundos(t0);
    t0 = reloj_t::now();
    std::sort(nombres.begin(), nombres.end(),
              [](const auto &a, const auto &b) { return std::strncmp(a.data(), b.data(), 16) < 0; });
    host += segundos(t0);
  }
  std::printf("sort, text keys     %8.1f ms   std::sort %8.1f ms   ratio %.2f\n", ours * 1e3 / RONDAS,
              host * 1e3 / RONDAS, host / ours);
  mem_free();
  return 0;
}
