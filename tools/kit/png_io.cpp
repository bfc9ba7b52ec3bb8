// PNG through libpng's classic interface (paletted images need their own
// palette order, which the simplified interface does not keep).
#include "kit/png_io.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

namespace kit {

bool read_png(const std::string &path, Picture &pic, std::string &err) {
  FILE *f = std::fopen(path.c_str(), "rb");
  // The comma expression sets `err` and returns false.
  if (!f) return err = "cannot open " + path, false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null `info` covers both a failed png and a failed info struct; the destroy call also
  // receives a possibly null png.
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::fclose(f);
    return err = "out of memory", false;
  }
  std::vector<png_bytep> rows;
  // libpng reports errors by jumping back here, so every later libpng call can end in this
  // cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return err = path + ": not a readable PNG", false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  pic.width = static_cast<int>(png_get_image_width(png, info));
  pic.height = static_cast<int>(png_get_image_height(png, info));
  int tipo = png_get_color_type(png, info);
  int bits = png_get_bit_depth(png, info);
  pic.paletted = tipo == PNG_COLOR_TYPE_PALETTE;
  // The palette is always 768 bytes: zeros where PLTE has fewer entries, and all zeros for
  // true-colour images.
  pic.palette.assign(768, 0);
  if (pic.paletted) {
    png_colorp pal = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &pal, &n);
    for (int i = 0; i < n && i < 256; i++) {
      pic.palette[3 * i] = pal[i].red;
      pic.palette[3 * i + 1] = pal[i].green;
      pic.palette[3 * i + 2] = pal[i].blue;
    }
    // Sub-8-bit indices are unpacked to one byte each, so `pixels` holds one index a byte.
    if (bits < 8) png_set_packing(png);
  } else {
    // These transforms bring every true-colour kind to 8-bit RGBA. For example, 16-bit grey is
    // stripped to 8 bits, widened to RGB, and gets a 0xFF alpha filler.
    if (bits == 16) png_set_strip_16(png);
    if (tipo == PNG_COLOR_TYPE_GRAY || tipo == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (bits < 8) png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (!(tipo & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  // Must follow the transform setup so that libpng applies it to the rows read below.
  png_read_update_info(png, info);
  // Row stride: one byte a pixel when paletted, four when RGBA.
  const size_t paso = pic.paletted ? pic.width : static_cast<size_t>(pic.width) * 4;
  pic.pixels.assign(paso * pic.height, 0);
  rows.resize(pic.height);
  // Row pointers aim into `pic.pixels`, so libpng decodes straight into the picture.
  for (int y = 0; y < pic.height; y++) rows[y] = pic.pixels.data() + paso * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

bool write_png_indexed(const std::string &path, int width, int height, const uint8_t *pixels,
                       const uint8_t *palette6, std::string &err) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return err = "cannot create " + path, false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Later libpng errors jump back into this branch, which frees the structs and closes the file.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return err = "cannot write " + path, false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color pal[256];
  for (int i = 0; i < 256; i++)
    pal[i] = png_color{comp8(palette6[3 * i]), comp8(palette6[3 * i + 1]), comp8(palette6[3 * i + 2])};
  png_set_PLTE(png, info, pal, 256);
  png_write_info(png, info);
  // Rows are read from `pixels` at a stride of `width`, so the caller must supply width*height
  // indices.
  for (int y = 0; y < height; y++) png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

}  // namespace kit
