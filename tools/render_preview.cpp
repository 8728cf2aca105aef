// render_preview: draws the renderer's test chain (two linked tori) into the render buffer, headless, and writes
// the visible window as PNG files: once in the list's painting order (farthest face first) and
// once with the list turned round (nearest first), to compare the two depth orders by eye.
//   render_preview OUT_PREFIX [A1 A2 A3 [DEPTH]]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/xmshow/render/test_mesh.h"
#include "vpc/host/png_writer.h"
#include "vpc/machine/machine.h"
#include "vpc/pc.h"
#include "xmshow/render/face_list.h"
#include "xmshow/render/mesh_arrays.h"
#include "xmshow/render/rasteriser.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/render/transform.h"
#include "xmshow/show/dos_blocks.h"

namespace {

using namespace xmshow;

// Reads a base-10 whole number; text that is empty, has anything after the digits (such as "45x")
// or falls outside lo to hi is refused, and out is left unchanged.
bool parse(const char* text, int lo, int hi, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// Copies the visible window out of the wider render buffer row by row: pixel (r, c) is found at
// kWindowOffset + r * kRenderWidth + c, and its palette index p picks the three bytes at p * 3.
// Returns what write_png returns, where an empty string means the file was written.
std::string write_window(const std::string& path, const std::vector<std::uint8_t>& palette) {
  vpc::Frame f;
  f.width = kWindowWidth;
  f.height = kWindowHeight;
  f.rgb.resize(static_cast<std::size_t>(kWindowWidth) * kWindowHeight * 3);
  for (int r = 0; r < kWindowHeight; ++r) {
    for (int c = 0; c < kWindowWidth; ++c) {
      const std::uint8_t p = render_buffer[kWindowOffset + r * kRenderWidth + c];
      std::copy_n(&palette[p * 3], 3, &f.rgb[(static_cast<std::size_t>(r) * kWindowWidth + c) * 3]);
    }
  }
  return vpc::host::write_png(path, f);
}

}  // namespace

int run(int argc, char** argv) {
  int a1 = 30, a2 = 30, a3 = 20, depth = 300;
  // Allowed argument counts are 2 (the prefix only), 5 (the prefix and three angles) and 6 (those
  // plus a depth).
  if (argc != 2 && argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: render_preview OUT_PREFIX [A1 A2 A3 [DEPTH]]\n");
    return 2;
  }
  if (argc >= 5 && !(parse(argv[2], 0, 360, a1) && parse(argv[3], 0, 360, a2) &&
                     parse(argv[4], 0, 360, a3))) {
    std::fprintf(stderr, "render_preview: angles are whole degrees 0-360\n");
    return 2;
  }
  if (argc == 6 && !parse(argv[5], -1200, 1200, depth)) {
    std::fprintf(stderr, "render_preview: depth is -1200 to 1200\n");
    return 2;
  }
  const std::string prefix = argv[1];

  vpc::Machine machine;
  block_selectors[0] = render_test::make_block(machine);
  block_selectors[1] = render_test::make_block(machine);
  render_test::fill_texture(vpc::mem(block_selectors[0], 0, kBlockBytes).data());
  render_test::fill_texture(vpc::mem(block_selectors[1], 0, kBlockBytes).data());
  shift_texture_colors(block_selectors[1]);
  set_texture_table();
  const auto mesh = render_test::make_chain(50, 30, 80, 26, 120);
  const auto palette = render_test::test_palette_rgb();

  // Each pass runs the whole pipeline again from the mesh (load, rotate, push back by the depth,
  // project, build the face list), so both pictures start from the same face list.
  for (const bool farthest_first : {true, false}) {
    load_transform_input(mesh.x, mesh.y, mesh.z, mesh.nx, mesh.ny, mesh.nz, mesh.vertices());
    rotate_object_envmap(a1, a2, a3, 65536, mesh.vertices());
    // Subtracts the depth from each rotated z; the default moves the chain 300 units back.
    add_to_array(rotated_z, -depth, mesh.vertices());
    project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, mesh.vertices());
    build_face_list(rotated_z, mesh.faces, face_list_buffer, screen_x, screen_y,
                    mesh.face_count(), mesh.vertices());
    // Reverses only the visible_face_count entries that build_face_list filled in.
    if (!farthest_first) std::reverse(face_list_buffer, face_list_buffer + visible_face_count);
    draw_face_list(screen_x, screen_y, envmap_u, envmap_v, mesh.faces, face_list_buffer,
                   mesh.face_count());
    const std::string path = prefix + (farthest_first ? "_farthest_first.png" : "_nearest_first.png");
    const std::string error = write_window(path, palette);
    if (!error.empty()) {
      std::fprintf(stderr, "render_preview: %s\n", error.c_str());
      // A failed write exits with 1; a bad command line exits with 2.
      return 1;
    }
    std::printf("%s: %u faces painted\n", path.c_str(), static_cast<unsigned>(visible_face_count));
    // Clears the buffer so that the second picture holds none of the first.
    std::fill(std::begin(render_buffer), std::end(render_buffer), std::uint8_t{0});
  }
  return 0;
}

// Turns a vpc::Fault raised anywhere in the run into one line on stderr and kFaultStatus; other
// exceptions are not caught.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const vpc::Fault& f) {
    std::fprintf(stderr, "render_preview: %s\n", f.message.c_str());
    return vpc::kFaultStatus;
  }
}
