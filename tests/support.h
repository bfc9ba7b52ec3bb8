// Shared set-up of the unit tests: a game memory as start-up expects it,
// calling a built-in handler with arguments, and catching the runtime error
// that a call raises.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "resources/resources.h"

// Layout of the empty test program: template, code and end of the image.
constexpr int32_t TEMPLATE = 1600, CODE = 1700, IMAGE_END = 4000;

// Game memory for an empty program whose template is a living process of
// size 100, with room for `procesos` records (0: sized automatically) of
// `privadas` private locals each. The caller sets the options and runs
// inicializacion.
inline void memoria_de_prueba(int32_t procesos = 0, int32_t privadas = 0) {
  MemSizes s = calcula_tamanos(procesos, privadas, loc::count, IMAGE_END);
  ASSERT_TRUE(s.ok);
  ASSERT_TRUE(mem_alloc(s.imem_max));
  mem[hdr::entry] = CODE;
  mem[hdr::iloc] = TEMPLATE;
  mem[hdr::max_procesos] = procesos;
  mem[hdr::locals_priv] = privadas;
  mem[hdr::locals_pub] = loc::count;
  mem[hdr::imem] = IMAGE_END;
  mem[TEMPLATE + loc::status] = ST_ALIVE;
  mem[TEMPLATE + loc::size] = 100;
  mem[TEMPLATE + loc::m8object] = -1;
}

// A headless player started on the empty test program, addressing the main
// process's locals.
inline void juego_de_prueba() {
  memoria_de_prueba();
  opt = Options{};
  opt.headless = true;
  inicializacion();
  id = id_start;
}

// Calls a built-in handler with the given arguments on the interpreter stack.
inline int32_t llama(int32_t (*f)(), std::initializer_list<int32_t> args) {
  sp = 0;
  for (int32_t a : args) pila[++sp] = a;
  builtin_argc = static_cast<int32_t>(args.size());
  return f();
}

struct FinDelJuego {};

// The runtime error a call raises, 0 when none (the game would have ended).
template <class F>
int32_t error_de(F &&f) {
  opt.diagnostics = true;
  en_termina = [](int) { throw FinDelJuego{}; };
  testing::internal::CaptureStderr();
  try {
    f();
  } catch (const FinDelJuego &) {
  }
  std::string err = testing::internal::GetCapturedStderr();
  en_termina = nullptr;
  opt.diagnostics = false;
  auto p = err.find("runtime error ");
  return p == std::string::npos ? 0 : std::stoi(err.substr(p + 14));
}

// Graphic records made by a test, and the code tables that hold them; a test
// points g[f].grf at codigos[f].
inline std::vector<std::vector<uint8_t>> registros;
inline uint8_t *codigos[MAX_FILES][2000];

// A graphic record in file `f` under `code`: pixel (c, r) = pix(c, r);
// points as given (none: centre at half the size).
inline void grafico(int32_t code, int32_t w, int32_t h, const std::function<uint8_t(int, int)> &pix,
                    std::vector<std::pair<int, int>> puntos = {}, int32_t f = 1) {
  std::vector<uint8_t> r(GRF_HEADER + 4 * puntos.size() + w * h);
  int32_t np = static_cast<int32_t>(puntos.size());
  std::memcpy(&r[grf::code], &code, 4);
  std::memcpy(&r[grf::width], &w, 4);
  std::memcpy(&r[grf::height], &h, 4);
  std::memcpy(&r[grf::num_points], &np, 4);
  for (int i = 0; i < np; i++) {
    uint16_t px = static_cast<uint16_t>(puntos[i].first), py = static_cast<uint16_t>(puntos[i].second);
    std::memcpy(&r[grf::points + 4 * i], &px, 2);
    std::memcpy(&r[grf::points + 4 * i + 2], &py, 2);
  }
  uint8_t *p = &r[grf::points + 4 * np];
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p[y * w + x] = pix(x, y);
  registros.push_back(std::move(r));
  codigos[f][code] = registros.back().data();
}
