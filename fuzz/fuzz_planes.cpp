// Scroll and mode-7 windows: graphic sizes, regions, flags, block values and
// camera positions from the input, painted for several frames into a small
// screen. Every scroll frame also checks that the shifted image equals the
// image refresh_scroll draws afresh (abort on a difference).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/builtin_decls.h"
#include "fuzz_common.h"
#include "render/planes.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

namespace {

// Reads the fuzz input as a stream of 32-bit values. Once the bytes run out, every value it gives
// is 0.
struct Lector {
  const uint8_t *p;
  size_t n;
  // Takes four bytes, most significant first, and uses 0 for any byte past the end. For example,
  // if only 01 02 are left, the result is 0x01020000.
  int32_t palabra() {
    int32_t v = 0;
    for (int i = 0; i < 4; i++) v = static_cast<int32_t>(static_cast<uint32_t>(v) << 8 | (n ? (n--, *p++) : 0));
    return v;
  }
  // Maps a word into lo..hi inclusive using an unsigned remainder. For entre(-40, 40) the range is
  // 81, so the word 100 gives 100 % 81 = 19, which becomes -21.
  int32_t entre(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(static_cast<uint32_t>(palabra()) % static_cast<uint32_t>(hi - lo + 1));
  }
};

// Builds a w x h graphic record whose pixels come from a linear congruential sequence. A pixel is
// 0 when the top byte is a multiple of 3. A fixed seed gives each graphic the same pixels on every
// run.
std::vector<uint8_t> grafico(int32_t w, int32_t h, uint32_t semilla) {
  std::vector<uint8_t> r(GRF_HEADER + static_cast<size_t>(w) * h);
  res_pon32(&r[grf::width], w);
  res_pon32(&r[grf::height], h);
  for (size_t i = GRF_HEADER; i < r.size(); i++) {
    semilla = semilla * 1103515245u + 12345u;
    r[i] = (semilla >> 24) % 3 ? static_cast<uint8_t>(semilla >> 16) : 0;
  }
  return r;
}

int32_t llama(int32_t (*f)(), std::initializer_list<int32_t> args) {
  sp = 0;
  for (int32_t a : args) pila[++sp] = a;
  builtin_argc = static_cast<int32_t>(args.size());
  return f();
}

// Clears the screen, draws scroll n with the painter that matches its on value (1 or 2), and
// returns a copy of the screen. copia points at pantalla, so the painters draw into it.
std::vector<uint8_t> compone(int n, std::vector<uint8_t> &pantalla) {
  std::fill(pantalla.begin(), pantalla.end(), 0);
  snum = n;
  if (iscroll[n].on == 1) scroll_simple();
  if (iscroll[n].on == 2) scroll_parallax();
  return pantalla;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  constexpr int32_t TEMPLATE = 1600, CODE = 1700, END = 4000, AN = 96, AL = 64;
  Lector in{data, size};
  if (!mem_alloc(0x80000)) return 0;
  mem[1] = CODE;
  mem[2] = TEMPLATE;
  mem[6] = loc::count;
  mem[8] = END;
  mem[TEMPLATE + loc::status] = ST_ALIVE;
  mem[TEMPLATE + loc::size] = 100;
  mem[TEMPLATE + loc::m8object] = -1;
  opt = Options{};
  opt.headless = true;
  vga_an = AN;
  vga_al = AL;
  std::vector<uint8_t> pantalla(AN * AL);
  if (sigsetjmp(fuzz_salida, 1) == 0) {
    fuzz_limite(500);
    ignore_errors = true;
    inicializacion();
    ignore_errors = true;
    std::free(copia);
    copia = pantalla.data();
    libera_recursos();
    static uint8_t *codigos[1000];
    std::vector<uint8_t> g1 = grafico(in.entre(1, 300), in.entre(1, 200), 1);
    std::vector<uint8_t> g2 = grafico(in.entre(1, 130), in.entre(1, 90), 2);
    // Both sides are powers of two, from 1 to 64.
    std::vector<uint8_t> g3 = grafico(1 << in.entre(0, 6), 1 << in.entre(0, 6), 3);
    std::memset(codigos, 0, sizeof codigos);
    codigos[1] = g1.data();
    codigos[2] = g2.data();
    codigos[3] = g3.data();
    g[1].grf = codigos;
    // Region bounds may be negative or inverted.
    for (Region &r : region) r = Region{in.entre(-40, 120), in.entre(-40, 120), in.entre(-40, 80), in.entre(-40, 80)};
    const int32_t cam = nuevo_proceso_call();
    enlaza_proceso(cam, id_start, true);
    llama(bi_start_scroll, {0, 1, in.entre(0, 2), in.entre(0, 3), in.entre(0, 3), in.palabra()});
    llama(bi_start_mode7, {0, 1, in.entre(0, 3), in.entre(0, 3), in.entre(0, 3), in.palabra()});
    int32_t *s = &mem[glob::scroll], *m = &mem[glob::m7];
    // Each scroll and mode-7 field may be overwritten with a raw word.
    for (int k = 0; k < scroll_f::size; k++)
      if (in.entre(0, 1)) s[k] = in.palabra();
    for (int k = 0; k < m7_f::size; k++)
      if (in.entre(0, 1)) m[k] = in.palabra();
    if (in.entre(0, 1)) s[scroll_f::camera] = cam;
    if (in.entre(0, 1)) m[m7_f::camera] = cam;
    // Runs at most eight frames and stops early when the input is used up.
    for (int f = 0; f < 8 && in.n; f++) {
      int32_t *c = &mem[cam];
      c[loc::x] = in.entre(0, 1) ? in.palabra() : c[loc::x] + in.entre(-40, 40);
      c[loc::y] = in.entre(0, 1) ? in.palabra() : c[loc::y] + in.entre(-40, 40);
      c[loc::angle] = in.palabra();
      c[loc::resolution] = in.entre(-2, 3);
      s[scroll_f::x0] += in.entre(-50, 50);
      s[scroll_f::y1] += in.entre(-50, 50);
      pinta_pantalla();
      // Shifting and redrawing afresh must give the same pixels.
      if (iscroll[0].on) {
        const std::vector<uint8_t> antes = compone(0, pantalla);
        llama(bi_refresh_scroll, {0});
        if (compone(0, pantalla) != antes) std::abort();
      }
    }
  }
  // A run that ended by jumping back to fuzz_salida also reaches this cleanup.
  fuzz_fin();
  reinicia_ventanas();
  g[1].grf = nullptr;
  copia = nullptr;
  libera_pilas();
  mem_free();
  return 0;
}
