#include "vpc/host/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vpc::host {

namespace {

struct PngFile {
  std::FILE* f = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngFile() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (f) std::fclose(f);
  }
};

// libpng reports errors by longjmp; everything it touches is plain C data.
bool encode(PngFile& p, const Frame& frame, const std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(p.png))) return false;
  png_init_io(p.png, p.f);
  png_set_IHDR(p.png, p.info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(p.png, p.info);
  png_write_image(p.png, const_cast<png_bytepp>(rows.data()));
  png_write_end(p.png, nullptr);
  return true;
}

}  // namespace

std::string write_png(const std::string& path, const Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() < static_cast<std::size_t>(frame.width) * frame.height * 3)
    return "frame " + std::to_string(frame.number) + " has no picture";
  PngFile p;
  p.f = std::fopen(path.c_str(), "wb");
  if (!p.f) return "cannot create " + path + ": " + std::strerror(errno);
  p.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!p.png) return "cannot write " + path + ": out of memory";
  p.info = png_create_info_struct(p.png);
  if (!p.info) return "cannot write " + path + ": out of memory";
  std::vector<png_bytep> rows(static_cast<std::size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y)
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(frame.rgb.data() + static_cast<std::size_t>(y) * frame.width * 3);
  if (!encode(p, frame, rows)) return "cannot write " + path;
  if (std::fclose(p.f) != 0) {
    p.f = nullptr;
    return "cannot write " + path + ": " + std::strerror(errno);
  }
  p.f = nullptr;
  return "";
}

}  // namespace vpc::host
