#include "vpc/host/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "vpc/host/frame_names.h"
#include "vpc/host/output_file.h"

namespace vpc::host {

namespace {

struct PngEncoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string bytes;    // the encoded file
  std::string failure;  // libpng's message, when it gave up
  ~PngEncoder() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

// libpng's errors come here instead of its own line on standard error; it must not return.
extern "C" void on_png_error(png_structp png, png_const_charp message) {
  static_cast<PngEncoder*>(png_get_error_ptr(png))->failure = message;
  png_longjmp(png, 1);
}
extern "C" void on_png_warning(png_structp, png_const_charp) {}

extern "C" void append_png_bytes(png_structp png, png_bytep data, png_size_t n) {
  static_cast<PngEncoder*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<const char*>(data), n);
}
extern "C" void flush_nothing(png_structp) {}

// libpng reports errors by longjmp; everything it touches is plain C data.
bool encode(PngEncoder& p, const Frame& frame, const std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(p.png))) return false;
  png_set_write_fn(p.png, &p, &append_png_bytes, &flush_nothing);
  png_set_IHDR(p.png, p.info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(p.png, p.info);
  png_write_image(p.png, const_cast<png_bytepp>(rows.data()));
  png_write_end(p.png, nullptr);
  return true;
}

}  // namespace

std::string write_png(int dir_fd, const std::string& name, const std::string& path, const Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() < static_cast<std::size_t>(frame.width) * frame.height * 3)
    return "frame " + std::to_string(frame.number) + " has no picture";
  PngEncoder p;
  p.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &p, &on_png_error, &on_png_warning);
  if (p.png) p.info = png_create_info_struct(p.png);
  if (!p.info) return "cannot write " + path + ": out of memory";
  std::vector<png_bytep> rows(static_cast<std::size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y)
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(frame.rgb.data() + static_cast<std::size_t>(y) * frame.width * 3);
  if (!encode(p, frame, rows)) return "cannot write " + path + ": " + p.failure;

  // A temporary file left by a run killed outright is the only thing that may stand under the
  // temporary name; it goes first. Messages about the temporary file name it.
  const std::string part = temporary_frame_name(name);
  ::unlinkat(dir_fd, part.c_str(), 0);
  OutputFile out;
  std::string err;
  if (!out.create_new(dir_fd, part, (std::filesystem::path(path).parent_path() / part).string())) {
    err = out.error();
  } else if (!out.write(p.bytes) || !out.close()) {
    err = out.error();
  } else if (::renameat(dir_fd, part.c_str(), dir_fd, name.c_str()) != 0) {
    err = "cannot write " + path + ": " + std::strerror(errno);
  } else {
    return "";
  }
  out.close();
  ::unlinkat(dir_fd, part.c_str(), 0);
  return err;
}

std::string write_png(const std::string& path, const Frame& frame) {
  const std::filesystem::path p(path);
  const std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return "cannot create " + path + ": " + std::strerror(errno);
  std::string err = write_png(dir_fd, p.filename().string(), path, frame);
  ::close(dir_fd);
  return err;
}

}  // namespace vpc::host
