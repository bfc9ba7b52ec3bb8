// Captures of the shown picture (--shot) as indexed PNG or PCX, and the
// screen's command-line options (--shot, --scale, --fullscreen, --aspect).
// Writes shots, nshots and the window options.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "video/video.h"

// Each palette component is multiplied by 4 to widen the 6-bit values to 8 bits (63 becomes 252).
// Rows are written top to bottom at one byte per pixel. The result is 1 when the file cannot be
// opened, when libpng fails or when fclose fails.
int graba_PNG(const char *file, const uint8_t *buffer, int w, int h, const uint8_t *pal) {
  FILE *f = std::fopen(file, "wb");
  if (!f) return 1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    return 1;
  }
  // libpng reports errors by jumping back here. The structs are freed and the file is closed, and
  // any bytes already written stay on disk.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return 1;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colores[256];
  for (int i = 0; i < 256; i++)
    colores[i] = png_color{static_cast<png_byte>(pal[3 * i] * 4), static_cast<png_byte>(pal[3 * i + 1] * 4),
                           static_cast<png_byte>(pal[3 * i + 2] * 4)};
  png_set_PLTE(png, info, colores, 256);
  png_write_info(png, info);
  for (int y = 0; y < h; y++) png_write_row(png, const_cast<png_bytep>(buffer + static_cast<size_t>(y) * w));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 ? 0 : 1;
}

// The suffix is compared without regard to case by setting bit 0x20 on each character of s, so suf
// must be lowercase. For example, 'P' | 0x20 is 'p', and '.' already has that bit set.
static bool acaba_en(const char *s, const char *suf) {
  size_t n = std::strlen(s), m = std::strlen(suf);
  if (n < m) return false;
  for (size_t i = 0; i < m; i++)
    if ((s[n - m + i] | 0x20) != suf[i]) return false;
  return true;
}

// A shot is due once its frame is at or before this frame. hecho is set before the write, so a
// failed shot is reported once and never tried again. The picture written is copia with dac, the
// palette as shown with the fade applied.
void toma_shots(long frame) {
  for (int i = 0; i < nshots; i++) {
    Shot &s = shots[i];
    if (s.hecho || s.frame > frame) continue;
    s.hecho = true;
    int r = 1;
    if (acaba_en(s.file, ".pcx")) {
      if (FILE *f = std::fopen(s.file, "wb")) {
        r = graba_PCX(copia, vga_an, vga_al, f, dac);
        // fclose flushes the buffered data, so its failure also counts as a failed write.
        if (std::fclose(f) != 0) r = 1;
      }
    } else {
      r = graba_PNG(s.file, copia, vga_an, vga_al, dac);
    }
    if (r != 0) std::fprintf(stderr, "deraz: cannot write %s\n", s.file);
  }
}

// ------------------------------------------------------------- options ---

bool opcion_escala(const char *v) {
  char *fin = nullptr;
  long n = std::strtol(v, &fin, 10);
  // *fin rejects trailing text such as "3x", and the range is 1 to 16.
  if (!*v || *fin || n < 1 || n > 16) {
    std::fprintf(stderr, "deraz: --scale needs a number from 1 to 16\n");
    return false;
  }
  plat_ventana.escala = static_cast<int>(n);
  return true;
}

bool opcion_shot(const char *v) {
  char *fin = nullptr;
  long n = std::strtol(v, &fin, 10);
  // Takes "120:out.png" as frame 120 and file "out.png". The number must be followed directly by a
  // colon, the name must not be empty, and the name plus its terminator must fit in file.
  if (fin == v || *fin != ':' || !fin[1] || n < 1 || std::strlen(fin + 1) >= sizeof shots[0].file) {
    std::fprintf(stderr, "deraz: --shot needs FRAME:FILE.png or FRAME:FILE.pcx (frames count from 1)\n");
    return false;
  }
  // The format follows the name; any other name would hold bytes it does not promise.
  if (!acaba_en(fin + 1, ".png") && !acaba_en(fin + 1, ".pcx")) {
    std::fprintf(stderr, "deraz: --shot writes .png or .pcx files, not %s\n", fin + 1);
    return false;
  }
  if (nshots == MAX_SHOTS) {
    std::fprintf(stderr, "deraz: at most %d shots\n", MAX_SHOTS);
    return false;
  }
  Shot &s = shots[nshots++];
  s.frame = n;
  // The length was checked above, so the copy is never cut short.
  std::snprintf(s.file, sizeof s.file, "%s", fin + 1);
  s.hecho = false;
  return true;
}
