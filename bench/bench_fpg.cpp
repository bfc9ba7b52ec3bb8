// Loading a collection of 500 graphics of 64x64 pixels: load_fpg with the
// palette already in use (no remapping) and with a forced, different palette
// (every pixel remapped), against reading the same file's bytes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {

// Builds an FPG image in memory: the 8-byte signature, 768 palette bytes valued 0 to 63, zero
// padding up to OWN_HEADER, then n records of GRF_HEADER plus lado*lado pixels each, coded 1 to n.
// With n = 500 and lado = 64 that is 500 records of GRF_HEADER + 4096 bytes.
std::vector<uint8_t> coleccion(int n, int lado) {
  std::vector<uint8_t> b = {'f', 'p', 'g', 0x1A, 0x0D, 0x0A, 0x00, 0x00};
  for (int i = 0; i < 768; i++) b.push_back(static_cast<uint8_t>((i * 5) & 63));
  b.resize(OWN_HEADER, 0);
  for (int c = 1; c <= n; c++) {
    std::vector<uint8_t> e(GRF_HEADER + lado * lado);
    res_pon32(&e[grf::code], c);
    res_pon32(&e[grf::size], static_cast<int32_t>(e.size()));
    res_pon32(&e[grf::width], lado);
    res_pon32(&e[grf::height], lado);
    for (int k = 0; k < lado * lado; k++) e[GRF_HEADER + k] = static_cast<uint8_t>(k * 7 + c);
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

// Returns the fastest of `veces` runs of f, in seconds; the 1e30 start means the first run always
// sets the best.
template <class F>
double mejor_de(int veces, F f) {
  double mejor = 1e30;
  for (int i = 0; i < veces; i++) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < mejor) mejor = s;
  }
  return mejor;
}

}  // namespace

int main() {
  const std::vector<uint8_t> fpg = coleccion(500, 64);
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench_fpg.fpg";
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return 1;
  std::fwrite(fpg.data(), 1, fpg.size(), f);
  std::fclose(f);

  crea_cuad();
  inicia_graficos();
  paleta_cargada = 1;
  // Each timed run folds bytes it read into this volatile so the reads and loads count as used.
  volatile uint8_t sumidero = 0;
  const int veces = 30;
  // Baseline: reading the whole file into a heap buffer, with no parsing.
  double leer = mejor_de(veces, [&] {
    FILE *g = std::fopen(path.c_str(), "rb");
    std::fseek(g, 0, SEEK_END);
    long n = std::ftell(g);
    std::fseek(g, 0, SEEK_SET);
    uint8_t *b = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(n)));
    sumidero = sumidero + static_cast<uint8_t>(std::fread(b, 1, static_cast<size_t>(n), g));
    sumidero = sumidero + b[n - 1];
    std::free(b);
    std::fclose(g);
  });
  char nombre[512];
  auto carga = [&] {
    std::snprintf(nombre, sizeof nombre, "%s", path.c_str());
    int32_t s = carga_fpg(nombre);
    // Index 4095 is the last pixel of a 64x64 graphic, and code 500 is the last record loaded.
    sumidero = sumidero + grf_pixels(g[s].grf[500])[4095];
    descarga_fpg(s);
  };
  // The palette now equals the file's own (the bytes right after the 8-byte signature), so its CRC
  // matches and no remapping happens.
  std::memcpy(paleta, fpg.data() + 8, PAL_BYTES);
  palcrc = crc_paleta(paleta);
  adaptar_paleta = 0;
  double sin_remapeo = mejor_de(veces, carga);
  // A palette unlike the file's, with adaptar_paleta set, makes the load remap every pixel.
  for (int i = 0; i < PAL_BYTES; i++) paleta[i] = static_cast<uint8_t>((i * 11) & 63);
  palcrc = crc_paleta(paleta);
  adaptar_paleta = 1;
  double con_remapeo = mejor_de(veces, carga);
  std::remove(path.c_str());

  std::printf("\n== load_fpg: 500 graphics of 64x64 (%zu bytes) vs reading the file's bytes ==\n", fpg.size());
  std::printf("%-22s %10s %8s\n", "work", "best", "ratio");
  std::printf("%-22s %9.3fms %8s\n", "read the bytes", leer * 1e3, "1.00");
  // Ratio is read time over load time, so values under 1 mean loading costs more than reading.
  std::printf("%-22s %9.3fms %8.2f\n", "load_fpg, same palette", sin_remapeo * 1e3, leer / sin_remapeo);
  std::printf("%-22s %9.3fms %8.2f\n", "load_fpg, remapped", con_remapeo * 1e3, leer / con_remapeo);
  std::printf("(ratio = read time / load time: 1.00 means loading costs no more than reading)\n");
  return 0;
}
