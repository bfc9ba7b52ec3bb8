// Shared set-up of the resource fuzz targets: a private working directory,
// errors that return instead of ending the run, and the input as a file.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fuzz_common.h"
#include "resources/resources.h"
#include "video/video.h"

// Once per process: work in a fresh temporary directory, quietly.
inline void fuzz_res_inicio() {
  static bool hecho = false;
  if (hecho) return;
  hecho = true;
  char plantilla[] = "/tmp/deraz_fuzzXXXXXX";
  if (!mkdtemp(plantilla) || chdir(plantilla) != 0) std::abort();
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  ignore_errors = true;
  en_termina = fuzz_termina;
  if (!mem_alloc(4096)) std::abort();
}

// Writes the input as `name` and readies the tables for one load.
inline void fuzz_res_fichero(const char *name, const uint8_t *data, size_t size) {
  FILE *f = std::fopen(name, "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  inicia_graficos();
  dacout_r = dacout_g = dacout_b = 64;
}
